// The PDF page view's two costs beyond Qt's own view.
//
// Input: KIV_BENCH_FILE (a PDF) for the anchor table, else a generated text
// PDF of 500 pages (5 in smoke mode), each with a heading, forty lines of
// words and a link to the next heading's internal anchor; and a generated
// page holding 2,000 hits of one word for the paint.
//   BM_AnchorTable        the anchor table of the whole document (what the
//                         first click on an internal anchor waits for, on
//                         a worker thread): every link, every page's text.
//   BM_PdftotextYardstick poppler's pdftotext of the same file, in the same
//                         run, its process start included. Goal: the anchor
//                         table within 2x of it.
//   BM_PaintHighlights    one synchronous paint of an 800 x 600 view whose
//                         page shows 2,000 search results and the current one.
//   BM_PaintPlainView     Qt's own QPdfView painting the same viewport without
//                         highlights. Goal: the highlights add at most half of
//                         this.
// By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPdfDocument>
#include <QPdfSearchModel>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <memory>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/io/FsPath.h"
#include "app/viewers/LinkedPdfView.h"
#include "app/viewers/PdfAnchors.h"
#include "tests/app/viewers/PdfFixtures.h"

namespace {

const int kPages = int(kiv_bench::input_size(500, 5));
constexpr int kHits = 2000;

kiv_bench::BenchFolder& folder() {
  static kiv_bench::BenchFolder made("pdf-page-view");
  return made;
}

// Ghostscript's PDF of `postscript` on A4 (its default here), or empty.
QString make_pdf(const char* name, const QByteArray& postscript) {
  return pdf_fixture::make(kiv_app::to_qstring(folder().dir), QString::fromLatin1(name), postscript,
                           QStringLiteral("a4"));
}

const QString& document_path() {
  static const QString path = [] {
    const std::string given = kiv_bench::env_or_empty("KIV_BENCH_FILE");
    if (!given.empty()) return QString::fromStdString(given);
    const QByteArray pages = QByteArray::number(kPages);
    return make_pdf("document", R"(%!PS
/Helvetica findfont 10 scalefont setfont
/line (the quick brown fox jumps over the lazy dog and keeps on running far away) def
1 1 )" + pages + R"( { /n exch def
  72 740 moveto (Section ) show n 10 string cvs show
  [ /Rect [72 20 200 40] /Border [0 0 0]
    /Action << /Subtype /URI /URI (#section-) n 1 add 10 string cvs concatstrings >> /Subtype /Link /ANN pdfmark
  0 1 39 { 720 exch 16 mul sub 72 exch moveto line show } for
  showpage
} for
)");
  }();
  return path;
}

const QString& hits_path() {
  static const QString path = make_pdf("hits", R"(%!PS
/Helvetica findfont 5 scalefont setfont
0 1 79 { 760 exch 9 mul sub 36 exch moveto 25 { (xo ) show } repeat } for
showpage
)");
  return path;
}

void BM_AnchorTable(benchmark::State& state) {
  if (document_path().isEmpty()) {
    state.SkipWithError("ghostscript did not make the PDF");
    return;
  }
  const std::atomic_bool cancel{false};
  qsizetype anchors = 0;
  for (auto _ : state) anchors = kiv_app::anchor_table(document_path(), cancel).size();
  state.counters["anchors"] = double(anchors);
}

void BM_PdftotextYardstick(benchmark::State& state) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty() || document_path().isEmpty()) {
    state.SkipWithError("pdftotext is missing (poppler-utils) or the PDF was not made");
    return;
  }
  for (auto _ : state) {
    QProcess process;
    process.start("pdftotext", {document_path(), "-"});
    QByteArray text;
    while (process.waitForReadyRead(-1)) text += process.readAllStandardOutput();
    process.waitForFinished(-1);
    if (process.exitCode() != 0) {
      state.SkipWithError("pdftotext failed");
      break;
    }
  }
}

// Runs the event loop until the view's renderer had time to draw.
void settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A document shown in an 800 x 600 view of either kind.
template <typename View>
struct Shown {
  Shown() {
    document.load(hits_path());
    view.resize(800, 600);
    view.setZoomMode(QPdfView::ZoomMode::Custom);
    view.setPageMode(QPdfView::PageMode::MultiPage);
    view.setDocument(&document);
    view.show();
  }
  QPdfDocument document;
  View view;
};

void paint(benchmark::State& state, QPdfView& view) {
  for (auto _ : state) view.viewport()->repaint();
}

void BM_PaintHighlights(benchmark::State& state) {
  if (hits_path().isEmpty()) {
    state.SkipWithError("ghostscript did not make the PDF");
    return;
  }
  Shown<kiv_app::LinkedPdfView> shown;
  QPdfSearchModel search;
  search.setDocument(&shown.document);
  shown.view.set_highlight_model(&search);
  search.setSearchString("xo");
  QElapsedTimer clock;
  clock.start();
  while (search.rowCount({}) < kHits && clock.elapsed() < 30000) settle(20);
  shown.view.set_current_result(0);
  settle(500);
  state.counters["results"] = search.rowCount({});
  paint(state, shown.view);
}

void BM_PaintPlainView(benchmark::State& state) {
  if (hits_path().isEmpty()) {
    state.SkipWithError("ghostscript did not make the PDF");
    return;
  }
  Shown<QPdfView> shown;
  settle(500);
  paint(state, shown.view);
}

}  // namespace

BENCHMARK(BM_AnchorTable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdftotextYardstick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintHighlights)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPlainView)->Unit(benchmark::kMicrosecond);

KIV_APP_BENCH_MAIN(QApplication)
