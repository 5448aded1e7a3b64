// The version-control providers of the tests that drive a main window: the
// git provider and the scripted provider, both loaded once into the
// window's shared plug-in manager and never unloaded (libgit2 keeps state
// per calling thread that only lives while the library does). At most one
// of them is enabled at a time, so find_vcs_provider returns it.
//
//   vcs_test::Providers& providers = vcs_test::Providers::instance();
//   providers.use_script();
//   providers.scripted.script->list_status = -1;
//
// Needs KIV_TEST_VCS_SCRIPT_PLUGIN and KIV_GIT_PROVIDER_PLUGIN.
#pragma once

#include <QObject>
#include <QtTest>
#include <string_view>

#include "app/shell/MainWindow.h"
#include "app/vcs/SourceControlWorker.h"
#include "editor/plugins/PluginManager.h"
#include "tests/app/editor/fixtures/VcsScriptHandle.h"

namespace vcs_test {

inline constexpr std::string_view kGitId = "com.editor.vcs.git";
inline constexpr std::string_view kScriptId = "test.vcs-script";

// The entry of `id` in the window's manager; null when it is not loaded.
inline const editor::LoadedPlugin* find_loaded(std::string_view id) {
  for (const editor::LoadedPlugin& plugin : kiv_app::MainWindow::plugin_manager().plugins())
    if (plugin.info->id != nullptr && plugin.info->id == id) return &plugin;
  return nullptr;
}

// `library` loaded into the window's manager unless `id` is there already
// (a test may have loaded it through the window).
inline bool ensure_loaded(const char* library, std::string_view id) {
  return find_loaded(id) != nullptr || kiv_app::MainWindow::plugin_manager().load_one(library) != nullptr;
}

struct Providers {
  // Both loaded before either entry is looked up: a load moves the entries.
  bool both_loaded = ensure_loaded(KIV_GIT_PROVIDER_PLUGIN, kGitId) && ensure_loaded(KIV_TEST_VCS_SCRIPT_PLUGIN, kScriptId);
  const editor::LoadedPlugin* git = find_loaded(kGitId);
  VcsScriptHandle scripted{find_loaded(kScriptId)};

  // Loaded on first use; no test loads another plug-in afterwards.
  static Providers& instance() {
    static Providers* const providers = new Providers;
    return *providers;
  }

  bool loaded() const { return both_loaded && git != nullptr && scripted.loaded(); }
  void use_git() { enable(true, false); }
  void use_script() {
    scripted.reset();
    enable(false, true);
  }
  void use_none() { enable(false, false); }

 private:
  static void enable(bool git_on, bool script_on) {
    editor::PluginManager& manager = kiv_app::MainWindow::plugin_manager();
    manager.set_enabled(kGitId, git_on);
    manager.set_enabled(kScriptId, script_on);
  }
};

// Refreshes `window` now (no debounce) and waits for the worker's answer to
// reach the window. `take_pending` stops the window's debounce timer and
// returns its worker, or null when no request is pending (without a provider
// or a folder the message shows at once): those are the window's own, which
// only its friend tests reach. The answer is counted through a context on
// the GUI thread, connected after the window so it runs after the window's
// handler; a signal spy on the worker would append on the worker's thread.
template <class TakePending>
bool refresh_and_wait(kiv_app::MainWindow& window, TakePending take_pending) {
  window.refresh_source_control();
  kiv_app::SourceControlWorker* const worker = take_pending();
  if (worker == nullptr) return true;
  int answers = 0;
  QObject context;
  QObject::connect(worker, &kiv_app::SourceControlWorker::refreshed, &context, [&] { ++answers; });
  window.dispatch_source_control_refresh();
  return QTest::qWaitFor([&] { return answers > 0; }, 10000);
}

}  // namespace vcs_test
