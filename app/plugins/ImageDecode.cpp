/*
 * Tries the SVG renderer when the bytes look like SVG, and Qt's general image decoders otherwise
 * or when rendering fails.
 */
#include "app/plugins/ImageDecode.h"

#include "app/plugins/ImageDecodeDetail.h"

namespace kiv_app {

QImage decode_image(const QByteArray& bytes, const QString& mime) {
  if (image_decode_detail::looks_like_svg(bytes, mime)) {
    const QImage rendered = image_decode_detail::render_svg(bytes);
    if (!rendered.isNull()) return rendered;
  }
  return QImage::fromData(bytes);
}

}  // namespace kiv_app
