// Progressive load of a book: begin, then chapters in batches as the
// rich-text tab drives them (two, then four per turn of the event loop),
// beside one setHtml of the same text in the same run. Goal: every batch of
// four under 50 ms (the counter max_batch_ms), the whole load within 1.5x of
// the single setHtml.
//
// The book has 200 chapters of 40 KiB of HTML each (headings, paragraphs
// with bold, italic and links); KIV_BENCH_SMOKE=1 uses 8 chapters of 4 KiB.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>

#include <algorithm>
#include <string>
#include <vector>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/plugins/RichDocumentBuilder.h"

namespace {

const std::uint64_t kChapterCount = kiv_bench::input_size(200, 8);
const std::uint64_t kChapterBytes = kiv_bench::input_size(40 * 1024, 4 * 1024);

struct Book {
  std::string text;
  std::vector<EditorRichChapter> chapters;
  std::vector<std::string> ids;
  EditorRichResult result{};
};

const Book& book() {
  static const Book made = [] {
    Book book;
    for (std::uint64_t i = 0; i < kChapterCount; ++i) book.ids.push_back("chapter" + std::to_string(i));
    for (std::uint64_t i = 0; i < kChapterCount; ++i) {
      book.chapters.push_back({static_cast<std::uint32_t>(book.text.size()), book.ids[i].c_str()});
      const std::size_t end = book.text.size() + kChapterBytes;
      book.text += "<h1>Chapter " + std::to_string(i + 1) + "</h1>";
      for (int paragraph = 0; book.text.size() < end; ++paragraph) {
        book.text += "<p>Paragraph " + std::to_string(paragraph) +
                     " of a long book, with <b>bold words</b>, <i>italic words</i> and a "
                     "<a href=\"#note" + std::to_string(paragraph) + "\">link to a note</a>; "
                     "Строка текста книги для проверки загрузки.</p>\n";
      }
    }
    book.result.kind = EDITOR_RICH_TEXT_HTML;
    book.result.text = const_cast<char*>(book.text.data());
    book.result.text_len = book.text.size();
    book.result.format = "epub";
    book.result.chapters = const_cast<EditorRichChapter*>(book.chapters.data());
    book.result.chapter_count = book.chapters.size();
    return book;
  }();
  return made;
}

void BM_SetHtmlWhole(benchmark::State& state) {
  const Book& source = book();
  for (auto _ : state) {
    QTextDocument document;
    document.setHtml(QString::fromUtf8(source.text.data(), static_cast<qsizetype>(source.text.size())));
    benchmark::DoNotOptimize(document.blockCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.text.size()));
}
BENCHMARK(BM_SetHtmlWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProgressiveLoad(benchmark::State& state) {
  const Book& source = book();
  double max_batch_ms = 0;
  for (auto _ : state) {
    QTextDocument document;
    kiv_app::RichDocumentBuilder builder(source.result, document);
    builder.begin();
    QElapsedTimer batch;
    batch.start();
    bool more = builder.assemble_batch(2);
    while (more) {
      batch.restart();
      more = builder.assemble_batch(4);
      max_batch_ms = std::max(max_batch_ms, batch.nsecsElapsed() / 1e6);
    }
    builder.finish();
    benchmark::DoNotOptimize(document.blockCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.text.size()));
  state.counters["max_batch_ms"] = max_batch_ms;
}
BENCHMARK(BM_ProgressiveLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KIV_APP_BENCH_MAIN(QGuiApplication)
