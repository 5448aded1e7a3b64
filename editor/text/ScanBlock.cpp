// scan_block: the hot loop of line indexing. Every byte of a file passes
// through here once, so it compares 64 bytes per step with vector
// instructions (AVX2 when the processor has it, SSE2 otherwise) and falls
// back to memchr elsewhere. All paths yield exactly the offsets a memchr loop
// finds.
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

bool has_avx2() {
  static const bool supported = __builtin_cpu_supports("avx2") &&
                                __builtin_cpu_supports("bmi") &&
                                __builtin_cpu_supports("popcnt");
  return supported;
}

#endif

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
    if (kernel == ScanKernel::Avx2)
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

}  // namespace detail

BlockNewlines scan_block(std::string_view bytes) {
  static const detail::ScanKernel kernel = best_kernel();
  return detail::scan_block_using(bytes, kernel);
}

}  // namespace editor
