/*
 * Measures and paints the document tabs and turns clicks on them into close and new-tab requests.
 * Measuring and painting share the same padding and the same star-stripped title, so the room
 * reserved for a title matches what is drawn in it. Mouse moves keep a hover flag that painting
 * reads to swap the unsaved-changes dot for a cross. A close needs both the press and the release
 * on the current tab's close square; other mouse input goes on to QTabBar.
 */
#include "app/tabs/EditorTabBar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/tabs/FileTypeMarks.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

QString without_one_star(QString text) {
  if (text.endsWith(QLatin1Char('*'))) text.chop(1);
  return text;
}

}  // namespace

EditorTabBar::EditorTabBar(QWidget* parent) : QTabBar(parent) {
  setExpanding(false);
  // Tabs keep the width of their whole title and the bar scrolls when they
  // do not fit. With a style whose tabs elide, Qt would squeeze some tabs
  // below that width instead, cutting short titles at random.
  setElideMode(Qt::ElideNone);
  setDrawBase(false);
  setMovable(true);
  // Without tracking, moves arrive only while a button is held, and the hover flag would miss a
  // plain pass over the close button.
  setMouseTracking(true);
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this,
          qOverload<>(&QWidget::update));
}

QSize EditorTabBar::sizeHint() const {
  QSize hint = QTabBar::sizeHint();
  if (count() == 0) hint.setHeight(ThemeManager::instance().tokens().tabH);
  return hint;
}

int EditorTabBar::title_advance(const QString& title) const {
  // Rounded up: an advance rounded down to whole pixels leaves a title a
  // fraction too wide for its tab, and it would always be elided.
  return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(title)));
}

QSize EditorTabBar::tabSizeHint(int index) const {
  const int advance = title_advance(without_one_star(tabText(index)));
  // An advance of 100 gives a tab 157 wide. An advance of 200 would need 257 and is cut to 200,
  // which leaves 143 for the title.
  return {std::clamp(advance + kTabPadding, kMinTabWidth, kMaxTabWidth),
          ThemeManager::instance().tokens().tabH};
}

QRect EditorTabBar::close_rect(int index) const {
  const QRect tab = tabRect(index);
  const int center_y = (tab.top() + tab.bottom()) / 2;
  // QRect::right() is the last column inside the tab, hence the + 1. For a tab at 0 that is 157
  // wide, right() is 156 and the square covers columns 130 to 143, with 13 columns free after it.
  return {tab.right() - kCloseInset - kCloseSide + 1, center_y - kCloseSide / 2, kCloseSide,
          kCloseSide};
}

QRect EditorTabBar::title_rect(int index) const {
  // A tab is sized to fit its title's advance plus kTabPadding, so the title
  // gets exactly that advance and is elided only where the width clamp cut it.
  const QRect tab = tabRect(index);
  return {tab.left() + kTitleInset, tab.top(), tab.width() - kTabPadding, tab.height()};
}

QString EditorTabBar::shown_title(int index) const {
  return fontMetrics().elidedText(without_one_star(tabText(index)), Qt::ElideRight,
                                  title_rect(index).width());
}

QString EditorTabBar::mark_extension(int index) const {
  QString name = tabToolTip(index);
  if (name.isEmpty()) name = tabText(index);
  while (name.endsWith(QLatin1Char('*'))) name.chop(1);
  return mark_extension_of(name);
}

void EditorTabBar::paintEvent(QPaintEvent*) {
  const ThemeManager& theme = ThemeManager::instance();
  const ThemeTokens& tokens = theme.tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), tokens.chrome);

  const int current = currentIndex();
  const bool accent_on_top = tokens.chromeKind == QLatin1String("mac");
  for (int index = 0; index < count(); ++index) {
    const QRect tab = tabRect(index);
    const int center_y = (tab.top() + tab.bottom()) / 2;
    const bool is_current = index == current;
    // Paired with the restore at the end of the loop, so one tab's pen and brush do not carry over
    // to the next.
    painter.save();
    if (is_current) painter.fillRect(tab, tokens.bg);

    painter.setPen(QPen(tokens.border, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Through the middle of the last column, so the antialiased line stays
    // one crisp pixel wide inside the tab.
    const qreal edge_x = tab.right() + 0.5;
    painter.drawLine(QLineF(edge_x, tab.top(), edge_x, tab.bottom() + 1));

    if (is_current) {
      // The bar is two pixels high, so starting at bottom() - 1 it fills the tab's last two rows.
      const int bar_top = accent_on_top ? tab.top() : tab.bottom() - 1;
      painter.fillRect(QRect(tab.left(), bar_top, tab.width(), 2), tokens.accent);
    }

    draw_file_type_mark(painter, tab.left() + kMarkInset, center_y, mark_extension(index),
                        theme.mode(), tokens);

    painter.setPen(is_current ? tokens.text : tokens.textDim);
    painter.drawText(title_rect(index), Qt::AlignLeft | Qt::AlignVCenter, shown_title(index));

    const bool dirty = tabData(index).toBool();
    // A clean current tab has the cross, a dirty one its dot until the pointer is over the button.
    // Background tabs get the dot when dirty and nothing when clean, so they have no cross to
    // click.
    const bool cross = is_current && (!dirty || close_hover);
    if (cross) {
      QColor color = tokens.textDim;
      color.setAlphaF(0.6);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
      // The strokes span right() - 23 to right() - 16, which centres them in the close square of
      // right() - 26 to right() - 13. The offsets are written out here, so a change to kCloseSide
      // or kCloseInset must be repeated in them.
      painter.drawLine(QPoint(tab.right() - 23, center_y - 4),
                       QPoint(tab.right() - 16, center_y + 3));
      painter.drawLine(QPoint(tab.right() - 16, center_y - 4),
                       QPoint(tab.right() - 23, center_y + 3));
    } else if (dirty) {
      const QRect button = close_rect(index);
      const QPoint middle(button.left() + button.width() / 2, button.top() + button.height() / 2);
      painter.setPen(Qt::NoPen);
      painter.setBrush(is_current ? tokens.text : tokens.textDim);
      painter.drawEllipse(QRect(middle.x() - 3, middle.y() - 3, 6, 6));
    }
    painter.restore();
  }
}

bool EditorTabBar::over_current_close(const QPoint& position) const {
  const int current = currentIndex();
  // The current index is -1 when the bar has no tabs.
  return current >= 0 && close_rect(current).contains(position);
}

void EditorTabBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    close_pressed = over_current_close(event->position().toPoint());
  // The base call comes last because it may make the pressed tab current, and the test above must
  // see the tab that was current before.
  QTabBar::mousePressEvent(event);
}

void EditorTabBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The exchange stands first so that every left release clears the flag, also one off the
    // button; dragging away before letting go thus cancels the close.
    const bool closing =
        std::exchange(close_pressed, false) && over_current_close(event->position().toPoint());
    if (closing) {
      emit tabCloseRequested(currentIndex());
      return;
    }
  }
  QTabBar::mouseReleaseEvent(event);
}

void EditorTabBar::mouseDoubleClickEvent(QMouseEvent* event) {
  // tabAt() is negative where no tab lies; a double click on a tab goes to the base class.
  if (event->button() == Qt::LeftButton && tabAt(event->position().toPoint()) < 0) {
    emit newTabRequested();
    return;
  }
  QTabBar::mouseDoubleClickEvent(event);
}

void EditorTabBar::mouseMoveEvent(QMouseEvent* event) {
  const bool hover = over_current_close(event->position().toPoint());
  // Moves come often, so the bar is repainted only when the flag flips.
  if (hover != close_hover) {
    close_hover = hover;
    update();
  }
  QTabBar::mouseMoveEvent(event);
}

void EditorTabBar::leaveEvent(QEvent* event) {
  // No more moves arrive once the pointer is outside, so without this a dirty current tab would
  // keep its cross in place of the dot.
  if (close_hover) {
    close_hover = false;
    update();
  }
  QTabBar::leaveEvent(event);
}

}  // namespace kiv_app
