// Throughput of detection, decoding and the streaming Encoder, each beside a
// plain memcpy of the same number of bytes as the physical limit.
#include <benchmark/benchmark.h>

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

void BM_Memcpy(benchmark::State& state) {
  const std::string source = sample_utf8(static_cast<std::size_t>(state.range(0)));
  std::string target(source.size(), '\0');
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void BM_Detect64K(benchmark::State& state) {
  const auto encoding = static_cast<TextEncoding>(state.range(0));
  const std::string text = encoded(sample_utf8(64u << 10), encoding);
  state.SetLabel(std::string(editor::encoding::to_id(encoding)));
  for (auto _ : state) benchmark::DoNotOptimize(editor::encoding::detect(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Decode(benchmark::State& state) {
  const auto encoding = static_cast<TextEncoding>(state.range(0));
  const std::string bytes = encoded(sample_utf8(total_bytes()), encoding);
  std::string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(editor::encoding::decode_into(bytes, encoding, out));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::string(editor::encoding::to_id(encoding)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_EncoderFeed(benchmark::State& state) {
  const auto encoding = static_cast<TextEncoding>(state.range(0));
  const std::string text = sample_utf8(total_bytes());
  std::string out;
  for (auto _ : state) {
    Encoder encoder(encoding);
    for (std::size_t at = 0; at < text.size(); at += kSlice) {
      out.clear();
      encoder.feed(std::string_view(text).substr(at, kSlice), out);
    }
    encoder.finish(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::string(editor::encoding::to_id(encoding)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_Memcpy)->Arg(64 << 10)->Arg(static_cast<int64_t>(total_bytes()));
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
