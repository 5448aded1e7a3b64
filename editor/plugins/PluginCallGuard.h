// Serialises calls into one native plug-in that can come from the GUI
// thread and from worker threads at once: at most one guarded call per
// plug-in runs at a time, a waiting GUI caller is served before any waiting
// worker, and a worker can give up waiting when its job is cancelled.
//
//   {
//     editor::PluginCallGuard guard(plugin, editor::PluginCaller::Gui);
//     status = plugin.info->rich_read(bytes, size, &result);
//   }  // turn released here; release the result afterwards
//
//   editor::PluginCallGuard guard(plugin, [&] { return job_cancelled(); });
//   if (!guard.holds_turn() || job_cancelled()) return;   // ask once more
//
// Standard library only, so the application and the core's workers can both
// use it. Guards for different plug-ins never block each other. Turns are
// keyed by the plug-in's EditorPluginInfo address and live until the
// process ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "editor/plugins/LoadedPlugin.h"

namespace editor {

// How often a waiting worker asks its cancel predicate.
inline constexpr std::chrono::milliseconds kPluginTurnPollInterval{25};

enum class PluginCaller {
  Worker = 0,
  Gui = 1,
};

// The turn of one plug-in. `busy` and `gui_waiting` are read and changed
// only under `mutex`, never while a predicate or the plug-in runs.
struct PluginTurn {
  std::mutex mutex;
  std::condition_variable changed;
  bool busy = false;    // a guard holds the turn
  int gui_waiting = 0;  // GUI callers waiting for the turn
};

class PluginCallGuard {
 public:
  // Waits without limit for the plug-in's turn as `caller` and holds it. A
  // worker never takes the turn while a GUI caller waits.
  PluginCallGuard(const LoadedPlugin& plugin, PluginCaller caller);

  // Waits as a worker, asking `cancelled` (never under a lock) every
  // kPluginTurnPollInterval; ends without the turn once it answers true.
  PluginCallGuard(const LoadedPlugin& plugin, const std::function<bool()>& cancelled);

  // Releases the turn, if held, and wakes every waiter.
  ~PluginCallGuard();

  PluginCallGuard(const PluginCallGuard&) = delete;
  PluginCallGuard& operator=(const PluginCallGuard&) = delete;

  // False only after the cancelling constructor gave up; the caller must
  // then not call into the plug-in.
  bool holds_turn() const { return turn_ != nullptr; }

 private:
  PluginTurn* turn_ = nullptr;  // the turn held, or null
};

// True while at least one GUI caller waits for this plug-in's turn.
bool plugin_gui_call_waiting(const LoadedPlugin& plugin);

// True while a guard holds this plug-in's turn.
bool plugin_call_in_progress(const LoadedPlugin& plugin);

}  // namespace editor
