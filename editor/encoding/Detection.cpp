#include "editor/encoding/Detection.h"

#include <cstdint>

#include "editor/encoding/Decoding.h"
#include "editor/encoding/Utf8Step.h"
#include "editor/encoding/Words.h"

namespace editor::encoding {
namespace {

using detail::kHighBits;
using detail::load_le64;

struct LetterCounts {
  std::uint64_t high = 0;     // bytes 80-FF
  std::uint64_t cp1251 = 0;   // bytes C0-FF, the Cyrillic letters of windows-1251
  std::uint64_t cp866 = 0;    // bytes 80-AF and E0-EF, the Cyrillic letters of cp866
};

inline bool is_cp866_letter(unsigned char byte) {
  return (byte >= 0x80 && byte <= 0xAF) || (byte >= 0xE0 && byte <= 0xEF);
}

// The number of bytes of `word` whose bit 7 is set; `word` has no other bits.
// A multiply instead of std::popcount, which without a popcount instruction
// in the target becomes a library call.
inline std::uint64_t count_high_bits(std::uint64_t word) {
  return ((word >> 7) * 0x0101010101010101ull) >> 56;
}

// Eight bytes at a time: a left shift by k moves bit 7-k of every byte to
// that byte's bit 7, so masks over bit 7 test the top nibble of all eight.
LetterCounts count_letters(std::string_view bytes) {
  LetterCounts counts;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  for (; end - p >= 8; p += 8) {
    const std::uint64_t b7 = load_le64(p);
    if ((b7 & kHighBits) == 0) continue;
    const std::uint64_t b6 = b7 << 1, b5 = b7 << 2, b4 = b7 << 3;
    // Top nibbles 8, 9, A and E are cp866 letters; B, C, D and F are not.
    const std::uint64_t cp866 = b7 & ((~b6 & ~(b5 & b4)) | (b6 & b5 & ~b4)) & kHighBits;
    counts.high += count_high_bits(b7 & kHighBits);
    counts.cp1251 += count_high_bits(b7 & b6 & kHighBits);
    counts.cp866 += count_high_bits(cp866);
  }
  for (; p < end; ++p) {
    counts.high += *p >= 0x80;
    counts.cp1251 += *p >= 0xC0;
    counts.cp866 += is_cp866_letter(*p);
  }
  return counts;
}

TextEncoding detect_body(std::string_view bytes, bool prefix) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == bom(TextEncoding::Utf8Bom)) {
    return TextEncoding::Utf8Bom;
  }
  for (TextEncoding utf16 : {TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
    if (bytes.size() >= 2 && bytes.substr(0, 2) == bom(utf16)) {
      if (prefix || detail::utf16_decodes(bytes, utf16)) return utf16;
    }
  }
  if (bytes.empty()) return TextEncoding::Utf8;

  std::uint64_t invalid = 0, multibyte = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t offset = 0; offset < bytes.size();) {
    if (bytes.size() - offset >= 8 && (load_le64(data + offset) & kHighBits) == 0) {
      offset += 8;
      continue;
    }
    const detail::Utf8Step step = detail::utf8_step(bytes, offset);
    if (step.status == detail::Utf8Status::Ok) {
      multibyte += step.length > 1;
      offset += step.length;
      continue;
    }
    if (step.status == detail::Utf8Status::Truncated && prefix) break;
    ++invalid;
    ++offset;
    // The rest can add at most one multi-byte character per two bytes; once
    // even that cannot outvote the ill-formed bytes, the walk's verdict is
    // settled and the remaining bytes need not be stepped through.
    if (100 * invalid > multibyte + (bytes.size() - offset) / 2) break;
  }
  if (invalid == 0 || (multibyte > 0 && 100 * invalid <= multibyte)) return TextEncoding::Utf8;

  const LetterCounts counts = count_letters(bytes);
  if (counts.high == 0) return TextEncoding::Utf8;
  if (10 * counts.cp1251 > 12 * counts.cp866) return TextEncoding::Windows1251;
  if (10 * counts.cp866 > 12 * counts.cp1251) return TextEncoding::Cp866;
  return TextEncoding::Windows1252;
}

}  // namespace

TextEncoding detect(std::string_view bytes) { return detect_body(bytes, false); }

TextEncoding detect_prefix(std::string_view bytes) { return detect_body(bytes, true); }

}  // namespace editor::encoding
