// The recovery channel: unsaved edits of an RTF document kept as a patch
// against the file on disk, and the document rebuilt from the file and the
// patch after a crash.
//
// The patch is one format byte (kPatchFormat) followed by a KPH1 text patch
// (editor/recovery/TextPatch.h) that turns the file's bytes into what the
// writer makes of the document, with kPatchContext bytes of context around
// each hunk. It stays small while the file was last written by this plug-in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/PluginAPI.h"

namespace rtf_plugin {

inline constexpr std::uint8_t kPatchFormat = 0x01;
inline constexpr std::size_t kPatchContext = 64;

// recovery_diff: the patch from `base` to the writer's RTF of `doc`. -3 for
// a null `doc` or `out`, or a base that is not RTF (empty included); -6 when
// memory runs out; -5 for any other failure. `out` holds nothing unless the
// call returns 0.
int rtf_recovery_diff(const std::uint8_t* base, std::size_t base_length, const EditorRichDocument* doc,
                      EditorBuffer* out);

// recovery_apply: `patch` applied to `base`, read as by rtf_rich_read. -3
// for a null `out` or `failed_hunks`, a base that is not RTF, a patch that
// is empty, of another format or malformed, or a patched text that is not
// RTF; -9 when some hunks fit nowhere in `base` (their number is then
// written to `*failed_hunks`, which no other outcome touches); -6 when
// memory runs out; -5 for any other failure. `out` holds nothing unless the
// call returns 0.
int rtf_recovery_apply(const std::uint8_t* base, std::size_t base_length, const std::uint8_t* patch,
                       std::size_t patch_length, EditorRichResult* out, std::size_t* failed_hunks);

}  // namespace rtf_plugin
