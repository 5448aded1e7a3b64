// The byte copy behind a plain-text format plug-in's read and write entries:
// the host decodes the file to UTF-8 itself, and such a plug-in hands that
// text back as it came.
//
//   int read_md(const std::uint8_t* utf8, std::size_t length, EditorBuffer* out) {
//     return textcopy::copy_into(utf8, length, out);
//   }
#pragma once

#include <cstddef>

#include "editor/PluginAPI.h"

namespace textcopy {

// Zeroes `out`, then fills it with a malloc'd copy of the `length` bytes at
// `bytes`: capacity max(length, 1), because the host counts a success
// without data as a failure, and free_buffer as its release.
// EDITOR_ERR_INVALID for a null `out`, or null bytes with a length;
// EDITOR_ERR_NO_MEMORY when the allocation fails (`out` stays zeroed).
int copy_into(const void* bytes, std::size_t length, EditorBuffer* out);

// Frees the data and zeroes data, size and capacity; a null buffer or one
// already released is left alone.
void free_buffer(EditorBuffer* buffer);

}  // namespace textcopy
