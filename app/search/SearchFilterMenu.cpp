/*
 * A popup that offers file sets and the typed pattern as filters for a search. The owner feeds it
 * groups, the current filter and the typed text; it changes none of them and only reports picks
 * and its closing by signals. New groups or text rebuild the rows, while a new filter just redraws
 * their marks. Rows carry their set's id as item data, which links clicks and redraws to the sets.
 * Keys go on to the key target, so typing can continue while the popup is open.
 */
#include "app/search/SearchFilterMenu.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/search/SearchPopup.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

// Where a set row keeps its id; the pattern row holds an empty one.
constexpr int kIdRole = Qt::UserRole;
// Where a heading keeps its group's title.
constexpr int kHeadingRole = Qt::UserRole + 1;

QString menu_style(const ThemeTokens& tokens) {
  return QStringLiteral(
             "QFrame#filterMenu { background: %1; border: 1px solid %2; border-radius: 4px; }"
             "QListWidget { background: transparent; color: %3; outline: none; }"
             "QListWidget::item:hover { background: %4; }"
             "QLabel#filterMenuHint { color: %5; font-size: 11px; padding: 2px 6px; }")
      .arg(tokens.chrome2.name(), tokens.borderStrong.name(), tokens.text.name(), tokens.accentDim.name(),
           tokens.textFaint.name());
}

// An empty body, as when nothing is typed, keeps every set.
bool matches(const FilterSetItem& set, const QString& body) {
  return body.isEmpty() || set.title.contains(body, Qt::CaseInsensitive) || set.id.contains(body, Qt::CaseInsensitive);
}

}  // namespace

SearchFilterMenu::SearchFilterMenu(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("filterMenu"));
  // The popup is not meant to hold the focus; keys that still reach it are forwarded by the
  // handlers below.
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  list_ = search_popup::make_list(QStringLiteral("filterMenuList"), this);
  layout->addWidget(list_);
  hint_ = new QLabel(tr("! before a pattern — exclude"), this);
  hint_->setObjectName(QStringLiteral("filterMenuHint"));
  layout->addWidget(hint_);
  connect(list_, &QListWidget::itemClicked, this, &SearchFilterMenu::on_item_clicked);
  setStyleSheet(menu_style(ThemeManager::instance().tokens()));
}

void SearchFilterMenu::set_groups(const FilterSetGroups& groups) {
  groups_ = groups;
  rebuild();
}

void SearchFilterMenu::set_filter(const SearchFilter& filter) {
  // Rows stay in place here, since the filter affects only their marks and colours, not which sets
  // are listed.
  filter_ = filter;
  refresh_rows();
}

void SearchFilterMenu::set_text(const QString& text) {
  text_ = text;
  rebuild();
}

void SearchFilterMenu::rebuild() {
  // Deletes the items and their labels, so no row pointer may be kept across a rebuild.
  list_->clear();
  // The exclamation mark only chooses the wording and is cut before matching: "!cpp" offers
  // "Exclude cpp" and lists the sets that match "cpp".
  const bool exclude = text_.startsWith(QLatin1Char('!'));
  const QString body = (exclude ? text_.mid(1) : text_).trimmed();
  if (!text_.trimmed().isEmpty()) {
    auto* pattern = new QListWidgetItem((exclude ? tr("Exclude %1") : tr("Include %1")).arg(body) +
                                            QStringLiteral(" · Enter"),
                                        list_);
    // The empty id is what makes a click on this row emit patternClicked.
    pattern->setData(kIdRole, QString());
  }
  add_group(tr("Languages"), groups_.languages, body);
  add_group(tr("Purpose"), groups_.purposes, body);
  add_group(tr("Yours"), groups_.yours, body);
  add_group(tr("Project"), groups_.project, body);
}

void SearchFilterMenu::add_group(const QString& title, const QList<FilterSetItem>& sets, const QString& body) {
  // Points into `sets`, which outlives this call. Collecting first lets a group without matches go
  // without its heading.
  QList<const FilterSetItem*> kept;
  for (const FilterSetItem& set : sets)
    if (matches(set, body)) kept.append(&set);
  if (kept.isEmpty()) return;
  auto* heading = new QListWidgetItem(title.toUpper(), list_);
  heading->setData(kHeadingRole, title);
  // No flags means neither selectable nor enabled; on_item_clicked relies on the latter to ignore
  // headings.
  heading->setFlags(Qt::NoItemFlags);
  for (const FilterSetItem* set : kept) {
    auto* item = new QListWidgetItem(list_);
    item->setData(kIdRole, set->id);
    auto* label = new QLabel(row_html(*set));
    label->setTextFormat(Qt::RichText);
    // Lets the mouse through to the list, which does the hovering and click reporting.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The list takes ownership of the label. This must come before measuring, as it gives the
    // label its parent and so its style.
    list_->setItemWidget(item, label);
    // Measured in the menu's style, which the label takes from its new parent.
    label->ensurePolished();
    const QSize hint = label->sizeHint();
    if (hint.isValid()) item->setSizeHint(hint + QSize(0, 4));
  }
}

void SearchFilterMenu::refresh_rows() {
  const QList<FilterSetItem>* groups[] = {&groups_.languages, &groups_.purposes, &groups_.yours, &groups_.project};
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    auto* label = qobject_cast<QLabel*>(list_->itemWidget(item));
    // Headings and the pattern row have no label, and nothing in them depends on the filter.
    if (!label) continue;
    const QString id = item->data(kIdRole).toString();
    // An id in several groups shows the last group's set.
    for (const QList<FilterSetItem>* group : groups)
      for (const FilterSetItem& set : *group)
        if (set.id == id) label->setText(row_html(set));
  }
}

QString SearchFilterMenu::row_html(const FilterSetItem& item) const {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // Rich text drops leading spaces; non-breaking ones keep an unmarked
  // title in line with the marked ones.
  QString mark = QStringLiteral("\u00A0\u00A0");
  QColor color = tokens.text;
  // Inclusion is tested first, so an id in both lists shows "+".
  if (filter_.include_sets.contains(item.id)) {
    mark = QStringLiteral("+ ");
    color = tokens.accent;
  } else if (filter_.exclude_sets.contains(item.id)) {
    mark = QStringLiteral("! ");
    color = tokens.accent;
  }
  QString patterns = item.patterns.join(QStringLiteral(", "));
  // The ellipsis comes on top of the limit, so a cut text has kPatternChars + 1 characters.
  if (patterns.size() > kPatternChars) patterns = patterns.first(kPatternChars) + QChar(0x2026);
  // Titles and patterns are escaped so that "<" or "&" in them shows as typed. The single arg call
  // fills all places at once, so a "%1" inside a title is not replaced.
  return QStringLiteral("<span style='color:%1'>%2%3</span> <span style='color:%4; font-size:10px'>%5</span>")
      .arg(color.name(), mark.toHtmlEscaped(), item.title.toHtmlEscaped(), tokens.textFaint.name(),
           patterns.toHtmlEscaped());
}

void SearchFilterMenu::popup_under(QWidget* anchor) {
  if (!anchor) return;
  search_popup::show_under(*this, *list_, *anchor, kMaxListHeight, kMinWidth);
}

void SearchFilterMenu::on_item_clicked(QListWidgetItem* item) {
  // The list reports clicks on disabled rows too; a heading is no pick (it
  // would otherwise count as the pattern row and add the typed text).
  if (!item || !(item->flags() & Qt::ItemIsEnabled)) return;
  // Set ids must not be empty, or a click on the set would count as the pattern row.
  const QString id = item->data(kIdRole).toString();
  if (!id.isEmpty())
    emit setClicked(id);
  else
    emit patternClicked();
}

void SearchFilterMenu::forward(QEvent* event) {
  // Delivered synchronously, and the event stays owned by the caller. Without a target it is
  // dropped.
  if (key_target_) QCoreApplication::sendEvent(key_target_, event);
}

void SearchFilterMenu::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape closes the popup and is not passed on, so the key target does not act on the same
    // press.
    hide();
    return;
  }
  forward(event);
}

void SearchFilterMenu::keyReleaseEvent(QKeyEvent* event) { forward(event); }

void SearchFilterMenu::inputMethodEvent(QInputMethodEvent* event) { forward(event); }

void SearchFilterMenu::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  // Sent from here rather than from the Escape branch, so that closing by a click outside is
  // reported too.
  emit closed();
}

}  // namespace kiv_app
