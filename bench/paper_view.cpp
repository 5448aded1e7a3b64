// The rich-text page view at work on a large book: one zoom step (100 ->
// 110 %, BM_PaperZoomStep) and one window resize (BM_PaperResize), each
// beside a plain QTextEdit holding the same document doing the same in the
// same run (BM_PlainFontStep: the default font 10 % larger; BM_PlainResize).
// Goal: the zoom step at most 1.3 times the plain font step (the picture
// pass must not dominate), the resize at most 1.1 times the plain one.
// Times are those of the call itself, what the window waits for.
// BM_PaperPicturePass is the picture pass alone on a book whose pictures
// fit already: what finding them costs.
//
// The book has 200 chapters of 100 KiB of HTML prose (about 20 MB) with 300
// pictures of 800 x 400 among them; KIV_BENCH_SMOKE=1 uses 8 chapters of
// 4 KiB and 12 pictures. Both widths of the resize are narrower than the
// sheet, so the text is laid out again in both views.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>
#include <memory>

#include "AppBenchMain.h"
#include "BenchProse.h"
#include "BenchSupport.h"
#include "app/viewers/PaperTextEdit.h"

namespace {

const int kChapters = int(kiv_bench::input_size(200, 8));
const int kChapterBytes = int(kiv_bench::input_size(100 * 1024, 4 * 1024));
const int kPictures = int(kiv_bench::input_size(300, 12));
constexpr int kHeight = 800;
constexpr int kNarrow = 640;
constexpr int kWide = 660;

QString picture_name(int i) { return QStringLiteral("img:pictures/p%1.png").arg(i); }

// The book's HTML: chapters of paragraphs, the pictures spread evenly.
const QString& book_html() {
  static const QString html = [] {
    QRandomGenerator random(7);
    QByteArray text;
    const int pictures_per_chapter = (kPictures + kChapters - 1) / kChapters;
    int picture = 0;
    for (int chapter = 0; chapter < kChapters; ++chapter) {
      const qsizetype start = text.size();
      text += "<h1>Chapter " + QByteArray::number(chapter + 1) + "</h1>\n";
      for (int i = 0; i < pictures_per_chapter && picture < kPictures; ++i, ++picture)
        text += "<p>" + kiv_bench::prose_words(random, 20) + " <img src=\"" + picture_name(picture).toUtf8() +
                "\"/></p>\n";
      while (text.size() - start < kChapterBytes)
        text += "<p>" + kiv_bench::prose_words(random, 60) + " <b>" + kiv_bench::prose_words(random, 3) + "</b> " +
                kiv_bench::prose_words(random, 40) + "</p>\n";
    }
    return QString::fromUtf8(text);
  }();
  return html;
}

void fill(QTextDocument& document) {
  document.setHtml(book_html());
  QImage image(800, 400, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  for (int i = 0; i < kPictures; ++i) document.addResource(QTextDocument::ImageResource, QUrl(picture_name(i)), image);
  document.clearUndoRedoStacks();
  document.setModified(false);
}

// The two views, filled and shown once for the run.
struct Views {
  kiv_app::PaperTextEdit paper;
  QTextEdit plain;

  Views() {
    for (QTextEdit* view : {static_cast<QTextEdit*>(&paper), &plain}) {
      fill(*view->document());
      view->resize(kNarrow, kHeight);
      view->show();
    }
    paper.relayout_paper();
    paper.constrain_images();
    QCoreApplication::processEvents();
  }
};

std::unique_ptr<Views>& views() {
  static std::unique_ptr<Views> shared;
  if (!shared) shared = std::make_unique<Views>();
  return shared;
}

// Times `step` after `reset` (not timed) in every iteration.
void run_timed(benchmark::State& state, const std::function<void()>& reset, const std::function<void()>& step) {
  for (auto _ : state) {
    reset();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    step();
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
  }
  state.counters["chars"] = double(views()->paper.document()->characterCount());
}

void set_default_size(QTextDocument& document, qreal points) {
  QFont font = document.defaultFont();
  font.setPointSizeF(points);
  document.setDefaultFont(font);
}

void BM_PaperZoomStep(benchmark::State& state) {
  kiv_app::PaperTextEdit& paper = views()->paper;
  run_timed(state, [&] { paper.set_zoom_percent(100); }, [&] { paper.set_zoom_percent(110); });
  paper.set_zoom_percent(100);
}
BENCHMARK(BM_PaperZoomStep)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PlainFontStep(benchmark::State& state) {
  QTextDocument& document = *views()->plain.document();
  const qreal base = views()->paper.base_point_size();
  run_timed(state, [&] { set_default_size(document, base); }, [&] { set_default_size(document, base * 1.1); });
  set_default_size(document, base);
}
BENCHMARK(BM_PlainFontStep)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PaperResize(benchmark::State& state) {
  kiv_app::PaperTextEdit& paper = views()->paper;
  run_timed(state, [&] { paper.resize(kNarrow, kHeight); }, [&] { paper.resize(kWide, kHeight); });
}
BENCHMARK(BM_PaperResize)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PlainResize(benchmark::State& state) {
  QTextEdit& plain = views()->plain;
  run_timed(state, [&] { plain.resize(kNarrow, kHeight); }, [&] { plain.resize(kWide, kHeight); });
}
BENCHMARK(BM_PlainResize)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PaperPicturePass(benchmark::State& state) {
  kiv_app::PaperTextEdit& paper = views()->paper;
  run_timed(state, [] {}, [&] { paper.constrain_images(); });
}
BENCHMARK(BM_PaperPicturePass)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

KIV_APP_BENCH_MAIN_THEN(QApplication, [] { views().reset(); })
