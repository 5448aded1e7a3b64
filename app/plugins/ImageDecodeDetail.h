// Recognising SVG images among a rich document's images and turning them
// into bitmaps large enough to stay sharp on the page. Used by the rich-
// document builder for a reader's images and by the rich-text tab for images
// the user inserts.
//
//   if (image_decode_detail::looks_like_svg(bytes, mime)) image = image_decode_detail::render_svg(bytes);
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kiv_app::image_decode_detail {

// Leading bytes searched for "<svg" when neither the MIME type nor a gzip
// header says SVG.
inline constexpr qsizetype kSvgSniffBytes = 512;
// An SVG is rendered with its longer side at least this long...
inline constexpr int kSvgMinSide = 1280;
// ...and at most this long.
inline constexpr int kSvgMaxSide = 2048;
// The size assumed for an SVG whose default size has a side below 1.
inline constexpr int kSvgFallbackSide = 512;

// True when `mime` is "image/svg+xml" (any case), when the bytes start with
// a gzip header (a compressed SVG) whatever the MIME type says, or when
// "<svg" occurs in the first kSvgSniffBytes bytes, compared in lower case.
bool looks_like_svg(const QByteArray& bytes, const QString& mime);

// The SVG scaled up (never down) until its longer side is kSvgMinSide, then
// down to kSvgMaxSide when it is longer than that, keeping its proportions,
// drawn antialiased on a transparent ARGB32 premultiplied image. A null image
// when the bytes are not a valid SVG.
QImage render_svg(const QByteArray& bytes);

}  // namespace kiv_app::image_decode_detail
