/*
 * Builds the main window, reacts to tab and font changes, and tears the window down. The
 * constructor makes the tab widget first, has build_shell place it beside the side panel, then
 * adds menus, timers, services and status widgets, and ends by filling the title, segments and
 * fonts from that state. Later changes arrive through signals from the tab widget and the
 * settings, font and theme singletons. The destructor reverses the dependencies by hand, because
 * the tabs use members that are gone before Qt deletes child widgets.
 */
#include "app/shell/MainWindow.h"

#include <QHBoxLayout>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "app/editor/EditorWidget.h"
#include "app/help/HelpWindow.h"
#include "app/plugins/LspManager.h"
#include "app/plugins/WebPreviewHost.h"
#include "app/search/FindInFilesDock.h"
#include "app/search/RichTextExtractor.h"
#include "app/services/ContentIndexService.h"
#include "app/services/FileTableService.h"
#include "app/settings/FontManager.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/SettingsView.h"
#include "app/shell/ActivityBar.h"
#include "app/shell/CommandPalette.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/theme/ThemeManager.h"
#include "app/widgets/EditorStatusBar.h"
#include "app/widgets/QuarantineBanner.h"
#include "app/widgets/ScanStatusSegment.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

MainWindow::MainWindow(QWidget* parent) : MainWindow(parent, Folders::FromSettings) {}

MainWindow::MainWindow(QWidget* parent, Folders folders) : QMainWindow(parent) {
  setWindowTitle(kProductName);
  resize(kInitialWidth, kInitialHeight);
  setAcceptDrops(true);

  // Rich documents are indexed in their plug-ins' text; the service keeps
  // the first extractor it gets, so a second window changes nothing.
  editor::PluginManager& plugins = plugin_manager();
  ContentIndexService::instance().set_extractor(make_rich_text_extractor(plugins));

  web_preview_host = std::make_unique<WebPreviewHost>();
  lsp = new LspManager(this);
  // Must exist before build_shell, which moves it from the window into the editor column's layout.
  tabs = new EditorTabWidget(this);
  create_recovery_keeper();
  connect(tabs, &QTabWidget::currentChanged, this, &MainWindow::on_current_changed);
  connect_document_signals();
  connect_session_signals();

  build_shell();
  connect(quarantine_banner, &QuarantineBanner::restoreRequested, this, &MainWindow::on_restore_skipped_recovery);
  build_menus();
  connect(this, &MainWindow::helpRequested, this, &help::open_help);
  connect_recent_lists();

  autosave_timer = new QTimer(this);
  connect(autosave_timer, &QTimer::timeout, this, &MainWindow::autosave_now);
  connect(&SettingsStore::instance(), &SettingsStore::changed, this, [this](const QString& key) {
    if (key == settings::kAutosaveIntervalSec || key == settings::kAutosaveEnabled) sync_autosave_timer();
  });
  // The changed signal covers later edits only, so the stored settings are applied once here.
  sync_autosave_timer();
  connect_lsp_signals();
  restore_workspace_folders(folders);
  connect_search_roots();
  connect_project_signals();
  // The folders were restored before connect_search_roots made its connections, so this call
  // brings in the roots they added.
  sync_search_roots();
  connect_search_rule_files();

  // Permanent widgets line up in the order they are added: scan status, then document segments,
  // then the update pill at the right end.
  scan_status = new ScanStatusSegment(FileTableService::instance(), ContentIndexService::instance(), this);
  statusBar()->addPermanentWidget(scan_status);
  status_segments = new EditorStatusBar(this);
  statusBar()->addPermanentWidget(status_segments);
  connect(status_segments, &EditorStatusBar::encodingClicked, this, &MainWindow::offer_encoding_menu);

  update_pill = new QToolButton(this);
  update_pill->setObjectName(QStringLiteral("updatePill"));
  update_pill->setAutoRaise(true);
  update_pill->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  update_pill->setCursor(Qt::PointingHandCursor);
  // An explicit hide keeps the pill hidden when the window is shown, which would otherwise show it
  // with the other children.
  update_pill->hide();
  statusBar()->addPermanentWidget(update_pill);
  apply_update_pill_theme();
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &MainWindow::apply_update_pill_theme);

  build_command_palette();

  statusBar()->showMessage(tr("Ready"));

  // The chrome is not text: no I-beam leaks onto it from a child's cursor.
  for (QWidget* chrome : std::initializer_list<QWidget*>{menuBar(), statusBar(), activity_bar, status_segments, tabs->tabBar()})
    chrome->setCursor(Qt::ArrowCursor);

  update_title();
  update_status_segments();
  apply_ui_fonts();
  connect_updates();
}

MainWindow::~MainWindow() {
  closing = true;
  // Tabs reach the window while they go (their signals, the status bar); the
  // window stops listening first, and they go while its members still exist.
  disconnect(tabs, nullptr, this, nullptr);
  // An open palette loses its focus while the children go, and reports that.
  disconnect(command_palette, nullptr, this, nullptr);
  find_dock->cancel_search();
  delete tabs;
  tabs = nullptr;
  release_search_roots();
  // The thread object is a child of the window, and Qt aborts the program if a QThread is
  // destroyed while running, so it has to end before the base destructor deletes children.
  stop_source_control_worker();
}

// Needs tabs to be set already and creates the banner, activity bar and settings view that the
// constructor uses afterwards.
void MainWindow::build_shell() {
  auto* central = new QWidget(this);
  auto* central_layout = new QHBoxLayout(central);
  central_layout->setContentsMargins(0, 0, 0, 0);
  central_layout->setSpacing(0);

  activity_bar = new ActivityBar(central);
  sync_vcs_nav();
  // No panel belongs to the book item yet.
  activity_bar->setItemEnabled(QString(ActivityBar::kBook), false);
  connect(activity_bar, &ActivityBar::activated, this, &MainWindow::on_activity);

  main_splitter = new QSplitter(Qt::Horizontal, central);
  // Creates side_stack, so it has to run before the stack is added to the splitter as index 0.
  build_side_panel();
  main_splitter->addWidget(side_stack);

  auto* editor_column = new QWidget(main_splitter);
  auto* column_layout = new QVBoxLayout(editor_column);
  column_layout->setContentsMargins(0, 0, 0, 0);
  column_layout->setSpacing(0);
  quarantine_banner = new QuarantineBanner(editor_column);
  column_layout->addWidget(quarantine_banner);
  column_layout->addWidget(tabs);
  main_splitter->addWidget(editor_column);

  // Index 0 is the side stack and 1 the editor column. With factors 0 and 1, widening the window
  // by 200 px gives those 200 px to the editor.
  main_splitter->setStretchFactor(0, 0);
  main_splitter->setStretchFactor(1, 1);
  main_splitter->setCollapsible(0, true);
  main_splitter->setCollapsible(1, false);
  side_stack->setMinimumWidth(kSideMinWidth);

  page_stack = new QStackedWidget(central);
  // The order of insertion sets the page numbers: the splitter must become kEditorPage (0) and the
  // settings view kSettingsPage (1).
  page_stack->addWidget(main_splitter);
  settings_view = new SettingsView(page_stack);
  connect(settings_view, &SettingsView::closeRequested, this, &MainWindow::close_settings);
  connect(settings_view, &SettingsView::restartRequested, this, &MainWindow::restart_application);
  connect(settings_view, &SettingsView::openFileRequested, this, [this](const QString& path) { open_paths({path}); });
  page_stack->addWidget(settings_view);
  page_stack->setCurrentIndex(kEditorPage);
  central_layout->addWidget(activity_bar);
  central_layout->addWidget(page_stack);
  setCentralWidget(central);

  // The id and the stack page are set separately and must name the same panel.
  active_activity = QString(ActivityBar::kFiles);
  side_stack->setCurrentIndex(kFilesPage);
  // The values act as proportions: 270 and 800 make 1070 px, and QSplitter shares out any
  // difference from its actual width.
  main_splitter->setSizes({side_width, kEditorColumnWidth});

  // Only the panel fonts are applied here; apply_ui_fonts needs status_segments, which the
  // constructor creates later, so it runs at the end of construction.
  apply_panel_fonts();
  connect(&FontManager::instance(), &FontManager::fontsChanged, this, [this] {
    apply_panel_fonts();
    apply_ui_fonts();
  });
}

void MainWindow::on_current_changed(int index) {
  update_title();
  refresh_document_actions();
  update_status_segments();
  // When the last tab goes, index is -1 and widget returns null, so focus stays where it is.
  if (QWidget* page = tabs->widget(index)) page->setFocus(Qt::OtherFocusReason);
}

editor::PluginManager& MainWindow::plugin_manager() {
  // A function-local static is built on the first call and lives until the program exits, so it
  // outlasts any single window.
  static editor::PluginManager manager;
  return manager;
}

// The cast yields null both for an empty tab widget and for a page of another type, so callers
// must check the result.
DocumentTab* MainWindow::current_tab() const { return qobject_cast<DocumentTab*>(tabs->currentWidget()); }

EditorWidget* MainWindow::current_editor() const { return qobject_cast<EditorWidget*>(tabs->currentWidget()); }

// Uses status_segments without a check, so it may run only after the constructor has created them.
void MainWindow::apply_ui_fonts() {
  const QFont font = FontManager::instance().uiFont();
  menuBar()->setFont(font);
  tabs->setFont(font);
  tabs->tabBar()->setFont(font);
  status_segments->setFont(font);
}

}  // namespace kiv_app
