// A picture's bytes turned into an image, the same way for the pictures a
// rich document brings (RichDocumentBuilder) and those the user inserts
// into the rich-text tab (its image dialog, paste and drop).
//
//   const QImage image = decode_image(bytes, mime);
//   if (!image.isNull()) document->addResource(QTextDocument::ImageResource, url, image);
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kiv_app {

// The picture `bytes` hold: an SVG (by `mime` or its content) rendered
// large enough to stay sharp on the page, falling back to Qt's decoders;
// a null image when nothing decodes them.
QImage decode_image(const QByteArray& bytes, const QString& mime);

}  // namespace kiv_app
