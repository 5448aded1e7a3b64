// What the tests of the editor tab's plug-in facets share: plug-in managers
// holding one fixture each (the syntax test plug-in, the scripted
// version-control provider, the git provider) with their controls resolved
// through dlsym, and temporary git repositories made with the git program.
#pragma once

#include <dlfcn.h>

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "../plugins/fixtures/SyntaxPluginControl.h"
#include "EditorTabTestSupport.h"
#include "app/view/TextView.h"
#include "editor/plugins/PluginManager.h"
#include "fixtures/VcsScriptControl.h"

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
struct VcsScript {
  editor::PluginManager manager;
  const editor::LoadedPlugin* plugin = manager.load_one(KIV_TEST_VCS_SCRIPT_PLUGIN);
  TpVcsScriptAccess script_access = resolve<TpVcsScriptAccess>(plugin, TP_VCS_SCRIPT);
  TpVcsRecordAccess record_access = resolve<TpVcsRecordAccess>(plugin, TP_VCS_RECORD);
  TpVcsReset reset = resolve<TpVcsReset>(plugin, TP_VCS_RESET);
  TpVcsRelease release = resolve<TpVcsRelease>(plugin, TP_VCS_RELEASE);
  TpVcsScript* script = script_access ? script_access() : nullptr;
  EditorPluginInfo* record = record_access ? record_access() : nullptr;

  bool loaded() const { return script && record && reset && release; }

  int count(const int& field) const { return __atomic_load_n(&field, __ATOMIC_SEQ_CST); }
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

// A repository with branch "main" in a temporary folder.
class GitRepo {
 public:
  bool init() { return dir_.isValid() && git({"init", "-q", "-b", "main"}); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  const QTemporaryDir& dir() const { return dir_; }

  // Runs git in the repository with a fixed identity; standard output in `out`.
  bool git(const QStringList& args, QByteArray* out = nullptr) const {
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Kiv Test"),
                                                     QStringLiteral("-c"), QStringLiteral("user.email=test@kiv"),
                                                     QStringLiteral("-c"), QStringLiteral("core.autocrlf=false")} +
                                             args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return false;
    if (out) *out = process.readAllStandardOutput();
    return true;
  }

  // Writes and commits `name` with `bytes`; its path.
  QString commit(const QString& name, const QByteArray& bytes) {
    const QString written = editor_tab_test::write_file(dir_, name, bytes);
    if (written.isEmpty() || !git({"add", name}) || !git({"commit", "-q", "-m", "add " + name})) return {};
    return written;
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace facet_test
