// What the tests of the editor tab's plug-in facets share: plug-in managers
// holding one fixture each (the syntax test plug-in, the scripted
// version-control provider, the git provider) with their controls resolved
// through dlsym, and temporary git repositories made with the git program.
#pragma once

#include <dlfcn.h>

#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "../plugins/fixtures/SyntaxPluginControl.h"
#include "EditorTabTestSupport.h"
#include "GitRepo.h"
#include "app/view/TextView.h"
#include "editor/plugins/PluginManager.h"
#include "fixtures/VcsScriptHandle.h"

namespace facet_test {

// A shown tab without soft wrap, so rows are lines.
inline std::unique_ptr<kiv_app::EditorWidget> shown_tab(editor::PluginManager& plugins, QSize size = {800, 400}) {
  auto tab = std::make_unique<kiv_app::EditorWidget>(plugins, nullptr);
  tab->resize(size);
  tab->view()->set_word_wrap(false);
  tab->show();
  return tab;
}

template <class Function>
Function resolve(const editor::LoadedPlugin* plugin, const char* name) {
  return plugin ? reinterpret_cast<Function>(::dlsym(plugin->handle, name)) : nullptr;
}

// The syntax test plug-in in a manager of its own.
struct SyntaxPlugin {
  editor::PluginManager manager;
  const editor::LoadedPlugin* plugin = manager.load_one(KIV_TEST_SYNTAX_PLUGIN);
  TpSyntaxReset reset = resolve<TpSyntaxReset>(plugin, TP_SYNTAX_RESET);
  TpSyntaxReadCounts read_counts = resolve<TpSyntaxReadCounts>(plugin, TP_SYNTAX_READ_COUNTS);
  TpSyntaxSetSpans set_spans = resolve<TpSyntaxSetSpans>(plugin, TP_SYNTAX_SET_SPANS);
  TpSyntaxSetNodes set_nodes = resolve<TpSyntaxSetNodes>(plugin, TP_SYNTAX_SET_NODES);
  TpSyntaxSetChains set_chains = resolve<TpSyntaxSetChains>(plugin, TP_SYNTAX_SET_CHAINS);

  bool loaded() const { return reset && read_counts && set_spans && set_nodes && set_chains; }
  TpSyntaxCounts counts() const {
    TpSyntaxCounts counts{};
    read_counts(&counts);
    return counts;
  }
};

// The scripted provider in a manager of its own.
struct OwnManager {
  editor::PluginManager manager;
};
struct VcsScript : OwnManager, VcsScriptHandle {
  VcsScript() : VcsScriptHandle(manager.load_one(KIV_TEST_VCS_SCRIPT_PLUGIN)) {}
};

// The git provider in a manager of its own, never unloaded: libgit2 keeps
// state for each thread that called it (the GUI thread, the diff jobs' pool
// threads) that only a thread's end releases, and only while the library is
// still loaded.
struct GitProvider {
  editor::PluginManager manager;
  const editor::LoadedPlugin* plugin = manager.load_one(KIV_GIT_PROVIDER_PLUGIN);

  static GitProvider& instance() {
    static GitProvider* const provider = new GitProvider;
    return *provider;
  }
};

using kiv_app_test::GitRepo;

}  // namespace facet_test
