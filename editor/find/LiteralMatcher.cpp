/*
 * Finds a literal in a byte buffer, exactly or with simple case folding, by filtering positions on
 * the first and last pattern byte and verifying those that pass. The LiteralMatcher constructor
 * derives up to two accepted values for each of these bytes. find_in hands them to dispatch_scan,
 * which picks a scan instance; scan takes blocks of up to 64 positions as bit masks from
 * next_block and calls window_matches on the set bits in order. Filter and verification must agree
 * on folding: a wrong candidate costs one comparison, but a position the filter rejects is not
 * verified, so a match there would be lost.
 */
#include "editor/find/LiteralMatcher.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Selects the SSE2 and AVX2 block finders; without it next_block falls back to scalar_block.
#define KIV_FIND_X86 1
#endif

namespace editor {

namespace {

// Bytes from 0x80 up pass through unchanged, so a byte of a longer character cannot turn into an
// ASCII letter.
unsigned char ascii_lower(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + 0x20) : byte;
}

// Simple case folding: the capitals of ASCII, Latin-1, Cyrillic and Greek map
// to their small letters, everything else to itself. Every result is a fixed
// point, and at most one other code point folds to it.
char32_t fold_code_point(char32_t c) {
  if (c >= 0x41 && c <= 0x5A) return c + 0x20;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no small letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  // This Cyrillic row lies 0x50 below its small letters (0x401 goes to 0x451), the next one 0x20
  // (0x410 goes to 0x430). folding_bytes undoes exactly these two distances, so a new distance
  // here must be added there too.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  return c;
}

// `length` is the number of bytes the character takes. A byte that starts no complete sequence has
// length 1 and its raw value as code point.
struct LenientChar {
  std::size_t length = 1;
  char32_t code_point = 0;
};

// One character of data[0, available), read leniently (overlong forms and
// surrogates decode like any other sequence of the right shape).
LenientChar read_lenient(const unsigned char* data, std::size_t available) {
  const unsigned char lead = data[0];
  std::size_t length = 1;
  char32_t code_point = lead;
  if (lead >= 0xC0 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return {1, lead};
  }
  // A sequence cut off by the end is read as its lead byte alone. The length returned therefore
  // stays within `available` as long as that is at least 1, which callers ensure, and walking by
  // it cannot overrun.
  if (length > available) return {1, lead};
  for (std::size_t i = 1; i < length; ++i) {
    if ((data[i] & 0xC0) != 0x80) return {1, lead};
    // Each continuation byte adds 6 bits: D0 90 gives 0x10, then 0x10 << 6 | 0x10 = 0x410.
    code_point = (code_point << 6) | (data[i] & 0x3F);
  }
  return {length, code_point};
}

// Code points a `length`-byte lenient sequence can carry.
char32_t code_point_limit(std::size_t length) {
  // Payload bits of the lead plus 6 per continuation byte: 5 + 6 = 11, 4 + 12 = 16 and 3 + 18 =
  // 21.
  switch (length) {
    case 2: return 1u << 11;
    case 3: return 1u << 16;
    default: return 1u << 21;
  }
}

// The `length`-byte lenient sequence of `code_point` (below the limit).
void encode_fixed(char32_t code_point, std::size_t length, unsigned char* out) {
  static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  // Fills from the last byte back, so what remains of the code point is the lead's payload. 0x430
  // in 2 bytes: the last is 80 | 30 = B0, 0x10 remains, and the lead is C0 | 10 = D0.
  for (std::size_t i = length - 1; i >= 1; --i) {
    out[i] = static_cast<unsigned char>(0x80 | (code_point & 0x3F));
    code_point >>= 6;
  }
  out[0] = static_cast<unsigned char>(kLead[length] | code_point);
}

// Two accepted values for each end of a character, equal when there is no second one. The filter
// tests the ends separately, so it may also accept the first byte of one form with the last byte
// of the other.
struct CharBytes {
  unsigned char first[2];
  unsigned char last[2];
};

// First and last byte of every buffer character that a folding comparison
// pairs with the pattern character `c`.
CharBytes folding_bytes(const unsigned char* pattern_char, const LenientChar& c) {
  CharBytes bytes{};
  if (c.length == 1) {
    const unsigned char byte = pattern_char[0];
    const bool letter = byte < 0x80 && ascii_lower(byte) >= 'a' && ascii_lower(byte) <= 'z';
    // ASCII letter cases differ in bit 0x20 alone: 'k' (6B) becomes 'K' (4B). Other single bytes
    // have themselves as both forms.
    const unsigned char other = letter ? static_cast<unsigned char>(byte ^ 0x20) : byte;
    bytes = {{byte, other}, {byte, other}};
    return bytes;
  }
  const char32_t target = fold_code_point(c.code_point);
  char32_t forms[2] = {target, target};
  // Inverts the fold by trying both distances and keeping a candidate that folds back to the
  // target. For 0x450, 0x430 folds to itself and is refused, while 0x400 folds to 0x450 and is
  // kept.
  for (char32_t offset : {char32_t{0x20}, char32_t{0x50}}) {
    if (target >= offset && fold_code_point(target - offset) == target &&
        target - offset < code_point_limit(c.length)) {
      forms[1] = target - offset;
    }
  }
  for (int i = 0; i < 2; ++i) {
    unsigned char encoded[4];
    // Both forms use the byte length of the pattern's character, because folded_window_matches
    // refuses characters of different lengths.
    encode_fixed(forms[i], c.length, encoded);
    bytes.first[i] = encoded[0];
    bytes.last[i] = encoded[c.length - 1];
  }
  return bytes;
}

// Positions [from, end) are tested 64 at a time: `bits` has bit i set when
// position `position` + i passes the byte filter (see scan).
struct CandidateBlock {
  std::size_t position = 0;
  std::uint64_t bits = 0;
};

// The filter of one position, for blocks shorter than 64 positions.
template <bool kTwoFirst, bool kCheckLast, bool kTwoLast>
bool passes_filter(const unsigned char* data, std::size_t p, std::size_t last_offset, const unsigned char* first,
                   const unsigned char* last) {
  const unsigned char head = data[p];
  // The template flags remove comparisons that a pattern does not need, so each instance tests
  // just the bytes that matter.
  if (head != first[0] && (!kTwoFirst || head != first[1])) return false;
  if (kCheckLast) {
    const unsigned char tail = data[p + last_offset];
    if (tail != last[0] && (!kTwoLast || tail != last[1])) return false;
  }
  return true;
}

template <bool kTwoFirst, bool kCheckLast, bool kTwoLast>
CandidateBlock scalar_block(const unsigned char* data, std::size_t from, std::size_t end,
                            std::size_t last_offset, const unsigned char* first, const unsigned char* last) {
  for (std::size_t block = from; block < end; block += 64) {
    // The last block may be shorter; bits past `end` stay 0 and their bytes are not read.
    const std::size_t limit = end - block < 64 ? end - block : 64;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < limit; ++i) {
      if (passes_filter<kTwoFirst, kCheckLast, kTwoLast>(data, block + i, last_offset, first, last)) {
        bits |= std::uint64_t{1} << i;
      }
    }
    if (bits != 0) return {block, bits};
  }
  return {end, 0};
}

#if defined(KIV_FIND_X86)

// The static keeps the answer, so the processor is asked once and not for every block.
bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The next block from `from` with a candidate, or {end, 0}. Kept free of
// calls so the broadcast bytes stay in registers; verification happens in
// the caller, which comes back only once per block with a candidate.
// The filter bits of 32 positions from p.
template <bool kTwoFirst, bool kCheckLast, bool kTwoLast>
__attribute__((target("avx2"), always_inline)) inline std::uint64_t hits_avx2(
    const unsigned char* data, std::size_t p, std::size_t last_offset, __m256i first0, __m256i first1,
    __m256i last0, __m256i last1) {
  const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p));
  __m256i found = _mm256_cmpeq_epi8(head, first0);
  if constexpr (kTwoFirst) found = _mm256_or_si256(found, _mm256_cmpeq_epi8(head, first1));
  if constexpr (kCheckLast) {
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p + last_offset));
    __m256i tail_found = _mm256_cmpeq_epi8(tail, last0);
    if constexpr (kTwoLast) tail_found = _mm256_or_si256(tail_found, _mm256_cmpeq_epi8(tail, last1));
    found = _mm256_and_si256(found, tail_found);
  }
  // The mask comes back as a signed int. Going through uint32_t keeps a hit at position 31 from
  // spreading ones over the upper 32 bits, which belong to the second half of the block.
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
}

// The next block from `from` with a candidate, or {end, 0}. Kept free of
// calls so the broadcast bytes stay in registers; verification happens in
// the caller, which comes back only once per block with a candidate.
template <bool kTwoFirst, bool kCheckLast, bool kTwoLast>
__attribute__((target("avx2"), noinline)) CandidateBlock next_block_avx2(const unsigned char* data,
                                                                         std::size_t from, std::size_t end,
                                                                         std::size_t last_offset,
                                                                         const unsigned char* first,
                                                                         const unsigned char* last) {
  const __m256i first0 = _mm256_set1_epi8(static_cast<char>(first[0]));
  const __m256i first1 = _mm256_set1_epi8(static_cast<char>(first[1]));
  const __m256i last0 = _mm256_set1_epi8(static_cast<char>(last[0]));
  const __m256i last1 = _mm256_set1_epi8(static_cast<char>(last[1]));
  std::size_t p = from;
  // Whole blocks only: the furthest byte loaded is p + 63 + last_offset, which is below end +
  // last_offset and so inside the buffer. The remaining positions, fewer than 64, go to
  // scalar_block.
  for (; p + 64 <= end; p += 64) {
    const std::uint64_t bits =
        hits_avx2<kTwoFirst, kCheckLast, kTwoLast>(data, p, last_offset, first0, first1, last0, last1) |
        (hits_avx2<kTwoFirst, kCheckLast, kTwoLast>(data, p + 32, last_offset, first0, first1, last0, last1) << 32);
    if (bits != 0) return {p, bits};
  }
  return scalar_block<kTwoFirst, kCheckLast, kTwoLast>(data, p, end, last_offset, first, last);
}

// The filter bits of 16 positions from p.
template <bool kTwoFirst, bool kCheckLast, bool kTwoLast>
inline std::uint64_t hits_sse2(const unsigned char* data, std::size_t p, std::size_t last_offset, __m128i first0,
                               __m128i first1, __m128i last0, __m128i last1) {
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
  __m128i found = _mm_cmpeq_epi8(head, first0);
  if constexpr (kTwoFirst) found = _mm_or_si128(found, _mm_cmpeq_epi8(head, first1));
  if constexpr (kCheckLast) {
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + last_offset));
    __m128i tail_found = _mm_cmpeq_epi8(tail, last0);
    if constexpr (kTwoLast) tail_found = _mm_or_si128(tail_found, _mm_cmpeq_epi8(tail, last1));
    found = _mm_and_si128(found, tail_found);
  }
  return static_cast<std::uint32_t>(_mm_movemask_epi8(found));
}

// Returns blocks of the same shape as the AVX2 version, so scan need not know which one ran.
template <bool kTwoFirst, bool kCheckLast, bool kTwoLast>
__attribute__((noinline)) CandidateBlock next_block_sse2(const unsigned char* data, std::size_t from,
                                                         std::size_t end, std::size_t last_offset,
                                                         const unsigned char* first, const unsigned char* last) {
  const __m128i first0 = _mm_set1_epi8(static_cast<char>(first[0]));
  const __m128i first1 = _mm_set1_epi8(static_cast<char>(first[1]));
  const __m128i last0 = _mm_set1_epi8(static_cast<char>(last[0]));
  const __m128i last1 = _mm_set1_epi8(static_cast<char>(last[1]));
  std::size_t p = from;
  for (; p + 64 <= end; p += 64) {
    std::uint64_t bits = 0;
    // Four masks of 16 bits fill the block; part 3 covers positions p + 48 to p + 63 and lands in
    // bits 48 to 63.
    for (std::size_t part = 0; part < 4; ++part) {
      bits |= hits_sse2<kTwoFirst, kCheckLast, kTwoLast>(data, p + 16 * part, last_offset, first0, first1, last0,
                                                         last1)
              << (16 * part);
    }
    if (bits != 0) return {p, bits};
  }
  return scalar_block<kTwoFirst, kCheckLast, kTwoLast>(data, p, end, last_offset, first, last);
}

template <bool kTwoFirst, bool kCheckLast, bool kTwoLast>
CandidateBlock next_block(const unsigned char* data, std::size_t from, std::size_t end, std::size_t last_offset,
                          const unsigned char* first, const unsigned char* last) {
  if (cpu_has_avx2()) {
    return next_block_avx2<kTwoFirst, kCheckLast, kTwoLast>(data, from, end, last_offset, first, last);
  }
  return next_block_sse2<kTwoFirst, kCheckLast, kTwoLast>(data, from, end, last_offset, first, last);
}

#else

template <bool kTwoFirst, bool kCheckLast, bool kTwoLast>
CandidateBlock next_block(const unsigned char* data, std::size_t from, std::size_t end, std::size_t last_offset,
                          const unsigned char* first, const unsigned char* last) {
  return scalar_block<kTwoFirst, kCheckLast, kTwoLast>(data, from, end, last_offset, first, last);
}

#endif

// Candidate scan: positions p in [from, end) where data[p] is one of `first`
// and, when kCheckLast, data[p + last_offset] one of `last`; candidates are
// verified in increasing order and the first verified one is returned.
// Callers guarantee end + last_offset <= buffer length.
template <bool kTwoFirst, bool kCheckLast, bool kTwoLast, class Verify>
std::size_t scan(const unsigned char* data, std::size_t from, std::size_t end, std::size_t last_offset,
                 const unsigned char* first, const unsigned char* last, const Verify& verify) {
  std::size_t p = from;
  while (p < end) {
    const CandidateBlock block = next_block<kTwoFirst, kCheckLast, kTwoLast>(data, p, end, last_offset, first, last);
    // Takes the lowest set bit, then clears it with bits & (bits - 1). For bits 10100 it verifies
    // position + 2, then position + 4, which keeps the order increasing. The loop condition also
    // keeps __builtin_ctzll from being called with 0, where it is undefined.
    for (std::uint64_t bits = block.bits; bits != 0; bits &= bits - 1) {
      const std::size_t candidate = block.position + static_cast<std::size_t>(__builtin_ctzll(bits));
      if (verify(candidate)) return candidate;
    }
    // Continues after the block returned, not after the old p, since next_block has already passed
    // over the blocks without candidates. For a short last block or {end, 0} this reaches `end` or
    // beyond and ends the loop.
    p = block.position + 64;
  }
  return LiteralMatcher::npos;
}

// Picks the scan instance for the shapes of the two byte choices.
template <class Verify>
std::size_t dispatch_scan(const unsigned char* data, std::size_t from, std::size_t end, std::size_t last_offset,
                          const unsigned char* first, const unsigned char* last, const Verify& verify) {
  const bool two_first = first[0] != first[1];
  const bool two_last = last[0] != last[1];
  // In a one-byte pattern the first and last byte are the same, so a tail check would only repeat
  // the head check.
  if (last_offset == 0) {
    return two_first ? scan<true, false, false>(data, from, end, 0, first, last, verify)
                     : scan<false, false, false>(data, from, end, 0, first, last, verify);
  }
  if (two_first) {
    return two_last ? scan<true, true, true>(data, from, end, last_offset, first, last, verify)
                    : scan<true, true, false>(data, from, end, last_offset, first, last, verify);
  }
  return two_last ? scan<false, true, true>(data, from, end, last_offset, first, last, verify)
                  : scan<false, true, false>(data, from, end, last_offset, first, last, verify);
}

}  // namespace

// Counting every byte from 0x80 up makes all non-ASCII characters part of a word, without decoding
// them.
bool is_word_byte(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         byte == '_' || byte >= 0x80;
}

// Looks only at the bytes just outside [start, end), and the ends of the text count as borders.
// "cat" is a whole word in "cat's" but not in "cats".
bool is_whole_word_at(std::string_view text, std::size_t start, std::size_t end) {
  if (start > 0 && is_word_byte(static_cast<unsigned char>(text[start - 1]))) return false;
  if (end < text.size() && is_word_byte(static_cast<unsigned char>(text[end]))) return false;
  return true;
}

LiteralMatcher::LiteralMatcher(std::string_view pattern, bool case_sensitive)
    : pattern_(pattern), case_sensitive_(case_sensitive) {
  // With an empty pattern there is no byte to derive; find_in and window_matches both test for it
  // before using the filter bytes.
  if (pattern_.empty()) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(pattern_.data());
  const std::size_t n = pattern_.size();
  if (case_sensitive_) {
    first_.byte[0] = first_.byte[1] = bytes[0];
    last_.byte[0] = last_.byte[1] = bytes[n - 1];
    return;
  }
  // When the whole pattern is ASCII, a byte-by-byte comparison is enough: a window byte from 0x80
  // up lowers to itself and cannot equal an ASCII byte.
  ascii_folding_ = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] >= 0x80) ascii_folding_ = false;
  }
  // Characters are read from the start, so the last one is found by walking.
  std::size_t offset = 0;
  LenientChar c = read_lenient(bytes, n);
  // Must be taken before the walk below, which overwrites c.
  const CharBytes head = folding_bytes(bytes, c);
  while (offset + c.length < n) {
    offset += c.length;
    c = read_lenient(bytes + offset, n - offset);
  }
  // The filter tests bytes 0 and n - 1 of a window, so it needs the first byte of the first
  // character and the last byte of the last one. For a one-character pattern both come from the
  // same character.
  const CharBytes tail = folding_bytes(bytes + offset, c);
  first_.byte[0] = head.first[0];
  first_.byte[1] = head.first[1];
  last_.byte[0] = tail.last[0];
  last_.byte[1] = tail.last[1];
}

// Requires pattern_.size() readable bytes at `window`; there is no length to check here.
bool LiteralMatcher::window_matches(const unsigned char* window) const {
  if (pattern_.empty()) return false;
  if (case_sensitive_) return std::memcmp(window, pattern_.data(), pattern_.size()) == 0;
  if (ascii_folding_) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(pattern_.data());
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
      if (ascii_lower(window[i]) != ascii_lower(bytes[i])) return false;
    }
    return true;
  }
  return folded_window_matches(window);
}

bool LiteralMatcher::folded_window_matches(const unsigned char* window) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(pattern_.data());
  const std::size_t n = pattern_.size();
  std::size_t i = 0;
  while (i < n) {
    const LenientChar wanted = read_lenient(bytes + i, n - i);
    // Both sides are read with the same limit n - i, so a window character reaching past the
    // pattern's length is cut to a single byte and no byte beyond the window is read.
    const LenientChar found = read_lenient(window + i, n - i);
    // Equal lengths let one index serve both sides.
    if (wanted.length != found.length) return false;
    if (wanted.length == 1) {
      const unsigned char a = bytes[i];
      const unsigned char b = window[i];
      // Stray high bytes must be equal as they stand. Folding their raw values would treat them as
      // Latin-1 letters and pair a lone C0 with a lone E0.
      if (a >= 0x80 || b >= 0x80) {
        if (a != b) return false;
      } else if (ascii_lower(a) != ascii_lower(b)) {
        return false;
      }
    } else if (fold_code_point(wanted.code_point) != fold_code_point(found.code_point)) {
      return false;
    }
    i += wanted.length;
  }
  return true;
}

std::size_t LiteralMatcher::find_one_byte(const unsigned char* data, std::size_t length,
                                          std::size_t from) const {
  // Searches for byte[0] alone, so the pattern's byte must have no second form. `from` must not
  // exceed `length`, or the count would wrap.
  const void* hit = std::memchr(data + from, first_.byte[0], length - from);
  return hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data) : npos;
}

std::size_t LiteralMatcher::find_in(std::string_view buffer, std::size_t from) const {
  const std::size_t n = pattern_.size();
  // The size test comes before the subtraction, which would otherwise wrap. A buffer of 10 bytes
  // and a pattern of 3 allow starts up to 7.
  if (n == 0 || n > buffer.size() || from > buffer.size() - n) return npos;
  const auto* data = reinterpret_cast<const unsigned char*>(buffer.data());
  if (n == 1 && first_.single()) return find_one_byte(data, buffer.size(), from);
  // One past the last start. With 10 bytes and a pattern of 3 it is 8, and end + (n - 1) = 10 is
  // exactly the buffer length, as scan requires.
  const std::size_t end = buffer.size() - n + 1;
  // Needed because the filter sees two bytes only: for "abc" it also lets "axc" through.
  auto verify = [this, data](std::size_t p) { return window_matches(data + p); };
  return dispatch_scan(data, from, end, n - 1, first_.byte, last_.byte, verify);
}

}  // namespace editor
