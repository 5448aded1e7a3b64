// The find-in-files preview and result rows on the GUI thread.
//
// Input: the file named by KIV_BENCH_HUGE_LOG, or generated log lines of about
// 70 bytes, 2 GiB (6 MiB in smoke mode), read once first so every run finds
// it in the page cache.
//   BM_SelectNextHit          show_target of a hit in the file already shown
//                             (its line index complete), alternating between
//                             a line near the start and one in the middle:
//                             no reload, only placing and highlighting.
//                             Goal: under 5 ms.
//   BM_RevealLineYardstick    the editor widget's own reveal_position of the
//                             same two lines, what Go To Line costs there.
//   BM_PaintResultRows        one frame of 60 visible result rows (file
//                             headers and lines with matches) painted by the
//                             result delegate. Goal: under 4 ms.
//   BM_PaintPlainRowsYardstick the same 60 rows painted by Qt's own item
//                             delegate from their display text.
// By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QEventLoop>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/search/SearchFragment.h"
#include "app/search/SearchResultDelegate.h"
#include "app/search/SearchResultModel.h"
#include "editor/plugins/PluginManager.h"

namespace {

constexpr std::uint64_t kBigSize = 2ull << 30;
constexpr std::uint64_t kBigSmokeSize = 6ull << 20;
constexpr int kVisibleRows = 60;
constexpr int kRowWidth = 600;

using Clock = std::chrono::steady_clock;

editor::PluginManager& plugins() {
  static editor::PluginManager manager;
  return manager;
}

kiv_bench::LogLinesFile& big_file() {
  static kiv_bench::LogLinesFile file("search-fragment", kBigSize, kBigSmokeSize);
  return file;
}

// The preview with the big file shown and its line index complete.
struct ShownFile {
  std::unique_ptr<kiv_app::SearchFragment> fragment;
  kiv_app::FragmentTarget near;    // a hit near the start
  kiv_app::FragmentTarget middle;  // a hit in the middle
  bool ready = false;
};

// Made on first use, dropped before the application object goes.
std::unique_ptr<ShownFile>& shown_slot() {
  static std::unique_ptr<ShownFile> slot;
  return slot;
}

ShownFile& shown_file() {
  std::unique_ptr<ShownFile>& slot = shown_slot();
  if (slot) return *slot;
  slot = std::make_unique<ShownFile>();
  ShownFile& made = *slot;
  made.fragment = std::make_unique<kiv_app::SearchFragment>(plugins());
  made.fragment->resize(900, 300);
  made.fragment->show();
  const QString path = QString::fromStdString(big_file().path());
  const auto stamp = kiv_app::EditorWidget::DiskStamp::of(kiv_app::to_fs_path(path));
  if (!stamp) return made;
  kiv_app::FragmentTarget target;
  target.path = path;
  target.size = quint64(stamp->size);
  target.mtime_ms = stamp->mtime_ms();
  target.spans = {{20, 4}, {25, 4}};  // "INFO" and "line" of a log line
  target.query = {QStringLiteral("INFO|line"), false, false, true};
  made.near = target;
  made.near.line0 = 1000;
  QEventLoop indexing;
  bool indexed = false;
  QObject::connect(made.fragment->editor(), &kiv_app::EditorWidget::indexFinalized, &indexing, [&] {
    indexed = true;
    indexing.quit();
  });
  made.fragment->show_target(made.near);
  if (made.fragment->editor()->document()->table().progressive()) {
    QTimer::singleShot(600'000, &indexing, &QEventLoop::quit);
    indexing.exec();
    if (!indexed) return made;
  }
  made.middle = target;
  made.middle.line0 = int(made.fragment->editor()->line_count() / 2);
  made.ready = true;
  return made;
}

void BM_SelectNextHit(benchmark::State& state) {
  ShownFile& shown = shown_file();
  if (!shown.ready) {
    state.SkipWithError("the file could not be shown and indexed");
    return;
  }
  bool middle = true;
  for (auto _ : state) {
    const auto start = Clock::now();
    shown.fragment->show_target(middle ? shown.middle : shown.near);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    middle = !middle;
  }
  state.counters["MB"] = double(big_file().size()) / 1e6;
}
BENCHMARK(BM_SelectNextHit)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RevealLineYardstick(benchmark::State& state) {
  ShownFile& shown = shown_file();
  if (!shown.ready) {
    state.SkipWithError("the file could not be shown and indexed");
    return;
  }
  kiv_app::EditorWidget* editor = shown.fragment->editor();
  bool middle = true;
  for (auto _ : state) {
    const auto start = Clock::now();
    editor->reveal_position(unsigned((middle ? shown.middle : shown.near).line0), 20,
                            kiv_app::SearchFragment::kRowsAboveHit);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    middle = !middle;
  }
}
BENCHMARK(BM_RevealLineYardstick)->UseManualTime()->Unit(benchmark::kMillisecond);

// Sixty rows: a header, then five lines with one or two matches, repeated.
QStandardItemModel& result_rows() {
  static QStandardItemModel rows;
  if (rows.rowCount() == 0) {
    using Model = kiv_app::SearchResultModel;
    for (int row = 0; row < kVisibleRows; ++row) {
      auto* item = new QStandardItem;
      if (row % 6 == 0) {
        const QString name = QStringLiteral("source_file_%1.cpp").arg(row);
        item->setData(0, Model::KindRole);
        item->setData(name, Model::FileNameRole);
        item->setData(QStringLiteral("src/module/part"), Model::DirRole);
        item->setData(QStringLiteral("cpp"), Model::SuffixRole);
        item->setData(5, Model::LineCountRole);
        item->setData(false, Model::CollapsedRole);
        item->setData(name + QStringLiteral("  src/module/part"), Qt::DisplayRole);
      } else {
        const QString text = QStringLiteral("  for (const Entry& entry : entries) total += entry.size(); // %1").arg(row);
        const bool two = row % 2 == 0;
        item->setData(1, Model::KindRole);
        item->setData(row * 17, Model::LineNumberRole);
        item->setData(text, Model::LineTextRole);
        item->setData(QVariant::fromValue(two ? QList<int>{13, 40} : QList<int>{13}), Model::MatchStartsRole);
        item->setData(QVariant::fromValue(two ? QList<int>{5, 5} : QList<int>{5}), Model::MatchLengthsRole);
        item->setData(true, Model::LoadedRole);
        item->setData(text, Qt::DisplayRole);
      }
      rows.appendRow(item);
    }
  }
  return rows;
}

// One frame of the sixty rows painted by `delegate` into `image`.
void paint_rows(QStyledItemDelegate& delegate, QImage& image) {
  QStandardItemModel& model = result_rows();
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.font = QApplication::font();
  option.state = QStyle::State_Enabled;
  int top = 0;
  for (int row = 0; row < model.rowCount(); ++row) {
    const QModelIndex index = model.index(row, 0);
    option.rect = QRect(0, top, kRowWidth, 0);
    option.rect.setHeight(delegate.sizeHint(option, index).height());
    delegate.paint(&painter, option, index);
    top += option.rect.height();
  }
}

void paint_frames(benchmark::State& state, QStyledItemDelegate& delegate) {
  QImage image(kRowWidth, kVisibleRows * kiv_app::SearchResultDelegate::kHeaderRowHeight,
               QImage::Format_ARGB32_Premultiplied);
  paint_rows(delegate, image);  // fonts and icons warmed, not timed
  for (auto _ : state) {
    image.fill(Qt::black);
    const auto start = Clock::now();
    paint_rows(delegate, image);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_PaintResultRows(benchmark::State& state) {
  kiv_app::SearchResultDelegate delegate;
  paint_frames(state, delegate);
}
BENCHMARK(BM_PaintResultRows)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PaintPlainRowsYardstick(benchmark::State& state) {
  QStyledItemDelegate delegate;
  paint_frames(state, delegate);
}
BENCHMARK(BM_PaintPlainRowsYardstick)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN_THEN(QApplication, [] { shown_slot().reset(); })
