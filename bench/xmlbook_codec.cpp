// Reading a FictionBook 2 book through the xmlbook_codec plug-in
// (fb2_rich_read, then its free) beside a bare QXmlStreamReader pass over
// the same bytes, and writing the document the host builds from it
// (richtext::qdoc_to_fb2) beside that document's toHtml(), in the same run.
// Goal: within 2x of the yardstick each.
//
// The book has 20 MB of body in sections of titled chapters, paragraphs of
// prose with emphasis, strong text, links and now and then a picture, and
// 50 PNG pictures of about 24 KiB that do not compress; KIV_BENCH_SMOKE=1
// uses 200 KB and 2 pictures. The plug-in is loaded from the program's
// plug-in folder through a real host.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <cstring>

#include "AppBenchMain.h"
#include "BenchProse.h"
#include "BenchSupport.h"
#include "app/plugins/RichDocumentBuilder.h"
#include "editor/PluginAPI.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginPaths.h"
#include "plugins/xmlbook_codec/Fb2Write.h"

namespace {

using kiv_bench::prose_words;

const qsizetype kBodyBytes = qsizetype(kiv_bench::input_size(20'000'000, 200'000));
const int kPictures = int(kiv_bench::input_size(50, 2));
constexpr int kChapterParagraphs = 40;
constexpr int kPictureSide = 90;  // 90 x 90 pixels of noise: about 24 KiB of PNG

QByteArray noise_png(QRandomGenerator& random) {
  QImage image(kPictureSide, kPictureSide, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), image.width());
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

const QByteArray& book() {
  static const QByteArray made = [] {
    QRandomGenerator random(11);
    QByteArray fb2 =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
        "xmlns:l=\"http://www.w3.org/1999/xlink\">\n<description><title-info><genre>prose</genre>"
        "<book-title>Bench</book-title><coverpage><image l:href=\"#p0.png\"/></coverpage></title-info>"
        "</description>\n<body>\n<title><p>Bench</p></title>\n";
    const qsizetype body_start = fb2.size();
    for (int chapter = 0; fb2.size() - body_start < kBodyBytes; ++chapter) {
      fb2 += "<section>\n<title><p>Chapter " + QByteArray::number(chapter + 1) + "</p></title>\n";
      for (int paragraph = 0; paragraph < kChapterParagraphs; ++paragraph) {
        fb2 += "<p>" + prose_words(random, 50) + " <emphasis>" + prose_words(random, 4) + "</emphasis> " +
               prose_words(random, 30) + " <strong>" + prose_words(random, 3) + "</strong> <a l:href=\"#n" +
               QByteArray::number(paragraph) + "\">" + prose_words(random, 2) + "</a> " + prose_words(random, 20);
        if (paragraph % 8 == 0)
          fb2 += " <image l:href=\"#p" + QByteArray::number((chapter + paragraph) % kPictures) + ".png\"/>";
        fb2 += "</p>\n";
      }
      fb2 += "</section>\n";
    }
    fb2 += "</body>\n";
    for (int i = 0; i < kPictures; ++i)
      fb2 += "<binary id=\"p" + QByteArray::number(i) + ".png\" content-type=\"image/png\">" +
             noise_png(random).toBase64() + "</binary>\n";
    return fb2 + "</FictionBook>\n";
  }();
  return made;
}

const EditorPluginInfo* plugin_info() {
  static editor::PluginManager manager;
  static const editor::LoadedPlugin* plugin = manager.load_one(editor::plugin_directory() / "xmlbook_codec.so");
  return plugin && plugin->info && plugin->info->rich_read ? plugin->info : nullptr;
}

// The document the host builds from the book, made once and kept for the
// whole run (a static QTextDocument would outlive the application).
const QTextDocument* built_document() {
  static QTextDocument* document = [] () -> QTextDocument* {
    const EditorPluginInfo* info = plugin_info();
    if (!info) return nullptr;
    EditorRichResult result;
    std::memset(&result, 0, sizeof result);
    if (info->rich_read(reinterpret_cast<const std::uint8_t*>(book().constData()), std::size_t(book().size()),
                        &result) != EDITOR_OK)
      return nullptr;
    auto* built = new QTextDocument;
    kiv_app::assemble_rich_document(result, *built);
    result.free(&result);
    return built;
  }();
  return document;
}

void BM_Fb2RichRead(benchmark::State& state) {
  const EditorPluginInfo* info = plugin_info();
  if (!info) {
    state.SkipWithError("bin/plugins/xmlbook_codec.so did not load");
    return;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(book().constData());
  const auto length = std::size_t(book().size());
  for (auto _ : state) {
    EditorRichResult result;
    std::memset(&result, 0, sizeof result);
    if (info->rich_read(bytes, length, &result) != EDITOR_OK || result.image_count != std::size_t(kPictures)) {
      state.SkipWithError("the book did not read whole");
      break;
    }
    result.free(&result);
  }
  state.counters["book_mib"] = double(length) / (1 << 20);
  state.SetBytesProcessed(std::int64_t(state.iterations() * book().size()));
}

void BM_XmlStreamReaderPass(benchmark::State& state) {
  for (auto _ : state) {
    QXmlStreamReader xml(book());
    std::int64_t tokens = 0;
    while (!xml.atEnd()) {
      xml.readNext();
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * book().size()));
}

void BM_QdocToFb2(benchmark::State& state) {
  const QTextDocument* document = built_document();
  if (!document) {
    state.SkipWithError("the book did not read");
    return;
  }
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const std::optional<QByteArray> fb2 = richtext::qdoc_to_fb2(*document);
    if (!fb2) {
      state.SkipWithError("the book did not write");
      break;
    }
    bytes = fb2->size();
  }
  state.counters["written_mib"] = double(bytes) / (1 << 20);
  state.counters["blocks"] = document->blockCount();
}

void BM_ToHtml(benchmark::State& state) {
  const QTextDocument* document = built_document();
  if (!document) {
    state.SkipWithError("the book did not read");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(document->toHtml());
}

}  // namespace

BENCHMARK(BM_Fb2RichRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlStreamReaderPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QdocToFb2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

KIV_APP_BENCH_MAIN(QGuiApplication)
