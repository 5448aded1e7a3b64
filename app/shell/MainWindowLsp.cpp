/*
 * Runs the language server session behind the window's diagnostics. A start looks up the server,
 * the compile commands and the project root, remembers that root and has each text tab send its
 * document again; diagnostics come back by path and go to the tab that holds the file. When the
 * active folder changes, a delayed check compares the remembered root with the one a start would
 * pick now. A restart is stop_lsp followed by apply_lsp_setting, in that order, because the latter
 * returns at once while a session runs.
 */
#include <QPointer>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include "app/editor/EditorWidget.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/io/FsPath.h"
#include "app/plugins/LspManager.h"
#include "app/plugins/LspRoots.h"
#include "app/projects/ProjectPaths.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

namespace {

// What the window reports for each result of the project-configuration
// plug-in; results not listed report nothing.
struct ConfigReport {
  int result;
  // Untranslated source text: the table only marks it for translation, and tr() looks it up when
  // the report is shown.
  const char* text;
  int duration_ms;
  // Shown only when the user asked for the refresh, so the checks made along with a start or a new
  // tab stay quiet.
  bool forced_only;
};

constexpr ConfigReport kConfigReports[] = {
    {EDITOR_PROJECT_CONFIG_UP_TO_DATE, QT_TRANSLATE_NOOP("kiv_app::MainWindow", "UE: .clangd is already up to date"),
     MainWindow::kShortReportMs, true},
    {EDITOR_PROJECT_CONFIG_WRITTEN,
     QT_TRANSLATE_NOOP("kiv_app::MainWindow", "UE: .clangd generated from the UBT project — clangd is now accurate"),
     MainWindow::kStatusReportMs, false},
    {EDITOR_PROJECT_CONFIG_MISSING_PROJECT,
     QT_TRANSLATE_NOOP("kiv_app::MainWindow",
                       "UE project without VS project files — generate them (right-click the .uproject → "
                       "Generate…), then retry"),
     MainWindow::kLongReportMs, false},
    {EDITOR_PROJECT_CONFIG_FAILED,
     QT_TRANSLATE_NOOP("kiv_app::MainWindow", "UE: failed to generate .clangd (parse/write error)"),
     MainWindow::kStatusReportMs, false},
};

}  // namespace

void MainWindow::connect_lsp_signals() {
  connect(&SettingsStore::instance(), &SettingsStore::changed, this, [this](const QString& key) {
    if (key == settings::kLspClangdPath || key == settings::kLspEnabled) apply_lsp_setting();
  });
  connect(lsp, &LspManager::diagnosticsReady, this, &MainWindow::route_diagnostics);
}

void MainWindow::connect_editor_lsp(EditorWidget* editor) {
  connect(editor, &EditorWidget::lspSync, this, [this](int kind, const QString& path, const QString& text) {
    // Changes made while no session runs need no queue, since apply_lsp_setting resyncs all text
    // tabs after a successful start.
    if (lsp == nullptr || !lsp->running()) return;
    if (kind == EditorWidget::kLspOpened)
      lsp->document_opened(path, text);
    else if (kind == EditorWidget::kLspChanged)
      lsp->document_changed(path, text);
    else if (kind == EditorWidget::kLspClosed)
      lsp->document_closed(path);
  });
  // The tab builds its whole text for an open or a change only for
  // documents a running session takes; the bridge would drop the rest.
  editor->set_lsp_filter([bridge = QPointer<LspManager>(lsp)](const QString& path) {
    // The filter is kept by the tab, so it holds the bridge through a guarded pointer and answers
    // false once the bridge is destroyed.
    return bridge != nullptr && bridge->handles(path);
  });
  // A tab connected during a running session has missed the resync made at its start and needs its
  // own.
  if (lsp == nullptr || !lsp->running()) return;
  if (discover_compile_commands_dir().isEmpty()) ensure_project_config(false);
  editor->resync_lsp();
}

void MainWindow::apply_lsp_setting() {
  if (lsp == nullptr) return;
  SettingsStore& store = SettingsStore::instance();
  if (!store.value(settings::kLspEnabled).toBool()) {
    if (lsp->running()) stop_lsp();
    return;
  }
  if (lsp->running()) return;

  const QString setting = store.value(settings::kLspClangdPath).toString();
  // An empty result means the program was not found. The user is told, yet the start is still
  // tried with the setting as written.
  const QString server = QStandardPaths::findExecutable(setting);
  if (server.isEmpty())
    statusBar()->showMessage(
        tr("LSP: clangd not found in PATH (\"%1\") — diagnostics unavailable").arg(setting), kStatusReportMs);
  const QString commands = discover_compile_commands_dir();
  // Comes before the start, so that a configuration written here is in place when the server
  // launches.
  if (commands.isEmpty()) ensure_project_config(false);
  const QString root = lsp_root_path();
  lsp->start(plugin_manager(), server.isEmpty() ? setting : server, commands, root);
  // Recorded only for a session that runs; restart_lsp_if_root_changed compares against it.
  if (lsp->running()) lsp_root = root;
  if (!server.isEmpty() && commands.isEmpty())
    statusBar()->showMessage(tr("LSP: compile_commands.json not found — diagnostics running in fallback mode "
                                "(false positives/truncated errors possible); generate the database for accuracy"),
                             kLongReportMs);
  if (!lsp->running()) return;
  for (EditorWidget* editor : editor_tabs()) editor->resync_lsp();
}

// Besides ending the session this cancels a waiting root check and empties the diagnostics of
// every text tab, which would otherwise keep showing the old session's results.
void MainWindow::stop_lsp() {
  if (lsp == nullptr) return;
  lsp->stop();
  lsp_root.clear();
  if (lsp_root_timer != nullptr) lsp_root_timer->stop();
  for (EditorWidget* editor : editor_tabs()) editor->set_diagnostics({});
}

// The active folder wins; without one, the folder of the current tab's file is used, so
// /a/b/main.cpp gives /a/b. An untitled tab gives an empty string, which callers take as no root.
QString MainWindow::context_root() const {
  if (project_tree != nullptr && !project_tree->active_root().isEmpty()) return project_tree->active_root();
  const DocumentTab* tab = current_tab();
  if (tab == nullptr || tab->path_empty()) return {};
  return to_qstring(tab->current_path().parent_path());
}

QString MainWindow::lsp_root_path() const {
  const QString context = context_root();
  if (context.isEmpty()) return {};
  const std::filesystem::path repo = find_repo_workdir_root(to_fs_path(context));
  return repo.empty() ? context : to_qstring(repo);
}

QString MainWindow::discover_compile_commands_dir() const {
  const QString root = lsp_root_path();
  if (root.isEmpty()) return {};
  return to_qstring(find_compile_commands_dir(to_fs_path(root)));
}

int MainWindow::ensure_project_config(bool force) {
  const editor::LoadedPlugin* plugin = plugin_manager().find_project_config();
  if (plugin == nullptr || plugin->info->project_config_ensure == nullptr) return 0;
  const QString root = lsp_root_path();
  if (root.isEmpty()) return 0;
  const DocumentTab* tab = current_tab();
  // The request holds bare pointers into these two arrays, so both must stay alive until the
  // plug-in returns. With no file the pointer leads to an empty string, not to null.
  const QByteArray root_bytes = root.toUtf8();
  const QByteArray file =
      tab != nullptr && !tab->path_empty() ? to_qstring(tab->current_path()).toUtf8() : QByteArray();
  const EditorProjectConfigRequest request{root_bytes.constData(), file.constData(), force ? 1 : 0};
  const int result = plugin->info->project_config_ensure(&request);
  // An up-to-date result with force false matches the first row but is skipped as forced_only;
  // with force true it is shown for kShortReportMs.
  for (const ConfigReport& report : kConfigReports) {
    if (report.result != result || (report.forced_only && !force)) continue;
    statusBar()->showMessage(tr(report.text), report.duration_ms);
  }
  return result;
}

void MainWindow::schedule_lsp_root_check() {
  if (lsp == nullptr || !lsp->running()) return;
  if (lsp_root_timer == nullptr) {
    lsp_root_timer = new QTimer(this);
    lsp_root_timer->setSingleShot(true);
    lsp_root_timer->setInterval(kLspRootCheckMs);
    connect(lsp_root_timer, &QTimer::timeout, this, &MainWindow::restart_lsp_if_root_changed);
  }
  // Starting a running timer begins its wait again, so a burst of root changes ends in one check,
  // kLspRootCheckMs after the last.
  lsp_root_timer->start();
}

void MainWindow::restart_lsp_if_root_changed() {
  if (lsp == nullptr || !lsp->running()) return;
  if (!lsp_restart_needed(to_fs_path(lsp_root), to_fs_path(lsp_root_path()))) return;
  stop_lsp();
  apply_lsp_setting();
}

void MainWindow::show_lsp_diagnostics(bool checked) {
  // Stored first, because apply_lsp_setting reads the wish from the store and takes no argument.
  SettingsStore::instance().setValue(settings::kLspEnabled, checked);
  apply_lsp_setting();
}

void MainWindow::refresh_project_config() {
  // The plug-in is asked first, so the configuration is refreshed even with no session. Only a
  // newly written file is worth a restart.
  if (ensure_project_config(true) != EDITOR_PROJECT_CONFIG_WRITTEN || lsp == nullptr || !lsp->running()) return;
  stop_lsp();
  apply_lsp_setting();
}

// The first tab holding the file takes the list and the search ends; untitled tabs are passed
// over, and a path no tab holds is dropped.
void MainWindow::route_diagnostics(const QString& path, const std::vector<EditorDiagnostic>& diagnostics) {
  for (EditorWidget* editor : editor_tabs()) {
    if (editor->path_empty() || !same_file(to_qstring(editor->current_path()), path)) continue;
    editor->set_diagnostics(diagnostics);
    return;
  }
}

// Lists the text tabs in tab order and leaves out tabs of other kinds. The pointers are borrowed
// from the tab widget, so the list is for immediate use.
QList<EditorWidget*> MainWindow::editor_tabs() const {
  QList<EditorWidget*> editors;
  for (int i = 0; i < tabs->count(); ++i)
    if (auto* editor = qobject_cast<EditorWidget*>(tabs->widget(i))) editors.append(editor);
  return editors;
}

}  // namespace kiv_app
