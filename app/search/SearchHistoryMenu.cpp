/*
 * Shows the remembered searches as rows of a popup and turns clicks and keys into signals, without
 * changing the history itself. The entries and the list rows are filled together by set_entries,
 * so a row number serves as the index into both, and each pick or removal is looked up that way.
 * The menu itself holds the keyboard focus while its list has none, so every arrow key arrives in
 * keyPressEvent and moves the list's current row from there. Filling comes before popup_under,
 * because the popup's height is taken from the rows present at that moment.
 */
#include "app/search/SearchHistoryMenu.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/search/SearchPopup.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

namespace {

// A query of exactly 60 units is shown whole; one of 61 shows its first 60 and the ellipsis. Only
// the label is shortened: picks and removals use the full query kept in entries_.
QString query_text(const QString& query) {
  if (query.size() <= SearchHistoryMenu::kQueryChars) return query;
  return query.first(SearchHistoryMenu::kQueryChars) + QChar(0x2026);
}

// "Aa W .*" for the options that are on, in that order; empty with none.
QString option_marks(const search_history::Entry& entry) {
  QStringList marks;
  if (entry.matchCase) marks << QStringLiteral("Aa");
  if (entry.wholeWord) marks << QStringLiteral("W");
  if (entry.regex) marks << QStringLiteral(".*");
  return marks.join(QLatin1Char(' '));
}

// Plain text format keeps a query such as "<b>" visible as typed, where a label would otherwise
// detect and render it as rich text. The object name is what the selectors in menu_style match.
QLabel* plain_label(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The row widget of one entry; clicks go through it to the list item.
QWidget* row_widget(const search_history::Entry& entry) {
  // Made without a parent: setItemWidget in set_entries hands it to the list, which deletes it
  // together with its item.
  auto* row = new QWidget;
  row->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(6);
  layout->addWidget(plain_label(QStringLiteral("historyQuery"), query_text(entry.query), row), 1);
  const QString marks = option_marks(entry);
  if (!marks.isEmpty()) layout->addWidget(plain_label(QStringLiteral("historyFlags"), marks, row), 0);
  return row;
}

// A style sheet takes whole pixel sizes only and drops "10.5px"; the same
// size in points is kept as a fraction.
QString points_of_pixels(double pixels, const QWidget* widget) {
  // At 96 dpi, 10.5 pixels become 10.5 * 72 / 96 = 7.875pt.
  return QString::number(pixels * 72.0 / widget->logicalDpiY(), 'f', 3) + QStringLiteral("pt");
}

// The eight values go in with one arg call, which fills the markers in a single pass, so a percent
// sign inside a value, such as a font family, is not taken for another marker.
QString menu_style(const ThemeTokens& tokens, const QWidget* menu) {
  return QStringLiteral(
             "QFrame#historyMenu { background: %1; border: 1px solid %2; border-radius: 6px; }"
             "QLabel#historyHeader { color: %3; font-size: %8; font-weight: 600; letter-spacing: 0.6px; }"
             "QLabel#historyHint { color: %3; font-size: 11px; padding: 2px 6px; }"
             "QToolButton#historyClear { color: %4; border: none; font-size: 11px; }"
             "QListWidget { background: transparent; outline: none; }"
             "QListWidget::item { border-radius: 4px; }"
             "QListWidget::item:selected { background: %5; }"
             "QListWidget::item:hover { background: %5; }"
             "QLabel#historyQuery { color: %6; font-family: %7; font-size: 12px; background: transparent; }"
             "QLabel#historyFlags { color: %4; font-family: %7; font-size: 10px; font-weight: 600; "
             "background: transparent; }")
      .arg(tokens.overlay.name(), css_rgba(tokens.borderStrong), tokens.textFaint.name(), tokens.accent.name(),
           css_rgba(tokens.accentDim), tokens.text.name(), css_mono_families(tokens.mono),
           points_of_pixels(10.5, menu));
}

}  // namespace

SearchHistoryMenu::SearchHistoryMenu(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("historyMenu"));
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(6, 2, 2, 0);
  header->addWidget(plain_label(QStringLiteral("historyHeader"), tr("Recent searches").toUpper(), this), 1);
  auto* clear = new QToolButton(this);
  clear->setObjectName(QStringLiteral("historyClear"));
  clear->setText(tr("Clear"));
  clear->setAutoRaise(true);
  // Clicking Clear must not take the focus from the menu, or the arrow keys would stop reaching
  // keyPressEvent.
  clear->setFocusPolicy(Qt::NoFocus);
  header->addWidget(clear, 0);
  layout->addLayout(header);

  list_ = search_popup::make_list(QStringLiteral("historyMenuList"), this);
  layout->addWidget(list_);
  layout->addWidget(
      plain_label(QStringLiteral("historyHint"), tr("↑ ↓ — select · Enter — search · Del — remove"), this));

  connect(clear, &QToolButton::clicked, this, &SearchHistoryMenu::clearRequested);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
}

void SearchHistoryMenu::set_entries(const QList<search_history::Entry>& entries) {
  // Read before clear, which drops the current row along with the items.
  const int remembered = list_->currentRow();
  entries_ = entries;
  list_->clear();
  for (const search_history::Entry& entry : entries_) {
    auto* item = new QListWidgetItem(list_);
    QWidget* row = row_widget(entry);
    // The item does not size itself to its widget, so the row's height has to be set by hand.
    const QSize hint = row->sizeHint();
    if (hint.isValid()) item->setSizeHint(hint);
    list_->setItemWidget(item, row);
  }
  // With row 4 remembered and four entries left, row 3 becomes current; with none remembered (-1),
  // row 0 does.
  if (!entries_.isEmpty()) list_->setCurrentRow(std::max(0, std::min(remembered, int(entries_.size()) - 1)));
}

void SearchHistoryMenu::popup_under(QWidget* anchor) {
  if (!anchor) return;
  // Set at each opening, so a theme changed since the last one takes effect here.
  setStyleSheet(menu_style(ThemeManager::instance().tokens(), this));
  search_popup::show_under(*this, *list_, *anchor, kMaxListHeight, kMinWidth);
  setFocus(Qt::OtherFocusReason);
}

std::optional<search_history::Entry> SearchHistoryMenu::current_entry() const {
  const int row = list_->currentRow();
  if (row < 0 || row >= entries_.size()) return std::nullopt;
  return entries_[row];
}

void SearchHistoryMenu::choose(int row) {
  if (row < 0 || row >= entries_.size()) return;
  // A copy: the owner may refill the menu from its handler.
  const search_history::Entry entry = entries_[row];
  // Hiding runs hideEvent at once, so the owner gets closed before chosen.
  hide();
  emit chosen(entry);
}

void SearchHistoryMenu::keyPressEvent(QKeyEvent* event) {
  const int rows = list_->count();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      choose(list_->currentRow());
      return;
    case Qt::Key_Delete:
      // The signal carries a copy, so the handler may refill entries_ while it still uses the
      // entry.
      if (const std::optional<search_history::Entry> entry = current_entry()) emit removeRequested(*entry);
      return;
    case Qt::Key_Up:
      // From the top row, or with no current row, Up goes to the last one.
      if (rows > 0) list_->setCurrentRow(list_->currentRow() <= 0 ? rows - 1 : list_->currentRow() - 1);
      return;
    case Qt::Key_Down:
      // No current row counts as -1, so Down starts at the top.
      if (rows > 0) list_->setCurrentRow((std::max(list_->currentRow(), -1) + 1) % rows);
      return;
    default:
      // Escape ends up here: the base class closes a popup on it.
      QFrame::keyPressEvent(event);
  }
}

void SearchHistoryMenu::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  emit closed();
}

}  // namespace kiv_app
