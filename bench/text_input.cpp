// Keys, carets and pastes through the text view into large documents.
//
// Input: the files named by KIV_BENCH_HUGE_LOG and KIV_BENCH_LARGE_LOG
// (BenchSupport.h), or generated log lines of about
// 70 bytes: 2 GiB with soft wrap off (HugeSlice), 100 MB with soft wrap on
// (6 MiB and 5 MiB in smoke mode, still memory-mapped). Both are indexed
// completely before anything is measured, except where the index is what
// the benchmark is about. The view is shown offscreen with the editing
// controller the editor tab gives it.
//   BM_KeyToPaint/wrap:W        one letter key sent to the view in the
//                               middle of the document: the key handler,
//                               the controller's insert, the view's change
//                               listener, after_user_action, and the
//                               viewport repainted at once; the erase that
//                               restores the text is not timed
//   BM_CoreInsert/wrap:W        the document's insert of the same byte with
//                               a layout manager of the same font, wrap and
//                               width listening, and no view: the core's
//                               share, the yardstick
//   BM_EndWhileIndexing         a fresh load of the 2 GiB file, bound with
//                               its scheduler so its line index is being
//                               built, then MoveToEndOfDocument and the
//                               repaint; indexed_fraction is how much of
//                               the index existed when the end was shown;
//                               once the index is complete (not timed) the
//                               view must show the real last line
//   BM_KeyAtCarets/1000         one letter key at 1,000 carets spread over
//                               the 2 GiB document, to the repaint
//   BM_PasteAtCarets/10000      one paste at 10,000 carets spread over it,
//                               to the repaint
// Goals: a key under 16 ms, of which the core's part under 1 ms; the end
// under 50 ms without the index reaching it; 1,000 carets under 16 ms and
// 10,000 under 100 ms.
// By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "BlockIndex.h"
#include "app/editor/EditController.h"
#include "app/layout/BackgroundScheduler.h"
#include "app/layout/QtGraphemeSegmenter.h"
#include "app/layout/QtWidthMeasurer.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"
#include "editor/layout/LayoutManager.h"
#include "editor/text/BufferLineIndex.h"

namespace {

constexpr std::uint64_t kHugeSize = 2ull << 30;
constexpr std::uint64_t kHugeSmokeSize = 6ull << 20;
constexpr std::uint64_t kWrappedSize = 100'000'000;
constexpr std::uint64_t kWrappedSmokeSize = 5ull << 20;
constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 800;
constexpr int kKeys = 2000;
constexpr int kEndLoads = 5;

const kiv_bench::LogLinesFile& huge_input() {
  static const kiv_bench::LogLinesFile file("text-input-huge", kHugeSize, kHugeSmokeSize);
  return file;
}

const kiv_bench::LogLinesFile& wrapped_input() {
  static const kiv_bench::LogLinesFile file("text-input-wrapped", kWrappedSize, kWrappedSmokeSize);
  return file;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times one step in wall time (the benchmark's) and in GUI-thread CPU time
// (the gui_cpu_ms counter, a mean).
template <class Step>
void time_step(benchmark::State& state, double& cpu_ms, Step&& step) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = kiv_bench::thread_cpu_ms();
  step();
  cpu_ms += kiv_bench::thread_cpu_ms() - cpu_start;
  state.SetIterationTime(seconds_since(start));
}

// A loaded, completely indexed document.
struct IndexedDocument {
  explicit IndexedDocument(const kiv_bench::LogLinesFile& file) {
    loaded = document.load(file.path());
    kiv_bench::index_completely(document);
    loaded = loaded && !document.table().progressive();
  }
  editor::Document document;
  bool loaded = false;
};

IndexedDocument& indexed(bool wrapped) {
  if (wrapped) {
    static IndexedDocument document(wrapped_input());
    return document;
  }
  static IndexedDocument document(huge_input());
  return document;
}

// A shown view over `document` on its own scheduler, with a controller,
// the way the editor tab builds them.
struct Editing {
  Editing(editor::Document& document, bool wrap) {
    view.set_scheduler(&scheduler);
    view.set_word_wrap(wrap);
    view.resize(kViewWidth, kViewHeight);
    view.show();
    view.setDocument(&document);
    controller = std::make_unique<kiv_app::EditController>(&document, &view.carets());
    view.set_controller(controller.get());
    QApplication::processEvents();
  }
  kiv_app::BackgroundScheduler scheduler;
  kiv_app::TextView view;
  std::unique_ptr<kiv_app::EditController> controller;

  void press(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&view, &event);
    view.viewport()->repaint();
  }
};

// Carets at the start of `count` lines spread evenly over the document.
void spread_carets(kiv_app::TextView& view, const editor::Document& document, std::uint32_t count) {
  const editor::PieceTable& table = document.table();
  const std::uint32_t step = std::max<std::uint32_t>(1, table.line_count() / count);
  view.carets().carets.clear();
  for (std::uint32_t i = 0; i < count; ++i) view.carets().carets.push_back(kiv_app::Caret::at(table.offset_of_line(i * step)));
  view.carets().normalize_and_dedup();
}

void BM_KeyToPaint(benchmark::State& state) {
  IndexedDocument& input = indexed(state.range(0) != 0);
  if (!input.loaded) {
    state.SkipWithError("cannot load and index the input file");
    return;
  }
  Editing editing(input.document, state.range(0) != 0);
  const editor::PieceTable& table = input.document.table();
  const std::uint64_t middle = table.offset_of_line(table.line_count() / 2) + 10;
  double cpu_ms = 0;
  for (auto _ : state) {
    editing.view.carets().reset_to(middle);
    time_step(state, cpu_ms, [&] { editing.press(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
    input.document.erase(middle, 1, 0);
  }
  state.counters["gui_cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
  state.counters["lines"] = static_cast<double>(table.line_count());
  state.counters["mode"] = static_cast<double>(input.document.mode());
}
BENCHMARK(BM_KeyToPaint)->ArgName("wrap")->Arg(0)->Arg(1)->UseManualTime()->Iterations(kKeys)->Unit(benchmark::kMicrosecond);

void BM_CoreInsert(benchmark::State& state) {
  IndexedDocument& input = indexed(state.range(0) != 0);
  if (!input.loaded) {
    state.SkipWithError("cannot load and index the input file");
    return;
  }
  // The core alone: the document and a layout manager kept up to date by
  // its listener, with the view's font, wrap and width.
  kiv_app::TextView view;
  view.resize(kViewWidth, kViewHeight);
  const kiv_app::QtWidthMeasurer measurer(view.font());
  const kiv_app::QtGraphemeSegmenter segmenter;
  editor::layout::LayoutManager layout(input.document, measurer, segmenter, view.tab_width());
  layout.set_wrap_enabled(state.range(0) != 0);
  layout.on_width_changed(static_cast<float>(kViewWidth));
  const editor::Document::Subscription subscription =
      input.document.add_listener([&layout](const editor::Document::Change& change) { layout.on_text_changed(change); });
  const editor::PieceTable& table = input.document.table();
  const std::uint64_t middle = table.offset_of_line(table.line_count() / 2) + 10;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    input.document.insert(middle, "x", 0);
    state.SetIterationTime(seconds_since(start));
    input.document.erase(middle, 1, 0);
  }
}
BENCHMARK(BM_CoreInsert)->ArgName("wrap")->Arg(0)->Arg(1)->UseManualTime()->Iterations(kKeys)->Unit(benchmark::kMicrosecond);

void BM_EndWhileIndexing(benchmark::State& state) {
  const kiv_bench::LogLinesFile& file = huge_input();
  double indexed_fraction = 0;
  double cpu_ms = 0;
  for (auto _ : state) {
    editor::Document document;
    if (!document.load(file.path()) || !document.table().progressive()) {
      state.SkipWithError("cannot load the input file progressively");
      return;
    }
    Editing editing(document, false);
    time_step(state, cpu_ms, [&] { editing.press(Qt::Key_End, Qt::ControlModifier, QString()); });
    const editor::BufferLineIndex& index = document.table().line_index();
    indexed_fraction = std::max(indexed_fraction, static_cast<double>(index.ingested_count()) /
                                                      static_cast<double>(std::max<std::uint64_t>(1, index.block_count())));
    if (editing.view.carets().primary().position != document.table().size()) {
      state.SkipWithError("the caret did not reach the end");
      return;
    }
    // Untimed: once the index is complete the view shows the real last line.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (document.table().progressive() && std::chrono::steady_clock::now() < deadline)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    const int top = editing.view.verticalScrollBar()->value();
    const std::int64_t last_row = editing.view.layout_manager()->total_rows() - 1;
    if (document.table().progressive() || last_row < top || last_row >= top + editing.view.visible_line_count()) {
      state.SkipWithError("the view does not show the last line once the index is complete");
      return;
    }
  }
  state.counters["indexed_fraction"] = indexed_fraction;
  state.counters["gui_cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EndWhileIndexing)->UseManualTime()->Iterations(kEndLoads)->Unit(benchmark::kMillisecond);

// Times `step` with state.range(0) carets spread over the 2 GiB document,
// each step undone afterwards.
template <class Step>
void time_at_carets(benchmark::State& state, Step&& step) {
  IndexedDocument& input = indexed(false);
  if (!input.loaded) {
    state.SkipWithError("cannot load and index the input file");
    return;
  }
  Editing editing(input.document, false);
  const auto count = static_cast<std::uint32_t>(state.range(0));
  double cpu_ms = 0;
  for (auto _ : state) {
    spread_carets(editing.view, input.document, count);
    time_step(state, cpu_ms, [&] { step(editing); });
    input.document.undo();
  }
  state.counters["gui_cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
  state.counters["carets"] = static_cast<double>(editing.view.carets().carets.size());
}

void BM_KeyAtCarets(benchmark::State& state) {
  time_at_carets(state, [](Editing& editing) { editing.press(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
}
BENCHMARK(BM_KeyAtCarets)->Arg(1000)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_PasteAtCarets(benchmark::State& state) {
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted text"));
  time_at_carets(state, [](Editing& editing) {
    editing.controller->paste();
    editing.view.viewport()->repaint();
  });
}
BENCHMARK(BM_PasteAtCarets)->Arg(10000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN(QApplication)
