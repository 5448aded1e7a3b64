/*
 * Exercises the turn that a PluginCallGuard takes before a plug-in is called, with real threads
 * contending for it. The turn belongs to one plug-in record, so calls into the same plug-in queue
 * up while calls into different ones overlap. Most tests park a thread on the turn, queue another
 * behind it, observe the waiting through the query functions, and then release or cancel to see
 * what happens. Threads are joined before the plain, unlocked results are read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/plugins/PluginCallGuard.h"

namespace editor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test guards its own records, because turns live for the whole process.
struct FakePlugin {
  EditorPluginInfo info{};
  LoadedPlugin loaded;
  // The pointer leads into this same object, so a copied FakePlugin would still refer to the
  // original's record.
  FakePlugin() { loaded.info = &info; }
};

// Waits up to two seconds for `condition`.
template <typename Condition>
bool eventually(Condition condition) {
  const auto deadline = Clock::now() + 2s;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A thread that takes the turn, reports it and holds it until released.
class Holder {
 public:
  // Returns only after the new thread has the turn, so the test can queue others right away. The
  // plug-in is kept by reference and must outlive the thread, and release() must run once, because
  // destroying a joinable std::thread ends the process.
  Holder(const LoadedPlugin& plugin, PluginCaller caller)
      : thread_([this, &plugin, caller] {
          PluginCallGuard guard(plugin, caller);
          {
            std::unique_lock lock(mutex_);
            holding_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_; });
          }
        }) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return holding_; });
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool released_ = false;
  // Declared last so that the mutex, condition and flags exist before the thread starts using
  // them.
  std::thread thread_;
};

TEST(PluginCallGuard, GuiCallerGoesBeforeALongerWaitingWorker) {
  FakePlugin plugin;
  Holder holder(plugin.loaded, PluginCaller::Worker);
  EXPECT_TRUE(plugin_call_in_progress(plugin.loaded));

  std::mutex order_mutex;
  std::vector<std::string> order;
  const auto take = [&](PluginCaller caller, const char* name) {
    PluginCallGuard guard(plugin.loaded, caller);
    std::lock_guard lock(order_mutex);
    order.push_back(name);
  };
  std::thread worker(take, PluginCaller::Worker, "worker");
  std::this_thread::sleep_for(50ms);  // the worker is now waiting
  EXPECT_FALSE(plugin_gui_call_waiting(plugin.loaded));
  std::thread gui(take, PluginCaller::Gui, "gui");
  // Releasing earlier could let the worker in before the GUI call had queued, and the order would
  // prove nothing.
  ASSERT_TRUE(eventually([&] { return plugin_gui_call_waiting(plugin.loaded); }));

  holder.release();
  gui.join();
  worker.join();
  EXPECT_EQ(order, (std::vector<std::string>{"gui", "worker"}));
  EXPECT_FALSE(plugin_gui_call_waiting(plugin.loaded));
  EXPECT_FALSE(plugin_call_in_progress(plugin.loaded));
}

TEST(PluginCallGuard, GuiWaitingClearsOnceItHoldsTheTurn) {
  FakePlugin plugin;
  Holder holder(plugin.loaded, PluginCaller::Gui);
  std::atomic<bool> gui_holds{false};
  // Starts true, so the final false has to come from inside the guarded call.
  std::atomic<bool> waiting_while_held{true};
  std::thread gui([&] {
    PluginCallGuard guard(plugin.loaded, PluginCaller::Gui);
    gui_holds = true;
    waiting_while_held = plugin_gui_call_waiting(plugin.loaded);
  });
  ASSERT_TRUE(eventually([&] { return plugin_gui_call_waiting(plugin.loaded); }));
  EXPECT_FALSE(gui_holds);
  holder.release();
  gui.join();
  EXPECT_TRUE(gui_holds);
  EXPECT_FALSE(waiting_while_held);
}

TEST(PluginCallGuard, CancelledWorkerLeavesPromptlyWithoutTheTurn) {
  FakePlugin plugin;
  Holder holder(plugin.loaded, PluginCaller::Worker);
  std::atomic<bool> cancel{false};
  std::atomic<int> asked{0};
  Clock::time_point cancelled_at;
  Clock::time_point left_at;
  bool held = true;
  std::thread worker([&] {
    PluginCallGuard guard(plugin.loaded, [&] {
      ++asked;
      return cancel.load();
    });
    left_at = Clock::now();
    held = guard.holds_turn();
  });
  // Three questions show that the predicate is asked again and again, not just on arrival.
  ASSERT_TRUE(eventually([&] { return asked.load() >= 3; }));  // polls while the turn is held
  cancelled_at = Clock::now();
  cancel = true;
  // The holder is still parked, so this join returns only if cancelling ends the wait.
  worker.join();
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(left_at - cancelled_at);
  EXPECT_FALSE(held);
  // One poll interval, with room for a loaded machine.
  EXPECT_LT(waited.count(), (kPluginTurnPollInterval * 6).count()) << "left after " << waited.count() << " ms";
  // Giving up changed nothing: the holder still has the turn.
  EXPECT_TRUE(plugin_call_in_progress(plugin.loaded));
  holder.release();
  EXPECT_FALSE(plugin_call_in_progress(plugin.loaded));

  // With the turn free, a worker whose predicate says no takes it at once.
  PluginCallGuard free_turn(plugin.loaded, [] { return false; });
  EXPECT_TRUE(free_turn.holds_turn());
}

TEST(PluginCallGuard, TwoPluginsCanBeCalledAtOnce) {
  FakePlugin first, second;
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0;
  std::atomic<int> met{0};
  const auto call = [&](const LoadedPlugin& plugin, PluginCaller caller) {
    PluginCallGuard guard(plugin, caller);
    std::unique_lock lock(mutex);
    ++inside;
    changed.notify_all();
    // Nobody decrements inside, so if the calls ran one after the other the first would time out
    // and the second would still see 2, leaving met at 1. Only a real overlap gives 2.
    if (changed.wait_for(lock, 2s, [&] { return inside == 2; })) ++met;
  };
  std::thread a(call, std::cref(first.loaded), PluginCaller::Gui);
  std::thread b(call, std::cref(second.loaded), PluginCaller::Worker);
  a.join();
  b.join();
  EXPECT_EQ(met.load(), 2) << "both calls should have been inside their plug-ins together";
}

}  // namespace
}  // namespace editor
