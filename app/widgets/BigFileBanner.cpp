/*
 * Shows a one-line notice with a link and a close box, all painted and hit-tested by the widget
 * itself. setInfo composes the text and shows the strip; clear and dismiss hide it, and only
 * dismiss emits a signal. The rectangle methods derive the geometry from the current width and
 * font, and painting and mouse handling both call them for the link, so it is clickable exactly
 * where it is drawn.
 */
#include "app/widgets/BigFileBanner.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

namespace {

QString learn_more_text() { return BigFileBanner::tr("Learn more"); }

constexpr double kGiB = 1'073'741'824.0;
constexpr double kMiB = 1'048'576.0;

}  // namespace

// The unit is chosen before rounding, so one byte below 1 GiB reads "1024.0 MB" in English, not
// "1.00 GB".
QString big_file_size_text(std::uint64_t bytes) {
  const auto size = static_cast<double>(bytes);
  // In the interface language's digits: "22,4 MB" in Spanish.
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return size >= kGiB ? BigFileBanner::tr("%1 GB").arg(locale.toString(size / kGiB, 'f', 2))
                      : BigFileBanner::tr("%1 MB").arg(locale.toString(size / kMiB, 'f', 1));
}

BigFileBanner::BigFileBanner(QWidget* parent) : QWidget(parent) {
  // Tab can reach the banner for the keyboard link, while a click does not take the focus from
  // elsewhere.
  setFocusPolicy(Qt::TabFocus);
  // Without tracking, move events arrive only while a button is held and the cursor over the link
  // would not change.
  setMouseTracking(true);
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this,
          qOverload<>(&QWidget::update));
  // An explicit hide keeps the banner hidden when its parent is shown, until setInfo calls show().
  hide();
}

void BigFileBanner::setInfo(const QString& file, const QString& size, const QString& mode,
                            const QStringList& features) {
  const QString paused =
      features.isEmpty() ? tr("some features") : features.join(QStringLiteral(", "));
  // One arg() call with all four strings replaces them in a single pass, so a file name containing
  // "%2" is left as it is.
  text = tr("%1 is %2 — opened in %3 mode via mmap. %4 are paused for responsiveness.")
             .arg(file, size, mode, paused);
  setToolTip(
      tr("Large files are memory-mapped and some expensive features are paused to keep "
         "editing responsive. They resume automatically for smaller files."));
  // Kept apart from isVisible(), which is also false while a parent is hidden.
  shown = true;
  show();
  updateGeometry();
  // show() does nothing on a banner that is already visible, so new text needs its own repaint.
  update();
}

void BigFileBanner::clear() {
  text.clear();
  shown = false;
  hide();
}

// Unlike clear, this keeps the text, so message() still returns it afterwards.
void BigFileBanner::dismiss() {
  shown = false;
  hide();
  emit dismissedByUser();
}

QFont BigFileBanner::text_font() const {
  QFont text_font = font();
  text_font.setPixelSize(kTextPixelSize);
  return text_font;
}

QSize BigFileBanner::sizeHint() const {
  return {0, QFontMetrics(text_font()).height() + kVerticalPadding};
}

QRect BigFileBanner::close_rect() const {
  return {width() - kCloseInset, (height() - kCloseSide) / 2, kCloseSide, kCloseSide};
}

// Right-aligned, but never left of kMessageLeft. With a width of 300 and a 60 px text, left is 300
// - 38 - 60 = 202. At width 90 it is held at 40, which leaves 12 px and an elided link.
QRect BigFileBanner::help_link_rect() const {
  const int w = width();
  // Rounded up: a link one fraction of a pixel too narrow would be elided.
  const int advance =
      static_cast<int>(std::ceil(QFontMetricsF(text_font()).horizontalAdvance(learn_more_text())));
  const int left = std::max(w - kLinkInset - advance, kMessageLeft);
  if (left >= w - kLinkInset) return {};
  return {left, 0, w - kLinkInset - left, height()};
}

int BigFileBanner::link_left() const {
  const QRect link = help_link_rect();
  return link.isEmpty() ? width() - kCloseInset : link.left();
}

// With the link at 202 the width is 202 - 10 - 40 = 152. In a narrow banner it turns negative,
// which isEmpty() reports and paintEvent checks before drawing.
QRect BigFileBanner::message_rect() const {
  return {kMessageLeft, 0, link_left() - kMessageGap - kMessageLeft, height()};
}

void BigFileBanner::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const int w = width();
  const int h = height();
  const int m = h / 2;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), with_alpha(tokens.warn, 0.10));

  painter.setPen(QPen(tokens.border, 1));
  painter.drawLine(QPoint(0, h - 1), QPoint(w, h - 1));

  QPainterPath triangle;
  triangle.moveTo(22, m - 6);
  triangle.lineTo(14, m + 6);
  triangle.lineTo(30, m + 6);
  triangle.closeSubpath();
  painter.fillPath(triangle, tokens.warn);
  painter.setPen(QPen(tokens.bg, 1.4));
  painter.drawLine(QPoint(22, m - 2), QPoint(22, m + 2));
  painter.drawPoint(QPoint(22, m + 4));

  const QFont font = text_font();
  const QFontMetrics metrics(font);
  painter.setFont(font);
  const QRect message = message_rect();
  if (!message.isEmpty()) {
    painter.setPen(tokens.text);
    painter.drawText(message, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text, Qt::ElideRight, message.width()));
  }

  const QRect link = help_link_rect();
  if (!link.isEmpty()) {
    QFont link_font = font;
    // The underline is the only sign that the banner has the keyboard focus.
    link_font.setUnderline(hasFocus());
    painter.setFont(link_font);
    painter.setPen(tokens.accent);
    painter.drawText(link, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(learn_more_text(), Qt::ElideRight, link.width()));
  }

  const int top = (h - kCloseSide) / 2;
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(tokens.textDim, 1.4));
  // The cross starts 3 px inside close_rect: w - 28 + 3 = w - 25. These literals must follow if
  // kCloseInset or kCloseSide changes.
  painter.drawLine(QPoint(w - 25, top + 3), QPoint(w - 18, top + 10));
  painter.drawLine(QPoint(w - 18, top + 3), QPoint(w - 25, top + 10));
}

void BigFileBanner::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint position = event->position().toPoint();
    if (close_rect().contains(position)) {
      dismiss();
      return;
    }
    if (help_link_rect().contains(position)) {
      emit learnMoreRequested();
      return;
    }
  }
  // Other presses go to the base class, which ignores them so that they can reach the parent.
  QWidget::mousePressEvent(event);
}

void BigFileBanner::mouseMoveEvent(QMouseEvent* event) {
  const bool over_link = help_link_rect().contains(event->position().toPoint());
  setCursor(over_link ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QWidget::mouseMoveEvent(event);
}

void BigFileBanner::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      emit learnMoreRequested();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

}  // namespace kiv_app
