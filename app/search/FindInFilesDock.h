// The "Search" side panel of the main window: a query line with its three
// option toggles, a row of chips (where to search, the project rules that
// apply, the file filter), a status line with up to three notices, a thin
// progress strip, the streamed result list and the preview of the selected
// hit below it.
//
//   auto* panel = new FindInFilesDock(plugin_manager(), side_stack);
//   panel->set_folders(active, all_roots, project_roots, project_name, project_file);
//   connect(panel, &FindInFilesDock::openFileRequested, window, &MainWindow::open_search_result);
//   panel->focus_input();      // the panel is shown
//   panel->cancel_search();    // a project or the window closes
//
// The panel owns the find-in-files worker and the line loader, each on a
// thread of its own, and talks to them only through queued calls, the
// worker's atomic cancel flag and the loader's thread-safe setters. Every
// search has an epoch; whatever arrives for another epoch is dropped, so
// the GUI thread never waits for a search to end. GUI thread only.
//
// Sources by concern: construction, connections, threads and teardown
// (FindInFilesDock.cpp), the style sheet and painted icons
// (FindInFilesDockTheme.cpp), the progress strip (SearchStrip.cpp), the
// scopes and the run of a search (FindInFilesDockRun.cpp), the file filter,
// its chips and the project-rule locks (FindInFilesDockFilters.cpp), moving
// through the results, the preview and the history menu
// (FindInFilesDockNavigation.cpp).
#pragma once

#include <QHash>
#include <QLatin1StringView>
#include <QPixmap>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/search/MatchedFile.h"
#include "app/search/SearchFilterRecords.h"
#include "app/search/SearchHistory.h"
#include "app/search/SearchRootRules.h"
#include "editor/rules/QueryFilter.h"
#include "editor/rules/RootRules.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QSplitter;
class QThread;
class QToolButton;
class QTreeView;

namespace editor {
class PluginManager;
}

namespace kiv_app {

class FindInFilesWorker;
class SearchFilterMenu;
class SearchFragment;
class SearchHistoryMenu;
class SearchLineLoader;
class SearchResultDelegate;
class SearchResultModel;
class SearchToken;
class StickyFileHeader;

class FindInFilesDock : public QWidget {
  Q_OBJECT

 public:
  // Where a search looks.
  enum class SearchScope : quint32 {
    Folder = 0,      // the folder selected in the folder tree
    Project = 1,     // the folders of the current project
    AllFolders = 2,  // every open folder
  };

  // One notice under the status line; the panel owns the widgets.
  struct Chip {
    QFrame* frame = nullptr;
    QLabel* text = nullptr;
    QToolButton* action = nullptr;
  };

  // How long the preview waits for the selection to settle, ms.
  static constexpr int kFragmentDelayMs = 80;
  // The preview's height as the user left it (a plain application setting),
  // its default and its least height, px.
  static constexpr QLatin1StringView kFragmentHeightKey{"search/fragmentHeight"};
  static constexpr int kDefaultFragmentHeight = 250;
  static constexpr int kMinFragmentHeight = 80;

  // `plugins` outlives the panel; the worker and the preview read through it.
  explicit FindInFilesDock(editor::PluginManager& plugins, QWidget* parent = nullptr);
  // Cancels the search and returns once both threads have finished.
  ~FindInFilesDock() override;

  // --- Called by the main window ---

  // The open folders and the current project (empty values without one).
  // A new active folder or project file applies the automatic scope when
  // "settings/search/autoScope" is on.
  void set_folders(const QString& active_folder, const QStringList& all_folders,
                   const QStringList& project_folders, const QString& project_name, const QString& project_file);
  // Per root, the rules for a folder the file-table service does not know.
  void set_fallback_rules(QHash<QString, std::shared_ptr<const editor::RootRules>> rules);
  // The query field gets the focus with its whole text selected.
  void focus_input();
  // Abandons the current search: the results, the preview and the status
  // line are cleared.
  void cancel_search();
  // A search is under way (stopping counts until it has ended).
  bool search_running() const { return running_; }
  // The file sets the filter menu offers (languages, purposes, the user's).
  void set_filter_sets(const FilterSetGroups& groups);
  // Per root folder, the sets of the projects that hold it.
  void set_project_sets(const QHash<QString, QList<FilterSetItem>>& sets);
  // Per root folder, the rules of the projects that hold it; they become
  // lock chips.
  void set_project_rules(const QHash<QString, QList<ProjectRule>>& rules);
  // Turns set ids into the patterns they stand for at a root.
  void set_set_resolver(std::function<QStringList(const QString& root, const QStringList& sets)> resolver);

  // Colours, icons and the style sheet from the current theme.
  void apply_theme();
  // The three toggles as the search settings store them; no search starts.
  void init_flags_from_settings();

  // The scopes the scope chip offers; none with fewer than two folders.
  static QList<SearchScope> offered_scopes(const QStringList& project_folders, const QStringList& all_folders);
  // The roots a search of `scope` looks in; all folders where the scope has
  // none of its own.
  static QStringList search_targets(SearchScope scope, const QString& active_folder,
                                    const QStringList& project_folders, const QStringList& all_folders);

 signals:
  // A result line (or the preview) asks to open its file; `line` is
  // 0-based, -1 for no position.
  void openFileRequested(const QString& path, int line, int column);
  void configureRulesRequested(const QString& project_file);
  // The check notice's "Folders".
  void foldersRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void on_files_matched(quint64 epoch, const QList<kiv_app::MatchedFile>& files);
  void on_scan_progress(quint64 epoch, qint64 files_done, qint64 files_total, qint64 matches);
  void on_scan_finished(quint64 epoch, qint64 elapsed_ms, int files, qint64 matches, bool stopped,
                        const QString& index_note);

 private:
  friend class FindInFilesDockTest;
  friend class FindInFilesDockHiDpiTest;
  friend class FindInFilesDockFiltersTest;
  friend class FindInFilesDockNavigationTest;
  friend class MainWindowFindPanelTest;

  // The thin line at the panel's top: a bar as long as the done part of
  // the search, or a segment sliding along while the total is unknown.
  // Painting reads the members; the panel sets them.
  class SearchStrip : public QWidget {
   public:
    static constexpr int kTickMs = 30;
    static constexpr double kPhaseStep = 0.02;

    explicit SearchStrip(QWidget* parent);
    // The slide moves on a step, back to the start past the end.
    void tick();
    // The timer runs exactly while active, indeterminate and visible.
    void sync_timer();

    QTimer timer;
    QColor color;            // invalid until the theme sets it
    double fraction = -1.0;  // done part, 0 to 1; below 0: unknown
    double phase = 0.0;      // 0 to 1, where the sliding segment is
    bool active = false;

   protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
  };

  // Construction steps (FindInFilesDock.cpp).
  void build_head();
  void build_body();
  Chip make_chip(QWidget* parent, const QString& name, const QString& action_text, bool warn);
  void build_results(editor::PluginManager& plugins);
  void connect_widgets();
  void start_threads(editor::PluginManager& plugins);
  QToolButton* make_toggle(QWidget* parent, const QString& text, const QString& tip);

  // Scopes and the run of a search (FindInFilesDockRun.cpp).
  void apply_auto_scope();
  void refresh_scope();
  // The scope menu under the scope chip, while it offers a choice.
  void open_scope_menu();
  void update_scope_token();
  void choose_scope(SearchScope scope);
  void start_search();
  void stop_search();
  void show_running(bool on);
  void set_strip_fraction(double fraction);
  void show_regex_error(const QString& text);
  void clear_regex_error();
  void refresh_check_state();
  void on_setting_changed(const QString& key);
  QStringList current_targets() const;
  // A transparent pixmap of `width` x `height` logical pixels at `ratio`
  // (each side rounded half away from zero).
  static QPixmap blank_pixmap(int width, int height, qreal ratio);
  // `text` for a button or a menu entry: folder names and patterns may hold
  // '&', which would otherwise become a mnemonic and a shortcut.
  static QString shown_as_is(const QString& text);

  // The filter, its chips and the locks (FindInFilesDockFilters.cpp).
  void set_filter(const SearchFilter& filter);
  // As set_filter, but nothing at all for the filter there is.
  void change_filter(const SearchFilter& filter);
  // The query filter of one root; null when nothing filters.
  std::shared_ptr<const editor::QueryFilter> filter_for(const QString& root) const;
  // The filter cannot let any file of `root` through.
  bool filter_admits_nothing(const QString& root) const;
  // The title of a set id; the id itself for an unknown one.
  QString filter_label(const QString& id) const;
  // The chip row: scope, locks, filter chips, then the add chip or the field.
  void refresh_tokens();
  void rebuild_filter_tokens();
  // What the filter menu offers: the base sets and the targets' project sets.
  void refresh_menu_groups();
  // The rules of `roots` that become lock chips, each project once.
  QList<ProjectRule> shown_locks(const QStringList& roots) const;
  QString lock_text(const ProjectRule& rule, bool several) const;
  void show_lock_popup(const ProjectRule& rule, QWidget* anchor);
  void open_filter_field();
  void close_filter_field();
  void add_typed_pattern();
  // Neither, included, excluded, and round again.
  void cycle_set(const QString& id);
  // The filter field's share of eventFilter; true when consumed.
  bool filter_edit_event(QEvent* event);

  // Moving through the results, the preview and the history hooks
  // (FindInFilesDockNavigation.cpp).
  void activate_row(const QModelIndex& index);
  // The result tree's and its viewport's shares of eventFilter.
  bool tree_event(QEvent* event);
  bool viewport_event(QEvent* event);
  void follow_view();
  void toggle_collapse_all();
  void update_collapse_button();
  void update_sticky();
  // update_sticky once the current turn of the event loop is over.
  void schedule_sticky();
  void update_scroll_tip();
  void schedule_fragment();
  void update_fragment();
  void store_fragment_height();
  FragmentTarget fragment_target(const QModelIndex& index) const;
  void on_fragment_toggled(bool on);
  void update_fragment_button();
  void drop_fragment();
  void open_history_menu();
  void refresh_history_rows();
  void pick_history(const search_history::Entry& entry);
  // The query and the toggles as `entry` has them, without a search.
  void apply_entry(const search_history::Entry& entry);
  void update_history_icon(bool open);

  QLabel* search_head_ = nullptr;
  QToolButton* collapse_button_ = nullptr;
  QToolButton* fragment_button_ = nullptr;
  QSplitter* splitter_ = nullptr;
  SearchFragment* fragment_ = nullptr;
  QTimer* fragment_timer_ = nullptr;
  search_history::Entry last_query_;
  StickyFileHeader* sticky_header_ = nullptr;
  QLabel* scroll_tip_ = nullptr;
  bool sticky_pending_ = false;
  bool dragging_ = false;
  bool running_ = false;
  QLineEdit* search_edit_ = nullptr;
  QToolButton* history_button_ = nullptr;
  SearchHistoryMenu* history_menu_ = nullptr;
  QToolButton* case_toggle_ = nullptr;
  QToolButton* word_toggle_ = nullptr;
  QToolButton* regex_toggle_ = nullptr;
  QFrame* search_field_ = nullptr;
  QLabel* regex_error_ = nullptr;
  QFrame* token_row_ = nullptr;
  SearchToken* scope_token_ = nullptr;
  QMenu* scope_menu_ = nullptr;
  QList<SearchToken*> lock_tokens_;
  QList<SearchToken*> filter_tokens_;
  SearchToken* add_token_ = nullptr;
  QLineEdit* filter_edit_ = nullptr;
  SearchFilterMenu* filter_menu_ = nullptr;
  FilterSetGroups base_sets_;
  QHash<QString, QList<FilterSetItem>> project_sets_;
  FilterSetGroups menu_sets_;
  QTreeView* result_tree_ = nullptr;
  SearchResultModel* model_ = nullptr;
  SearchResultDelegate* delegate_ = nullptr;
  QLabel* status_label_ = nullptr;
  SearchStrip* search_strip_ = nullptr;
  QToolButton* stop_button_ = nullptr;
  QFrame* stop_separator_ = nullptr;
  Chip check_chip_;
  Chip done_chip_;
  Chip rebuild_chip_;
  QHash<QString, QList<ProjectRule>> project_rules_;
  QHash<QString, std::shared_ptr<const editor::RootRules>> fallback_rules_;
  std::function<QStringList(const QString& root, const QStringList& sets)> set_resolver_;
  SearchFilter filter_;
  QStringList last_targets_;
  bool reconcile_seen_ = false;
  bool stop_requested_ = false;
  QThread* worker_thread_ = nullptr;
  FindInFilesWorker* worker_ = nullptr;  // lives on worker_thread_, deleted when it finishes
  QThread* loader_thread_ = nullptr;
  SearchLineLoader* loader_ = nullptr;  // lives on loader_thread_, deleted when it finishes
  QStringList all_folders_;
  QStringList project_folders_;
  QString active_folder_;
  QString project_name_;
  SearchScope scope_ = SearchScope::Folder;
  // What set_folders was last given, to tell a new folder context.
  bool folder_context_set_ = false;
  QString context_active_folder_;
  QString context_project_file_;
  quint64 epoch_ = 0;
  int sticky_runs_ = 0;  // update_sticky calls, for tests
};

}  // namespace kiv_app
