// The Markdown preview of a large text, through the built chartnotes.so and
// sheetview.so as the web-preview host loads them, in a real web engine.
//
// Input: the file named by KIV_BENCH_MARKDOWN_FILE, or generated Markdown
// (headings, paragraphs of English and Russian prose, lists, code fences,
// links) of 1 MB and 8 MB (64 KB in smoke mode).
//   BM_RenderMarkdownCall  the GUI thread's time in render_markdown: the page
//                          built around the text and handed to the renderer,
//                          which queues it for its view. The goal is under
//                          16 ms for 1 MB, since it runs after keystrokes.
//   BM_TimeToContent       from render_markdown until the page has loaded,
//                          that is until its inline script has put the
//                          rendered text into the page. Counter md_render_ms
//                          is markdown-it's own md.render(raw) on the same
//                          text in the same page, the yardstick; ratio is the
//                          one over the other. The goal is within 3x for 8 MB.
// By hand, run it with QT_QPA_PLATFORM=offscreen (and, as root,
// QTWEBENGINE_DISABLE_SANDBOX=1).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPluginLoader>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "AppTestEnvironment.h"
#include "BenchProse.h"
#include "BenchSupport.h"
#include "editor/plugins/PluginPaths.h"
#include "plugins/webapi/IMarkdownPreviewProvider.h"
#include "plugins/webapi/ISheetviewer.h"

namespace {

constexpr std::uint64_t kMegabyte = 1 << 20;
// Long enough for an 8 MB page under the sanitizers.
constexpr int kPageTimeoutMs = 300000;

QString plugin_file(const char* name) {
  return QString::fromStdString((editor::web_plugin_directory() / (std::string(name) + ".so")).string());
}

ISheetviewer* renderer() {
  static QPluginLoader loader(plugin_file("sheetview"));
  static auto* interface = qobject_cast<ISheetviewer*>(loader.instance());
  return interface;
}

IMarkdownPreviewProvider* provider() {
  static QPluginLoader loader(plugin_file("chartnotes"));
  static auto* interface = [] {
    auto* made = qobject_cast<IMarkdownPreviewProvider*>(loader.instance());
    if (made) made->set_web_renderer(renderer());
    return made;
  }();
  return interface;
}

// About `size` bytes of Markdown: sections of a heading, prose paragraphs,
// a list and a code fence.
QString generated_markdown(std::uint64_t size) {
  QRandomGenerator random(7);
  QByteArray text;
  text.reserve(qsizetype(size) + 4096);
  for (int section = 0; std::uint64_t(text.size()) < size; ++section) {
    text += "## Section " + QByteArray::number(section) + "\n\n";
    for (int paragraph = 0; paragraph < 3; ++paragraph)
      text += kiv_bench::prose_words(random, 60) + " [more](https://example.org/" + QByteArray::number(section) +
              ") and `code`.\n\n";
    for (int item = 0; item < 4; ++item) text += "- " + kiv_bench::prose_words(random, 8) + "\n";
    text += "\n```cpp\nint section_" + QByteArray::number(section) + "() { return " +
            QByteArray::number(section) + "; }\n```\n\n";
  }
  return QString::fromUtf8(text);
}

// The text of KIV_BENCH_MARKDOWN_FILE, or generated Markdown of `size` bytes.
QString input_text(std::uint64_t size) {
  const std::string path = kiv_bench::env_or_empty("KIV_BENCH_MARKDOWN_FILE");
  if (path.empty()) return generated_markdown(size);
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// One shown preview with its inner page.
struct Preview {
  QWidget window;
  QWidget* view = provider()->create_preview(&window);
  QWebEnginePage* page = nullptr;

  Preview() {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window.resize(1000, 800);
    window.show();
    page = view->findChild<QWebEngineView*>()->page();
  }

  std::optional<QVariant> run(const QString& script) {
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    if (!wait_until([&] { return result->has_value(); }, kPageTimeoutMs)) return std::nullopt;
    return **result;
  }

  // Renders markdown and waits until its page has loaded; the seconds the
  // render_markdown call itself took, or nothing when the page never came.
  std::optional<double> render(const QString& markdown, double* until_loaded = nullptr) {
    bool loaded = false;
    const auto connection = QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    const auto start = std::chrono::steady_clock::now();
    provider()->render_markdown(view, markdown, 12);
    const auto returned = std::chrono::steady_clock::now();
    const bool arrived = wait_until([&] { return loaded; }, kPageTimeoutMs);
    const auto finished = std::chrono::steady_clock::now();
    QObject::disconnect(connection);
    if (!arrived) return std::nullopt;
    if (until_loaded) *until_loaded = std::chrono::duration<double>(finished - start).count();
    return std::chrono::duration<double>(returned - start).count();
  }
};

// Made at first use, gone before the application object.
std::unique_ptr<Preview>& shown_preview() {
  static std::unique_ptr<Preview> shown;
  return shown;
}

Preview& preview() {
  if (!shown_preview()) shown_preview() = std::make_unique<Preview>();
  return *shown_preview();
}

std::uint64_t size_of(const benchmark::State& state) {
  return kiv_bench::input_size(std::uint64_t(state.range(0)) * kMegabyte, 64 * 1024);
}

void BM_RenderMarkdownCall(benchmark::State& state) {
  if (!provider()) {
    state.SkipWithError("the web plug-ins do not load");
    return;
  }
  const QString markdown = input_text(size_of(state));
  for (auto _ : state) {
    const std::optional<double> seconds = preview().render(markdown);
    if (!seconds) {
      state.SkipWithError("the preview page never loaded");
      return;
    }
    state.SetIterationTime(*seconds);
  }
  state.counters["bytes"] = double(markdown.toUtf8().size());
}

void BM_TimeToContent(benchmark::State& state) {
  if (!provider()) {
    state.SkipWithError("the web plug-ins do not load");
    return;
  }
  const QString markdown = input_text(size_of(state));
  double md_render_ms = 0;
  double content_ms = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (!preview().render(markdown, &seconds)) {
      state.SkipWithError("the preview page never loaded");
      return;
    }
    state.SetIterationTime(seconds);
    content_ms += seconds * 1000;
    const std::optional<QVariant> measured = preview().run(QStringLiteral(
        "(() => { const start = performance.now(); md.render(raw); return performance.now() - start; })()"));
    if (!measured) {
      state.SkipWithError("markdown-it could not be timed in the page");
      return;
    }
    md_render_ms += measured->toDouble();
  }
  const double runs = double(state.iterations());
  state.counters["md_render_ms"] = md_render_ms / runs;
  state.counters["ratio"] = md_render_ms > 0 ? content_ms / md_render_ms : 0;
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->UseManualTime()->Unit(benchmark::kMillisecond);
  if (!kiv_bench::env_or_empty("KIV_BENCH_MARKDOWN_FILE").empty() || kiv_bench::smoke_mode()) {
    benchmark->Arg(1);
  } else {
    benchmark->Arg(1)->Arg(8);
  }
  benchmark->Iterations(kiv_bench::smoke_mode() ? 1 : 5);
}

BENCHMARK(BM_RenderMarkdownCall)->Apply(sizes);
BENCHMARK(BM_TimeToContent)->Apply(sizes);

}  // namespace

// The renderer registers its URL schemes when made, which counts only
// before the application object exists.
int main(int argc, char** argv) {
  kiv_app_test::isolate_environment();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!renderer()) std::fprintf(stderr, "sheetview.so does not load from %s\n", qPrintable(plugin_file("sheetview")));
  QApplication app(argc, argv);
  kiv_app_test::name_application();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  shown_preview().reset();
  benchmark::Shutdown();
  return 0;
}
