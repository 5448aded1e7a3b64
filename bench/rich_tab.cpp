// Opening a large book in the rich-text tab: load_file of an EPUB through
// the bookzip_codec plug-in until the page first paints (BM_TabFirstPaint),
// beside assemble_rich_document of the whole book into a document, from the
// same plug-in's reading done beforehand, in the same run (BM_AssembleWhole). Goal: the first
// paint under a tenth of the whole assembly, and no turn of the event loop
// longer than 50 ms while the rest of the book loads (the counter
// max_stall_ms; full_load_ms is the time until the last chapter is in).
//
// The book has 200 chapters of 100 KiB of XHTML prose (about 20 MB);
// KIV_BENCH_SMOKE=1 uses 8 chapters of 4 KiB. The plug-in is loaded from the
// program's plug-in folder through a real host.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <vector>

#include "AppBenchMain.h"
#include "BenchProse.h"
#include "BenchSupport.h"
#include "FirstPaint.h"
#include "app/io/FsPath.h"
#include "app/plugins/PluginRichCodec.h"
#include "app/plugins/RichDocumentBuilder.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginPaths.h"
#include "plugins/bookzip_codec/Zip.h"

namespace {

const int kChapters = int(kiv_bench::input_size(200, 8));
const int kChapterBytes = int(kiv_bench::input_size(100 * 1024, 4 * 1024));

QByteArray chapter(QRandomGenerator& random, int number) {
  QByteArray html =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
      "<head><title>c</title></head><body><h1>Chapter " +
      QByteArray::number(number) + "</h1>\n";
  while (html.size() < kChapterBytes)
    html += "<p>" + kiv_bench::prose_words(random, 60) + " <b>" + kiv_bench::prose_words(random, 3) + "</b> " +
            kiv_bench::prose_words(random, 40) + "</p>\n";
  return html + "</body></html>\n";
}

// The book's file, written once into a folder that lives for the run.
const QString& book_path() {
  static QTemporaryDir dir;
  static const QString path = [] {
    std::vector<richtext::ZipEntry> entries{
        {QStringLiteral("mimetype"), "application/epub+zip", std::nullopt},
        {QStringLiteral("META-INF/container.xml"),
         "<?xml version=\"1.0\"?><container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
         "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
         "</rootfiles></container>",
         std::nullopt}};
    QByteArray manifest;
    QByteArray spine;
    for (int i = 0; i < kChapters; ++i) {
      const QByteArray id = "c" + QByteArray::number(i);
      manifest += "<item id=\"" + id + "\" href=\"Text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
      spine += "<itemref idref=\"" + id + "\"/>\n";
    }
    entries.push_back({QStringLiteral("OEBPS/content.opf"),
                       "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
                       "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Bench</dc:title></metadata>"
                       "<manifest>\n" +
                           manifest + "</manifest><spine>\n" + spine + "</spine></package>",
                       std::nullopt});
    QRandomGenerator random(11);
    for (int i = 0; i < kChapters; ++i)
      entries.push_back({QStringLiteral("OEBPS/Text/c%1.xhtml").arg(i), chapter(random, i), std::nullopt});
    const QByteArray bytes = richtext::zip_write(entries);
    const QString file = dir.filePath(QStringLiteral("bench.epub"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return QString();
    return file;
  }();
  return path;
}

struct Reader {
  editor::PluginManager manager;
  const editor::LoadedPlugin* plugin = nullptr;

  Reader() { plugin = manager.load_one(editor::plugin_directory() / "bookzip_codec.so"); }
  bool ready() const { return plugin != nullptr && plugin->info != nullptr && plugin->info->rich_read != nullptr; }
};

void BM_TabFirstPaint(benchmark::State& state) {
  Reader reader;
  if (!reader.ready() || book_path().isEmpty()) {
    state.SkipWithError("bin/plugins/bookzip_codec.so did not load, or the book was not written");
    return;
  }
  kiv_app::PluginRichCodec codec(reader.plugin, QStringLiteral("epub"));
  double max_stall_ms = 0;
  double full_load_ms = 0;
  for (auto _ : state) {
    kiv_app::RichEditorWidget tab(&codec, reader.manager);
    tab.resize(1000, 800);
    tab.show();
    QCoreApplication::processEvents();
    const kiv_bench::FirstPaint paint(tab.paper_view()->viewport());
    QElapsedTimer clock;
    clock.start();
    if (!tab.load_file(kiv_app::to_fs_path(book_path()))) {
      state.SkipWithError("the book did not load");
      break;
    }
    while (!paint.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);

    // The rest of the book, one batch per turn: the longest gap between two
    // turns is how long the window could not answer.
    qint64 last = clock.nsecsElapsed();
    while (tab.is_loading()) {
      QCoreApplication::processEvents();
      const qint64 now = clock.nsecsElapsed();
      max_stall_ms = std::max(max_stall_ms, double(now - last) / 1e6);
      last = now;
    }
    full_load_ms = double(clock.nsecsElapsed()) / 1e6;
  }
  state.counters["max_stall_ms"] = max_stall_ms;
  state.counters["full_load_ms"] = full_load_ms;
}
BENCHMARK(BM_TabFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AssembleWhole(benchmark::State& state) {
  Reader reader;
  if (!reader.ready() || book_path().isEmpty()) {
    state.SkipWithError("bin/plugins/bookzip_codec.so did not load, or the book was not written");
    return;
  }
  QFile file(book_path());
  if (!file.open(QIODevice::ReadOnly)) {
    state.SkipWithError("the book cannot be read");
    return;
  }
  const QByteArray bytes = file.readAll();
  for (auto _ : state) {
    EditorRichResult result;
    std::memset(&result, 0, sizeof result);
    if (reader.plugin->info->rich_read(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       std::size_t(bytes.size()), &result) != EDITOR_OK) {
      state.SkipWithError("the book did not read");
      break;
    }
    QTextDocument document;
    QElapsedTimer clock;
    clock.start();
    kiv_app::assemble_rich_document(result, document);
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    result.free(&result);
    benchmark::DoNotOptimize(document.blockCount());
  }
}
BENCHMARK(BM_AssembleWhole)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

KIV_APP_BENCH_MAIN(QApplication)
