// The full-window settings page: a rail of categories at the left, a
// toolbar with "Reset section" and a scrolling column of rows at the right.
// Every row writes its settings key the moment its control changes; there
// is no apply step. The main window shows the page in place of the
// documents and listens to its signals.
//
//   auto* view = new SettingsView(page_stack);
//   connect(view, &SettingsView::closeRequested, window, &MainWindow::close_settings);
//   view->show_category(QStringLiteral("fonts"));
//
// Command buttons of the page are plain widgets marked by a boolean
// property ("isResetButton", "isRestartBtn", "isClearIndexCacheBtn",
// "isCheckUpdatesBtn"), and rail items carry "catId"; the view is their
// event filter and runs the command on a mouse release. The page rebuilds itself on every theme
// change, at once while it is visible and at its next showing otherwise.
//
// One header, one source per concern: the shell, the rail and the event
// filter (SettingsView.cpp), resetting a category (SettingsReset.cpp), the
// content frame and its rows (SettingsContent.cpp), and a source per
// category (SettingsAppearance.cpp, SettingsFonts.cpp, SettingsEditor.cpp,
// SettingsIndent.cpp, SettingsFiles.cpp, SettingsSearch.cpp,
// SettingsReading.cpp, SettingsUpdates.cpp).
//
// GUI thread only.
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/theme/ThemeManager.h"

class QKeyEvent;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kiv_app {

namespace updates {
// Its underlying type is int either way; lupdate reads a ": int;" here as the
// end of the namespace and would give the page's texts the wrong context.
enum class State;
}

class Stepper;
class ToggleSwitch;

class SettingsView : public QWidget {
  Q_OBJECT

 public:
  // The rail's width, px.
  static constexpr int kRailWidth = 236;
  // The content column's widest and narrowest width, and what the column
  // leaves of the scroll area's viewport, px.
  static constexpr int kColumnMaxWidth = 720;
  static constexpr int kColumnMinWidth = 320;
  static constexpr int kColumnRoom = 56;

  // Whether this build updates itself; the Updates category exists only
  // then. Tests replace the answer.
  using UpdatesProbe = bool (*)();
  // Installs `probe` for every view (nullptr: the build's own answer);
  // returns the previous one.
  static UpdatesProbe set_updates_probe(UpdatesProbe probe);

  explicit SettingsView(QWidget* parent = nullptr);

  // Shows the category `id` (one of kCats; "updates" only while updates are
  // supported). An invalid id, or the shown one, does nothing.
  void show_category(const QString& id);
  // Removes the stored value of every key of the shown category, so each
  // reads its default again, and rebuilds the content. Appearance also goes
  // back to the slate theme in dark mode; Search drops the rule boxes' edits
  // and deletes the user's rule files, after asking when either exists (No
  // resets nothing). No other question is asked.
  void reset_current_category();

  // The sheets of the view, the rail and the title from the current theme.
  void apply_theme();
  // Replaces the rail's items; the old ones go at the next event-loop turn.
  void build_rail();
  // Fixes the content column's width to the viewport's less kColumnRoom,
  // within kColumnMinWidth .. kColumnMaxWidth; a viewport narrower than
  // kColumnRoom + 1 leaves it alone.
  void apply_content_width();
  // Replaces the content with the title and rows of category `id`; an id
  // that names no category gets an empty title and no rows. The old page
  // goes at the next event-loop turn, so a control on it may call this.
  void build_content(const QString& id);

  // A row: the label (and a hint below it when not empty) at the left, the
  // control, reparented into the row, at the right.
  static QWidget* make_row(const QString& label, const QString& hint, QWidget* control);
  // A parentless switch bound to the boolean settings `key`: it starts in
  // the key's state and writes every toggle.
  static ToggleSwitch* make_toggle(QLatin1StringView key);
  // A parentless stepper over `minimum` .. `maximum` bound to the integer
  // settings `key`: it starts at the key's value and writes every change,
  // then runs `after` (if any) in the context of `context`.
  static Stepper* make_stepper(QLatin1StringView key, int minimum, int maximum, int step, const QString& suffix,
                               QObject* context = nullptr, std::function<void()> after = {});

  // The updates button (its caption label inside it) and the status line
  // from the update service's current state: the button is disabled while
  // a check, download or installation runs.
  static void refresh_update_rows(QWidget* button, QLabel* caption, QLabel* status);

  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void closeRequested();
  void restartRequested();
  void updateRequested();
  void openFileRequested(const QString& path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class SettingsViewTest;
  friend class SettingsCategoriesTest;
  friend class SearchRulesBlocksTest;
  friend class SettingsUpdatesTest;

  // What a category adds its group heads and rows to.
  struct Column {
    QVBoxLayout* layout;
    void head(const QString& text) const;
    // The row of make_row, added; returned for the rows that need it again.
    QWidget* row(const QString& label, const QString& hint, QWidget* control) const;
  };

  // The choices of the "Theme" row: the current theme's schemes, and the
  // position of the current scheme (-1 when it is not among them).
  struct SchemeChoices {
    QStringList ids;
    QStringList captions;
    int current = -1;
  };
  static SchemeChoices scheme_choices(const std::vector<ThemeInfo>& themes, const QString& theme_id,
                                      const QString& scheme_id);
  // The choices of the "Style variant" row: every theme's caption, and the
  // current theme's (empty when it is not in the list).
  struct VariantChoices {
    QStringList ids;
    QStringList captions;
    QString current;
  };
  static VariantChoices variant_choices(const std::vector<ThemeInfo>& themes, const QString& theme_id);

  static bool is_valid_category(const QString& id);
  // The translated rail title of `id`; empty for no category.
  static QString category_title(const QString& id);
  // A command button: a plain widget with the caption, marked by `property`,
  // whose release the view handles.
  QWidget* make_button(const QString& caption, const char* property);
  // A theme or theme-list change: everything again, painted once.
  void refresh();

  void add_appearance_rows(const Column& column);
  void add_font_rows(const Column& column);
  void add_editor_rows(const Column& column);
  void add_indent_rows(const Column& column);
  void add_file_rows(const Column& column);
  void add_search_rows(const Column& column);
  void add_reading_rows(const Column& column);
  void add_update_rows(const Column& column);
  // The updates button's caption in `state`, and the status line: the last
  // check's time, then what the state has to say.
  static QString update_caption(updates::State state, int percent);
  static QString update_status(updates::State state, qint64 last_check_ms, const QString& version,
                               const QString& min_system, const QString& failure);
  // The updates button was released: a check, the update, or the download
  // page, as the state asks.
  void on_updates_button();

  QString current_category;
  QScrollArea* scroll_area = nullptr;
  QWidget* rail_widget = nullptr;
  QWidget* page_widget = nullptr;
  QWidget* content_column = nullptr;  // null until the first build
  QWidget* title_label = nullptr;
};

}  // namespace kiv_app
