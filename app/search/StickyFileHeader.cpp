/*
 * Paints one row of the results list a second time by giving the delegate the stored index, then
 * draws a border line and a fading shadow below it. The persistent index follows its row as the
 * model changes, and painting stops once that row is gone.
 */
#include "app/search/StickyFileHeader.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionViewItem>

#include "app/search/SearchResultDelegate.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

StickyFileHeader::StickyFileHeader(SearchResultDelegate* delegate, QWidget* parent)
    : QWidget(parent), delegate_(delegate) {
  setObjectName(QStringLiteral("stickyHeader"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

int StickyFileHeader::row_height(const SearchResultDelegate& delegate, const QModelIndex& index) {
  return delegate.sizeHint(QStyleOptionViewItem(), index).height();
}

void StickyFileHeader::paintEvent(QPaintEvent*) {
  if (!index_.isValid() || !delegate_) return;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const int h = row_height(*delegate_, index_);
  const int w = width();
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, w, h), tokens.panel);
  // The list's own font and palette, so the pinned row looks like the rows.
  QStyleOptionViewItem option;
  option.initFrom(this);
  // initFrom sets the rect to the whole widget, shadow strip included, so the row's own rect has
  // to be set after it.
  option.rect = QRect(0, 0, w, h);
  delegate_->paint(&painter, option, index_);
  painter.setPen(tokens.border);
  // For h = 20 the line lies at y = 19, the row's last pixel line, and the shadow starts at y =
  // 20.
  painter.drawLine(0, h - 1, w, h - 1);
  QLinearGradient shadow(0, h, 0, height());
  shadow.setColorAt(0, QColor(0, 0, 0, 60));
  shadow.setColorAt(1, QColor(0, 0, 0, 0));
  painter.fillRect(QRect(0, h, w, height() - h), shadow);
}

}  // namespace kiv_app
