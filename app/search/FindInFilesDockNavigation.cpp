// Moving through the results: opening and folding rows, the pinned file
// header, the position tip of the scroll bar, the line window that follows
// the view, the preview of the selected hit, and the panel's side of the
// recent-searches menu.
#include "app/search/FindInFilesDock.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

#include "app/find/FindIcon.h"
#include "app/search/SearchFragment.h"
#include "app/search/SearchHistoryMenu.h"
#include "app/search/SearchResultDelegate.h"
#include "app/search/SearchResultModel.h"
#include "app/search/StickyFileHeader.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

// An invalid index passes as a file row too, because its empty value converts to 0. Callers rule
// it out first.
bool is_file_row(const QModelIndex& index) { return index.data(SearchResultModel::KindRole).toInt() == 0; }

// The index is invalid when the rows end above the middle of the view.
QModelIndex centre_index(const QTreeView& tree) {
  const QWidget* viewport = tree.viewport();
  return tree.indexAt(QPoint(viewport->width() / 2, viewport->height() / 2));
}

}  // namespace

// Folds or unfolds a file row; a line row asks for its file to be opened at the first match of
// that line.
void FindInFilesDock::activate_row(const QModelIndex& index) {
  if (!index.isValid()) return;
  if (is_file_row(index)) {
    model_->toggle_collapsed(index.row());
    return;
  }
  emit openFileRequested(index.data(SearchResultModel::PathRole).toString(),
                         index.data(SearchResultModel::LineNumberRole).toInt(),
                         index.data(SearchResultModel::FirstMatchColumnRole).toInt());
}

// Returns true for the keys it has used up. Escape counts as used only while something is
// selected; otherwise it goes on to whoever handles it next.
bool FindInFilesDock::tree_event(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    activate_row(result_tree_->currentIndex());
    return true;
  }
  if (key == Qt::Key_Escape && result_tree_->selectionModel()->hasSelection()) {
    // This drops the current index along with the selection, so a Return right after it finds an
    // invalid index and does nothing.
    result_tree_->selectionModel()->clear();
    return true;
  }
  return false;
}

// Takes over left clicks on the chevron of a file row and leaves the rest to the tree. Double
// clicks are included because the second press of a quick pair arrives as one; without them every
// other quick click would be lost.
bool FindInFilesDock::viewport_event(QEvent* event) {
  if (event->type() == QEvent::Resize) {
    update_sticky();
    return false;
  }
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const QPoint at = mouse->position().toPoint();
  const QModelIndex index = result_tree_->indexAt(at);
  if (!index.isValid() || !is_file_row(index) ||
      !SearchResultDelegate::hits_chevron(result_tree_->visualRect(index), at))
    return false;
  // The tree doesn't get to see this press, so the row has to be made current here.
  result_tree_->setCurrentIndex(index);
  model_->toggle_collapsed(index.row());
  return true;
}

// The row in the middle stands for the view. If the rows don't reach that far, the window is left
// where it is.
void FindInFilesDock::follow_view() {
  const QModelIndex centre = centre_index(*result_tree_);
  if (centre.isValid()) model_->ensure_window_around(centre.row());
}

// Folds or unfolds all files and keeps the file at the top of the view in place. The file is
// remembered by its number, because row numbers shift when lines appear or vanish.
void FindInFilesDock::toggle_collapse_all() {
  const QModelIndex top = result_tree_->indexAt(QPoint(0, 0));
  const int anchor = top.isValid() ? model_->file_of_row(top.row()) : -1;
  model_->set_all_collapsed(!model_->collapse_new());
  // Scrolling needs the positions of the new rows, so the layout is done now and not on a later
  // turn.
  result_tree_->doItemsLayout();
  const int row = model_->row_of_file(anchor);
  if (row >= 0) result_tree_->scrollTo(model_->index(row), QAbstractItemView::PositionAtTop);
  update_collapse_button();
  // Both this and follow_view ask which rows are in view, so they come after the scrolling.
  update_sticky();
  follow_view();
}

// The icon and the tip show what a click will do, not the present state. Without a model the files
// count as unfolded.
void FindInFilesDock::update_collapse_button() {
  if (!collapse_button_) return;
  const bool all_collapsed = model_ && model_->collapse_new();
  collapse_button_->setIcon(find_icon(all_collapsed ? FindGlyph::ExpandAll : FindGlyph::CollapseAll,
                                      ThemeManager::instance().tokens().textFaint, 14));
  collapse_button_->setToolTip(all_collapsed ? tr("Expand all") : tr("Collapse all"));
}

void FindInFilesDock::update_sticky() {
  if (!sticky_header_ || !result_tree_) return;
  ++sticky_runs_;
  const QModelIndex top = result_tree_->indexAt(QPoint(0, 0));
  const int file = top.isValid() ? model_->file_of_row(top.row()) : -1;
  if (file < 0 || is_file_row(top)) {
    sticky_header_->hide();
    return;
  }
  // The file's own row, which has scrolled out above the view; the header is drawn from it.
  const QModelIndex header = model_->index(model_->row_of_file(file));
  sticky_header_->set_index(header);
  sticky_header_->setProperty("filePath", header.data(SearchResultModel::PathRole));
  sticky_header_->update();
  // The header lies over the rows and has no place in a layout, so its width is set here again
  // after each resize.
  sticky_header_->setGeometry(0, 0, result_tree_->viewport()->width(),
                              StickyFileHeader::row_height(*delegate_, header) + StickyFileHeader::kShadowHeight);
  sticky_header_->show();
  sticky_header_->raise();
}

void FindInFilesDock::schedule_sticky() {
  // Rows stream in by the thousand; the header follows once per turn.
  if (sticky_pending_) return;
  sticky_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the update, so a request that comes during it can book another turn.
    sticky_pending_ = false;
    update_sticky();
  });
}

// Places the tip beside the scroll bar during a drag. The value of the bar is used as a row
// number, which holds as long as the tree scrolls by rows.
void FindInFilesDock::update_scroll_tip() {
  if (!dragging_) return;
  const QScrollBar* bar = result_tree_->verticalScrollBar();
  const int value = bar->value();
  const qint64 before = model_->matches_before_row(value);
  // Matches the model has taken in but not yet put into the store count too, so the total doesn't
  // lag behind.
  const qint64 total = model_->store().match_count() + model_->pending_matches();
  const QLocale locale;
  scroll_tip_->setText((running_ ? tr("%1 of %2…") : tr("%1 of %2"))
                           .arg(locale.toString(before + 1), locale.toString(total)));
  scroll_tip_->adjustSize();
  const QPoint origin = bar->mapTo(result_tree_, QPoint(0, 0));
  const qint64 travel = std::max(0, bar->height() - scroll_tip_->height());
  // Maps the value to a height. A bar 400 high with a tip 20 high leaves 380 to travel; value 50
  // in a range of 0 to 200 gives 380 * 50 / 200 = 95. A bar with no range would divide by zero, so
  // the range is at least 1.
  qint64 range = static_cast<qint64>(bar->maximum()) - bar->minimum();
  if (range < 2) range = 1;
  const qint64 y = origin.y() + travel * (static_cast<qint64>(value) - bar->minimum()) / range;
  scroll_tip_->move(origin.x() - scroll_tip_->width() - 6, static_cast<int>(y));
  scroll_tip_->show();
  scroll_tip_->raise();
}

// Starting a running timer sets it back, so a quick run of selections doesn't load a preview for
// each.
void FindInFilesDock::schedule_fragment() { fragment_timer_->start(); }

// Shows the preview for the first selected row, or hides it when the toggle is off or nothing is
// selected.
void FindInFilesDock::update_fragment() {
  const QModelIndexList selected = result_tree_->selectionModel()->selectedIndexes();
  if (!fragment_button_->isChecked() || selected.isEmpty()) {
    fragment_->hide();
    return;
  }
  fragment_->show_target(fragment_target(selected.first()));
  // A preview already open keeps the height it has; the stored one is applied when it opens.
  if (!fragment_->isHidden()) return;
  fragment_->show();
  const int stored = QSettings().value(QString(kFragmentHeightKey), kDefaultFragmentHeight).toInt();
  const int total = splitter_->height();
  // Leaves 120 pixels for the results: with 400 in all and 300 stored, the preview gets 280. In a
  // very low panel the minimum height of the preview wins over those 120.
  int height = std::min(stored, total - 120);
  if (height <= kMinFragmentHeight) height = kMinFragmentHeight;
  splitter_->setSizes({total - splitter_->handleWidth() - height, height});
}

// A hidden pane has size 0 in the splitter, and storing that would lose the height the user chose.
void FindInFilesDock::store_fragment_height() {
  if (!fragment_->isHidden()) QSettings().setValue(QString(kFragmentHeightKey), splitter_->sizes().value(1));
}

// Copies what the preview needs out of the store, so the target doesn't depend on the store's rows
// after this. A file row leaves the line at -1 and the spans empty.
FragmentTarget FindInFilesDock::fragment_target(const QModelIndex& index) const {
  const SearchResultStore& store = model_->store();
  const SearchResultStore::RowRef ref = store.row(index.row());
  const StoredFile& file = store.file(ref.file);
  FragmentTarget target{file.path, file.display_dir, file.size, file.mtime_ms, file.rich, -1, {}, last_query_};
  if (ref.is_line) {
    target.line0 = store.line0(ref.file, ref.line);
    const std::span<const MatchSpan> spans = store.matches(ref.file, ref.line);
    target.spans = QList<MatchSpan>(spans.begin(), spans.end());
  }
  return target;
}

// If the stored value comes back through on_setting_changed, setChecked finds the button already
// in that state and emits nothing, so the two don't chase each other.
void FindInFilesDock::on_fragment_toggled(bool on) {
  SettingsStore::instance().setValue(QString(settings::kSearchShowFragment), on);
  update_fragment_button();
  fragment_timer_->start();
}

void FindInFilesDock::update_fragment_button() {
  if (!fragment_button_) return;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  fragment_button_->setIcon(
      find_icon(FindGlyph::Fragment, fragment_button_->isChecked() ? tokens.accent : tokens.textFaint, 14));
}

// The timer is stopped first; left running, it would bring the preview back after it was dropped.
void FindInFilesDock::drop_fragment() {
  fragment_timer_->stop();
  fragment_->clear();
  fragment_->hide();
}

void FindInFilesDock::open_history_menu() {
  refresh_history_rows();
  update_history_icon(true);
  history_menu_->popup_under(search_field_);
}

void FindInFilesDock::refresh_history_rows() { history_menu_->set_entries(SearchHistoryStore::instance().entries()); }

// Runs the chosen search at once. start_search then pushes the entry to the history again, as it
// does for each search it starts.
void FindInFilesDock::pick_history(const search_history::Entry& entry) {
  apply_entry(entry);
  start_search();
}

// The toggles are set with their signals blocked, so three changes in a row don't set off anything
// before the entry is complete. An error shown for the earlier pattern no longer applies and is
// cleared.
void FindInFilesDock::apply_entry(const search_history::Entry& entry) {
  search_edit_->setText(entry.query);
  const std::pair<QToolButton*, bool> toggles[] = {
      {case_toggle_, entry.matchCase}, {word_toggle_, entry.wholeWord}, {regex_toggle_, entry.regex}};
  for (const auto& [toggle, on] : toggles) {
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(on);
  }
  clear_regex_error();
}

// Draws clock and chevron into one pixmap of 24 by 14: the clock takes 0 to 14, then one pixel of
// space, then the chevron from 15 to 24.
void FindInFilesDock::update_history_icon(bool open) {
  if (!history_button_) return;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const QColor color = open ? tokens.accent : tokens.textFaint;
  const qreal ratio = devicePixelRatioF();
  QPixmap pixmap = blank_pixmap(24, 14, ratio);
  {
    // The painter ends with this block, because a pixmap must not be used elsewhere while it is
    // being painted on.
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, find_icon(FindGlyph::History, color, 14).pixmap(QSize(14, 14), ratio));
    painter.drawPixmap(15, 2, find_icon(FindGlyph::Chevron, color, 9).pixmap(QSize(9, 9), ratio));
  }
  history_button_->setIcon(QIcon(pixmap));
  history_button_->setIconSize(QSize(24, 14));
}

}  // namespace kiv_app
