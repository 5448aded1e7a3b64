// The activity bar's switching of the side panel and the settings page, the
// side stack, the plug-in toggle, opening a search result, and the command
// palette.
#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>

#include "app/editor/EditorWidget.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectPaths.h"
#include "app/plugins/PluginsPanel.h"
#include "app/search/FindInFilesDock.h"
#include "app/settings/FontManager.h"
#include "app/settingspage/SettingsView.h"
#include "app/shell/ActivityBar.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/vcs/SourceControlPanel.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

void MainWindow::build_side_panel() {
  side_stack = new QStackedWidget(this);
  side_stack->addWidget(build_folders_panel());
  side_stack->addWidget(build_find_panel());
  plugins_panel = new PluginsPanel(side_stack);
  connect(plugins_panel, &PluginsPanel::pluginToggled, this, &MainWindow::on_plugin_toggled);
  side_stack->addWidget(plugins_panel);
  source_control_panel = new SourceControlPanel(side_stack);
  connect(source_control_panel, &SourceControlPanel::openDiff, this, &MainWindow::open_diff_tab);
  connect(source_control_panel, &SourceControlPanel::stageFile, this, &MainWindow::stage_file);
  connect(source_control_panel, &SourceControlPanel::unstageFile, this, &MainWindow::unstage_file);
  connect(source_control_panel, &SourceControlPanel::stageAll, this, &MainWindow::stage_all);
  connect(source_control_panel, &SourceControlPanel::unstageAll, this, &MainWindow::unstage_all);
  connect(source_control_panel, &SourceControlPanel::commitRequested, this, &MainWindow::commit_changes);
  connect(source_control_panel, &SourceControlPanel::discardFile, this, &MainWindow::discard_file);
  connect(source_control_panel, &SourceControlPanel::ignoreFile, this, &MainWindow::add_to_gitignore);
  connect(source_control_panel, &SourceControlPanel::discardAll, this, &MainWindow::discard_all);
  side_stack->addWidget(source_control_panel);
  start_source_control_worker();
  // Another working folder may lie in another repository.
  connect(project_tree, &ProjectTreePanel::activeRootChanged, this, [this] { refresh_source_control(); });
}

void MainWindow::build_command_palette() {
  command_palette = new CommandPalette(centralWidget());
  command_palette->hide();
  connect(command_palette, &CommandPalette::closed, this, [this] {
    if (EditorWidget* editor = current_editor()) editor->setFocus(Qt::OtherFocusReason);
  });
}

void MainWindow::on_action_command_palette() { command_palette->open_for(menuBar()); }

void MainWindow::on_action_find_in_files() { show_panel(QString(ActivityBar::kSearch)); }

void MainWindow::on_action_source_control() {
  if (active_activity == ActivityBar::kGit && !settings_shown())
    collapse_panel();
  else
    show_panel(QString(ActivityBar::kGit));
}

bool MainWindow::settings_shown() const { return page_stack->currentIndex() == kSettingsPage; }

void MainWindow::on_activity(const QString& id) {
  if (id == ActivityBar::kGear) {
    if (settings_shown())
      close_settings();
    else
      open_settings();
  } else if (!settings_shown() && id == active_activity) {
    collapse_panel();
  } else {
    show_panel(id);
  }
}

void MainWindow::show_panel(const QString& id) {
  page_stack->setCurrentIndex(kEditorPage);
  if (id == ActivityBar::kFiles)
    side_stack->setCurrentIndex(kFilesPage);
  else if (id == ActivityBar::kSearch) {
    side_stack->setCurrentIndex(kSearchPage);
    sync_search_roots();
  } else if (id == ActivityBar::kPlugin)
    side_stack->setCurrentIndex(kPluginsPage);
  else if (id == ActivityBar::kGit)
    side_stack->setCurrentIndex(kSourceControlPage);
  else
    return;
  if (active_activity.isEmpty()) {
    side_stack->show();
    main_splitter->setSizes({side_width, std::max(tabs->width(), 1)});
  }
  active_activity = id;
  activity_bar->setActive(id);
  if (id == ActivityBar::kGit) refresh_source_control();
  if (id == ActivityBar::kSearch) find_dock->focus_input();
}

void MainWindow::collapse_panel() {
  const int first = main_splitter->sizes().value(0);
  if (first > 0) side_width = first;
  side_stack->hide();
  active_activity.clear();
  activity_bar->setActive(QString());
}

void MainWindow::on_toggle_side_bar() {
  if (!active_activity.isEmpty())
    collapse_panel();
  else
    show_panel(QString(ActivityBar::kFiles));
}

void MainWindow::open_settings() {
  if (!page_stack || !settings_view) return;
  page_stack->setCurrentWidget(settings_view);
  activity_bar->setActive(QString(ActivityBar::kGear));
  // Escape leaves the page: the keys go to the page, not to a hidden tab.
  settings_view->setFocus(Qt::OtherFocusReason);
}

void MainWindow::close_settings() {
  page_stack->setCurrentIndex(kEditorPage);
  activity_bar->setActive(active_activity);
}

void MainWindow::apply_panel_fonts() {
  const QFont font = FontManager::instance().panelFont();
  for (int page = 0; page < side_stack->count(); ++page) side_stack->widget(page)->setFont(font);
  project_tree->apply_content_font(font);
  source_control_panel->apply_content_font(font);
}

void MainWindow::sync_vcs_nav() {
  const bool provided = plugin_manager().find_vcs_provider() != nullptr;
  activity_bar->setItemEnabled(QString(ActivityBar::kGit), provided);
  if (source_control_action) source_control_action->setEnabled(provided);
  if (!provided && active_activity == ActivityBar::kGit) collapse_panel();
}

void MainWindow::open_search_result(const QString& path, int line, int column) {
  if (!open_file_in_tab(path) || line < 0) return;
  // The reveal waits a turn for the tab's first layout. Only the tab the
  // open made current takes it: a failed open, or a switch meanwhile, must
  // not move another document's caret.
  const QPointer<EditorWidget> opened = current_editor();
  if (!opened) return;
  const QString shown = to_qstring(opened->current_path());
  QTimer::singleShot(0, this, [this, opened, shown, line, column] {
    if (!opened || opened != current_editor() || !same_path(to_qstring(opened->current_path()), shown)) return;
    opened->reveal_position(static_cast<unsigned>(line), column, kSearchResultRowsAbove);
  });
}

}  // namespace kiv_app
