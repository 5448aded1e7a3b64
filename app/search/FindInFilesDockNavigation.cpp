// Moving through the results, the preview, and the panel's side of the
// recent-searches menu.
#include "app/search/FindInFilesDock.h"

#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include "app/find/FindIcon.h"
#include "app/search/SearchResultModel.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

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

void FindInFilesDock::update_collapse_button() {
  if (!collapse_button_) return;
  const bool all_collapsed = model_ && model_->collapse_new();
  collapse_button_->setIcon(find_icon(all_collapsed ? FindGlyph::ExpandAll : FindGlyph::CollapseAll,
                                      ThemeManager::instance().tokens().textFaint, 14));
  collapse_button_->setToolTip(all_collapsed ? tr("Expand all") : tr("Collapse all"));
}

void FindInFilesDock::update_history_icon(bool open) {
  if (!history_button_) return;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const QColor color = open ? tokens.accent : tokens.textFaint;
  const qreal ratio = devicePixelRatioF();
  QPixmap pixmap = blank_pixmap(24, 14, ratio);
  {
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, find_icon(FindGlyph::History, color, 14).pixmap(QSize(14, 14), ratio));
    painter.drawPixmap(15, 2, find_icon(FindGlyph::Chevron, color, 9).pixmap(QSize(9, 9), ratio));
  }
  history_button_->setIcon(QIcon(pixmap));
  history_button_->setIconSize(QSize(24, 14));
}

}  // namespace kiv_app
