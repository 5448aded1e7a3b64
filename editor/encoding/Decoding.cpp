#include "editor/encoding/Decoding.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
// form can be stored with one fixed-size copy. For the vector kernel, the
// first and second byte of the forms of bytes 80-FF and which of those forms
// take three bytes, in 64-byte halves.
struct Utf8Forms {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> length{};
  alignas(64) std::array<std::uint8_t, 128> high_lead{};
  alignas(64) std::array<std::uint8_t, 128> high_trail{};
  alignas(64) std::array<std::uint8_t, 128> high_three{};
  // Bytes 00-7F stand for themselves and every other form takes two or
  // three bytes: what the vector kernel relies on. True for all three tables.
  bool vector_shaped = true;
};

Utf8Forms make_forms(const detail::ByteTable& table) {
  Utf8Forms forms;
  for (std::size_t i = 0; i < 256; ++i) {
    std::uint32_t cp = table[i];
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    char* end = put_utf8(cp, forms.bytes[i].data());
    forms.length[i] = static_cast<std::uint8_t>(end - forms.bytes[i].data());
    if (i < 0x80) {
      forms.vector_shaped = forms.vector_shaped && cp == i;
      continue;
    }
    forms.vector_shaped = forms.vector_shaped && (forms.length[i] == 2 || forms.length[i] == 3);
    forms.high_lead[i - 0x80] = static_cast<std::uint8_t>(forms.bytes[i][0]);
    forms.high_trail[i - 0x80] = static_cast<std::uint8_t>(forms.bytes[i][1]);
    forms.high_three[i - 0x80] = forms.length[i] == 3 ? 1 : 0;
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

// Room the converters may write past the end of the text: a four-byte copy
// of a form, or one vector store.
constexpr std::size_t kWriteSlack = 64;

// Bytes of the forms of [p, end).
std::size_t forms_length(const unsigned char* p, const unsigned char* end, const Utf8Forms& forms) {
  std::size_t total = 0;
  // Whole words of ASCII count 8; any other word byte by byte.
  for (; end - p >= 8; p += 8) {
    if ((load_le64(p) & kHighBits) == 0) {
      total += 8;
      continue;
    }
    for (int i = 0; i < 8; ++i) total += forms.length[p[i]];
  }
  for (; p < end; ++p) total += forms.length[*p];
  return total;
}

// Writes the forms of [p, end) at `dst`; returns the end of what it wrote.
char* write_forms(const unsigned char* p, const unsigned char* end, const Utf8Forms& forms, char* dst) {
  for (; end - p >= 8; p += 8) {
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
  for (; p < end; ++p) {
    std::memcpy(dst, forms.bytes[*p].data(), 4);
    dst += forms.length[*p];
  }
  return dst;
}

using FormsLength = std::size_t (*)(const unsigned char*, const unsigned char*, const Utf8Forms&);
using WriteForms = char* (*)(const unsigned char*, const unsigned char*, const Utf8Forms&, char*);

// Sizes the output exactly to the forms' length, then writes them.
void decode_via_table(std::string_view bytes, const Utf8Forms& forms, std::string& out, FormsLength length_of,
                      WriteForms write) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = begin + bytes.size();
  const std::size_t total = length_of(begin, end, forms);
  out.resize(total + kWriteSlack);
  write(begin, end, forms, out.data());
  out.resize(total);
}

#if defined(__x86_64__)

#define KIV_AVX512_DECODE __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))
// Helpers that take or return vectors are inlined into their callers, so no
// vector crosses a call.
#define KIV_AVX512_INLINE KIV_AVX512_DECODE __attribute__((always_inline)) inline

bool has_avx512_decode() {
  static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
                                __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  return supported;
}

// 64 bytes at a time: which are not ASCII and which of those take three
// bytes, looked up in the forms' 128-entry tables of bytes 80-FF.
struct HighTables {
  __m512i lead_low, lead_high, trail_low, trail_high, three_low, three_high;
};

KIV_AVX512_INLINE HighTables load_tables(const Utf8Forms& forms) {
  return {_mm512_load_si512(forms.high_lead.data()),  _mm512_load_si512(forms.high_lead.data() + 64),
          _mm512_load_si512(forms.high_trail.data()), _mm512_load_si512(forms.high_trail.data() + 64),
          _mm512_load_si512(forms.high_three.data()), _mm512_load_si512(forms.high_three.data() + 64)};
}

// The bytes of a 64-byte block whose forms take three bytes (only non-ASCII
// ones can).
KIV_AVX512_INLINE __mmask64 three_byte_forms(__m512i block, __mmask64 high, const HighTables& t) {
  const __m512i three = _mm512_permutex2var_epi8(t.three_low, block, t.three_high);
  return _mm512_mask_test_epi8_mask(high, three, three);
}

KIV_AVX512_DECODE std::size_t forms_length_avx512(const unsigned char* p, const unsigned char* end,
                                                  const Utf8Forms& forms) {
  const HighTables t = load_tables(forms);
  std::size_t total = 0;
  for (; end - p >= 64; p += 64) {
    const __m512i block = _mm512_loadu_si512(p);
    const __mmask64 high = _mm512_movepi8_mask(block);
    total += 64;
    if (high == 0) continue;
    total += static_cast<std::size_t>(_mm_popcnt_u64(high) + _mm_popcnt_u64(three_byte_forms(block, high, t)));
  }
  return total + forms_length(p, end, forms);
}

// The forms of 64 bytes none of which takes three: each non-ASCII byte
// becomes its lead and trail byte. The pairs (byte or lead, trail) are laid
// out for 32 bytes at a time and the trails of ASCII bytes squeezed out.
KIV_AVX512_INLINE char* write_two_byte_block(__m512i block, __mmask64 high, const HighTables& t, char* dst) {
  const __m512i lead = _mm512_mask_blend_epi8(high, block, _mm512_permutex2var_epi8(t.lead_low, block, t.lead_high));
  const __m512i trail = _mm512_permutex2var_epi8(t.trail_low, block, t.trail_high);
  alignas(64) static constexpr std::array<std::uint8_t, 128> kPairs = [] {
    std::array<std::uint8_t, 128> pairs{};
    for (int j = 0; j < 128; ++j) pairs[j] = static_cast<std::uint8_t>((j >> 1) | ((j & 1) << 6));
    return pairs;
  }();
  constexpr std::uint64_t kEven = 0x5555555555555555ull;
  constexpr std::uint64_t kOdd = 0xAAAAAAAAAAAAAAAAull;
  for (int half = 0; half < 2; ++half) {
    const __m512i order = _mm512_load_si512(reinterpret_cast<const void*>(kPairs.data() + 64 * half));
    const __m512i pairs = _mm512_permutex2var_epi8(lead, order, trail);
    const std::uint64_t keep = kEven | _pdep_u64(static_cast<std::uint32_t>(high >> (32 * half)), kOdd);
    _mm512_storeu_si512(dst, _mm512_maskz_compress_epi8(keep, pairs));
    dst += _mm_popcnt_u64(keep);
  }
  return dst;
}

KIV_AVX512_DECODE char* write_forms_avx512(const unsigned char* p, const unsigned char* end,
                                           const Utf8Forms& forms, char* dst) {
  const HighTables t = load_tables(forms);
  for (; end - p >= 64; p += 64) {
    const __m512i block = _mm512_loadu_si512(p);
    const __mmask64 high = _mm512_movepi8_mask(block);
    if (high == 0) {
      _mm512_storeu_si512(dst, block);
      dst += 64;
    } else if (three_byte_forms(block, high, t) == 0) {
      dst = write_two_byte_block(block, high, t, dst);
    } else {
      dst = write_forms(p, p + 64, forms, dst);
    }
  }
  return write_forms(p, end, forms, dst);
}

#endif

detail::SingleByteKernel best_single_byte_kernel() {
#if defined(__x86_64__)
  if (has_avx512_decode()) return detail::SingleByteKernel::Avx512;
#endif
  return detail::SingleByteKernel::Portable;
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
    case TextEncoding::Windows1252: {
      static const detail::SingleByteKernel kernel = best_single_byte_kernel();
      return detail::decode_single_byte_using(bytes, encoding, out, kernel);
    }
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

bool single_byte_kernel_available(SingleByteKernel kernel) {
  switch (kernel) {
    case SingleByteKernel::Portable:
      return true;
    case SingleByteKernel::Avx512:
#if defined(__x86_64__)
      return has_avx512_decode();
#else
      return false;
#endif
  }
  return false;
}

bool decode_single_byte_using(std::string_view bytes, TextEncoding encoding, std::string& out,
                              SingleByteKernel kernel) {
  if (!is_single_byte(encoding) || !single_byte_kernel_available(kernel)) return false;
  const Utf8Forms& forms = forms_for(encoding);
#if defined(__x86_64__)
  if (kernel == SingleByteKernel::Avx512 && forms.vector_shaped) {
    decode_via_table(bytes, forms, out, forms_length_avx512, write_forms_avx512);
    return true;
  }
#endif
  decode_via_table(bytes, forms, out, forms_length, write_forms);
  return true;
}

}  // namespace detail
}  // namespace editor::encoding
