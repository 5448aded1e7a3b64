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
// and restarting (MainWindowClose.cpp).
//
// GUI thread only.
#pragma once

#include <QLatin1StringView>
#include <QMainWindow>
#include <QString>
#include <cstdint>

class QCloseEvent;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace editor {
class PluginManager;
}

namespace kiv_app {

class DocumentTab;
class EditorStatusBar;
class EditorTabWidget;
class EditorWidget;
class QuarantineBanner;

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

  // The owner's policy from the settings "settings/session/keepUnsaved" and
  // "settings/autosave/enabled"; every owner is the free folders' until
  // projects bring overrides of their own.
  Policy policy_of(const QString& owner) const;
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

  // Accepts `event` and marks the window closing; it is then hidden, not
  // destroyed.
  void accept_close(QCloseEvent* event);
  // Arms the restart and quits the event loop once it is back; start-up
  // relaunches the program after the loop.
  void restart_application();
  // The close was accepted or the window is being destroyed; other windows
  // and services then leave it alone.
  bool is_closing() const { return closing; }

 public slots:
  // "<tab>[*] — <base>" for a current document tab, else the base "Kiv".
  void update_title();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class MainWindowTest;

  // The central area: the splitter with the side stack and the editor column
  // (the quarantine banner above the tabs) on page 0 of the page stack.
  void build_shell();
  void on_current_changed(int index);

  EditorTabWidget* tabs = nullptr;
  QuarantineBanner* quarantine_banner = nullptr;
  QTimer* autosave_timer = nullptr;  // repeating
  QSplitter* main_splitter = nullptr;
  QStackedWidget* side_stack = nullptr;
  QStackedWidget* page_stack = nullptr;
  EditorStatusBar* status_segments = nullptr;
  bool closing = false;  // never reset
  QToolButton* update_pill = nullptr;  // hidden: this build does not update itself
  std::int32_t side_width = kInitialSideWidth;
};

}  // namespace kiv_app
