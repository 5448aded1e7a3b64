// Cost of the Qt measurement behind soft wrap, in DejaVu Sans at 14 px.
//
// BM_AdvanceAscii and BM_AdvanceCachedCluster: QtWidthMeasurer::advance of an
// ASCII byte (table) and of a CJK cluster already cached; goal: tens of
// nanoseconds. Yardstick BM_QtAdvanceUncached: the Qt call the cache saves.
// BM_ShapeParagraph and BM_CountParagraphRows: QtParagraphShaper::layout and
// line_count of an 8192-byte paragraph of words at 800 px, the largest the
// shaper is given; goal: under 2 ms. Yardstick BM_CoreWrapParagraph: the
// core's wrap_paragraph of the same paragraph with the Qt measurer and
// segmenter. Smoke mode shapes 512 bytes.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include <string>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/layout/QtGraphemeSegmenter.h"
#include "app/layout/QtParagraphShaper.h"
#include "app/layout/QtWidthMeasurer.h"
#include "editor/layout/Wrap.h"

namespace {

using editor::layout::WrapIndentMode;

constexpr float kWrapWidth = 800.f;
const std::string kCjk = "\xE4\xB8\xAD";

QFont bench_font() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  return font;
}

std::string paragraph() {
  const std::size_t size = kiv_bench::input_size(kiv_app::kMaxShapedParagraphBytes, 512);
  const std::string words = "    lorem ipsum dolor sit amet, consectetur adipiscing elit; sed do eiusmod tempor ";
  std::string text;
  while (text.size() < size) text += words;
  text.resize(size);
  return text;
}

void BM_AdvanceAscii(benchmark::State& state) {
  kiv_app::QtWidthMeasurer measurer(bench_font());
  for (auto _ : state) benchmark::DoNotOptimize(measurer.advance("a"));
}
BENCHMARK(BM_AdvanceAscii);

void BM_AdvanceCachedCluster(benchmark::State& state) {
  kiv_app::QtWidthMeasurer measurer(bench_font());
  measurer.advance(kCjk);
  for (auto _ : state) benchmark::DoNotOptimize(measurer.advance(kCjk));
}
BENCHMARK(BM_AdvanceCachedCluster);

void BM_QtAdvanceUncached(benchmark::State& state) {
  const QFontMetricsF metrics(bench_font());
  for (auto _ : state)
    benchmark::DoNotOptimize(metrics.horizontalAdvance(QString::fromUtf8(kCjk.data(), qsizetype(kCjk.size()))));
}
BENCHMARK(BM_QtAdvanceUncached);

void BM_ShapeParagraph(benchmark::State& state) {
  const std::string text = paragraph();
  kiv_app::QtParagraphShaper shaper(bench_font(), 4, false);
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = shaper.layout(text, kWrapWidth, WrapIndentMode::Same).rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ShapeParagraph)->Unit(benchmark::kMicrosecond);

void BM_CountParagraphRows(benchmark::State& state) {
  const std::string text = paragraph();
  kiv_app::QtParagraphShaper shaper(bench_font(), 4, false);
  for (auto _ : state) benchmark::DoNotOptimize(shaper.line_count(text, kWrapWidth, WrapIndentMode::Same));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CountParagraphRows)->Unit(benchmark::kMicrosecond);

void BM_CoreWrapParagraph(benchmark::State& state) {
  const std::string text = paragraph();
  kiv_app::QtWidthMeasurer measurer(bench_font());
  kiv_app::QtGraphemeSegmenter segmenter;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        editor::layout::wrap_paragraph(text, kWrapWidth, measurer, segmenter, 4, WrapIndentMode::Same, false));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CoreWrapParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace

KIV_APP_BENCH_MAIN(QGuiApplication)
