/*
 * Turns SVG path data into line icons and paints them in small buttons. An icon's body is a string
 * of path elements, built on first use and then kept; diff_icon_pixmap renders it in a colour and
 * size through a cache, and paint_icon_button picks the colours for a button state and draws
 * through that same cache. The cache is shared by all callers and has no lock, so rendering has to
 * stay on one thread.
 */
#include "app/vcs/DiffIcons.h"

#include <QHash>
#include <QPainter>
#include <algorithm>

#include "app/widgets/VectorIcon.h"

namespace kiv_app {

namespace {

// Rendered pixmaps kept at most; a theme change brings new colours, and
// the cache starts over when it is full.
constexpr qsizetype kMaxCachedIcons = 64;
// A disabled button's icon and outline alpha.
constexpr double kDisabledAlpha = 0.6;

}  // namespace

QString icon_body(const QStringList& paths) {
  QString body;
  // The path goes into a single-quoted attribute unescaped, so it must not hold a single quote.
  for (const QString& path : paths) body += QStringLiteral("<path d='%1'/>").arg(path);
  return body;
}

namespace diff_icons {

const QString& branch() {
  static const QString body =
      icon_body({"M6 4v10", "M6 20a2 2 0 1 0 0-4 2 2 0 0 0 0 4z", "M6 6a2 2 0 1 0 0-4 2 2 0 0 0 0 4z",
                 "M18 10a2 2 0 1 0 0-4 2 2 0 0 0 0 4z", "M18 8c0 4-5 4-12 6"});
  return body;
}

const QString& history() {
  static const QString body = icon_body({"M12 7v5l3 2", "M3.5 12a8.5 8.5 0 1 0 2.6-6.1", "M3 4v3.5h3.5"});
  return body;
}

const QString& stage() {
  static const QString body =
      icon_body({"M12 3v9", "M8.5 8.5l3.5 3.5 3.5-3.5", "M4 15v3a1.5 1.5 0 0 0 1.5 1.5h13A1.5 1.5 0 0 0 20 18v-3"});
  return body;
}

const QString& unstage() {
  static const QString body =
      icon_body({"M12 12V3", "M8.5 6.5l3.5-3.5 3.5 3.5", "M4 15v3a1.5 1.5 0 0 0 1.5 1.5h13A1.5 1.5 0 0 0 20 18v-3"});
  return body;
}

const QString& discard() {
  static const QString body =
      icon_body({"M5 7h14", "M9 7V5.2A1.2 1.2 0 0 1 10.2 4h3.6A1.2 1.2 0 0 1 15 5.2V7",
                 "M6.5 7l1 12.2A1.2 1.2 0 0 0 8.7 20.4h6.6a1.2 1.2 0 0 0 1.2-1.2L17.5 7", "M10 11v5.5", "M14 11v5.5"});
  return body;
}

const QString& warning() {
  static const QString body = icon_body({"M12 4l9 16H3z", "M12 10v4", "M12 17.5h.01"});
  return body;
}

}  // namespace diff_icons

QPixmap diff_icon_pixmap(const QString& body, const QColor& color, int size) {
  static QHash<QString, QPixmap> cache;
  // rgba() includes the alpha, so a faded icon gets an entry of its own. The body is substituted
  // last, so nothing in it can be taken for a placeholder.
  const QString key = QStringLiteral("%1|%2|%3").arg(color.rgba()).arg(size).arg(body);
  if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;
  // Pixmaps already handed out survive the clearing: they are returned by value and share their
  // data by reference count.
  if (cache.size() >= kMaxCachedIcons) cache.clear();
  const QPixmap pixmap = vector_icon(body, color, size).pixmap(size, size);
  cache.insert(key, pixmap);
  return pixmap;
}

QRect paint_icon_button(QPainter& painter, const ThemeTokens& tokens, const QString& body, int x, int y,
                        bool destructive, BtnState state) {
  const QRect button(x, y, kIconButtonWidth, kIconButtonHeight);
  // At least 2: a theme radius of 0 gives 4 - 2 = 2, one of 8 gives 6.
  const qreal radius = std::max(tokens.radius, 4) - 2;
  QColor icon = tokens.textDim;
  QColor outline = tokens.border;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (state == BtnState::Hover) {
    icon = outline = destructive ? tokens.del : tokens.accent;
    painter.setPen(Qt::NoPen);
    painter.setBrush(destructive ? tokens.delBg : tokens.accentDim);
    painter.drawRoundedRect(button, radius, radius);
  } else if (state == BtnState::Disabled) {
    icon = tokens.textFaint;
    icon.setAlphaF(kDisabledAlpha);
    // Scaled, not set, so a translucent border stays fainter than a solid one: alpha 0.5 becomes
    // 0.3.
    outline.setAlphaF(outline.alphaF() * kDisabledAlpha);
  }
  // Half a pixel in, so the 1 px outline stays inside the button.
  painter.setPen(QPen(outline, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.drawPixmap(QRect(x + 6, y + 3, kIconButtonIcon, kIconButtonIcon),
                     diff_icon_pixmap(body, icon, kIconButtonIcon));
  painter.restore();
  // The rectangle is the same in each state, so a caller must itself refuse presses on a disabled
  // button.
  return button;
}

}  // namespace kiv_app
