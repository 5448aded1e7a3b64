// Decoding a large photo through the pixel_codec plug-in.
//
//   BM_ImageRead/<format>  image_read of an 8000 x 6000 picture (JPEG or
//                          PNG; 800 x 600 in smoke mode) with the image
//                          tab's budget of 32,000,000 pixels (320,000 in
//                          smoke mode), so it is scaled while decoding
//   BM_BareRead/<format>   a bare QImageReader read of the same bytes at the
//                          same scaled size, under the same allocation limit
//                          (Qt's own 128 MiB refuses the full-size PNG), in
//                          the same run: the yardstick (goal: ours within
//                          1.2x)
// Each reports peak_rss_mib, the process's peak resident memory over its
// own runs.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "BenchSupport.h"
#include "editor/PluginAPI.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginPaths.h"

namespace {

const QSize kPhoto = kiv_bench::smoke_mode() ? QSize(800, 600) : QSize(8000, 6000);
const std::uint64_t kBudget = kiv_bench::smoke_mode() ? 320'000 : 32'000'000;

const EditorPluginInfo* plugin_info() {
  static editor::PluginManager manager;
  static const editor::LoadedPlugin* plugin = manager.load_one(editor::plugin_directory() / "pixel_codec.so");
  return plugin && plugin->info && plugin->info->image_read ? plugin->info : nullptr;
}

// A photo-like picture (gradients and circles) encoded as `format`.
const QByteArray& photo(const char* format) {
  static std::map<std::string, QByteArray> encoded;
  QByteArray& bytes = encoded[format];
  if (bytes.isEmpty()) {
    QImage image(kPhoto, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kPhoto.width(), kPhoto.height());
    gradient.setColorAt(0, QColor(20, 90, 160));
    gradient.setColorAt(1, QColor(220, 160, 40));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 200; ++i) {
      painter.setBrush(QColor::fromHsv((i * 37) % 360, 160, 200));
      const int r = kPhoto.width() / 40 + (i * 13) % (kPhoto.width() / 20);
      painter.drawEllipse(QPoint((i * 7919) % kPhoto.width(), (i * 104729) % kPhoto.height()), r, r);
    }
    painter.end();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
  }
  return bytes;
}

QSize budget_size(QSize size) {
  const double f = std::sqrt(double(kBudget) / (double(size.width()) * size.height()));
  return QSize(int(f * size.width()), int(f * size.height()));
}

void BM_ImageRead(benchmark::State& state, const char* format) {
  const EditorPluginInfo* info = plugin_info();
  if (!info) {
    state.SkipWithError("pixel_codec.so is not built");
    return;
  }
  const QByteArray& bytes = photo(format);
  const EditorImageRequest request{kBudget};
  kiv_bench::reset_peak_rss();
  QSize delivered;
  for (auto _ : state) {
    EditorImageResult result{};
    if (info->image_read(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                         &request, &result) != EDITOR_OK) {
      state.SkipWithError("image_read failed");
      return;
    }
    delivered = QSize(int(result.width), int(result.height));
    result.free(&result);
  }
  state.counters["width"] = delivered.width();
  state.counters["height"] = delivered.height();
  state.counters["peak_rss_mib"] = kiv_bench::peak_rss_since_reset_mib();
}
BENCHMARK_CAPTURE(BM_ImageRead, jpeg, "JPEG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageRead, png, "PNG")->Unit(benchmark::kMillisecond);

void BM_BareRead(benchmark::State& state, const char* format) {
  QByteArray bytes = photo(format);
  const int limit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(1024);
  kiv_bench::reset_peak_rss();
  QSize delivered;
  for (auto _ : state) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setScaledSize(budget_size(reader.size()));
    const QImage image = reader.read();
    if (image.isNull()) {
      state.SkipWithError("the bare read failed");
      break;
    }
    delivered = image.size();
    benchmark::DoNotOptimize(image.constBits());
  }
  QImageReader::setAllocationLimit(limit);
  state.counters["width"] = delivered.width();
  state.counters["height"] = delivered.height();
  state.counters["peak_rss_mib"] = kiv_bench::peak_rss_since_reset_mib();
}
BENCHMARK_CAPTURE(BM_BareRead, jpeg, "JPEG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareRead, png, "PNG")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
