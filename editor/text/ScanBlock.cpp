// scan_block: the hot loop of line indexing. Every byte of a file passes
// through here once, so it compares 64 bytes per step with vector
// instructions (AVX2 when the processor has it, SSE2 otherwise) and falls
// back to memchr elsewhere. All paths yield exactly the offsets a memchr loop
// finds.
#include <cstring>

#include "editor/text/BufferLineIndex.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace editor {

namespace {

// Lines of ordinary text are rarely shorter than this; reserving for it
// avoids most regrowth of the result.
constexpr std::size_t kReserveBytesPerLine = 64;

void scan_tail(const char* data, std::size_t from, std::size_t size,
               std::vector<std::uint32_t>& out) {
  for (std::size_t i = from; i < size; ++i)
    if (data[i] == '\n') out.push_back(static_cast<std::uint32_t>(i));
}

void append_bits(std::uint64_t bits, std::size_t base, std::vector<std::uint32_t>& out) {
  while (bits != 0) {
    out.push_back(static_cast<std::uint32_t>(base + static_cast<std::size_t>(__builtin_ctzll(bits))));
    bits &= bits - 1;
  }
}

#if defined(__x86_64__)

void scan_sse2(const char* data, std::size_t size, std::vector<std::uint32_t>& out) {
  const __m128i newline = _mm_set1_epi8('\n');
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m128i* p = reinterpret_cast<const __m128i*>(data + i);
    const std::uint64_t m0 = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p), newline)));
    const std::uint64_t m1 = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 1), newline)));
    const std::uint64_t m2 = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 2), newline)));
    const std::uint64_t m3 = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 3), newline)));
    append_bits(m0 | (m1 << 16) | (m2 << 32) | (m3 << 48), i, out);
  }
  scan_tail(data, i, size, out);
}

__attribute__((target("avx2"))) void scan_avx2(const char* data, std::size_t size,
                                               std::vector<std::uint32_t>& out) {
  const __m256i newline = _mm256_set1_epi8('\n');
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m256i* p = reinterpret_cast<const __m256i*>(data + i);
    const std::uint64_t low = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(p), newline)));
    const std::uint64_t high = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(p + 1), newline)));
    append_bits(low | (high << 32), i, out);
  }
  scan_tail(data, i, size, out);
}

bool has_avx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

#endif

}  // namespace

BlockNewlines scan_block(std::string_view bytes) {
  BlockNewlines result;
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  if (size == 0) return result;
  result.offsets.reserve(size / kReserveBytesPerLine + 1);
#if defined(__x86_64__)
  if (has_avx2())
    scan_avx2(data, size, result.offsets);
  else
    scan_sse2(data, size, result.offsets);
#else
  for (const char* p = data; p < data + size;) {
    const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(data + size - p));
    if (hit == nullptr) break;
    const char* newline = static_cast<const char*>(hit);
    result.offsets.push_back(static_cast<std::uint32_t>(newline - data));
    p = newline + 1;
  }
#endif
  return result;
}

}  // namespace editor
