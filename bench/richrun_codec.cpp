// The richrun_codec plug-in's two costs that grow with the file, each beside
// its yardstick in the same run:
// - BM_RtfRichRead: rtf_rich_read (then its free) of a generated 50 MB RTF
//   of formatted runs with hex pictures, beside BM_UnrtfHtml, `unrtf --html`
//   of the same file (its pictures written to a temporary folder). Goal: not
//   slower.
// - BM_RtfRecoveryDiff: rtf_recovery_diff of a document of about 2 MB of RTF
//   after a one-character edit, beside BM_SetHtml, one setHtml of the
//   document's HTML into a new QTextDocument, which the entry must do once
//   itself. Goal: under 2x.
// KIV_BENCH_SMOKE=1 uses 256 KiB and 64 KiB. The plug-in is loaded from the
// program's plug-in folder through a real host.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>

#include <cstring>
#include <iterator>
#include <memory>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/plugins/RichDocumentSerializer.h"
#include "editor/PluginAPI.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginPaths.h"

namespace {

const std::uint64_t kReadBytes = kiv_bench::input_size(50u << 20, 256u << 10);
const std::uint64_t kRecoveryBytes = kiv_bench::input_size(2u << 20, 64u << 10);
constexpr int kPictureBytes = 12 * 1024;
constexpr int kParagraphsPerPicture = 25;

const EditorPluginInfo* codec() {
  static editor::PluginManager manager;
  static const editor::LoadedPlugin* plugin = manager.load_one(editor::plugin_directory() / "richrun_codec.so");
  return plugin ? plugin->info : nullptr;
}

kiv_bench::BenchFolder& folder() {
  static kiv_bench::BenchFolder made("richrun_codec");
  return made;
}

QByteArray words(QRandomGenerator& random, int count) {
  static const char* const vocabulary[] = {"the",    "of",      "and",     "a",       "to",     "in",
                                           "was",    "letter",  "window",  "morning", "river",  "house",
                                           "across", "quietly", "remembered", "through", "garden", "evening"};
  QByteArray text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += vocabulary[random.bounded(int(std::size(vocabulary)))];
  }
  return text;
}

// Headings, paragraphs of bold, italic, escaped and Unicode runs, and every
// kParagraphsPerPicture paragraphs a picture of kPictureBytes in hex, in
// lines of 128 digits as word processors write them.
const QByteArray& big_rtf() {
  static const QByteArray made = [] {
    QRandomGenerator random(11);
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\n";
    for (int paragraph = 0; std::uint64_t(rtf.size()) < kReadBytes; ++paragraph) {
      if (paragraph % 100 == 0)
        rtf += "\\pard\\outlinelevel0\\plain\\b\\fs36 Chapter " + QByteArray::number(paragraph / 100 + 1) + "\\par\n";
      rtf += "\\pard\\ql\\plain " + words(random, 50) + " {\\b " + words(random, 4) + "} " + words(random, 20) +
             " {\\i " + words(random, 3) + "} caf\\'e9 na\\u239?ve " + words(random, 30) + "\\par\n";
      if (paragraph % kParagraphsPerPicture == 0) {
        QByteArray picture(kPictureBytes, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(picture.data()), picture.size() / 4);
        const QByteArray hex = picture.toHex();
        rtf += "{\\pict\\pngblip\\picw64\\pich64\n";
        for (qsizetype at = 0; at < hex.size(); at += 128) rtf += hex.mid(at, 128) + '\n';
        rtf += "}\\par\n";
      }
    }
    return rtf + "}\n";
  }();
  return made;
}

void BM_RtfRichRead(benchmark::State& state) {
  const EditorPluginInfo* info = codec();
  if (!info) {
    state.SkipWithError("bin/plugins/richrun_codec.so did not load");
    return;
  }
  const QByteArray& rtf = big_rtf();
  for (auto _ : state) {
    EditorRichResult result;
    std::memset(&result, 0, sizeof result);
    if (info->rich_read(reinterpret_cast<const std::uint8_t*>(rtf.constData()), std::size_t(rtf.size()), &result) !=
            EDITOR_OK ||
        result.image_count == 0) {
      state.SkipWithError("the file did not read");
      break;
    }
    benchmark::DoNotOptimize(result.text);
    result.free(&result);
  }
  state.counters["rtf_mib"] = double(rtf.size()) / (1 << 20);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * rtf.size());
}

void BM_UnrtfHtml(benchmark::State& state) {
  const QByteArray& rtf = big_rtf();
  const QString path = QString::fromStdString((folder().dir / "big.rtf").string());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size()) {
    state.SkipWithError("cannot write the file");
    return;
  }
  file.close();
  for (auto _ : state) {
    QProcess unrtf;
    unrtf.setWorkingDirectory(QString::fromStdString(folder().dir.string()));
    unrtf.setStandardOutputFile(QProcess::nullDevice());
    unrtf.setStandardErrorFile(QProcess::nullDevice());
    unrtf.start("unrtf", {"--html", path});
    if (!unrtf.waitForFinished(-1) || unrtf.exitStatus() != QProcess::NormalExit || unrtf.exitCode() != 0) {
      state.SkipWithError("unrtf did not run (scripts/deps.sh installs it)");
      break;
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * rtf.size());
}

// A document of about kRecoveryBytes of RTF, its file as the writer wrote it,
// and the host's record of it after one character was typed in its middle.
struct EditedDocument {
  QTextDocument document;
  QByteArray base;
  std::unique_ptr<kiv_app::RichDocumentSerializer> record;
};

// Never destroyed: a QTextDocument must not outlive the application object.
const EditedDocument& edited() {
  static EditedDocument* made = [] {
    auto* edit = new EditedDocument;
    QRandomGenerator random(5);
    QString html;
    for (int paragraph = 0; std::uint64_t(html.size()) < kRecoveryBytes; ++paragraph) {
      if (paragraph % 40 == 0) html += QStringLiteral("<h2>Section %1</h2>").arg(paragraph / 40 + 1);
      html += "<p>" + QString::fromLatin1(words(random, 30)) + " <b>" + QString::fromLatin1(words(random, 3)) +
              "</b> <i>" + QString::fromLatin1(words(random, 3)) + "</i> café " +
              QString::fromLatin1(words(random, 20)) + "</p>";
    }
    edit->document.setHtml(html);
    const kiv_app::RichDocumentSerializer unedited(edit->document, "rtf");
    EditorBuffer buffer{};
    if (codec()->rich_write(&unedited.document, &buffer) == EDITOR_OK)
      edit->base = QByteArray(reinterpret_cast<const char*>(buffer.data), qsizetype(buffer.size));
    if (buffer.free) buffer.free(&buffer);
    QTextCursor cursor(&edit->document);
    cursor.setPosition(edit->document.characterCount() / 2);
    cursor.insertText(QStringLiteral("x"));
    edit->record = std::make_unique<kiv_app::RichDocumentSerializer>(edit->document, "rtf");
    return edit;
  }();
  return *made;
}

void BM_RtfRecoveryDiff(benchmark::State& state) {
  const EditorPluginInfo* info = codec();
  if (!info) {
    state.SkipWithError("bin/plugins/richrun_codec.so did not load");
    return;
  }
  const EditedDocument& input = edited();
  std::size_t patch_bytes = 0;
  for (auto _ : state) {
    EditorBuffer patch{};
    const int status = info->recovery_diff(reinterpret_cast<const std::uint8_t*>(input.base.constData()),
                                           std::size_t(input.base.size()), &input.record->document, &patch);
    patch_bytes = patch.size;
    if (patch.free) patch.free(&patch);
    if (status != EDITOR_OK) {
      state.SkipWithError("recovery_diff failed");
      break;
    }
  }
  state.counters["rtf_mib"] = double(input.base.size()) / (1 << 20);
  state.counters["patch_bytes"] = double(patch_bytes);
}

void BM_SetHtml(benchmark::State& state) {
  const EditedDocument& input = edited();
  const QString html = QString::fromUtf8(input.record->document.html, qsizetype(input.record->document.html_len));
  for (auto _ : state) {
    QTextDocument document;
    document.setHtml(html);
    benchmark::DoNotOptimize(document.blockCount());
  }
  state.counters["html_mib"] = double(input.record->document.html_len) / (1 << 20);
}

BENCHMARK(BM_RtfRichRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnrtfHtml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RtfRecoveryDiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KIV_APP_BENCH_MAIN(QGuiApplication)
