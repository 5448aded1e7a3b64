// A file of one very long line through the text view.
//
// Input: generated files of one line of Latin and Cyrillic words without a
// line break, 1, 16, 256 and 1024 MiB (16, 64, 256 KiB and 1 MiB in smoke
// mode; the smallest of those is still a long line). The view is 1280 x 800
// px, DejaVu Sans Mono 11 pt, wrap off, offscreen, with its scheduler and an
// editing controller, as the editor tab builds them.
//   BM_LongLine/<MiB>       per iteration a fresh load of the file and four
//                           steps, each timed in GUI-thread CPU time (the
//                           counters, means in ms):
//                             open_ms   Document::load and the view's binding
//                             paint_ms  the first paint
//                             end_ms    Ctrl+End and its paint
//                             key_ms    one typed letter there and its paint
//                           indexed_at_key is the share of the line index
//                           built when the key came: a file of 4 MiB or more
//                           is indexed in the background, and the first edit
//                           before that is done completes it at once (the
//                           document's rule), which key_ms then holds;
//                           then, once the column worker has counted the
//                           line's cells on the pool threads (columns_ms,
//                           wall time, not on the GUI thread), the same two:
//                             end_counted_ms, key_counted_ms
//                           The iteration time is the four first steps' wall time.
//   BM_DrawRowYardstick     QPainter::drawText of one viewport row of the
//                           same text from a string in memory: what a frame
//                           costs at the least
// Goals: every step under 16 ms of GUI-thread time, flat across the sizes
// (at most 1.5 times from 1 to 1024 MiB).
// By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/editor/EditController.h"
#include "app/layout/BackgroundScheduler.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"
#include "editor/layout/LayoutManager.h"
#include "editor/text/BufferLineIndex.h"

namespace {

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 800;
constexpr int kLoads = 3;

QFont bench_font() { return QFont(QStringLiteral("DejaVu Sans Mono"), 11); }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const kiv_bench::BenchFolder& folder() {
  static const kiv_bench::BenchFolder dir("long-line");
  return dir;
}

// Words of both scripts, written in pieces so that no buffer of the whole
// file is ever held.
const std::string& words() {
  static const std::string text = [] {
    std::string piece;
    for (int i = 0; piece.size() < (1 << 16); ++i) {
      piece += (i % 3 == 0 ? "строка" : i % 3 == 1 ? "value" : "ключ") + std::to_string(i % 1000) + ' ';
    }
    return piece;
  }();
  return text;
}

// The file of one line of `mib` MiB (its smoke size in smoke mode), made once.
std::filesystem::path line_file(std::int64_t mib) {
  const std::uint64_t size = kiv_bench::input_size(static_cast<std::uint64_t>(mib) * kMiB,
                                                   static_cast<std::uint64_t>(mib) * 16 * 1024);
  const std::filesystem::path path = folder().dir / ("line-" + std::to_string(mib) + ".txt");
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  const std::string& piece = words();
  for (std::uint64_t written = 0; written < size;) {
    std::uint64_t count = std::min<std::uint64_t>(piece.size(), size - written);
    // Never end inside a character.
    while (count > 0 && count < piece.size() && (static_cast<unsigned char>(piece[count]) & 0xC0) == 0x80) --count;
    if (count == 0) break;
    out.write(piece.data(), static_cast<std::streamsize>(count));
    written += count;
  }
  return path;
}

// A shown view with its scheduler and controller.
struct Shown {
  Shown() {
    view.set_scheduler(&scheduler);
    view.setFrameShape(QFrame::NoFrame);
    view.set_font_override(bench_font());
    view.resize(kViewWidth, kViewHeight);
    view.show();
    QApplication::processEvents();
  }
  void bind(editor::Document& document) {
    view.setDocument(&document);
    controller = std::make_unique<kiv_app::EditController>(&document, &view.carets());
    view.set_controller(controller.get());
  }
  void press(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&view, &event);
    view.viewport()->repaint();
  }

  kiv_app::BackgroundScheduler scheduler;
  kiv_app::TextView view;
  std::unique_ptr<kiv_app::EditController> controller;
};

// Runs `step`, adds its GUI-thread milliseconds to `cpu_ms` and returns its
// wall seconds.
template <class Step>
double timed(double& cpu_ms, Step&& step) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = kiv_bench::thread_cpu_ms();
  step();
  cpu_ms += kiv_bench::thread_cpu_ms() - cpu_start;
  return seconds_since(start);
}

void BM_LongLine(benchmark::State& state) {
  const std::filesystem::path path = line_file(state.range(0));
  kiv_bench::warm_page_cache(path);
  double open_ms = 0, paint_ms = 0, end_ms = 0, key_ms = 0, end_counted_ms = 0, key_counted_ms = 0, columns_ms = 0;
  double indexed_at_key = 0;
  for (auto _ : state) {
    Shown shown;
    editor::Document document;
    double wall = timed(open_ms, [&] {
      if (document.load(path)) shown.bind(document);
    });
    if (document.table().size() == 0) {
      state.SkipWithError("cannot load the input file");
      return;
    }
    wall += timed(paint_ms, [&] { shown.view.viewport()->repaint(); });
    wall += timed(end_ms, [&] { shown.press(Qt::Key_End, Qt::ControlModifier, QString()); });
    if (document.table().progressive()) {
      const editor::BufferLineIndex& index = document.table().line_index();
      indexed_at_key += static_cast<double>(index.ingested_count()) / static_cast<double>(std::max<std::uint64_t>(1, index.block_count()));
    } else {
      indexed_at_key += 1;
    }
    wall += timed(key_ms, [&] { shown.press(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
    state.SetIterationTime(wall);
    if (document.table().size() != std::filesystem::file_size(path) + 1 ||
        shown.view.carets().primary().position != document.table().size()) {
      state.SkipWithError("the key did not land at the line's end");
      return;
    }

    // Not timed: the cells counted in the background, then the same steps.
    const auto counting = std::chrono::steady_clock::now();
    const auto deadline = counting + std::chrono::minutes(2);
    while (!shown.view.layout_manager()->original_columns_known() && std::chrono::steady_clock::now() < deadline) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    columns_ms += seconds_since(counting) * 1e3;
    if (!shown.view.layout_manager()->original_columns_known()) {
      state.SkipWithError("the line's cells were never counted");
      return;
    }
    timed(end_counted_ms, [&] { shown.press(Qt::Key_End, Qt::ControlModifier, QString()); });
    timed(key_counted_ms, [&] { shown.press(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = open_ms / n;
  state.counters["paint_ms"] = paint_ms / n;
  state.counters["end_ms"] = end_ms / n;
  state.counters["key_ms"] = key_ms / n;
  state.counters["end_counted_ms"] = end_counted_ms / n;
  state.counters["key_counted_ms"] = key_counted_ms / n;
  state.counters["columns_ms"] = columns_ms / n;
  state.counters["indexed_at_key"] = indexed_at_key / n;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_LongLine)
    ->ArgName("MiB")
    ->Arg(1)
    ->Arg(16)
    ->Arg(256)
    ->Arg(1024)
    ->UseManualTime()
    ->Iterations(kLoads)
    ->Unit(benchmark::kMillisecond);

void BM_DrawRowYardstick(benchmark::State& state) {
  Shown shown;
  const int characters = kViewWidth / std::max(1, shown.view.char_width()) + 1;
  const QString row = QString::fromStdString(words()).left(characters);
  QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QPainter painter(&target);
    painter.fillRect(target.rect(), Qt::white);
    painter.setFont(bench_font());
    painter.drawText(shown.view.gutter_width(), shown.view.ascent(), row);
    painter.end();
    state.SetIterationTime(seconds_since(start));
  }
}
BENCHMARK(BM_DrawRowYardstick)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN(QApplication)
