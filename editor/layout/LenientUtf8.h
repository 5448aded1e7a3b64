// Decoding of UTF-8 that never fails, for text that may hold stray bytes: a
// lead byte with all its continuation bytes is one code point (overlong
// forms included); anything else (a stray or cut-short sequence, a
// surrogate, a value above U+10FFFF) is the one byte standing for the code
// point of its own value, U+0080 to U+00FF. The cell counter reads clusters
// with it and the Qt segmenter and shaper map their UTF-16 text back to
// bytes with it, so all three split malformed text the same way.
//
//   for (std::size_t at = 0; at < bytes.size();) {
//     const LenientCodePoint next = decode_lenient(bytes, at);
//     use(next.code_point);
//     at += next.length;
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace editor::layout {

struct LenientCodePoint {
  char32_t code_point = 0;
  std::size_t length = 1;  // 1 to 4 bytes
};

// The code point starting at `at`, which must be below bytes.size().
inline LenientCodePoint decode_lenient(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  std::size_t extra = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else {
    return {lead, 1};
  }
  if (bytes.size() - at <= extra) return {lead, 1};
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<std::uint8_t>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return {lead, 1};
    value = (value << 6) | (next & 0x3F);
  }
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return {lead, 1};
  return {value, extra + 1};
}

}  // namespace editor::layout
