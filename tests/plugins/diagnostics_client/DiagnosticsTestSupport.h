// Shared pieces of the diagnostics_client tests: the main function (a
// QCoreApplication in a private home), the plug-in as the host loads it, a
// sink that records what it is told, the server's child process as /proc
// shows it, and a capture of standard error.
#pragma once

#include "AppTestEnvironment.h"
#include "editor/PluginAPI.h"
#include "editor/plugins/PluginManager.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QtTest>

#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

#define DIAGNOSTICS_TEST_MAIN(TestClass)       \
  int main(int argc, char** argv) {            \
    kiv_app_test::isolate_environment();       \
    QCoreApplication app(argc, argv);          \
    kiv_app_test::name_application();          \
    TestClass test;                            \
    QTEST_SET_MAIN_SOURCE_PATH                 \
    return QTest::qExec(&test, argc, argv);    \
  }

namespace diagnostics_test {

// The built plug-in, loaded by a real host.
class LoadedClient {
 public:
  LoadedClient() { plugin_ = manager_.load_one(KIV_PLUGIN_DIR "/diagnostics_client.so"); }
  // Sessions stopped but not yet deleted go before their code is unloaded.
  ~LoadedClient() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  LoadedClient(const LoadedClient&) = delete;
  LoadedClient& operator=(const LoadedClient&) = delete;

  const EditorPluginInfo* info() const { return plugin_ ? plugin_->info : nullptr; }
  editor::PluginManager& manager() { return manager_; }

 private:
  editor::PluginManager manager_;
  const editor::LoadedPlugin* plugin_ = nullptr;
};

// Stops a session when the test ends, however it ends, and lets its
// deletion run, so the plug-in can be unloaded after it.
class ScopedSession {
 public:
  using StopFunction = void (*)(EditorLspServer*);
  ScopedSession(StopFunction stop, EditorLspServer* server) : stop_(stop), server_(server) {}
  ~ScopedSession() {
    if (!server_) return;
    stop_(server_);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ScopedSession(const ScopedSession&) = delete;
  ScopedSession& operator=(const ScopedSession&) = delete;

  EditorLspServer* get() const { return server_; }
  // Hands the session back to a test that stops it itself.
  EditorLspServer* release() { return std::exchange(server_, nullptr); }

 private:
  StopFunction stop_;
  EditorLspServer* server_;
};

// One sink call, copied.
struct Report {
  QByteArray path;
  std::vector<EditorDiagnostic> items;
};

// "line:column:length:severity" for each item, the form the tests compare.
inline QStringList describe(const std::vector<EditorDiagnostic>& items) {
  QStringList out;
  for (const EditorDiagnostic& item : items) {
    out << QStringLiteral("%1:%2:%3:%4").arg(item.line).arg(item.column).arg(item.length).arg(item.severity);
  }
  return out;
}

class SinkRecorder {
 public:
  static void sink(void* user, const char* path, const EditorDiagnostic* items, size_t count) {
    auto* self = static_cast<SinkRecorder*>(user);
    Report report{QByteArray(path), {}};
    if (count > 0) report.items.assign(items, items + count);
    self->reports.push_back(std::move(report));
  }

  // The latest report for `path`, if any.
  std::optional<Report> last_for(const QByteArray& path) const {
    for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
      if (it->path == path) return *it;
    }
    return std::nullopt;
  }

  std::vector<Report> reports;
};

// The arguments of a child process of this test whose program is `program`,
// or none while there is none (or it has not reached exec yet).
struct Child {
  pid_t pid = 0;
  QStringList arguments;  // argv, argv[0] first
};

inline std::optional<Child> child_running(const QString& program) {
  const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool numeric = false;
    const pid_t pid = entry.toInt(&numeric);
    if (!numeric) continue;
    QFile stat("/proc/" + entry + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // pid (comm) state ppid ...: comm may hold spaces and parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 2 || fields[1].toInt() != ::getpid()) continue;
    QFile cmdline("/proc/" + entry + "/cmdline");
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    QStringList arguments;
    for (const QByteArray& argument : cmdline.readAll().split('\0')) arguments << QString::fromUtf8(argument);
    if (!arguments.isEmpty() && arguments.last().isEmpty()) arguments.removeLast();
    if (!arguments.isEmpty() && arguments.first() == program) return Child{pid, arguments};
  }
  return std::nullopt;
}

// True while the process exists and is not a zombie.
inline bool process_alive(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// Sends everything written to standard error into a file while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    file_.open();
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(file_.handle(), 2);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // The lines written so far.
  QStringList lines() {
    std::fflush(stderr);
    QFile reader(file_.fileName());
    reader.open(QIODevice::ReadOnly);
    return QString::fromUtf8(reader.readAll()).split('\n', Qt::SkipEmptyParts);
  }

 private:
  QTemporaryFile file_;
  int saved_ = -1;
};

}  // namespace diagnostics_test
