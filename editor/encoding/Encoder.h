// Streaming conversion of the editor's UTF-8 into a target encoding, and the
// search for the first character a target cannot represent.
//
//   editor::encoding::Encoder encoder(TextEncoding::Utf16Le);
//   for (slice : text_in_slices) if (!encoder.feed(slice, out)) return report(encoder.error);
//   if (!encoder.finish(out)) return report(encoder.error);
//
// Slices may cut UTF-8 sequences anywhere; the save path feeds 1 MiB slices so
// a whole document is never encoded in one buffer. An Encoder serves one
// output stream and belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/encoding/TextEncoding.h"

namespace editor::encoding {

// The first character an encoding could not take.
struct Unmappable {
  std::uint64_t offset = 0;      // byte offset of the character in the UTF-8 input
  std::uint32_t code_point = 0;  // its code point, or the offending byte when invalid_utf8
  bool invalid_utf8 = false;     // the input byte itself is ill-formed UTF-8

  bool operator==(const Unmappable&) const = default;
};

struct Encoder {
  explicit Encoder(TextEncoding target_encoding) : target(target_encoding) {}

  // Appends the encoded form of `slice` to `out`, the target's mark first on
  // the first call. UTF-8 targets copy bytes unchanged, ill-formed or not.
  // Returns false at the first ill-formed byte or unrepresentable character,
  // recording it in `error`; bytes appended before it stay in `out`. After a
  // false every later call returns false and appends nothing.
  bool feed(std::string_view slice, std::string& out);

  // Ends the stream: appends the mark if nothing was fed (an empty text in a
  // mark encoding still gets it) and fails when a fed UTF-8 sequence was
  // left unfinished.
  bool finish(std::string& out);

  TextEncoding target;
  bool bom_written = false;
  std::uint64_t consumed = 0;  // input bytes handed to feed so far
  std::string pending;         // trailing bytes of a sequence the last slice cut off
  Unmappable error;            // meaningful once failed
  bool failed = false;
};

// The first character of `text` that `encoding` cannot represent (or the
// first ill-formed byte, for non-UTF-8 targets); nothing when all encode.
std::optional<Unmappable> find_unmappable(std::string_view text, TextEncoding encoding);

}  // namespace editor::encoding
