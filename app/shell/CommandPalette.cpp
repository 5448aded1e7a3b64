/*
 * Builds the overlay and runs it from opening to dismissal. open_for takes a snapshot of the menu
 * commands into `all`; each change of the query filters it into `shown` and refills the list
 * widget, so that widget row i is shown[i], which both the delegate and invoke_current rely on.
 * Keyboard focus stays in the input, whose events the filter turns into selection moves, a launch
 * or a dismissal. Escape, a click beside the panel, lost focus and a chosen command all leave
 * through dismiss.
 */
#include "app/shell/CommandPalette.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/help/HelpTarget.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

// Drops the alpha channel, so style sheet colours come out opaque; the scrim keeps its alpha
// because paintEvent fills it directly.
QString hex(const QColor& color) { return color.name(QColor::HexRgb); }

}  // namespace

CommandPalette::CommandPalette(QWidget* parent) : QWidget(parent) {
  panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("cmdPanel"));
  auto* panel_layout = new QVBoxLayout(panel);
  panel_layout->setContentsMargins(0, 0, 0, 0);
  panel_layout->setSpacing(0);

  auto* input_area = new QWidget(panel);
  auto* input_area_layout = new QVBoxLayout(input_area);
  input_area_layout->setContentsMargins(10, 10, 10, 10);
  input_box = new QFrame(input_area);
  input_box->setObjectName(QStringLiteral("cmdInputBox"));
  input_box->setFixedHeight(kInputHeight);
  auto* box_layout = new QHBoxLayout(input_box);
  box_layout->setContentsMargins(10, 0, 10, 0);
  box_layout->setSpacing(8);
  prompt = new QLabel(QStringLiteral(">"), input_box);
  prompt->setObjectName(QStringLiteral("cmdPrompt"));
  input = new QLineEdit(input_box);
  input->setObjectName(QStringLiteral("cmdInput"));
  input->setFrame(false);
  input->setPlaceholderText(tr("Type a command…"));
  hint = new QLabel(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P).toString(QKeySequence::NativeText), input_box);
  hint->setObjectName(QStringLiteral("cmdHint"));
  box_layout->addWidget(prompt);
  box_layout->addWidget(input, 1);
  box_layout->addWidget(hint);
  input_area_layout->addWidget(input_box);
  panel_layout->addWidget(input_area);

  auto* list_area = new QWidget(panel);
  auto* list_area_layout = new QVBoxLayout(list_area);
  list_area_layout->setContentsMargins(5, 5, 5, 5);
  list_area_layout->setSpacing(0);
  list = new QListWidget(list_area);
  list->setObjectName(QStringLiteral("cmdList"));
  // A press on a row would otherwise take focus from the input, and the resulting FocusOut would
  // dismiss the palette before itemClicked arrives.
  list->setFocusPolicy(Qt::NoFocus);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setUniformItemSizes(true);
  // The delegate keeps the address of this member, so new results must be assigned into `shown`,
  // not held in another list.
  delegate = new CommandDelegate(&shown, list);
  list->setItemDelegate(delegate);
  list_area_layout->addWidget(list);
  panel_layout->addWidget(list_area);

  help::set_context(this, help::kCommandsLink);

  input->installEventFilter(this);
  connect(input, &QLineEdit::textChanged, this, &CommandPalette::rebuild_list);
  connect(list, &QListWidget::itemClicked, this, [this] { invoke_current(); });

  apply_theme();
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &CommandPalette::apply_theme);
}

void CommandPalette::open_for(const QMenuBar* menu_bar) {
  all = collect_commands(menu_bar);
  // clear() emits textChanged, which rebuilds the list, but only if there was text. With an empty
  // input the rebuild is called directly, or the previous opening's commands would stay listed.
  if (!input->text().isEmpty())
    input->clear();
  else
    rebuild_list(QString());
  if (QWidget* owner = parentWidget()) setGeometry(0, 0, owner->width(), owner->height());
  show();
  raise();
  // The rebuild above centred the panel for the old width; this places it for the overlay's new
  // one.
  center_panel();
  input->setFocus(Qt::OtherFocusReason);
}

void CommandPalette::rebuild_list(const QString& query) {
  // Replaced before the rows are added, since the delegate paints row i from `shown`. When nothing
  // matches, no row becomes current and Return does nothing.
  shown = filter_commands(all, query);
  list->clear();
  for (const Command& command : shown) list->addItem(command.label);
  if (!shown.isEmpty()) list->setCurrentRow(0);
  center_panel();
}

void CommandPalette::center_panel() {
  const int width_now = width();
  // A width of 1000 is clamped to 612, giving a 580 px panel at x = 210. Below kMinWidth the panel
  // stays 320 px wide and can overhang the palette on both sides.
  const int panel_width = std::min(std::max(width_now, kMinWidth), kMaxWidth) - kPanelInset;
  const int list_height = std::min(std::max(list->count(), 1), kVisibleRows) * CommandDelegate::kRowHeight;
  list->setFixedHeight(list_height);
  // kPanelChrome is the 34 px input with its 10 px margins above and below, plus the list's two 5
  // px margins: 54 + 10 = 64. Three matches give a 102 px list in a 166 px panel; an empty list
  // keeps the height of one row.
  panel->setGeometry((width_now - panel_width) / 2, kPanelTop, panel_width, list_height + kPanelChrome);
}

void CommandPalette::move_selection(int delta) {
  const int count = list->count();
  if (count == 0) return;
  const int row = list->currentRow();
  const int moved = row < 0 ? delta : row + delta;
  // The remainder of a negative number is negative in C++, so count is added first. With 5 rows,
  // up from row 0 gives (5 - 1) % 5 = 4, and down from row 4 gives (5 + 0) % 5 = 0.
  list->setCurrentRow((count + moved % count) % count);
}

void CommandPalette::invoke_current() {
  const int row = list->currentRow();
  if (row < 0 || row >= shown.size()) return;
  // Copied before dismiss, because a receiver of closed may change `shown` or destroy the action;
  // the QPointer then reads null. Hiding first also lets the action run with the overlay gone.
  const QPointer<QAction> action = shown[row].action;
  dismiss();
  if (action) action->activate(QAction::Trigger);
}

void CommandPalette::dismiss() {
  // Hiding takes focus from the input, and its FocusOut calls dismiss again. By then the palette
  // is no longer visible, so closed is not emitted twice.
  if (!isVisible()) return;
  hide();
  emit closed();
}

void CommandPalette::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // The multi-argument arg fills the placeholders in one pass, so a percent sign in a value is not
  // taken for another placeholder.
  panel->setStyleSheet(
      QStringLiteral("#cmdPanel{background:%1;border:1px solid %2;border-radius:%3px;}"
                     "#cmdInputBox{background:%4;border:1px solid %2;border-radius:%5px;}"
                     "#cmdInput{background:transparent;border:none;color:%6;font-size:13px;}"
                     "#cmdPrompt{color:%7;font-weight:700;font-family:%8;}"
                     "#cmdHint{color:%9;font-size:11px;}"
                     "#cmdList{background:transparent;border:none;}")
          .arg(hex(tokens.overlay), hex(tokens.borderStrong), QString::number(tokens.radius + 2), hex(tokens.bg),
               QString::number(tokens.radius - 1), hex(tokens.text), hex(tokens.accent), tokens.mono,
               hex(tokens.textFaint)));
  // Row colours come from the theme while painting, not from the style sheet, so the rows need
  // their own repaint.
  list->viewport()->update();
}

// Returning true keeps the handled keys from the line edit; other keys pass through and edit the
// query.
bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input) {
    if (event->type() == QEvent::KeyPress) {
      switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
          dismiss();
          return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          invoke_current();
          return true;
        case Qt::Key_Up:
          move_selection(-1);
          return true;
        case Qt::Key_Down:
          move_selection(1);
          return true;
        default:
          break;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // Also happens when the window is deactivated, so switching to another window closes the
      // palette. The event still goes on to the line edit, which needs it to end its focused
      // state.
      dismiss();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CommandPalette::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ThemeManager::instance().tokens().scrim);
}

void CommandPalette::mousePressEvent(QMouseEvent* event) {
  // Presses that the panel's children ignore arrive here too, in this widget's coordinates, so a
  // click on the panel's padding has to be told from one on the scrim.
  if (!panel->geometry().contains(event->position().toPoint())) {
    dismiss();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CommandPalette::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  center_panel();
}

}  // namespace kiv_app
