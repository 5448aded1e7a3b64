/*
 * Lets calls into the same plug-in record take turns. A guard's constructor fetches the record's
 * turn from a process-wide map and waits until it can set busy; the destructor clears busy and
 * wakes the waiters. The mutex covers only this bookkeeping, so the plug-in call itself runs with
 * busy set and no lock held.
 */
#include "editor/plugins/PluginCallGuard.h"

#include <map>

namespace editor {
namespace {

struct TurnRegistry {
  std::mutex mutex;
  std::map<const EditorPluginInfo*, PluginTurn> turns;  // entries are never removed
};

// Held only while looking up or inserting, never together with a turn's mutex.
PluginTurn& turn_of(const LoadedPlugin& plugin) {
  // Never destroyed: guards may still run on threads that outlive main.
  static TurnRegistry* const registry = new TurnRegistry;
  std::lock_guard lock(registry->mutex);
  // Map nodes stay put when others are inserted, so the reference remains good after the lock is
  // gone.
  return registry->turns.try_emplace(plugin.info).first->second;
}

PluginTurn* take_gui_turn(PluginTurn& turn) {
  std::unique_lock lock(turn.mutex);
  // Counted before waiting, so a worker woken by the same notify_all sees the GUI caller and stays
  // back.
  ++turn.gui_waiting;
  turn.changed.wait(lock, [&] { return !turn.busy; });
  --turn.gui_waiting;
  turn.busy = true;
  return &turn;
}

PluginTurn* take_worker_turn(PluginTurn& turn, const std::function<bool()>* cancelled) {
  std::unique_lock lock(turn.mutex);
  const auto blocked = [&] { return turn.busy || turn.gui_waiting > 0; };
  while (blocked()) {
    if (!cancelled) {
      turn.changed.wait(lock, [&] { return !blocked(); });
      break;
    }
    lock.unlock();
    const bool stop = (*cancelled)();
    lock.lock();
    if (stop) return nullptr;
    // The turn may have been released while the predicate ran unlocked; without this test that
    // wake-up would be missed for a whole poll interval.
    if (!blocked()) break;
    turn.changed.wait_for(lock, kPluginTurnPollInterval);
  }
  turn.busy = true;
  return &turn;
}

}  // namespace

PluginCallGuard::PluginCallGuard(const LoadedPlugin& plugin, PluginCaller caller) {
  PluginTurn& turn = turn_of(plugin);
  turn_ = caller == PluginCaller::Gui ? take_gui_turn(turn) : take_worker_turn(turn, nullptr);
}

PluginCallGuard::PluginCallGuard(const LoadedPlugin& plugin, const std::function<bool()>& cancelled) {
  PluginTurn& turn = turn_of(plugin);
  turn_ = take_worker_turn(turn, cancelled ? &cancelled : nullptr);
}

PluginCallGuard::~PluginCallGuard() {
  if (!turn_) return;
  {
    std::lock_guard lock(turn_->mutex);
    turn_->busy = false;
  }
  turn_->changed.notify_all();
}

bool plugin_gui_call_waiting(const LoadedPlugin& plugin) {
  PluginTurn& turn = turn_of(plugin);
  std::lock_guard lock(turn.mutex);
  return turn.gui_waiting > 0;
}

bool plugin_call_in_progress(const LoadedPlugin& plugin) {
  PluginTurn& turn = turn_of(plugin);
  std::lock_guard lock(turn.mutex);
  return turn.busy;
}

}  // namespace editor
