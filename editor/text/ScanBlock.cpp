// scan_block: the hot loop of line indexing. Every byte of a file passes
// through here once, so it compares 64 bytes per step with vector
// instructions (AVX-512 or AVX2 when the processor has them, SSE2 otherwise) and falls
// back to memchr elsewhere. All paths yield exactly the offsets a memchr loop
// finds. count_newlines runs the same comparisons for line numbering in find
// in files, where only the count is needed.
#include <bit>
#include <cstring>

#include "editor/text/BufferLineIndex.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace editor {

namespace {

#if defined(__x86_64__)

// Room kept free at the end of the output before each 64-byte step: one
// step writes at most 64 offsets plus the unconditional group of four.
constexpr std::size_t kStepSlack = 64 + 4;
// Ordinary text has lines of dozens of bytes; the output starts sized for
// that and doubles when a block is denser.
constexpr std::size_t kExpectedBytesPerLine = 64;
// Loads are requested this far ahead: the hardware prefetcher stops at page
// boundaries, and the pages of a mapped file are scattered in memory.
constexpr std::size_t kPrefetchDistance = 256;

// Output with unchecked writes into a per-thread scratch buffer that is
// reused from call to call (fresh memory for every block costs a page fault
// per page, more than the scan itself); `finish` copies the offsets out at
// their exact size. `make_room` before each step keeps kStepSlack entries
// free, so no offset write checks capacity.
struct OffsetWriter {
  explicit OffsetWriter(std::size_t input_size) : out(scratch()) {
    const std::size_t wanted = input_size / kExpectedBytesPerLine + kStepSlack;
    if (out.size() < wanted) out.resize(wanted);
    data = out.data();
    capacity = out.size();
  }
  static std::vector<std::uint32_t>& scratch() {
    thread_local std::vector<std::uint32_t> buffer;
    return buffer;
  }
  __attribute__((always_inline)) void make_room() {
    if (count + kStepSlack > capacity) grow();
  }
  __attribute__((noinline)) void grow() {
    out.resize(capacity * 2);
    data = out.data();
    capacity = out.size();
  }
  // Writes `base` + bit number for each set bit of `bits`. The first four
  // are written unconditionally (cheaper than a mispredicted branch per
  // newline); the count only advances by the bits that exist.
  __attribute__((always_inline)) void push_bits(std::uint64_t bits, std::size_t base) {
    std::uint32_t* dst = data + count;
    const int found = std::popcount(bits);
    for (int i = 0; i < 4; ++i) {
      dst[i] = static_cast<std::uint32_t>(base + static_cast<std::size_t>(std::countr_zero(bits)));
      bits &= bits - 1;
    }
    for (int i = 4; i < found; ++i) {
      dst[i] = static_cast<std::uint32_t>(base + static_cast<std::size_t>(std::countr_zero(bits)));
      bits &= bits - 1;
    }
    count += static_cast<std::size_t>(found);
  }
  void scan_tail(const char* bytes, std::size_t from, std::size_t size) {
    for (std::size_t i = from; i < size; ++i) {
      if (bytes[i] != '\n') continue;
      make_room();
      data[count++] = static_cast<std::uint32_t>(i);
    }
  }
  void finish(std::vector<std::uint32_t>& result) const {
    result.assign(data, data + count);
  }

  std::vector<std::uint32_t>& out;
  std::uint32_t* data = nullptr;
  std::size_t capacity = 0;
  std::size_t count = 0;
};

void scan_sse2(const char* data, std::size_t size, OffsetWriter& out) {
  const __m128i newline = _mm_set1_epi8('\n');
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    _mm_prefetch(data + i + kPrefetchDistance, _MM_HINT_T0);
    const __m128i* p = reinterpret_cast<const __m128i*>(data + i);
    const std::uint64_t m0 = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p), newline)));
    const std::uint64_t m1 = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 1), newline)));
    const std::uint64_t m2 = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 2), newline)));
    const std::uint64_t m3 = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 3), newline)));
    const std::uint64_t bits = m0 | (m1 << 16) | (m2 << 32) | (m3 << 48);
    if (bits == 0) continue;
    out.make_room();
    out.push_bits(bits, i);
  }
  out.scan_tail(data, i, size);
}

__attribute__((target("avx2,bmi,popcnt"))) void scan_avx2(const char* data, std::size_t size,
                                                          OffsetWriter& out) {
  const __m256i newline = _mm256_set1_epi8('\n');
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    _mm_prefetch(data + i + kPrefetchDistance, _MM_HINT_T0);
    const __m256i* p = reinterpret_cast<const __m256i*>(data + i);
    const std::uint64_t low = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(p), newline)));
    const std::uint64_t high = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(p + 1), newline)));
    const std::uint64_t bits = low | (high << 32);
    if (bits == 0) continue;
    out.make_room();
    out.push_bits(bits, i);
  }
  out.scan_tail(data, i, size);
}

// Counting: the comparison results (0 or -1 per byte) are subtracted from
// byte counters, which are summed into 64-bit lanes before any can pass 255.
constexpr std::size_t kCountRounds = 255;

std::uint64_t count_tail(const char* data, std::size_t from, std::size_t size) {
  std::uint64_t count = 0;
  for (std::size_t i = from; i < size; ++i) count += data[i] == '\n' ? 1 : 0;
  return count;
}

std::uint64_t count_sse2(const char* data, std::size_t size) {
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  __m128i total = zero;
  std::size_t i = 0;
  while (i + 16 <= size) {
    __m128i bytes = zero;
    for (std::size_t round = 0; round < kCountRounds && i + 16 <= size; ++round, i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      bytes = _mm_sub_epi8(bytes, _mm_cmpeq_epi8(chunk, newline));
    }
    total = _mm_add_epi64(total, _mm_sad_epu8(bytes, zero));
  }
  const std::uint64_t lanes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(total)) +
                              static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
  return lanes + count_tail(data, i, size);
}

__attribute__((target("avx2"))) std::uint64_t count_avx2(const char* data, std::size_t size) {
  const __m256i newline = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_setzero_si256();
  __m256i total = zero;
  std::size_t i = 0;
  while (i + 64 <= size) {
    // Two counters, so that consecutive loads do not wait on one another.
    __m256i low = zero, high = zero;
    for (std::size_t round = 0; round < kCountRounds && i + 64 <= size; ++round, i += 64) {
      const __m256i* p = reinterpret_cast<const __m256i*>(data + i);
      low = _mm256_sub_epi8(low, _mm256_cmpeq_epi8(_mm256_loadu_si256(p), newline));
      high = _mm256_sub_epi8(high, _mm256_cmpeq_epi8(_mm256_loadu_si256(p + 1), newline));
    }
    total = _mm256_add_epi64(total, _mm256_sad_epu8(low, zero));
    total = _mm256_add_epi64(total, _mm256_sad_epu8(high, zero));
  }
  alignas(32) std::uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3] + count_tail(data, i, size);
}

__attribute__((target("avx512f,avx512bw,bmi,popcnt"))) void scan_avx512(const char* data, std::size_t size,
                                                                       OffsetWriter& out) {
  const __m512i newline = _mm512_set1_epi8('\n');
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    _mm_prefetch(data + i + kPrefetchDistance, _MM_HINT_T0);
    const std::uint64_t bits = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(data + i), newline);
    if (bits == 0) continue;
    out.make_room();
    out.push_bits(bits, i);
  }
  out.scan_tail(data, i, size);
}

bool has_avx512() {
  static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
  return supported;
}

bool has_avx2() {
  static const bool supported = __builtin_cpu_supports("avx2") &&
                                __builtin_cpu_supports("bmi") &&
                                __builtin_cpu_supports("popcnt");
  return supported;
}

#endif

std::uint64_t count_portable(const char* data, std::size_t size) {
  std::uint64_t count = 0;
  for (const char* p = data; p < data + size;) {
    const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(data + size - p));
    if (hit == nullptr) break;
    ++count;
    p = static_cast<const char*>(hit) + 1;
  }
  return count;
}

void scan_portable(const char* data, std::size_t size, std::vector<std::uint32_t>& out) {
  for (const char* p = data; p < data + size;) {
    const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(data + size - p));
    if (hit == nullptr) break;
    const char* newline = static_cast<const char*>(hit);
    out.push_back(static_cast<std::uint32_t>(newline - data));
    p = newline + 1;
  }
}

detail::ScanKernel best_kernel() {
#if defined(__x86_64__)
  if (has_avx512()) return detail::ScanKernel::Avx512;
  return has_avx2() ? detail::ScanKernel::Avx2 : detail::ScanKernel::Sse2;
#else
  return detail::ScanKernel::Portable;
#endif
}

}  // namespace

namespace detail {

bool scan_kernel_available(ScanKernel kernel) {
  switch (kernel) {
    case ScanKernel::Portable:
      return true;
#if defined(__x86_64__)
    case ScanKernel::Sse2:
      return true;
    case ScanKernel::Avx2:
      return has_avx2();
    case ScanKernel::Avx512:
      return has_avx512();
#endif
    default:
      return false;
  }
}

BlockNewlines scan_block_using(std::string_view bytes, ScanKernel kernel) {
  BlockNewlines result;
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  if (size == 0 || !scan_kernel_available(kernel)) return result;
#if defined(__x86_64__)
  if (kernel != ScanKernel::Portable) {
    OffsetWriter out(size);
    if (kernel == ScanKernel::Avx512)
      scan_avx512(data, size, out);
    else if (kernel == ScanKernel::Avx2)
      scan_avx2(data, size, out);
    else
      scan_sse2(data, size, out);
    out.finish(result.offsets);
    return result;
  }
#endif
  scan_portable(data, size, result.offsets);
  return result;
}

std::uint64_t count_newlines_using(std::string_view bytes, ScanKernel kernel) {
  if (bytes.empty() || !scan_kernel_available(kernel)) return 0;
#if defined(__x86_64__)
  if (kernel == ScanKernel::Avx2 || kernel == ScanKernel::Avx512) return count_avx2(bytes.data(), bytes.size());
  if (kernel == ScanKernel::Sse2) return count_sse2(bytes.data(), bytes.size());
#endif
  return count_portable(bytes.data(), bytes.size());
}

}  // namespace detail

BlockNewlines scan_block(std::string_view bytes) {
  static const detail::ScanKernel kernel = best_kernel();
  return detail::scan_block_using(bytes, kernel);
}

std::uint64_t count_newlines(std::string_view bytes) {
  static const detail::ScanKernel kernel = best_kernel();
  return detail::count_newlines_using(bytes, kernel);
}

}  // namespace editor
