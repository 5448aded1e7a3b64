// Reading the text layer of a 500-page PDF through the leafscan_codec
// plug-in (pdftext_rich_read, then its free) beside poppler's pdftotext on
// the same file, in the same run: find in files extracts every PDF it
// meets. Goal: within 2x of pdftotext.
//
// The PDF is the plug-in's own export of a document of 500 pages of prose
// (English and Russian words, about 3,300 characters a page), made once
// through the host's serializer; KIV_BENCH_SMOKE=1 uses 5 pages. pdftotext
// runs as a process per iteration, its start included, writing to a pipe
// the benchmark drains.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextDocument>

#include <cstring>

#include "AppBenchMain.h"
#include "BenchProse.h"
#include "BenchSupport.h"
#include "app/plugins/RichDocumentSerializer.h"
#include "editor/PluginAPI.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginPaths.h"

namespace {

const int kPages = int(kiv_bench::input_size(500, 5));
constexpr int kPageWords = 500;

const EditorPluginInfo* plugin_info() {
  static editor::PluginManager manager;
  static const editor::LoadedPlugin* plugin = manager.load_one(editor::plugin_directory() / "leafscan_codec.so");
  return plugin && plugin->info && plugin->info->rich_read && plugin->info->rich_write ? plugin->info : nullptr;
}

// The exported PDF, or empty when the export failed.
const QByteArray& pdf() {
  static const QByteArray made = []() -> QByteArray {
    const EditorPluginInfo* info = plugin_info();
    if (!info) return {};
    QRandomGenerator random(5);
    QByteArray html = "<html><body>";
    for (int page = 0; page < kPages; ++page) {
      html += page == 0 ? "<p>" : "<p style=\"page-break-before:always\">";
      for (int paragraph = 0; paragraph < 5; ++paragraph)
        html += kiv_bench::prose_words(random, kPageWords / 5) + (paragraph < 4 ? "</p><p>" : "</p>");
    }
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html + "</body></html>"));
    const kiv_app::RichDocumentSerializer serializer(document, "pdf");
    EditorBuffer buffer{};
    QByteArray bytes;
    if (info->rich_write(&serializer.document, &buffer) == EDITOR_OK)
      bytes = QByteArray(reinterpret_cast<const char*>(buffer.data), qsizetype(buffer.size));
    if (buffer.free) buffer.free(&buffer);
    return bytes;
  }();
  return made;
}

// The PDF as a file for pdftotext; empty when it could not be written.
const std::string& pdf_path() {
  static kiv_bench::BenchFolder folder("leafscan_codec");
  static const std::string path = [] {
    const std::filesystem::path file = folder.dir / "prose.pdf";
    QFile out(QString::fromStdString(file.string()));
    return out.open(QIODevice::WriteOnly) && out.write(pdf()) == pdf().size() ? file.string() : std::string();
  }();
  return path;
}

void BM_PdftextRichRead(benchmark::State& state) {
  const EditorPluginInfo* info = plugin_info();
  if (!info || pdf().isEmpty()) {
    state.SkipWithError("bin/plugins/leafscan_codec.so did not load or did not export the PDF");
    return;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pdf().constData());
  const auto length = std::size_t(pdf().size());
  std::size_t text_bytes = 0;
  for (auto _ : state) {
    EditorRichResult result;
    std::memset(&result, 0, sizeof result);
    if (info->rich_read(bytes, length, &result) != EDITOR_OK) {
      state.SkipWithError("the PDF did not read");
      break;
    }
    text_bytes = result.text_len;
    result.free(&result);
  }
  QBuffer device(const_cast<QByteArray*>(&pdf()));
  device.open(QIODevice::ReadOnly);
  QPdfDocument document;
  document.load(&device);
  state.counters["pages"] = document.pageCount();
  state.counters["pdf_mib"] = double(length) / (1 << 20);
  state.counters["text_mib"] = double(text_bytes) / (1 << 20);
}

void BM_Pdftotext(benchmark::State& state) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty() || pdf_path().empty()) {
    state.SkipWithError("pdftotext is missing (poppler-utils) or the PDF was not written");
    return;
  }
  std::size_t text_bytes = 0;
  for (auto _ : state) {
    QProcess process;
    process.start("pdftotext", {QString::fromStdString(pdf_path()), "-"});
    QByteArray text;
    while (process.waitForReadyRead(-1)) text += process.readAllStandardOutput();
    process.waitForFinished(-1);
    text += process.readAllStandardOutput();
    if (process.exitCode() != 0 || text.isEmpty()) {
      state.SkipWithError("pdftotext failed");
      break;
    }
    text_bytes = std::size_t(text.size());
  }
  state.counters["text_mib"] = double(text_bytes) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_PdftextRichRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime();

KIV_APP_BENCH_MAIN(QGuiApplication)
