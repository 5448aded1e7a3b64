// The fixture plug-ins of these tests (fixtures/CodecPlugin.c) loaded by a
// real plug-in manager, the calls they log, and a worker that holds a
// plug-in's turn while a GUI caller comes.
#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "editor/plugins/PluginCallGuard.h"
#include "editor/plugins/PluginManager.h"

struct FixturePlugins {
  editor::PluginManager manager;
  const editor::LoadedPlugin* format_writer = nullptr;  // "test.format": write for txt, both
  const editor::LoadedPlugin* rich = nullptr;           // "test.rich": rich_* and recovery for rich, both, book

  // Loads both, the format writer first. Loading moves the manager's list,
  // so the pointers are taken once both are in.
  bool load() {
    const std::filesystem::path dir(KIV_TEST_PLUGIN_DIR);
    if (!manager.load_one(dir / "format_writer.so") || !manager.load_one(dir / "rich_codec.so")) return false;
    format_writer = &manager.plugins()[0];
    rich = &manager.plugins()[1];
    return true;
  }
};

// The file the fixtures append "<event> <id>" lines to, fresh per test.
class PluginEvents {
 public:
  PluginEvents() { qputenv("KIV_TEST_PLUGIN_EVENTS", path().toLocal8Bit()); }
  ~PluginEvents() { qunsetenv("KIV_TEST_PLUGIN_EVENTS"); }

  QString path() const { return dir_.filePath(QStringLiteral("events")); }

  // The events so far, ids dropped: "write", "free", "rich_read", ...
  QStringList names() const {
    QFile file(path());
    QStringList names;
    if (!file.open(QIODevice::ReadOnly)) return names;
    while (!file.atEnd()) names << QString::fromUtf8(file.readLine()).section(QLatin1Char(' '), 0, 0);
    return names;
  }

 private:
  QTemporaryDir dir_;
};

// Takes the plug-in's turn on a worker thread and keeps it until a GUI
// caller waits for the turn (at most ten seconds), then notes the plug-in's
// events so far and lets the caller in.
class WorkerHoldingTurn {
 public:
  WorkerHoldingTurn(const editor::LoadedPlugin& plugin, const PluginEvents& events) {
    std::promise<void> holding;
    std::future<void> held = holding.get_future();
    thread_ = std::thread([this, &plugin, &events, holding = std::move(holding)]() mutable {
      editor::PluginCallGuard guard(plugin, editor::PluginCaller::Worker);
      holding.set_value();
      const QDeadlineTimer deadline(std::chrono::seconds(10));
      while (!editor::plugin_gui_call_waiting(plugin) && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      gui_waited_ = editor::plugin_gui_call_waiting(plugin);
      events_while_held_ = events.names();
    });
    held.wait();
  }
  ~WorkerHoldingTurn() { join(); }

  void join() {
    if (thread_.joinable()) thread_.join();
  }
  // After join: a GUI caller waited for the turn while the worker held it.
  bool gui_waited() const { return gui_waited_; }
  // After join: the plug-in's events up to the moment the worker let go.
  const QStringList& events_while_held() const { return events_while_held_; }

 private:
  std::thread thread_;
  bool gui_waited_ = false;
  QStringList events_while_held_;
};
