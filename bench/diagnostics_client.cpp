// The host's GUI-thread share of telling the language server about an edit:
// lsp_did_change of the diagnostics_client plug-in copies the whole text,
// builds the JSON message, frames it and hands it to the child process's
// write buffer. The goal is one frame (16 ms) for a 1 MiB C++ text; 8 MiB is
// reported beside it, and a plain copy of the same text is the yardstick.
//
// The plug-in is loaded from the program's plug-in folder through a real
// host. The server is a small shell script that answers initialize and
// discards the rest, so the session is Ready and every change is written
// rather than queued; between iterations (not timed) the event loop hands
// the written bytes to the pipe. KIV_BENCH_SMOKE=1 uses 64 KiB.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "BenchSupport.h"
#include "editor/PluginAPI.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginPaths.h"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Lines of ordinary C++ with a string and a comment outside ASCII, so the
// JSON writer has quotes and multi-byte letters to deal with.
QByteArray cpp_text(std::uint64_t size) {
  QByteArray text;
  text.reserve(static_cast<qsizetype>(size + 128));
  for (int line = 0; static_cast<std::uint64_t>(text.size()) < size; ++line) {
    text += "  const int value_" + QByteArray::number(line) + " = compute(" + QByteArray::number(line) +
            ", \"name\");  // значение\n";
  }
  text.truncate(static_cast<qsizetype>(size));
  return text;
}

// Lets the event loop write what the session buffered; not timed.
void drain_events(std::uint64_t size) {
  QElapsedTimer timer;
  timer.start();
  const qint64 budget = 20 + static_cast<qint64>(10 * size / kMiB);
  while (timer.elapsed() < budget) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One Ready session of the real plug-in against a server that reads and forgets.
class Session {
 public:
  Session() {
    plugin_ = manager_.load_one(editor::plugin_directory() / "diagnostics_client.so");
    if (!plugin_ || !dir_.isValid()) return;
    path_ = dir_.filePath("bench.cpp").toUtf8();
    // The empty diagnostics list after the answer tells the host the answer was read.
    const QByteArray answer = R"({"jsonrpc":"2.0","id":1,"result":{}})";
    const QByteArray published = R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file://)" +
                                 path_ + R"(","diagnostics":[]}})";
    const QByteArray frames = "Content-Length: " + QByteArray::number(answer.size()) + "\\r\\n\\r\\n" + answer +
                              "Content-Length: " + QByteArray::number(published.size()) + "\\r\\n\\r\\n" + published;
    QFile script(dir_.filePath("server.sh"));
    if (!script.open(QIODevice::WriteOnly)) return;
    script.write("#!/bin/sh\nprintf '" + frames + "'\nexec cat >/dev/null\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QByteArray server_path = script.fileName().toUtf8();
    const EditorLspConfig config{server_path.constData(), "", ""};
    server_ = plugin_->info->lsp_start(&config, &Session::on_diagnostics, this);
    if (!server_) return;
    plugin_->info->lsp_did_open(server_, path_.constData(), "cpp", "", 0);
    QElapsedTimer timer;
    timer.start();
    while (!ready_ && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ~Session() {
    if (server_) plugin_->info->lsp_stop(server_);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  bool ready() const { return ready_; }
  void change(const QByteArray& text) {
    plugin_->info->lsp_did_change(server_, path_.constData(), text.constData(), static_cast<size_t>(text.size()));
  }

 private:
  static void on_diagnostics(void* user, const char*, const EditorDiagnostic*, size_t) {
    static_cast<Session*>(user)->ready_ = true;
  }

  editor::PluginManager manager_;
  const editor::LoadedPlugin* plugin_ = nullptr;
  QTemporaryDir dir_;
  QByteArray path_;
  EditorLspServer* server_ = nullptr;
  bool ready_ = false;
};

std::uint64_t text_size(benchmark::State& state) {
  return kiv_bench::input_size(static_cast<std::uint64_t>(state.range(0)) * kMiB, 64 * 1024);
}

void BM_DidChange(benchmark::State& state) {
  const std::uint64_t size = text_size(state);
  const QByteArray text = cpp_text(size);
  Session session;
  if (!session.ready()) {
    state.SkipWithError("the session did not become ready (is bin/plugins/diagnostics_client.so built?)");
    return;
  }
  for (auto _ : state) {
    session.change(text);
    state.PauseTiming();
    drain_events(size);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_CopyText(benchmark::State& state) {
  const std::uint64_t size = text_size(state);
  const QByteArray text = cpp_text(size);
  for (auto _ : state) {
    QByteArray copy(text.constData(), text.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

}  // namespace

BENCHMARK(BM_DidChange)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyText)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
