// The command palette: a full-window overlay over the main window's central
// widget that runs any menu command by typing part of its name. It keeps no
// command table of its own; each opening walks the menu bar and offers every
// enabled, visible action, so texts, enabled states and shortcuts are
// current. Typing filters with a subsequence match that rewards word starts
// and runs; Return triggers the chosen action.
//
//   auto* palette = new CommandPalette(centralWidget());
//   connect(palette, &CommandPalette::closed, window, &MainWindow::focus_current_editor);
//   palette->open_for(menuBar());
//
// The free functions are the palette's model, usable without a widget.
// GUI thread only.
#pragma once

#include <QColor>
#include <QIcon>
#include <QLatin1StringView>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>
#include <cstdint>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;

namespace kiv_app {

// The small icon of a palette row.
enum class CommandGlyph : std::int32_t {
  Prompt = 0,    // any other command
  Lines = 1,     // go to line
  Find = 2,      // find and replace
  Document = 3,  // commands of the File menu
};

// One palette entry. positions and score are filled by filtering.
struct Command {
  QPointer<QAction> action;  // null once the action is destroyed
  QString label;             // shown and matched
  QString shortcut;          // native text; empty without one
  CommandGlyph glyph = CommandGlyph::Prompt;
  QList<int> positions;      // indices in label of the matched characters
  int score = 0;
};

struct FuzzyMatch {
  int score = 0;
  QList<int> positions;
};

// The object name of the action that opens the palette; it never lists itself.
inline constexpr QLatin1StringView kCommandPaletteName{"commandPalette"};

// Every enabled, visible action of the menu bar's menus, labelled
// "<menu>: <action>" with mnemonics removed ("&&" stays one "&"); an action
// of a submenu carries only the submenu's title. Empty for null.
QList<Command> collect_commands(const QMenuBar* menu_bar);
// `text` without mnemonic ampersands; "&&" becomes "&".
QString strip_mnemonics(const QString& text);
// The glyph of an action by its object name and its menu's object name.
CommandGlyph glyph_for(const QString& action_name, const QString& menu_name);
// The row icon of `glyph` in `color`, `size` px square; empty for an unknown
// glyph.
QIcon command_icon(CommandGlyph glyph, const QColor& color, int size);

// The greedy, case-insensitive subsequence match of `query` in `text`: 11
// for a match at the start or after a space, "(", "-", ".", "/" or ":",
// else 1, and 5 more inside a run of matches. Nothing when some query
// character is left; an empty query matches with score 0.
std::optional<FuzzyMatch> fuzzy_match(const QString& query, const QString& text);
// The commands whose label matches `query`, highest score first, equal
// scores in their given order; all of them for an empty query.
QList<Command> filter_commands(const QList<Command>& commands, const QString& query);

// Paints the palette's rows from the list it points to (one command per row).
class CommandDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 34;
  static constexpr int kGlyphSize = 16;

  CommandDelegate(const QList<Command>* shown, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const QList<Command>* shown;
};

class CommandPalette : public QWidget {
  Q_OBJECT

 public:
  // Panel geometry, px: its width is the palette's clamped to these bounds
  // less kPanelInset; its top sits at kPanelTop; it is kPanelChrome taller
  // than the list, which shows at most kVisibleRows rows.
  static constexpr int kMinWidth = 352;
  static constexpr int kMaxWidth = 612;
  static constexpr int kPanelInset = 32;
  static constexpr int kPanelTop = 64;
  static constexpr int kPanelChrome = 64;
  static constexpr int kVisibleRows = 10;
  static constexpr int kInputHeight = 34;

  explicit CommandPalette(QWidget* parent);

  // Collects the commands of `menu_bar`, clears the query, covers the
  // parent and focuses the input.
  void open_for(const QMenuBar* menu_bar);
  // Lists the commands matching `query`, the first selected.
  void rebuild_list(const QString& query);
  void center_panel();
  // Moves the selected row by `delta`, wrapping at both ends.
  void move_selection(int delta);
  // Hides the palette (emitting closed), then triggers the selected row's
  // action if it still exists. Nothing without a selected row.
  void invoke_current();
  // Hides the palette, emitting closed when it was shown.
  void dismiss();
  // The panel's style sheet from the current theme; repaints the list.
  void apply_theme();

  const QList<Command>& shown_commands() const { return shown; }

 signals:
  // The palette hid itself; once per opening.
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class CommandPaletteTest;

  QFrame* panel = nullptr;
  QFrame* input_box = nullptr;
  QLabel* prompt = nullptr;
  QLineEdit* input = nullptr;
  QLabel* hint = nullptr;
  QListWidget* list = nullptr;
  CommandDelegate* delegate = nullptr;
  QList<Command> all;
  QList<Command> shown;
};

}  // namespace kiv_app
