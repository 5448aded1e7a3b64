// Throughput of detection, decoding and the streaming Encoder. Each reports
// beside its bytes per second how many times longer it took than a plain
// memcpy of the same input bytes in the same run ("x_memcpy"), the physical
// limit; decoding aims to stay within 4x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "BenchSupport.h"
#include "editor/encoding/Decoding.h"
#include "editor/encoding/Detection.h"
#include "editor/encoding/Encoder.h"

namespace {

using editor::encoding::Encoder;
using editor::encoding::TextEncoding;

constexpr std::size_t kSlice = std::size_t{1} << 20;

// Prose-like UTF-8: mostly ASCII with Cyrillic words and punctuation.
std::string sample_utf8(std::size_t size) {
  static const char* const words[] = {"the ", "Привет ", "editor ", "мир ", "text, ", "file\n",
                                      "decode ", "строка "};
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i) text += words[(i * 7 + i / 5) % 8];
  // Cut back to a character boundary.
  text.resize(size);
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  return text;
}

std::string encoded(const std::string& text, TextEncoding encoding) {
  Encoder encoder(encoding);
  std::string out;
  encoder.feed(text, out);
  encoder.finish(out);
  return out;
}

std::size_t total_bytes() { return kiv_bench::input_size(16u << 20, 1u << 20); }

using Seconds = std::chrono::duration<double>;

// The fastest of a few plain copies of `bytes`: the physical limit the
// conversions are measured against.
double memcpy_seconds(const std::string& bytes) {
  std::string target(bytes.size(), '\0');
  double best = 1e30;
  for (int rep = 0; rep < 5; ++rep) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Times each iteration's body and reports, beside the throughput, how many
// times slower than memcpy of the same input bytes it ran ("x_memcpy").
template <typename Body>
void run_against_memcpy(benchmark::State& state, const std::string& input, Body body) {
  double spent = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    spent += Seconds(std::chrono::steady_clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  if (state.iterations() > 0) {
    state.counters["x_memcpy"] = spent / static_cast<double>(state.iterations()) / memcpy_seconds(input);
  }
}

void BM_Detect64K(benchmark::State& state) {
  const auto encoding = static_cast<TextEncoding>(state.range(0));
  const std::string text = encoded(sample_utf8(64u << 10), encoding);
  state.SetLabel(std::string(editor::encoding::to_id(encoding)));
  run_against_memcpy(state, text, [&] { benchmark::DoNotOptimize(editor::encoding::detect(text)); });
}

void BM_Decode(benchmark::State& state) {
  const auto encoding = static_cast<TextEncoding>(state.range(0));
  const std::string bytes = encoded(sample_utf8(total_bytes()), encoding);
  std::string out;
  state.SetLabel(std::string(editor::encoding::to_id(encoding)));
  run_against_memcpy(state, bytes, [&] {
    benchmark::DoNotOptimize(editor::encoding::decode_into(bytes, encoding, out));
    benchmark::DoNotOptimize(out.data());
  });
}

void BM_EncoderFeed(benchmark::State& state) {
  const auto encoding = static_cast<TextEncoding>(state.range(0));
  const std::string text = sample_utf8(total_bytes());
  std::string out;
  state.SetLabel(std::string(editor::encoding::to_id(encoding)));
  run_against_memcpy(state, text, [&] {
    Encoder encoder(encoding);
    for (std::size_t at = 0; at < text.size(); at += kSlice) {
      out.clear();
      encoder.feed(std::string_view(text).substr(at, kSlice), out);
    }
    encoder.finish(out);
    benchmark::DoNotOptimize(out.data());
  });
}

BENCHMARK(BM_Detect64K)
    ->Arg(static_cast<int>(TextEncoding::Utf8))
    ->Arg(static_cast<int>(TextEncoding::Windows1251));
BENCHMARK(BM_Decode)
    ->Arg(static_cast<int>(TextEncoding::Utf16Le))
    ->Arg(static_cast<int>(TextEncoding::Utf16Be))
    ->Arg(static_cast<int>(TextEncoding::Windows1251))
    ->Arg(static_cast<int>(TextEncoding::Cp866));
BENCHMARK(BM_EncoderFeed)
    ->Arg(static_cast<int>(TextEncoding::Utf16Le))
    ->Arg(static_cast<int>(TextEncoding::Windows1251));

}  // namespace
