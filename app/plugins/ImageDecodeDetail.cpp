/*
 * Guesses from the type name or the leading bytes whether a picture is SVG, and draws one at a
 * size worked out from its default size. The guess may be wrong, as a gzip header alone passes it,
 * so the renderer's own validity test decides.
 */
#include "app/plugins/ImageDecodeDetail.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace kiv_app::image_decode_detail {

bool looks_like_svg(const QByteArray& bytes, const QString& mime) {
  if (mime.compare(QLatin1String("image/svg+xml"), Qt::CaseInsensitive) == 0) return true;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
      static_cast<unsigned char>(bytes[1]) == 0x8B)
    return true;
  return bytes.left(kSvgSniffBytes).toLower().contains("<svg");
}

QImage render_svg(const QByteArray& bytes) {
  QSvgRenderer renderer(bytes);
  if (!renderer.isValid()) return {};
  QSize size = renderer.defaultSize();
  if (size.width() < 1 || size.height() < 1) size = QSize(kSvgFallbackSide, kSvgFallbackSide);
  const double longer = std::max(size.width(), size.height());
  // A picture of 640 by 320 gets scale 2 and becomes 1280 by 640. One of 4096 by 1024 keeps scale
  // 1 here and is halved below to 2048 by 512.
  const double scale = std::max(kSvgMinSide / longer, 1.0);
  int width = static_cast<int>(std::lround(scale * size.width()));
  int height = static_cast<int>(std::lround(scale * size.height()));
  const int scaled_longer = std::max(width, height);
  if (scaled_longer > kSvgMaxSide) {
    const double shrink = static_cast<double>(kSvgMaxSide) / scaled_longer;
    // A sliver keeps one pixel rather than rounding away into a null image.
    width = std::max(1, static_cast<int>(std::lround(width * shrink)));
    height = std::max(1, static_cast<int>(std::lround(height * shrink)));
  }
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels, which would show wherever the SVG paints nothing.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  renderer.render(&painter);
  return image;
}

}  // namespace kiv_app::image_decode_detail
