// The application's top-level window. It owns the document tab widget and
// every tab in it, the quarantine banner above the tabs, the side-panel
// stack beside them, the status-bar widgets and the autosave timer, and
// keeps the window's chrome (title, status segments) in step with the
// current tab. Every window of the process shares one plug-in manager.
//
//   auto* window = new MainWindow(nullptr, MainWindow::Folders::FromSettings);
//   window->show();
//   if (EditorWidget* editor = window->current_editor()) editor->jump_to_line(41);
//
// One header, one source per concern: construction, layout, fonts and
// teardown (MainWindow.cpp), autosave (MainWindowAutosave.cpp), the title,
// the status segments and the update pill (MainWindowStatus.cpp), closing
// and restarting (MainWindowClose.cpp), opening files (MainWindowOpen.cpp),
// the wiring of each tab's signals (MainWindowTabs.cpp), saving and the
// unsaved-change questions (MainWindowSave.cpp), plug-ins at start and
// their panel (MainWindowPlugins.cpp), the menu bar (MainWindowMenus.cpp),
// the handlers of its actions (MainWindowActions.cpp), the encoding and
// line-ending commands (MainWindowEncoding.cpp), the language-server
// session and its diagnostics (MainWindowLsp.cpp), the recovery keeper
// and Open beside (MainWindowRecovery.cpp), the activity bar, the side
// panel, the settings page switching and the command palette
// (MainWindowPanels.cpp), the preview and PDF actions
// (MainWindowExport.cpp), recording and restoring the session
// (MainWindowSession.cpp), tabs restored from recovery records and orphan
// records (MainWindowRecovered.cpp), the search-rule files' read errors
// (MainWindowSearchRules.cpp), the folders panel and the workspace folders
// (MainWindowFolders.cpp), the scanner-exclusion offer
// (MainWindowDefender.cpp), rich-text tabs (MainWindowRich.cpp), the recent
// files (MainWindowRecent.cpp), the search roots of every window
// (MainWindowSearchRoots.cpp), the session records of projects opened
// later (MainWindowProjectSession.cpp), opening and creating projects
// (MainWindowProjects.cpp), closing and changing them
// (MainWindowProjectChanges.cpp), the Source Control panel's refresh
// (MainWindowSourceControl.cpp), the find-in-files panel
// (MainWindowFindPanel.cpp).
//
// GUI thread only.
#pragma once

#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/help/HelpTarget.h"
#include "app/projects/OpenProjects.h"
#include "app/search/FileSets.h"
#include "app/search/SearchFilterRecords.h"
#include "app/services/FileTableService.h"
#include "app/session/RecordCache.h"
#include "app/session/SessionPlan.h"
#include "editor/PluginAPI.h"
#include "editor/encoding/LineEndings.h"
#include "editor/encoding/TextEncoding.h"

class QAction;
class QActionGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QMenu;
class QSplitter;
class QStackedWidget;
class QThread;
class QTimer;
class QToolButton;

namespace editor {
class PluginManager;
}

namespace kiv_app::defender {
class DefenderService;
}

namespace kiv_app {

class DiffView;
class DocumentTab;
class EditorStatusBar;
class EditorTabWidget;
class EditorWidget;
class FindInFilesDock;
class LspManager;
class MenuKeyPlan;
class ActivityBar;
class CommandPalette;
class PluginsPanel;
class ProjectTreePanel;
class QuarantineBanner;
class RecentFiles;
class RecoveryKeeper;
class RichEditorWidget;
class ScanStatusSegment;
class SettingsView;
class SourceControlPanel;
class SourceControlWorker;
class WebPreviewHost;
struct ChangeItem;
struct DiffModel;
struct RuleFileError;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // What the window restores of the workspace folders.
  enum class Folders : std::int32_t {
    FromSettings = 0,  // the folders kept in the settings (the window made at start)
    Empty = 1,         // nothing (File > New Window)
  };

  // The product name the title ends with.
  static constexpr QLatin1StringView kProductName{"Kiv"};
  // The window's size when it is built, px.
  static constexpr int kInitialWidth = 1280;
  static constexpr int kInitialHeight = 800;
  // The side panel's width when the window is built, its least width, and
  // the editor column's share of the splitter beside it, px.
  static constexpr int kInitialSideWidth = 270;
  static constexpr int kSideMinWidth = 180;
  static constexpr int kEditorColumnWidth = 800;
  // Autosave intervals, s: the fallback for a setting of 0 or less, and the
  // clamps of any other value.
  static constexpr int kAutosaveFallbackSec = 30;
  static constexpr int kAutosaveMinSec = 5;
  static constexpr int kAutosaveMaxSec = 600;
  // How long a status-bar report stays, ms.
  static constexpr int kStatusReportMs = 8000;
  // The update pill's dot, px.
  static constexpr int kPillIconSize = 8;
  // The settings key of the ids of plug-ins the user turned off (a string
  // list, outside "settings/").
  static constexpr QLatin1StringView kDisabledPluginsKey{"plugins/disabled"};
  // How long "Plugins loaded: %1" stays, ms.
  static constexpr int kPluginsLoadedMs = 3000;

  // What an owner of tabs (a project file, or empty for the free folders)
  // wants done with unsaved changes.
  struct Policy {
    bool keep_unsaved = true;  // recovery records survive a close
    bool autosave = false;     // the autosave timer saves its tabs
  };

  explicit MainWindow(QWidget* parent = nullptr);
  MainWindow(QWidget* parent, Folders folders);
  // Deletes the tab widget, and with it every tab, before any member goes.
  ~MainWindow() override;

  // The process's one plug-in manager, made on first use and kept for the
  // whole run.
  static editor::PluginManager& plugin_manager();

  // The current page as a document tab; null without one.
  DocumentTab* current_tab() const;
  // The current page as a text tab; null for any other kind of tab or none.
  EditorWidget* current_editor() const;

  // The file name of the tab's path; for a tab without one its title, or
  // "[Untitled]" when it has none.
  static QString display_name(const DocumentTab* tab);

  // The settings "settings/session/keepUnsaved" and
  // "settings/autosave/enabled", each replaced by the owner's project file
  // where it sets one ("keepUnsaved", "autosave"); the free folders (empty
  // owner) always take the settings.
  Policy policy_of(const QString& owner) const;
  bool keep_unsaved(const QString& owner) const { return policy_of(owner).keep_unsaved; }
  bool autosave_on(const QString& owner) const { return policy_of(owner).autosave; }
  // The autosave interval for a setting of `seconds`, ms.
  static int autosave_interval_ms(int seconds);
  // Runs the autosave timer exactly while some owner wants autosave, at the
  // interval of "settings/autosave/intervalSec"; a running timer keeps
  // running at the new interval.
  void sync_autosave_timer();
  // Saves in place every dirty text tab with a path that is writable, has no
  // change on disk or recovery waiting for an answer, whose text its
  // encoding can hold whole, and whose owner wants autosave. A failed save
  // is reported in the status bar; the tab stays dirty for the next pass.
  void autosave_now();

  // The font manager's interface font on the menu bar, the tab widget and
  // its bar, and the status segments.
  void apply_ui_fonts();
  // Fills the status segments from the current tab; clears them without one.
  void update_status_segments();
  // The update pill's dot and frame in the current theme's accent.
  void apply_update_pill_theme();

  // Loads the native plug-ins of `folder` into the shared manager (a
  // library whose sidecar names another Qt major.minor than the running one
  // is skipped unopened), turns off the ids of kDisabledPluginsKey, installs
  // the plug-in themes, refreshes the plug-ins panel and reports the count
  // in the status bar.
  void load_plugins(const std::filesystem::path& folder);
  // Loads the web preview plug-ins of `folder` into the host (once, and not
  // for an empty path), then refreshes the panel.
  void load_web_plugins(const std::filesystem::path& folder);
  // Gives the plug-ins panel a row for every loaded native plug-in and every
  // web plug-in, in load order.
  void refresh_plugins_panel();
  // A switch of the panel: turns the plug-in on or off in the manager and in
  // kDisabledPluginsKey (no copy of the id left, one added when off), and
  // installs the plug-in themes again; "git" then follows the version-control
  // provider (sync_vcs_nav). Open documents keep what they have.
  void on_plugin_toggled(const QString& id, bool enabled);

  // The web-preview host every editor tab of the window renders through.
  WebPreviewHost* web_host() const { return web_preview_host.get(); }
  // The plug-ins page of the side panel.
  PluginsPanel* plugins_side_panel() const { return plugins_panel; }

  // Accepts `event` and marks the window closing; it is then hidden, not
  // destroyed.
  void accept_close(QCloseEvent* event);
  // Unless the user keeps some window's unsaved changes, arms the restart
  // and quits the event loop once it is back; start-up relaunches the
  // program after the loop.
  void restart_application();

  // --- Self-update (MainWindowUpdates.cpp) ---
  // At the end of construction, when this build updates itself and no
  // self-test runs (self_test::active()): the pill follows the update
  // service, and the service's scheduler runs.
  void connect_updates();
  // The pill shows "Update <version> ready" in Ready and hides otherwise.
  void refresh_update_pill();
  // Help > Check for Updates and the pill: the update dialog, run modally.
  void on_action_check_updates();
  // The settings page's update request: downloads an available update and
  // installs it once ready; installs a ready one.
  void on_update_requested();
  // Unless an install is already asking, saves or discards the tabs of every
  // window and starts the installer; true once it runs (the program quits).
  bool install_update();
  // The close was accepted or the window is being destroyed; other windows
  // and services then leave it alone.
  bool is_closing() const { return closing; }

 public slots:
  // "<tab>[*] — <base>" for a current document tab, else the base: "Kiv",
  // after the current project's name and " — " when there is one.
  void update_title();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Before the window first gets its native surface: an OpenGL one when the
  // web host has a preview provider (see surface_for_web_views).
  void setVisible(bool visible) override;

  // --- Menus and actions (MainWindowMenus.cpp, MainWindowActions.cpp), the
  // encoding and line-ending commands (MainWindowEncoding.cpp) ---
 public:
  // Keys for standard keys that the platform binds to nothing (Save As and
  // Replace on some platforms, Quit on others).
  static constexpr QLatin1StringView kSaveAsFallbackKey{"Ctrl+Shift+S"};
  static constexpr QLatin1StringView kReplaceFallbackKey{"Ctrl+H"};
  static constexpr QLatin1StringView kQuitFallbackKey{"Ctrl+Q"};
  // The settings values of View > Wrap Indent, in menu order.
  static constexpr QLatin1StringView kWrapIndentNone{"none"};
  static constexpr QLatin1StringView kWrapIndentSame{"same"};
  static constexpr QLatin1StringView kWrapIndentDeep{"deep"};

  // Undo and Redo enabled unless the current text tab's preview page has
  // its block editor open (undo_allowed), which then has the user's keys.
  void update_undo_actions();
  // The actions that act on a text tab are enabled exactly while one is
  // current.
  void update_text_actions();
  // Line Separators: enabled while the current text tab's size mode allows
  // a line-ending change; the current tab's kind checked, none without one.
  void update_line_separators_menu();
  // Encoding: the conversions enabled while the current text tab can be
  // re-encoded, Reopen while its mode allows it and it has a path; its
  // encoding checked, none without one.
  void update_encoding_menu();
  // View > Appearance lists the theme manager's themes and the current
  // theme's schemes, then resync_appearance_menu.
  void rebuild_appearance_menu();
  // Checks the current theme and scheme, unchecks the others.
  void resync_appearance_menu();

 signals:
  // A Help entry asks for the help window at `target`.
  void helpRequested(const kiv_app::help::HelpTarget& target);

 public slots:
  // File > New Window: a window that restores no folders, shown.
  void on_action_new_window();
  // Edit menu: each forwards to the current tab (a document tab or a text
  // tab, as it needs); nothing without one.
  void on_action_undo();
  void on_action_redo();
  void on_action_cut();
  void on_action_copy();
  void on_action_paste();
  void on_action_select_all();
  void on_action_find();
  void on_action_replace();
  void on_action_find_next();
  void on_action_find_prev();
  void on_action_next_occurrence();
  void on_action_prev_occurrence();
  void on_action_toggle_fold();
  void on_action_goto_matching_bracket();
  void on_action_expand_selection();
  void on_action_shrink_selection();
  void on_action_select_line();
  void on_action_goto_line();
  // The current text tab's line ending, or its text converted to another
  // encoding (saved so next time); the tab's signals refresh the chrome
  // that shows them.
  void on_action_set_eol(editor::EolKind kind);
  void on_action_convert_encoding(editor::encoding::TextEncoding enc);
  // The current text tab's file read again in `enc`; a dirty tab asks first.
  // A file that `enc` cannot decode is reported and the tab keeps its text.
  void on_action_reopen_with_encoding(editor::encoding::TextEncoding enc);
  // Help > About.
  void on_action_about();
  // File > File Associations: the dialog, modal, with this window as parent.
  void open_file_associations_dialog();

 private:
  friend class MainWindowMenusTest;

  // File, Edit, View and Help, once, at construction.
  void build_menus();
  void build_file_menu(MenuKeyPlan& keys);
  void build_edit_menu(MenuKeyPlan& keys);
  void build_view_menu();
  void build_help_menu();
  void build_line_separators_menu(QMenu* parent);
  void build_encoding_menu(QMenu* parent);
  // The current tab changed: the actions that depend on its document.
  void refresh_document_actions();
  // The window title, the Line Separators and Encoding menus and the status
  // segments, from the current tab.
  void refresh_document_chrome();
  // The status bar's encoding segment was clicked: the Encoding menu there,
  // for a text tab.
  void offer_encoding_menu(QPoint global_pos);

  QList<QAction*> text_actions;  // enabled only while a text tab is current
  QAction* undo_action = nullptr;
  QAction* redo_action = nullptr;
  QActionGroup* eol_group = nullptr;
  QMenu* appearance_menu = nullptr;
  QActionGroup* theme_group = nullptr;   // replaced by each rebuild
  QActionGroup* scheme_group = nullptr;  // replaced by each rebuild
  QAction* eol_lf_action = nullptr;
  QAction* eol_crlf_action = nullptr;
  QAction* eol_cr_action = nullptr;
  QMenu* encoding_menu = nullptr;
  QActionGroup* encoding_group = nullptr;
  QList<QAction*> encoding_actions;  // in encoding order: the action of encoding i at i
  QMenu* reopen_menu = nullptr;
  QActionGroup* wrap_indent_group = nullptr;
  QAction* wrap_none_action = nullptr;
  QAction* wrap_same_action = nullptr;
  QAction* wrap_deep_action = nullptr;

 private:
  friend class MainWindowTest;

  // The central area: the splitter with the side stack and the editor column
  // (the quarantine banner above the tabs) on page 0 of the page stack.
  void build_shell();
  void on_current_changed(int index);
  // collect_plugin_themes of the shared manager, handed to the theme manager.
  void install_plugin_themes();

  EditorTabWidget* tabs = nullptr;
  QuarantineBanner* quarantine_banner = nullptr;
  QTimer* autosave_timer = nullptr;  // repeating
  QSplitter* main_splitter = nullptr;
  QStackedWidget* side_stack = nullptr;
  QStackedWidget* page_stack = nullptr;
  ScanStatusSegment* scan_status = nullptr;  // the background work on folders
  EditorStatusBar* status_segments = nullptr;
  bool closing = false;  // never reset
  QToolButton* update_pill = nullptr;  // shown while an update is ready
  bool installing_update = false;      // one install step at a time
  bool install_when_ready = false;     // the settings page asked; still downloading
  std::int32_t side_width = kInitialSideWidth;
  PluginsPanel* plugins_panel = nullptr;
  std::unique_ptr<WebPreviewHost> web_preview_host;  // made empty, filled by load_web_plugins
  // A web view draws through OpenGL: the first one added to a window made
  // without an OpenGL surface has Qt re-create the native window (a new
  // window id, the keyboard focus lost, a flash). A hidden OpenGL widget
  // made before the window is created gives it that surface from the start.
  void surface_for_web_views();
  QWidget* web_surface_holder = nullptr;  // child; made once, never shown

  // --- Opening, tab wiring, saving and closing documents (MainWindowOpen.cpp,
  // MainWindowTabs.cpp, MainWindowSave.cpp) ---
 public:
  // How long a status message of the open path or of a tab stays, ms.
  static constexpr int kStatusMessageMs = 4000;

  // Opens `path` in a tab, or makes current the tab that already shows the
  // same file (compared weakly canonical, so a symlink or ".." spelling is
  // the same file) unless `as_text`. A file with a NUL among its first bytes
  // is opened as text only when the user agrees. `encoding`, when given, is
  // the text tab's first try; a text it cannot decode is loaded again with
  // detection. True when a tab shows the file afterwards; a failure is
  // reported (report_open_failure).
  bool open_file_in_tab(const QString& path, bool as_text = false,
                        std::optional<editor::encoding::TextEncoding> encoding = std::nullopt);
  // The table or picture tab for `path` when a plug-in claims its
  // `extension` (lower case, no dot): true when the tab shows the file,
  // false when a table failed to open (reported); nothing when no viewer
  // took the file, so the text steps follow.
  std::optional<bool> open_in_viewer(const QString& path, const QString& extension);
  // The encoding, cell and picture segments for a tab that is not a text
  // tab: a table's encoding and active cell, a picture's sizes, else none.
  void show_viewer_status(const DocumentTab* tab);
  // A table tab's active cell reaches the status bar while it is current.
  void connect_viewer_signals(DocumentTab* tab);
  // A PDF viewer tab for `path`, added and made current; false after
  // reporting "Failed to open PDF: %1" (MainWindowPdf.cpp).
  bool open_pdf_tab(const QString& path);
  // False when the file must not be opened as text: it looks binary, nothing
  // claims its `extension` (lower case, no dot) and the user declined, or
  // the session is being restored. A file that cannot be read passes.
  bool pass_binary_gate(const QString& path, const QString& extension, bool as_text);
  // A project file opens as a project; another file goes to
  // open_file_in_tab; a folder becomes a free folder of the folders panel
  // ("Opened folder: %1" in the status bar); anything else (a missing path)
  // is reported. True only when a file tab was opened or made current.
  bool open_path(const QString& path);
  // The project files among `paths` first, then the others, each through
  // open_path in order; the folders among them, and those of the projects
  // opened, then go to exclude_added_from_defender.
  void open_paths(const QList<QString>& paths);
  // Paths from the system or a second start: open_paths, then the window
  // comes to the front (unminimised).
  void handle_external_open(const QList<QString>& paths);
  // A warning box with `title` and `text`; while restoring only a log line.
  void report_open_failure(const QString& title, const QString& text);
  // The quarantine banner names `path` as looking binary.
  void show_binary_notice(const QString& path);
  // Hides the quarantine banner once a tab shows the file it names.
  void retract_stale_notice();

  // Wires a tab just added: its title and dirty mark, the window title and
  // status segments follow it; an editor's drops, status messages and caret
  // reach the window. Nothing for null.
  void connect_tab_signals(DocumentTab* tab);
  void connect_editor_signals(EditorWidget* editor);

  // Saves the current tab under `path` unless another tab shows that file;
  // a failed write (not a cancelled one) is reported. True when written, or
  // for a text tab, when its save began (it writes in the background).
  bool save_current_tab_as(const QString& path);
  // Starts `editor`'s save to `target` in the background; `done` is called
  // with the outcome when it ends, unless the user cancelled it.
  void save_in_background(EditorWidget* editor, const std::filesystem::path& target,
                          std::function<void(bool saved)> done);
  // Waits for the saves running in this window's text tabs.
  void wait_for_saves();
  // The document tab that shows the file at `path` (same_file), or null.
  DocumentTab* tab_showing(const QString& path) const;
  // True, after a warning box, when a tab other than `tab` shows the file
  // at `path` (same_file: also through a link).
  bool refuses_save_over_another_tab(const DocumentTab* tab, const QString& path);
  // The dirty document tabs, in tab order.
  QList<DocumentTab*> dirty_tabs() const;
  // The tabs of `list` whose changes no recovery record holds, in order.
  QList<DocumentTab*> unprotected(const QList<DocumentTab*>& list) const;
  // Asks once whether to save, discard or keep the tabs of `list`; false
  // when everything stays open (Cancel, a declined name, a failed save).
  // True at once for an empty list.
  bool save_or_discard(const QList<DocumentTab*>& list);
  // save_or_discard of this window's unprotected dirty tabs; true at once
  // once the window is closing.
  bool save_or_discard_dirty_tabs();
  // The same for this window, then each other open window that has some,
  // brought to the front in turn; false as soon as one keeps its tabs.
  bool save_or_discard_dirty_tabs_everywhere();

 public slots:
  // File > New: an empty text tab in the new-document encoding.
  void on_action_new();
  // File > Open File: a chosen file opens as a document, a project file too.
  void on_action_open_file();
  // File > Save; a tab without a path or a failed write asks for a name.
  void on_action_save();
  // File > Save As.
  void on_action_save_as();
  // The tab bar's close cross: a dirty tab asks first.
  void on_tab_close(int index);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class MainWindowDocumentsTest;

  // The tab widget's close requests, new-tab requests and changes of its
  // tab set (construction).
  void connect_document_signals();
  // Adds `tab` with `text` and `tool_tip`, makes it current and wires it.
  void add_document_tab(DocumentTab* tab, const QString& text, const QString& tool_tip);
  // The tab's text (display name, "*" while dirty) and dirty flag; the
  // window's title and segments when it is current.
  void refresh_tab_title(DocumentTab* tab);
  void show_status_message(const QString& text);
  // A file name from a modal file dialog, proposing `proposed` (when not
  // empty) and offering `filter` (when not empty); empty when none was
  // chosen.
  QString ask_file_path(const QString& caption, bool for_saving, const QString& proposed = {},
                        const QString& filter = {});

  // Set by the session restore while it opens a queued tab: the open path
  // then logs instead of asking.
  bool restoring = false;
  // Files dropped on editor tabs, opened together on the next turn.
  QStringList pending_drops;
  // The file the quarantine banner names.
  QString notice_path;

  // --- The language-server session and its diagnostics (MainWindowLsp.cpp) ---
 public:
  // How long the fallback-mode and missing-project-files reports stay, and
  // the up-to-date report, ms.
  static constexpr int kLongReportMs = 12000;
  static constexpr int kShortReportMs = 5000;
  // The pause after a change of the working folder before the session's
  // root is checked, ms.
  static constexpr int kLspRootCheckMs = 300;

  // Starts or stops the session as "settings/lsp/enabled" and
  // "settings/lsp/clangdPath" say; a session that runs is left alone. A
  // server not found in PATH and a missing compilation database are
  // reported; the start is still tried.
  void apply_lsp_setting();
  // Stops the session, drops the pending root check and clears every editor
  // tab's diagnostics.
  void stop_lsp();
  // The folder the window works in: the folders panel's active root; without
  // one, the current tab's file's folder; empty without either.
  QString context_root() const;
  // The repository working folder around context_root, else context_root.
  QString lsp_root_path() const;
  // The folder holding the compilation database for lsp_root_path; empty
  // when none.
  QString discover_compile_commands_dir() const;
  // Runs the project-configuration plug-in for lsp_root_path and reports
  // its result (EDITOR_PROJECT_CONFIG_*; "up to date" only when `force`).
  // 0 without the plug-in or a root, the plug-in then not asked.
  int ensure_project_config(bool force);
  // (Re)starts the root check kLspRootCheckMs from now while a session
  // runs, so a burst of changes gives one check.
  void schedule_lsp_root_check();
  // Restarts a running session whose root lsp_restart_needed says moved.
  void restart_lsp_if_root_changed();
  // View > Show LSP Diagnostics: stores `checked` in "settings/lsp/enabled",
  // then applies it.
  void show_lsp_diagnostics(bool checked);
  // View > Refresh UE clangd Config: the project configuration, forced; a
  // running session restarts when the configuration was written.
  void refresh_project_config();

 private:
  friend class MainWindowLspTest;

  // Settings changes and the bridge's diagnostics (construction).
  void connect_lsp_signals();
  // The editor tab's lspSync reaches the bridge while a session runs; a tab
  // connected during a session announces itself.
  void connect_editor_lsp(EditorWidget* editor);
  // To the first editor tab, in tab order, showing the file at `path`
  // (compared weakly canonical); dropped when none does.
  void route_diagnostics(const QString& path, const std::vector<EditorDiagnostic>& diagnostics);
  QList<EditorWidget*> editor_tabs() const;

  LspManager* lsp = nullptr;           // lives as long as the window
  QAction* lsp_action = nullptr;       // View > Show LSP Diagnostics
  QString lsp_root;                    // the running session's root; empty without one
  QTimer* lsp_root_timer = nullptr;    // single-shot; made on first use

  // --- Recovery records of the tabs (MainWindowRecovery.cpp) ---
 public:
  // The answer to an editor's openBesideRequested: a new untitled text tab
  // titled `title` holding `text` as unsaved changes in `source`'s
  // encoding, its recovery record written at once.
  void open_beside(const EditorWidget* source, const QString& text, const QString& title);

 private:
  friend class MainWindowRecoveryTest;

  // The keeper of the tabs' recovery records (construction). A tab's owner
  // is session_owner_of its path; whether it keeps unsaved changes is
  // policy_of's.
  void create_recovery_keeper();

  RecoveryKeeper* recovery_keeper = nullptr;  // child

  // --- Activity bar, side panel, settings page and command palette
  // (MainWindowPanels.cpp) ---
 public:
  // A revealed search result's line sits this many rows below the top.
  static constexpr int kSearchResultRowsAbove = 3;
  // The side-stack pages, by activity-bar id.
  static constexpr int kFilesPage = 0;
  static constexpr int kSearchPage = 1;
  static constexpr int kPluginsPage = 2;
  static constexpr int kSourceControlPage = 3;
  // The page-stack pages.
  static constexpr int kEditorPage = 0;
  static constexpr int kSettingsPage = 1;

  // Shows the editor page and the side panel of `id` ("files", "search",
  // "plugin", "git"), at its last width when it was collapsed. Other ids
  // only close the settings page.
  void show_panel(const QString& id);
  // Hides the side panel, keeping its width for the next show_panel.
  void collapse_panel();
  void open_settings();
  void close_settings();
  // The font manager's panel font on every side panel.
  void apply_panel_fonts();
  // "git" is enabled only while an enabled version-control plug-in is
  // loaded; its panel collapses when the provider goes.
  void sync_vcs_nav();
  // Opens `path`; for a line >= 0 the position is revealed on the next turn
  // of the event loop in the tab that open made current, if that tab is
  // still current and still shows the file.
  void open_search_result(const QString& path, int line, int column);

 public slots:
  // An activity-bar click: the gear opens or closes the settings page; the
  // item of the panel shown collapses it; any other item shows its panel.
  void on_activity(const QString& id);
  void on_toggle_side_bar();
  void on_action_command_palette();
  // Edit > Find in Files: the find-in-files panel.
  void on_action_find_in_files();
  // View > Source Control: its panel, or the side panel collapsed when that
  // is the panel shown.
  void on_action_source_control();

 private:
  friend class MainWindowPanelsTest;

  // The side stack and its four pages; the plug-ins panel is page 2.
  void build_side_panel();
  // The hidden palette over the central widget.
  void build_command_palette();
  bool settings_shown() const;

  ActivityBar* activity_bar = nullptr;
  // Page 1 of the page stack.
  SettingsView* settings_view = nullptr;
  CommandPalette* command_palette = nullptr;
  // View > Source Control, enabled by sync_vcs_nav.
  QAction* source_control_action = nullptr;
  // The side panel shown; empty while it is collapsed.
  QString active_activity;

  // --- The preview and PDF actions (MainWindowExport.cpp) ---
 public:
  // How long an export's report stays, ms.
  static constexpr int kExportReportMs = 5000;

  // View > Preview: enabled for a text tab of Markdown, or of HTML when the
  // HTML provider is loaded; checked while its preview is shown.
  void update_preview_action();
  // File > Export to PDF: enabled for a rich-text tab, and for a Markdown
  // tab showing its web preview, not editing in it, whose provider exports
  // PDF.
  void update_export_pdf_action();
  // Undo and Redo may act: false while the current text tab's preview page
  // has its block editor open (the page then has the keys).
  bool undo_allowed() const;
  // The text layer of the PDF at `source` through the PDF reader plug-in.
  // Empty, after a box that says why, when the file cannot be read or holds
  // no text.
  QString extract_pdf_text(const QString& source);

 public slots:
  // View > Preview on the current text tab, then update_preview_action.
  void on_action_toggle_preview();
  // File > Export to PDF: the current rich-text tab's document, or the
  // Markdown preview of the current tab, to a file the user chooses; the
  // outcome arrives in the status bar (a failed rich export in a box).
  void on_action_export_pdf();

 private:
  friend class MainWindowExportTest;

  // A text tab's preview signals (connect_tab_signals).
  void connect_preview_signals(EditorWidget* editor);

  // View > Preview and File > Export to PDF (build_menus).
  QAction* preview_action = nullptr;
  QAction* export_pdf_action = nullptr;

  // --- The crash quarantine and the open journal (MainWindowOpen.cpp) ---
 public:
  // False when the file must not be opened because the program crashed
  // opening it before: while the session restores it is skipped, logged and
  // filed under restore_owner; otherwise the user is asked, and opening it
  // anyway forgets its quarantine entry.
  bool pass_quarantine_gate(const QString& path);
  // The quarantine banner names `path` as a file the program crashed on;
  // nothing for a recovery record, whose notice is its own.
  void show_quarantine_notice(const QString& path);
  // For a document tab with a path that was not built by open_file_in_tab:
  // the open marker names its file for journal::kHoldMs from now, so a crash
  // while it first shows is blamed on it.
  void give_open_marker_to(QWidget* tab);

 private:
  // Per session owner, the files the quarantine gate skipped while the
  // session restored, in the order they were skipped.
  QHash<QString, QStringList> quarantine_skips;
  // The owner whose tab the session restore is opening.
  QString restore_owner;

  // --- Recording and restoring the session (MainWindowSession.cpp) ---
 public:
  // Claims the session for this window when no window of the process has
  // yet; only the claiming window records tabs and the workspace keys.
  void set_session_owner();
  // The project file of every open project, then the empty owner (the free
  // folders). Until projects open, only the empty owner.
  QStringList session_owners() const;
  // The owner a tab with `path` records under: empty for an empty path and
  // for a "recovery:" key.
  QString session_owner_of(const QString& path) const;
  // Records the tab strip into every owner's record, when this window owns
  // the session, its restore has started and finished, and writes are not
  // held.
  void persist_session_tabs();
  // Plans the restore of every owner's record and opens it one tab per
  // event-loop turn; sessionRestoreFinished when done. A second call while
  // one runs is refused with a log line.
  void restore_session_tabs();
  // While a restore runs, `widget` (a document tab with a path) stays
  // current when it ends.
  void keep_in_front(QWidget* widget);
  // Removes `path` from the records of the open projects.
  void drop_from_session(const QString& path);

 signals:
  // A restore's queue is done.
  void sessionRestoreFinished();

 private:
  friend class MainWindowSessionTest;

  // persist_session_tabs on every change of the tab strip and of the
  // "settings/session/restoreTabs" setting (construction).
  void connect_session_signals();
  // The tabs worth recording, in strip order; `active_key` gets the current
  // tab's key. With `recovery_only`, only tabs whose changes a recovery
  // record holds.
  QList<session::StripTab> recordable_strip(QString& active_key, bool recovery_only) const;
  // The part of a stored state `owner` may restore.
  session::SessionState restorable(const QString& owner, const session::SessionState& state) const;
  // Opens the next queued tab and schedules the next turn, or finishes.
  void restore_next_tab();
  // The encoding a session record names, or nothing (also, with a warning,
  // for an id no encoding has).
  static std::optional<editor::encoding::TextEncoding> encoding_of(const session::TabRecord& tab);
  void finish_restore();
  // Moves `created`, the tab a restore turn added, to where `rank` (its
  // record position) puts it among the tabs this restore placed.
  void place_restored_tab(QWidget* created, int rank);
  // Adds open tabs of `owner` missing from its stored record.
  void add_open_tabs_to_record(const QString& owner, const QList<session::StripTab>& strip,
                               const QString& active_key);
  // add_open_tabs_to_record for each of `owners` once a restore is done;
  // with `take_active`, the current tab becomes its owner's active tab.
  void record_tabs_opened_meanwhile(const QStringList& owners, bool take_active);
  // Removes the paths the quarantine gate skipped from the records.
  void drop_quarantine_skips();

  bool session_owner = false;
  bool session_restored = false;
  bool restore_started = false;
  QList<session::QueuedTab> restore_queue;
  // The record position of each planned entry of restore_queue, in queue
  // order; orphans queued later have none.
  QList<int> restore_ranks;
  struct PlacedTab {
    int rank;
    QPointer<QWidget> tab;
  };
  QList<PlacedTab> restore_placed;  // the tabs this restore added, by rank
  QString front_tab_key;
  QPointer<QWidget> front_tab;
  bool front_tab_chosen = false;
  QPointer<QWidget> last_restored;  // the last tab this restore added
  session::RecordCache session_records;
  QHash<QString, QString> active_tab_keys;  // by owner
  bool session_writes_held = false;

  // --- Tabs restored from recovery records, and orphan records
  // (MainWindowRecovered.cpp) ---
 public:
  // One pending scan of a recovery folder for records no session names.
  struct OrphanScan {
    QString folder;
    QSet<QString> known_ids;
    QString owner;  // empty for the application folder
  };

  // Opens (or creates) the tab `queued` names and applies the recovery
  // record in `file` to it; the tab that shows it afterwards, or null.
  // Every refusal is logged and leaves the file on disk.
  DocumentTab* restore_recovered_tab(const session::QueuedTab& queued, const QString& file);
  // Works every pending orphan scan, appending a queued tab per restorable
  // orphan record to the restore queue.
  void queue_orphans();

 private:
  friend class MainWindowRecoveredTest;

  // The quarantine banner's Restore Anyway (construction).
  void on_restore_skipped_recovery();
  // A new text tab titled `title`, added, current and wired, for changes
  // that come from a record rather than a file.
  EditorWidget* add_titled_text_tab(const QString& title, const QString& tool_tip);

  QList<OrphanScan> orphan_scans;
  QHash<QString, QString> orphan_files;  // recovery id -> its file
  session::QueuedTab skipped_recovery_tab;
  QString skipped_recovery_path;  // empty when nothing is held back

  // --- The search-rule files' read errors (MainWindowSearchRules.cpp) ---
 public:
  // The window that reports a rule-file read error: the active main window
  // unless it is closing, else the first top-level one that is not; null
  // when every window is closing.
  static MainWindow* rule_error_window();
  // "Search rules could not be read: …" with the file and the line, or the
  // message when the fault has no line, for kStatusReportMs.
  void report_rule_file_error(const RuleFileError& error);

 private:
  // Read errors from now on reach one window; those stored already are
  // reported here once the event loop runs (construction).
  void connect_search_rule_files();

  // --- The folders panel and the workspace folders (MainWindowFolders.cpp) ---
 public:
  // The settings keys of the free folders (a string list) and of the active
  // root, outside "settings/".
  static constexpr QLatin1StringView kWorkspaceFoldersKey{"workspace/folders"};
  static constexpr QLatin1StringView kWorkspaceActiveRootKey{"workspace/activeRoot"};
  // How long "Opened folder: %1" stays, ms.
  static constexpr int kOpenedFolderMs = 3000;

  // The folders page of the side panel.
  ProjectTreePanel* folders_side_panel() const { return project_tree; }
  // Stores the panel's free folders under kWorkspaceFoldersKey, in the
  // window that owns the session only.
  void persist_workspace_folders();
  // Stores the panel's active root under kWorkspaceActiveRootKey while the
  // window owns the session and its restore has begun, then records the
  // tabs; nothing while session writes are held.
  void persist_active_root();

 public slots:
  // File > Open Folder: the folder chosen in a directory dialog becomes a
  // free folder (open_paths).
  void on_action_open_folder();

 private:
  friend class MainWindowFoldersTest;

  // The folders panel, made for the side stack's first page and connected.
  ProjectTreePanel* build_folders_panel();
  // Construction: with FromSettings, the stored free folders (the working
  // folder on a first start, unless that is the file-system root) and the
  // stored active root.
  void restore_workspace_folders(Folders folders);
  // The session restore makes `stored` active again; a root that is gone
  // gives way to the panel's first root.
  void restore_active_root(const QString& stored);

  ProjectTreePanel* project_tree = nullptr;

  // --- The scanner-exclusion offer (MainWindowDefender.cpp) ---
 public:
  // How long the outcome of an exclusion stays in the status bar, ms.
  static constexpr int kExclusionFailedMs = 10000;
  static constexpr int kExclusionDoneMs = 6000;

  // Folders just added: with "settings/search/autoDefenderExclude" on and
  // the scanner active, the folders no exclusion covers yet are excluded.
  // Of `picked` (chosen by the user), those too broad to exclude unasked
  // (a bare drive, the home folder or above) are offered first; folders
  // that a project file named are always offered, never excluded unasked.
  void exclude_added_from_defender(const QStringList& picked, const QStringList& named_by_project = {});
  // Asks whether to exclude the folders no exclusion covers yet, and
  // excludes them when the user agrees.
  void offer_defender_exclusion(const QStringList& folders);
  // Hands `folders` to the exclusion service; the outcome arrives in the
  // status bar.
  void run_defender_exclusion(const QStringList& folders);

  // The exclusion service of every window: the process's own unless
  // `service` (tests) replaces it; null restores the process's own.
  static defender::DefenderService& defender_service();
  static void use_defender_service(defender::DefenderService* service);

 private:
  friend class MainWindowDefenderTest;

  void on_exclusion_cancelled(int request);
  void on_exclusion_finished(int request, const QStringList& added, const QStringList& failed);

  QSet<int> pending_exclusions;  // this window's requests still unanswered
  bool exclusion_connected = false;

  // --- Rich-text tabs (MainWindowRich.cpp) ---
 public:
  // The text layer of the PDF at `source` as a new, modified rich-text tab
  // without a path, titled with the source's name; nothing more after the
  // box extract_pdf_text shows.
  void on_pdf_extract(const QString& source);

 private:
  friend class MainWindowRichTest;

  // An empty rich-text tab over the codec of the rich reader that claims
  // `extension` (lower case, no dot); null when none does. Not added.
  RichEditorWidget* new_rich_tab(const QString& extension);
  // A rich-text tab holding the file at `path`; null when no rich reader
  // claims `extension` or the file does not load, and always for "pdf",
  // whose reader gives text only: saving that would replace the PDF. Not
  // added.
  RichEditorWidget* load_rich_tab(const QString& path, const QString& extension);
  // A rich-text tab's own signals (connect_tab_signals).
  void connect_rich_signals(RichEditorWidget* tab);
  // After a text `tab` was saved as `path`: when a rich reader claims the
  // name's suffix, a rich-text tab on the written file takes the text tab's
  // place (the text tab and its recovery file go). False, the text tab
  // kept, when none claims it or the file does not load.
  bool convert_to_rich_tab(DocumentTab* tab, const QString& path);

  // --- File > Open Recent (MainWindowRecent.cpp) ---
 public:
  // Pushes the canonical form of `path` to the recent files; nothing while
  // the session restores.
  void record_recent(const QString& path);
  // Refills Open Recent from the recent files (each time it opens).
  void rebuild_recent_menu();
  // One row per entry of `list` (the digit, the mark, the name and its
  // folder, the folder kept whole at its end where two rows show one name),
  // then Clear Recent; "No recent files" for an empty list. With
  // `projects`, rows show a project's folder name and base folder and open
  // it as a project.
  void fill_recent_menu(QMenu* menu, RecentFiles& list, bool projects);
  // Opens a recent file; a file that has gone offers to leave the list.
  void open_recent(const QString& path);
  // The digits 1 to 9 in the recent menus pick that entry.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class MainWindowRecentTest;

  // The cap of the recent lists follows "settings/file/recentFilesMax";
  // Open Recent refills itself and takes its digits (construction).
  void connect_recent_lists();
  // Both lists to the setting's cap; Open Recent enabled only above 0.
  void apply_recent_max();

  QMenu* recent_menu = nullptr;  // File > Open Recent
  QMenu* recent_projects_menu = nullptr;  // File > Project > Recent Projects

  // --- Search roots of every window (MainWindowSearchRoots.cpp) ---
 public:
  // Per root (the tree's spelling), the project files that list it in some
  // window that is not closing and has a folders panel: sorted, once each.
  using RootHolders = QHash<QString, QStringList>;

  // What the find-in-files panel offers to filter by: the shipped and the
  // user's sets, and per root held by projects the sets of its first holder
  // (kept by `local_sets` for the panel's resolver).
  struct FilterSets {
    FilterSetGroups groups;
    QHash<QString, QList<FilterSetItem>> project_sets;
    std::shared_ptr<const QHash<QString, QList<file_sets::UserSet>>> local_sets;
  };

  // Whether the "documents" set has been published; until then no window
  // registers roots or hands rules on.
  static bool document_set_ready();
  // The "documents" set from the rich-document readers of the enabled
  // plug-ins; then every window's roots again.
  static void refresh_document_set();
  // The search panel's scopes; this window's roots, under the rules of their
  // holders in every window, to the search panel and the file-table service.
  void sync_search_roots();
  // sync_search_roots of every top-level main window, in the application's
  // order: one window's projects change what another's roots are held by.
  static void sync_all_search_roots();
  static RootHolders search_root_holders();
  // The roots of the panel that are folders of the open project, in panel
  // order; a folder another project's section shows counts too.
  QStringList roots_of_project(const QString& project_file) const;
  // The roots of this window's panel in panel order, each with the project
  // of this window that lists it (the later of two) and its holders' rules.
  QList<FileTableService::Root> search_roots(const RootHolders& holders) const;
  FilterSets filter_sets_for(const RootHolders& holders) const;
  // The find-in-files panel's file sets and its resolver of set names.
  void push_filter_sets(const RootHolders& holders);
  // The panel's project sections from the registry, without the project
  // same_path as `skip` (none for empty text), each section's unwritten
  // mark shown again.
  void show_project_sections(const QString& skip = {});

 public slots:
  // Opens the project's search.json in a tab, made from its template when
  // missing; a file that cannot be made is reported in the status bar.
  void open_search_settings(const QString& project_file);

 private:
  friend class MainWindowSearchRootsTest;

  // The panel's root changes, the rule files, "settings/search/useGitignore"
  // and the service's failed saves (construction).
  void connect_search_roots();
  // The window leaves the service; the others count it no longer.
  void release_search_roots();

  // --- Projects open in the window (MainWindowProjectSession.cpp) ---
 public:
  // The settings keys of the open projects (a string list, in registry
  // order) and of the one project an earlier release kept.
  static constexpr QLatin1StringView kOpenProjectsKey{"project/open"};
  static constexpr QLatin1StringView kCurrentProjectKey{"project/current"};

  // The session target of an owner: the global record for the free
  // folders, else the project's session file.
  static session::Target target_of(const QString& owner);
  // Feeds the project's recorded tabs into the restore queue, activates its
  // remembered folder and plans the scan of its recovery folder. The caller
  // has marked the restore as running; `restore_running` says whether it
  // already ran before.
  void append_project_restore(const QString& project_file, bool restore_running);
  // Withdraws what of `owner` still waits in the restore: queued tabs, its
  // orphan scans, and the paths the quarantine skipped (dropped from its
  // record).
  void drop_restore_of(const QString& owner);
  // Makes the root of the project that is `remembered` (in either spelling
  // of its folder) active, else the project's first root; returns it, or
  // empty text when the project has no roots.
  QString activate_folder_of(const QString& project_file, const QString& remembered);
  // Stores the open projects under kOpenProjectsKey, in the window that
  // owns the session only.
  void persist_open_projects();

  // Session records spell a project's paths as its file does.
  session::SessionState as_written(const QString& owner, const session::SessionState& state) const;
  session::SessionState as_held(const QString& owner, const session::SessionState& state) const;
  QStringList with_recorded_spellings(const QStringList& paths) const;
  // The project's active root as its record spells it; empty when it is not
  // one of the project's roots any more.
  QString recorded_active_root(const QString& project_file) const;

 private:
  friend class MainWindowProjectSessionTest;

  // Appends a plan's tabs to the queue, after everything queued already.
  void queue_plan(const QList<session::OwnedState>& planned, const session::RestorePlan& plan);

  OpenProjects projects;
  QHash<QString, QString> recorded_active_roots;  // by project file
  // The project start-up asked to bring to the front; taken by the restore.
  QString startup_project;
  // The root closing a project made active; a project's remembered root
  // only once the user picks one.
  QString fallback_root;

  // --- Opening and creating projects (MainWindowProjects.cpp) ---
 public:
  // A project's own answers to the unsaved-changes questions; unset ones
  // leave the settings' answer.
  struct UnsavedOverrides {
    std::optional<bool> keep_unsaved;
    std::optional<bool> autosave;
  };

  // Opens the project file (made absolute, not canonical): an open one only
  // has its remembered folder activated; a new one joins the registry, the
  // folders panel, the recent projects and the stored open projects, and
  // its tabs follow. Refused, with a status text, while another project
  // command, a modal dialog or a popup menu is under way. True when the
  // project is open afterwards; a project file that cannot be read is
  // reported in a box.
  bool open_project(const QString& project_file);
  // Writes a new project file whose folder is the one holding its ".kiv",
  // and opens it in place of that free folder. False when another project
  // command runs, or after the box of a failed write.
  bool create_project(const QString& project_file);
  // The project of `folder`; "There is no project in this folder." when it
  // has none (nothing is made).
  bool open_project_in(const QString& folder);
  // The project of `folder`, made first when it has none; an existing
  // project file is never rewritten.
  bool new_project_in(const QString& folder);
  // Start-up: the projects of the last run ("project/open", else the one of
  // kCurrentProjectKey), then those among `paths`; the last the command
  // line or kCurrentProjectKey named that opened is brought to the front
  // by the session restore.
  void open_startup_projects(const QStringList& paths);
  // A row of Recent Projects.
  void open_recent_project(const QString& project_file);
  // Refills Recent Projects (each time it opens).
  void rebuild_recent_projects_menu();

  // Records the project's own unsaved-changes answers, then the autosave
  // timer follows every owner again.
  void note_project_policy(const QString& project_file, const project::Result& loaded);
  // What the Project menu acts on: the current project, else the only one
  // open, else none.
  QString menu_project() const;
  // The project holding the folders panel's active root; empty for a free
  // folder or without a panel.
  QString current_project() const;
  // The open projects' files, in the order they were opened.
  QStringList open_projects() const;
  // The project's folders in its file's spelling, foreign ones left out;
  // empty when it is not open.
  QStringList project_folder_paths(const QString& project_file) const;
  // The box of a project that could not be read or written; a project that
  // is gone also leaves the recent projects. Nothing for Error::None.
  void report_project_error(const QString& project_file, project::Error error);
  static QString open_refused_message();
  // Clears the status bar when it shows exactly `text`.
  void retract_status_line(const QString& text);

 public slots:
  // File > Project > Open Project…: a folder whose project opens.
  void on_action_open_project();
  // File > Project > New Project…: a folder, starting at the active one,
  // that becomes a project (or whose project opens).
  void on_action_new_project();

 private:
  friend class MainWindowProjectsTest;

  // The Project menu's rows and the panel's menu of the same commands
  // (build_menus).
  void build_project_menu(QMenu* file_menu);
  // Enables the Project menu's rows for what is open (about to show).
  void update_project_menu();
  // The panel's project requests and the service's project-file changes
  // (construction).
  void connect_project_signals();
  // A directory from a modal dialog titled `caption`, starting at `start`;
  // empty when none was chosen.
  QString ask_directory(const QString& caption, const QString& start);
  // A project read well joins the registry (its key returned), the panel's
  // sections, the stored open projects and the recent projects.
  QString add_open_project(const QString& project_file, const project::Result& loaded);
  // After a project opened, was made or closed: every window's search
  // roots, then this window's title, source control and language servers.
  void follow_project_change();

  QHash<QString, UnsavedOverrides> project_overrides;  // by project file, exact
  // A project is being opened or closed; another open or close is refused.
  bool project_busy = false;
  QMenu* project_menu = nullptr;  // File > Project
  QMenu* projects_group_menu = nullptr;  // the panel's: New, Open, Recent Projects
  QAction* close_project_action = nullptr;
  QAction* close_other_projects_action = nullptr;
  QAction* close_all_projects_action = nullptr;
  QAction* rename_project_action = nullptr;
  QAction* rebuild_index_action = nullptr;

  // --- Closing and changing projects (MainWindowProjectChanges.cpp) ---
 public:
  // Closes the project and its tabs (asking about unsaved changes no record
  // holds) and stops a search under way, keeping its session record and
  // files. True when closed or not open; false when refused or cancelled.
  bool close_project(const QString& project_file);
  // Closes every open project but the one same_path as `keep` (all for
  // empty text), in order, stopping at the first that stays open.
  void close_projects_except(const QString& keep);
  static QString close_refused_message();
  // Asks for a new name of an open project.
  void rename_project(const QString& project_file);
  // Renames the project in its file and in every window showing it; a
  // failed write is reported and the old name stays.
  bool set_project_name(const QString& project_file, const QString& name);
  // Adds or removes a folder of an open project through its file. A write
  // that fails keeps the change in this window only, marked, and says so.
  void add_folder_to_project(const QString& project_file, const QString& folder);
  void remove_folder_from_project(const QString& project_file, const QString& folder);
  // False, with a status text, for a folder of another reach than the
  // project's (a network folder); the panel asks it before a drop too.
  bool project_can_hold(const QString& project_file, const QString& folder);
  // reload_project_folders in every other main window.
  void tell_other_windows(const QString& project_file);
  // Reads an open project's file again: folders, name and policy as the
  // file has them now. A file that cannot be read changes nothing.
  void reload_project_folders(const QString& project_file);

 private:
  friend class MainWindowProjectChangesTest;

  // The tabs of the tab strip whose file the project owns, in strip order.
  QList<DocumentTab*> tabs_of_project(const QString& project_file) const;
  // "The project file could not be saved; …" in the status bar.
  void report_unwritten_project();
  // --- The Source Control panel's refresh (MainWindowSourceControl.cpp) ---
 public:
  // A burst of refresh calls this close together sends one request, ms.
  static constexpr int kVcsRefreshDelayMs = 120;

  // Schedules a refresh of the repository around context_root, kVcsRefreshDelayMs
  // after the last call; without a provider that lists changes, or without a
  // folder, the panel says so at once and an answer in flight is dropped.
  // Nothing without the panel.
  void refresh_source_control();
  // The debounce timer's end: the next epoch and the pending request, when
  // there is one. The pending values stay for the next dispatch.
  void dispatch_source_control_refresh();
  // The worker's answer: dropped unless `epoch` is the newest; otherwise the
  // path lists, the branch and the list or the message ("No changes" when
  // the provider listed a clean tree, else "Not a git repository").
  void on_source_control_refreshed(const QList<ChangeItem>& items, const QString& branch, bool listed,
                                   quint64 epoch);
  // refresh_source_control while the side panel shows "git".
  void refresh_source_control_if_active();
  SourceControlPanel* source_control() const { return source_control_panel; }

 signals:
  void requestSourceControlRefresh(quintptr info_ptr, const QString& ctx, const QString& repo_root, quint64 epoch);

 private:
  friend class MainWindowSourceControlTest;

  // The worker on its thread, wired to the window and started (build_side_panel).
  void start_source_control_worker();
  // Ends the thread after a provider call in progress (destruction).
  void stop_source_control_worker();
  // A refresh that cannot run: the request and any answer in flight dropped,
  // `text` shown.
  void show_source_control_message(const QString& text);

  SourceControlPanel* source_control_panel = nullptr;  // side page kSourceControlPage
  QString vcs_root;  // the repository of the last scheduled refresh; commits go there
  const EditorPluginInfo* pending_vcs_info = nullptr;  // null: nothing to send
  QString pending_vcs_ctx;
  QString pending_vcs_root;
  quint64 vcs_epoch = 0;  // the newest request's number; only grows
  QTimer* vcs_refresh_timer = nullptr;  // single-shot, made on first use
  SourceControlWorker* vcs_worker = nullptr;  // lives on vcs_thread
  QThread* vcs_thread = nullptr;  // child
  // From the last accepted answer: the files with a staged change, with a
  // working-tree change, and with a working-tree change other than untracked.
  QStringList staged_paths;
  QStringList unstaged_paths;
  QStringList discardable_paths;

  // --- The Source Control panel's actions (MainWindowSourceControlActions.cpp) ---
 public:
  // How long the missing-identity report of a commit stays, ms.
  static constexpr int kIdentityReportMs = 6000;

 public slots:
  // Each finds the provider anew and does nothing without it or the entry
  // point it needs. Paths are absolute.
  void stage_file(const QString& absPath);
  void unstage_file(const QString& absPath);
  // Every file of the last listed CHANGES, or STAGED CHANGES, in order.
  void stage_all();
  void unstage_all();
  // Commits the index in vcs_root with `message` (not blank); a success
  // empties the message box and brings the list, the gutters and the diff
  // tabs up to date. Failures are reported and keep the message.
  void commit_changes(const QString& message);
  // After the user agrees: the file's working-tree changes thrown away and
  // its tab reloaded.
  void discard_file(const QString& absPath);
  void add_to_gitignore(const QString& absPath);
  // After the user agrees: discard_file's work for every file of the last
  // listed CHANGES that is not untracked, past any that fail.
  void discard_all();

 private:
  friend class MainWindowSourceControlActionsTest;

  // The version-control provider's record; null without one.
  static const EditorPluginInfo* vcs_provider();
  // A warning box with Yes and No, No the default; true only on Yes.
  bool confirm_destructive(const QString& title, const QString& text);

  // --- The diff tabs (MainWindowDiffTabs.cpp) and their models
  // (MainWindowDiffModel.cpp) ---
 public:
  // The largest file a diff tab opens, bytes.
  static constexpr qint64 kMaxDiffBytes = 16 * 1024 * 1024;
  // How long the report of a tab left stale by a discard stays, ms.
  static constexpr int kStaleTabReportMs = 6000;

  // The provider's diff of `path` in `mode` (1: HEAD against the index, 0:
  // the index against the working tree) in `out`, its records released and
  // `untracked` from the file's status. False, with `out` as it was, without
  // a provider that diffs or when the provider fails.
  bool build_diff_model(const QString& path, int mode, DiffModel& out);
  // Reloads from disk the first text, rich-text or table tab of `path`
  // after its file changed under it. A tab with unsaved edits keeps them;
  // it, and a failed reload, are reported as possibly stale.
  void reload_tab_for_path(const QString& path);
  // Every diff tab of `path` gets a fresh model; one whose mode has no
  // changes left turns to the other mode unless another tab shows that.
  void rebuild_diff_tabs_for_path(const QString& path);
  // Every diff tab blocked exactly while its file has unsaved edits.
  void update_diff_tabs_blocked();
  // Whether the first tab of `path` that is not a diff tab is dirty.
  bool file_buffer_dirty(const QString& path) const;

 public slots:
  // Makes current the diff tab of `path` in `mode`, or opens one: not for a
  // missing, too large, unreadable or binary file (reported).
  void open_diff_tab(const QString& path, int mode);
  // op 0 stages hunk `hunk` of the unstaged diff, 1 unstages it from the
  // staged one, 2 discards it from the file after the user agrees.
  void apply_hunk(const QString& path, int op, int hunk);

 private:
  friend class MainWindowDiffTabsTest;

  // The diff tabs, in tab order.
  QList<DiffView*> diff_tabs() const;
  // "HEAD ↔ name" for the staged diff, "name ↔ Index" for the unstaged one.
  static QString diff_tab_title(const DiffModel& model);

  // --- Change navigation (MainWindowChangeNav.cpp) ---
 public slots:
  // Edit > Go to Next / Previous Change in the current text tab, reported
  // in the status bar.
  void on_action_next_change();
  void on_action_prev_change();

 private:
  void report_change_navigation(bool forward);

  // --- The find-in-files panel (MainWindowFindPanel.cpp) ---
 public:
  // The search page of the side panel.
  FindInFilesDock* find_side_panel() const { return find_dock; }

 private:
  // The find-in-files panel, made for the side stack's second page and
  // connected.
  FindInFilesDock* build_find_panel();

  FindInFilesDock* find_dock = nullptr;
};

}  // namespace kiv_app
