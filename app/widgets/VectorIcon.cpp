/*
 * Wraps SVG elements in a complete document with the stroke colour written in, then renders that
 * into a transparent pixmap for the icon.
 */
#include "app/widgets/VectorIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

namespace kiv_app {

QByteArray vector_icon_document(const QString& body, const QColor& color) {
  return QStringLiteral(
             "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' "
             "stroke='%1' stroke-opacity='%2' stroke-width='1.6' stroke-linecap='round' "
             "stroke-linejoin='round'>%3</svg>")
      .arg(color.name(QColor::HexRgb), QString::number(color.alphaF(), 'f', 3), body)
      .toUtf8();
}

QIcon vector_icon(const QString& body, const QColor& color, int size) {
  QSvgRenderer renderer(vector_icon_document(body, color));
  if (!renderer.isValid()) return {};
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal ratio = std::max(screen ? screen->devicePixelRatio() : 1.0, kMinIconPixelRatio);
  // Size 16 at a screen ratio of 1 is raised to ratio 2, giving 32 pixels.
  const int pixels = static_cast<int>(std::lround(ratio * size));
  QPixmap pixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  // Set before the painter is made, so that drawing below is in logical units of `size`.
  pixmap.setDevicePixelRatio(ratio);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  renderer.render(&painter, QRectF(0.5, 0.5, size - 1, size - 1));
  // Painting has to end before the pixmap is handed to the icon.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace kiv_app
