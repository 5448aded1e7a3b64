// One full-viewport paint of the text view.
//
// Input: the file named by KIV_BENCH_HUGE_LOG, or generated log lines of about
// 70 bytes (2 GiB; 6 MiB in smoke mode), loaded (memory-mapped) and indexed
// completely before anything is measured; and a generated C-like source of
// 1 MiB with syntax spans on every row. The viewport is 1920 x 1080 px,
// DejaVu Sans Mono 11 pt, wrap off, offscreen.
//   BM_PaintLogCold/{0,1}    a frame at a place never painted before (the
//                            start, 1; the middle, 1): every row's layout and
//                            paint layout is made during the frame
//   BM_PaintLogWarm/{0,1}    the same frame painted again
//   BM_PaintSourceCold       the source file's frame with spans on every row
//   BM_DrawTextYardstick     QPainter::drawText of the same rows' text, one
//                            call per row from strings already in memory
//   BM_MappingBytesPerFrame/{0,1}  the file bytes one cold frame reads from
//                            the mapping: its pages are dropped from the page
//                            cache first and counted with mincore after
//                            (4 KiB pages; readahead is off for the mapping)
// Goals: cold under 16 ms, warm under 4 ms, and the bytes read only those of
// the painted rows whatever the file's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "BlockIndex.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"

namespace {

constexpr std::uint64_t kFullSize = 2ull << 30;
constexpr std::uint64_t kSmokeSize = 6ull << 20;
constexpr std::uint64_t kSourceSize = 1ull << 20;
constexpr int kViewportWidth = 1920;
constexpr int kViewportHeight = 1080;
// Cold frames are this many rows apart, beyond the paint cache's margin.
constexpr int kColdStrideRows = 400;
constexpr int kColdFrames = 30;
constexpr long kPageBytes = 4096;

QFont bench_font() { return QFont(QStringLiteral("DejaVu Sans Mono"), 11); }

std::unique_ptr<kiv_app::TextView> make_view(editor::Document& document) {
  auto view = std::make_unique<kiv_app::TextView>();
  view->setFrameShape(QFrame::NoFrame);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->set_font_override(bench_font());
  view->setDocument(&document);
  view->resize(kViewportWidth, kViewportHeight);
  view->show();
  QCoreApplication::processEvents();
  return view;
}

// Paints the viewport into `target` and returns the seconds it took.
double paint_frame(kiv_app::TextView& view, QImage& target) {
  const auto start = std::chrono::steady_clock::now();
  view.viewport()->render(&target);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct LogInput {
  LogInput() : file("text-view-paint", kFullSize, kSmokeSize) {
    loaded = document.load(file.path());
    kiv_bench::index_completely(document);
    ok = loaded && !document.table().progressive() && document.table().has_mapping();
    if (ok) view = make_view(document);
  }
  // The first row of a frame at the start (0) or the middle (1).
  int first_row(int place) const {
    return place == 0 ? 0 : static_cast<int>(view->layout_manager()->total_rows() / 2);
  }

  kiv_bench::LogLinesFile file;
  editor::Document document;
  bool loaded = false;
  bool ok = false;
  std::unique_ptr<kiv_app::TextView> view;
};

// Made at first use and destroyed before the application object, which
// every widget must not outlive.
std::unique_ptr<LogInput> g_log_input;
std::unique_ptr<struct SourceInput> g_source_input;

LogInput& log_input() {
  if (!g_log_input) g_log_input = std::make_unique<LogInput>();
  return *g_log_input;
}

// C-like lines with a keyword, a number, a string and a comment on each,
// and their spans.
struct SourceInput {
  SourceInput() {
    std::string text;
    std::vector<EditorTokenSpan> spans;
    const auto add = [&](const std::string& piece, std::uint32_t token_class) {
      if (token_class != EDITOR_TOKEN_PLAIN) spans.push_back({text.size(), piece.size(), token_class});
      text += piece;
    };
    for (unsigned line = 0; text.size() < kSourceSize; ++line) {
      add("    ", EDITOR_TOKEN_PLAIN);
      add("if", EDITOR_TOKEN_KEYWORD);
      add(" (value_" + std::to_string(line) + " > ", EDITOR_TOKEN_PLAIN);
      add(std::to_string(line * 7 % 1000), EDITOR_TOKEN_NUMBER);
      add(") { name = ", EDITOR_TOKEN_PLAIN);
      add("\"entry " + std::to_string(line) + "\"", EDITOR_TOKEN_STRING);
      add("; } ", EDITOR_TOKEN_PLAIN);
      add("// checked", EDITOR_TOKEN_COMMENT);
      add("\n", EDITOR_TOKEN_PLAIN);
    }
    document.replace_all(text);
    view = make_view(document);
    view->set_syntax_spans(std::move(spans));
  }

  editor::Document document;
  std::unique_ptr<kiv_app::TextView> view;
};

SourceInput& source_input() {
  if (!g_source_input) g_source_input = std::make_unique<SourceInput>();
  return *g_source_input;
}

QImage frame_image() { return QImage(kViewportWidth, kViewportHeight, QImage::Format_ARGB32_Premultiplied); }

void paint_cold(benchmark::State& state, kiv_app::TextView& view, int first_row) {
  QImage target = frame_image();
  int frame = 0;
  for (auto _ : state) {
    view.verticalScrollBar()->setValue(first_row + (1 + frame++ % kColdFrames) * kColdStrideRows);
    state.SetIterationTime(paint_frame(view, target));
  }
  state.counters["paint_layouts"] = static_cast<double>(view.paint_layout_count());
}

void BM_PaintLogCold(benchmark::State& state) {
  LogInput& input = log_input();
  if (!input.ok) {
    state.SkipWithError("cannot load and index the input file");
    return;
  }
  paint_cold(state, *input.view, input.first_row(static_cast<int>(state.range(0))));
  state.counters["file_bytes"] = static_cast<double>(input.document.table().size());
}
BENCHMARK(BM_PaintLogCold)->Arg(0)->Arg(1)->UseManualTime()->Iterations(kColdFrames)->Unit(benchmark::kMillisecond);

void BM_PaintLogWarm(benchmark::State& state) {
  LogInput& input = log_input();
  if (!input.ok) {
    state.SkipWithError("cannot load and index the input file");
    return;
  }
  kiv_app::TextView& view = *input.view;
  view.verticalScrollBar()->setValue(input.first_row(static_cast<int>(state.range(0))));
  QImage target = frame_image();
  paint_frame(view, target);
  for (auto _ : state) state.SetIterationTime(paint_frame(view, target));
}
BENCHMARK(BM_PaintLogWarm)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PaintSourceCold(benchmark::State& state) {
  SourceInput& input = source_input();
  paint_cold(state, *input.view, 0);
  state.counters["spans_lines"] = static_cast<double>(input.view->span_buckets().size());
}
BENCHMARK(BM_PaintSourceCold)->UseManualTime()->Iterations(kColdFrames)->Unit(benchmark::kMillisecond);

void BM_DrawTextYardstick(benchmark::State& state) {
  LogInput& input = log_input();
  if (!input.ok) {
    state.SkipWithError("cannot load and index the input file");
    return;
  }
  kiv_app::TextView& view = *input.view;
  const int rows = kViewportHeight / view.line_height() + 1;
  std::vector<QString> lines;
  for (int row = 0; row < rows; ++row) {
    lines.push_back(QString::fromStdString(view.layout_manager()->line_text(static_cast<std::uint32_t>(row))));
  }
  QImage target = frame_image();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QPainter painter(&target);
    painter.fillRect(target.rect(), Qt::white);
    painter.setFont(bench_font());
    for (int row = 0; row < rows; ++row) {
      painter.drawText(view.gutter_width(), row * view.line_height() + view.ascent(), lines[static_cast<std::size_t>(row)]);
    }
    painter.end();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_DrawTextYardstick)->UseManualTime()->Unit(benchmark::kMillisecond);

// Pages of [data, data + size) in the page cache.
std::uint64_t resident_pages(const char* data, std::uint64_t size) {
  const auto first = reinterpret_cast<std::uintptr_t>(data) & ~static_cast<std::uintptr_t>(kPageBytes - 1);
  const std::uint64_t length = reinterpret_cast<std::uintptr_t>(data) + size - first;
  std::vector<unsigned char> pages((length + kPageBytes - 1) / kPageBytes);
  if (::mincore(reinterpret_cast<void*>(first), length, pages.data()) != 0) return 0;
  std::uint64_t resident = 0;
  for (unsigned char page : pages) resident += page & 1;
  return resident;
}

void BM_MappingBytesPerFrame(benchmark::State& state) {
  LogInput& input = log_input();
  if (!input.ok) {
    state.SkipWithError("cannot load and index the input file");
    return;
  }
  kiv_app::TextView& view = *input.view;
  const editor::PieceTable& table = input.document.table();
  const char* data = table.original_data();
  const std::uint64_t size = table.size();
  const auto first = reinterpret_cast<std::uintptr_t>(data) & ~static_cast<std::uintptr_t>(kPageBytes - 1);
  const std::uint64_t length = reinterpret_cast<std::uintptr_t>(data) + size - first;
  const int fd = ::open(input.file.path().c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("cannot open the input file");
    return;
  }
  const int first_row = input.first_row(static_cast<int>(state.range(0)));
  QImage target = frame_image();
  std::uint64_t pages = 0;
  std::uint64_t row_bytes = 0;
  int frame = 0;
  for (auto _ : state) {
    // A place not painted before, its pages out of this process and out of
    // the page cache, readahead off: what the frame faults in is what it read.
    const int top = first_row + (kColdFrames + 1 + frame++) * kColdStrideRows;
    view.verticalScrollBar()->setValue(top);
    ::madvise(reinterpret_cast<void*>(first), length, MADV_DONTNEED);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::madvise(reinterpret_cast<void*>(first), length, MADV_RANDOM);
    const std::uint64_t before = resident_pages(data, size);
    state.SetIterationTime(paint_frame(view, target));
    pages += resident_pages(data, size) - before;
    const auto* layout = view.layout_manager();
    const std::uint32_t first_line = layout->row_at(top).line;
    const std::uint32_t last_line = layout->row_at(top + kViewportHeight / view.line_height()).line;
    const std::uint64_t end = last_line + 1 < table.line_count() ? table.offset_of_line(last_line + 1) : size;
    row_bytes += end - table.offset_of_line(first_line);
  }
  ::madvise(reinterpret_cast<void*>(first), length, MADV_NORMAL);
  ::close(fd);
  const double frames = static_cast<double>(state.iterations());
  state.counters["mapping_bytes_read"] = static_cast<double>(pages * kPageBytes) / frames;
  state.counters["painted_line_bytes"] = static_cast<double>(row_bytes) / frames;
  state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_MappingBytesPerFrame)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN_THEN(QApplication, [] {
  g_source_input.reset();
  g_log_input.reset();
})
