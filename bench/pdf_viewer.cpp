// Opening a PDF in its tab until the first page shows, beside Qt's bare PDF
// view doing the same in the same run.
//
// Input: KIV_BENCH_FILE (a PDF), else a generated text PDF of 2,000 pages
// (20 in smoke mode).
//   BM_PdfTabFirstPage   a new PdfViewerWidget in a shown 1000 x 700 window:
//                        load_file, then the event loop until the view shows
//                        the first page's text (Qt renders pages on a thread).
//                        The properties, the text-layer probe and the page
//                        list's items are all in it.
//   BM_QPdfViewFirstPage a QPdfDocument and a QPdfView of the same size, the
//                        same load and wait: the yardstick. Goal: the tab
//                        within 1.2x of it.
// By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPdfDocument>
#include <QPdfView>
#include <memory>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/io/FsPath.h"
#include "app/viewers/LinkedPdfView.h"
#include "app/viewers/PdfPageList.h"
#include "app/viewers/PdfViewerWidget.h"
#include "tests/app/viewers/PdfFixtures.h"

namespace {

const int kPages = int(kiv_bench::input_size(2000, 20));
constexpr int kWaitLimitMs = 30000;

const QString& document_path() {
  static kiv_bench::BenchFolder folder("pdf-viewer");
  static const QString path = []() -> QString {
    const std::string given = kiv_bench::env_or_empty("KIV_BENCH_FILE");
    if (!given.empty()) return QString::fromStdString(given);
    const QByteArray ps = "%!PS\n/Helvetica findfont 12 scalefont setfont\n1 1 " + QByteArray::number(kPages) +
                          " { /n exch def 72 720 moveto (Page ) show n 10 string cvs show\n"
                          "  0 1 29 { 700 exch 20 mul sub 72 exch moveto"
                          " (a line of text to read on the page, and a little more of it) show } for showpage } for\n";
    // A4 pages, as ghostscript made them here by default.
    return pdf_fixture::make(kiv_app::to_qstring(folder.dir), QStringLiteral("pages"), ps, QStringLiteral("a4"));
  }();
  return path;
}

// Whether the view shows dark pixels (text) yet.
bool shows_text(QWidget* viewport) {
  const QImage image = viewport->grab().toImage();
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (qGray(image.pixel(x, y)) < 100) return true;
  return false;
}

// Runs the event loop until `viewport` shows text; false on time out.
bool wait_for_text(QWidget* viewport) {
  QElapsedTimer clock;
  clock.start();
  while (!shows_text(viewport)) {
    if (clock.elapsed() > kWaitLimitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void BM_PdfTabFirstPage(benchmark::State& state) {
  if (document_path().isEmpty()) {
    state.SkipWithError("ghostscript did not make the PDF");
    return;
  }
  for (auto _ : state) {
    QWidget window;
    window.resize(1000, 700);
    auto* tab = new kiv_app::PdfViewerWidget(&window);
    tab->resize(window.size());
    window.show();
    if (!tab->load_file(kiv_app::to_fs_path(document_path())) || !wait_for_text(tab->view()->viewport())) {
      state.SkipWithError("the tab did not show the PDF");
      break;
    }
  }
  state.counters["pages"] = kPages;
}

void BM_QPdfViewFirstPage(benchmark::State& state) {
  if (document_path().isEmpty()) {
    state.SkipWithError("ghostscript did not make the PDF");
    return;
  }
  for (auto _ : state) {
    QPdfDocument document;
    QPdfView view;
    view.resize(1000 - kiv_app::PdfPageList::kWidth, 658);
    view.setPageMode(QPdfView::PageMode::MultiPage);
    view.setDocument(&document);
    view.show();
    document.load(document_path());
    if (document.status() != QPdfDocument::Status::Ready || !wait_for_text(view.viewport())) {
      state.SkipWithError("Qt's view did not show the PDF");
      break;
    }
  }
}

}  // namespace

BENCHMARK(BM_PdfTabFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPdfViewFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

KIV_APP_BENCH_MAIN(QApplication)
