// An editor tab's syntax requests while the view scrolls through a huge
// document: the GUI thread's share of recompute_syntax_spans (the window
// around the view, its bytes copied out of the piece table, the request
// handed to the worker). The tokenizing itself runs in the background and
// is not timed; the syntax test plug-in answers at once.
//
// Input: the file named by KIV_BENCH_HUGE_LOG (the 1 GiB one), or generated
// log lines of about 70 bytes: 1 GiB and 1 MiB, a HugeSlice document (5 MiB, LargeText, in
// smoke mode).
//   BM_RequestWhileScrolling  one scroll of the view by 5,000 lines, then the
//                             timed recompute_syntax_spans; counter
//                             max_bytes is the largest request. Goal: under
//                             1 ms per request, never more than 65,536 bytes.
//   BM_CopyWindowYardstick    the same number of bytes copied out of the
//                             piece table alone, the least a request costs.
// By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/editor/EditorWidget.h"
#include "app/view/TextView.h"
#include "editor/plugins/PluginManager.h"

namespace {

// Just past the HugeSlice boundary: generated files end on a whole line.
constexpr std::uint64_t kSize = (1ull << 30) + (1ull << 20);
constexpr std::uint64_t kSmokeSize = 5ull << 20;
constexpr int kScrollStepLines = 5000;

editor::PluginManager& plugins() {
  static editor::PluginManager manager;
  static const bool loaded = manager.load_one(KIV_BENCH_SYNTAX_PLUGIN) != nullptr;
  (void)loaded;
  return manager;
}

kiv_bench::LogLinesFile& file() {
  static kiv_bench::LogLinesFile lines("tab-syntax", kSize, kSmokeSize);
  return lines;
}

// The file under a name the syntax test plug-in's language takes.
const std::filesystem::path& highlighted_path() {
  static kiv_bench::BenchFolder folder("tab-syntax");
  static const std::filesystem::path link = [] {
    const std::filesystem::path path = folder.dir / "document.test";
    std::filesystem::create_symlink(std::filesystem::absolute(file().path()), path);
    return path;
  }();
  return link;
}

std::unique_ptr<kiv_app::EditorWidget>& tab() {
  static std::unique_ptr<kiv_app::EditorWidget> shown;
  return shown;
}

kiv_app::EditorWidget* loaded_tab() {
  if (!tab()) {
    tab() = std::make_unique<kiv_app::EditorWidget>(plugins(), nullptr);
    tab()->resize(1000, 700);
    tab()->show();
    if (!tab()->load_file(highlighted_path())) tab().reset();
  }
  return tab().get();
}

std::uint64_t request_bytes(const kiv_app::EditorWidget& widget) {
  const auto& key = widget.last_syntax_request();
  return key ? key->end - key->start : 0;
}

void BM_RequestWhileScrolling(benchmark::State& state) {
  kiv_app::EditorWidget* widget = loaded_tab();
  if (widget == nullptr || widget->highlighter() == nullptr) {
    state.SkipWithError("no highlighted tab");
    return;
  }
  QScrollBar* scroll = widget->view()->verticalScrollBar();
  std::uint64_t max_bytes = 0;
  for (auto _ : state) {
    const int next = scroll->value() + kScrollStepLines;
    scroll->setValue(next > scroll->maximum() ? 0 : next);
    const auto start = std::chrono::steady_clock::now();
    widget->recompute_syntax_spans(kiv_app::EditorWidget::SyntaxRefresh::IfChanged);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    max_bytes = std::max(max_bytes, request_bytes(*widget));
    QApplication::processEvents();
  }
  state.counters["max_bytes"] = static_cast<double>(max_bytes);
  state.counters["limit"] = static_cast<double>(widget->document()->limits().highlight_window_bytes);
  state.counters["size"] = static_cast<double>(widget->document()->table().size());
}
BENCHMARK(BM_RequestWhileScrolling)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CopyWindowYardstick(benchmark::State& state) {
  kiv_app::EditorWidget* widget = loaded_tab();
  if (widget == nullptr) {
    state.SkipWithError("no tab");
    return;
  }
  const editor::PieceTable& table = widget->document()->table();
  const std::uint64_t bytes = widget->document()->limits().highlight_window_bytes;
  std::uint64_t from = 0;
  for (auto _ : state) {
    from = (from + 7 * bytes) % std::max<std::uint64_t>(table.size() - bytes, 1);
    std::string copy;
    copy.reserve(bytes);
    table.for_each_chunk(from, bytes, [&copy](std::string_view run) {
      copy.append(run);
      return true;
    });
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_CopyWindowYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace

KIV_APP_BENCH_MAIN_THEN(QApplication, [] { tab().reset(); })
