#include "editor/encoding/Decoding.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "editor/encoding/Detection.h"
#include "editor/encoding/SingleByteTables.h"
#include "editor/encoding/Words.h"

namespace editor::encoding {
namespace {

using detail::kHighBits;
using detail::load_le64;

inline unsigned unit_at(const unsigned char* p, bool little) {
  return little ? (p[0] | (unsigned(p[1]) << 8)) : ((unsigned(p[0]) << 8) | p[1]);
}

// Writes the low byte of each 16-bit lane of `lanes` (four lanes) to `out`.
inline std::uint64_t narrow_four(std::uint64_t lanes) {
  lanes = (lanes | (lanes >> 8)) & 0x0000FFFF0000FFFFull;
  return (lanes | (lanes >> 16)) & 0x00000000FFFFFFFFull;
}

inline char* put_utf8(std::uint32_t cp, char* out) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Walks a UTF-16 payload; with `out` null it only checks. Returns the end of
// the written bytes, or null when the payload does not decode.
const char* walk_utf16(std::string_view payload, bool little, char* out, bool* ok) {
  *ok = false;
  if (payload.size() % 2 != 0) return nullptr;
  const auto* p = reinterpret_cast<const unsigned char*>(payload.data());
  const auto* end = p + payload.size();
  // Per 16-bit lane, the bits that must be clear for a unit below 0x80.
  const std::uint64_t ascii_mask = little ? 0xFF80FF80FF80FF80ull : 0x80FF80FF80FF80FFull;
  while (p < end) {
    if (end - p >= 16) {
      const std::uint64_t first = load_le64(p);
      const std::uint64_t second = load_le64(p + 8);
      if (((first | second) & ascii_mask) == 0) {
        if (out) {
          const int shift = little ? 0 : 8;
          detail::store_le64(out, narrow_four(first >> shift) | (narrow_four(second >> shift) << 32));
          out += 8;
        }
        p += 16;
        continue;
      }
    }
    const unsigned unit = unit_at(p, little);
    p += 2;
    std::uint32_t cp = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (p == end) return nullptr;
      const unsigned next = unit_at(p, little);
      if (next < 0xDC00 || next > 0xDFFF) return nullptr;
      p += 2;
      cp = ((unit - 0xD800) << 10) + (next - 0xDC00) + 0x10000;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return nullptr;
    }
    if (out) out = put_utf8(cp, out);
  }
  *ok = true;
  return out;
}

bool decode_utf16(std::string_view payload, bool little, std::string& out) {
  // 1.5 bytes out per byte in is the most any unit needs (3 per 2; a
  // surrogate pair gives 4 per 4).
  out.resize(payload.size() / 2 * 3);
  bool ok = false;
  const char* end = walk_utf16(payload, little, out.data(), &ok);
  if (!ok) return false;
  out.resize(static_cast<std::size_t>(end - out.data()));
  return true;
}

// The UTF-8 forms of one table's 256 entries. `bytes` has room for four so a
// form can be stored with one fixed-size copy.
struct Utf8Forms {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> length{};
};

Utf8Forms make_forms(const detail::ByteTable& table) {
  Utf8Forms forms;
  for (std::size_t i = 0; i < 256; ++i) {
    std::uint32_t cp = table[i];
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    char* end = put_utf8(cp, forms.bytes[i].data());
    forms.length[i] = static_cast<std::uint8_t>(end - forms.bytes[i].data());
  }
  return forms;
}

const Utf8Forms& forms_for(TextEncoding encoding) {
  static const Utf8Forms cp1251 = make_forms(detail::cp1251_table());
  static const Utf8Forms cp866 = make_forms(detail::cp866_table());
  static const Utf8Forms cp1252 = make_forms(detail::cp1252_table());
  if (encoding == TextEncoding::Windows1251) return cp1251;
  if (encoding == TextEncoding::Cp866) return cp866;
  return cp1252;
}

void decode_via_table(std::string_view bytes, const Utf8Forms& forms, std::string& out) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = begin + bytes.size();
  // Whole words of ASCII are copied as they are; any other word goes through
  // the forms table byte by byte without a branch per byte.
  const auto* words_end = begin + bytes.size() / 8 * 8;
  std::size_t total = 0;
  for (const auto* p = begin; p < words_end; p += 8) {
    if ((load_le64(p) & kHighBits) == 0) {
      total += 8;
      continue;
    }
    for (int i = 0; i < 8; ++i) total += forms.length[p[i]];
  }
  for (const auto* p = words_end; p < end; ++p) total += forms.length[*p];

  // Three spare bytes let every form be written with one four-byte copy.
  out.resize(total + 3);
  char* dst = out.data();
  for (const auto* p = begin; p < words_end; p += 8) {
    if ((load_le64(p) & kHighBits) == 0) {
      std::memcpy(dst, p, 8);
      dst += 8;
      continue;
    }
    for (int i = 0; i < 8; ++i) {
      std::memcpy(dst, forms.bytes[p[i]].data(), 4);
      dst += forms.length[p[i]];
    }
  }
  for (const auto* p = words_end; p < end; ++p) {
    std::memcpy(dst, forms.bytes[*p].data(), 4);
    dst += forms.length[*p];
  }
  out.resize(total);
}

bool starts_with_mark(std::string_view bytes, TextEncoding encoding) {
  const std::string_view mark = bom(encoding);
  return bytes.size() >= mark.size() && bytes.substr(0, mark.size()) == mark;
}

}  // namespace

bool decode_into(std::string_view bytes, TextEncoding encoding, std::string& out) {
  switch (encoding) {
    case TextEncoding::Utf8:
      out.assign(bytes);
      return true;
    case TextEncoding::Utf8Bom:
      if (!starts_with_mark(bytes, encoding)) return false;
      out.assign(bytes.substr(bom(encoding).size()));
      return true;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
      if (!starts_with_mark(bytes, encoding)) return false;
      return decode_utf16(bytes.substr(2), encoding == TextEncoding::Utf16Le, out);
    case TextEncoding::Windows1251:
    case TextEncoding::Cp866:
    case TextEncoding::Windows1252:
      decode_via_table(bytes, forms_for(encoding), out);
      return true;
  }
  return false;
}

std::optional<std::string> decode(std::string_view bytes, TextEncoding encoding) {
  std::string out;
  if (!decode_into(bytes, encoding, out)) return std::nullopt;
  return out;
}

std::optional<DecodedText> decode_text(std::string_view bytes, std::optional<TextEncoding> forced) {
  const TextEncoding encoding = forced ? *forced : detect(bytes);
  DecodedText result{std::string(), encoding};
  if (!decode_into(bytes, encoding, result.text)) return std::nullopt;
  return result;
}

namespace detail {

bool utf16_decodes(std::string_view bytes, TextEncoding encoding) {
  if (!is_utf16(encoding) || !starts_with_mark(bytes, encoding)) return false;
  bool ok = false;
  walk_utf16(bytes.substr(2), encoding == TextEncoding::Utf16Le, nullptr, &ok);
  return ok;
}

}  // namespace detail
}  // namespace editor::encoding
