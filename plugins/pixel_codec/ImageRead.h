// The picture decoder behind the image reader entry: the file's bytes in,
// tightly packed RGBA8888 pixels (not premultiplied, top row first) out,
// scaled while decoding so that width x height stays within the request's
// pixel budget, with the stored orientation applied.
//
//   EditorImageRequest request{32'000'000};
//   EditorImageResult result{};
//   if (image_read(bytes, length, &request, &result) == EDITOR_OK) show(result);
//   if (result.free) result.free(&result);
//
// The format is found from the bytes, never from a name. No shared state
// besides Qt's image allocation limit, which a call raises while it decodes
// and puts back before it returns: the host serialises calls into the
// plug-in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/PluginAPI.h"

namespace pixel {

// The allocation limit, MiB, Qt's reader gets while a call decodes: the PNG
// reader decodes at full size before it scales, and Qt's own 128 MiB limit
// would refuse a photo of 8000 x 6000.
inline constexpr int kDecodeLimitMib = 1024;

}  // namespace pixel

// EDITOR_OK with `out` filled; EDITOR_ERR_INVALID for a null `out`, no
// bytes, bytes no installed format reads, or a picture that fails to
// decode; EDITOR_ERR_IO when the bytes cannot be opened as a stream;
// EDITOR_ERR_NO_MEMORY when converting or copying runs out of memory. `out`
// is zeroed first and stays zeroed on failure. A null request or a budget
// of 0 means no limit.
int image_read(const std::uint8_t* bytes, std::size_t length, const EditorImageRequest* request,
               EditorImageResult* out);

// Frees the pixels and the format name and zeroes the record; null and a
// released record are left alone.
void free_image(EditorImageResult* result);
