/*
 * Finds a document's picture among its registered resources and both measures and paints it from
 * that one lookup. Layout asks for the size first and later passes back a rectangle, into which
 * the whole image is stretched. A failed lookup yields a null image, replaced by the
 * broken-picture mark before either step uses it.
 */
#include "app/viewers/ResourceImageHandler.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>
#include <QVariant>

#include <cmath>

namespace kiv_app {

namespace {

// Qt's mark for a picture it cannot find, from its own resources.
const QImage& broken_picture() {
  static const QImage mark(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
  return mark;
}
// The resolution sizes are given for; a printer's is larger.
constexpr qreal kScreenDpi = 96;

}  // namespace

ResourceImageHandler::ResourceImageHandler(QObject* parent) : QObject(parent) {}

QImage ResourceImageHandler::resource_image(QTextDocument* document, const QString& name) {
  const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(name));
  // QVariant converts a stored pixmap to QImage here.
  if (resource.userType() == QMetaType::QImage || resource.userType() == QMetaType::QPixmap)
    return resource.value<QImage>();
  // Bytes that do not decode give a null image, which image_of replaces with the mark.
  if (resource.userType() == QMetaType::QByteArray) return QImage::fromData(resource.toByteArray());
  return {};
}

QImage ResourceImageHandler::image_of(QTextDocument* document, const QTextFormat& format) {
  const QImage image = resource_image(document, format.toImageFormat().name());
  return image.isNull() ? broken_picture() : image;
}

QSizeF ResourceImageHandler::intrinsicSize(QTextDocument* document, int, const QTextFormat& format) {
  const QTextImageFormat picture = format.toImageFormat();
  const bool has_width = picture.hasProperty(QTextFormat::ImageWidth);
  const bool has_height = picture.hasProperty(QTextFormat::ImageHeight);
  // A missing property reads as 0 and is filled in below.
  QSizeF size(std::round(picture.width()), std::round(picture.height()));
  const QImage image = image_of(document, format);
  if (!has_width || !has_height) {
    const qreal ratio = image.devicePixelRatio();
    const qreal width = image.width() / ratio;
    const qreal height = image.height() / ratio;
    // With only a height of 100 set, a 400 by 200 image gets the width 100 * 400 / 200 = 200. The
    // height test avoids a division by zero.
    if (!has_width)
      size.setWidth(has_height && height > 0 ? std::round(size.height() * width / height) : width);
    if (!has_height)
      size.setHeight(has_width && width > 0 ? std::round(size.width() * height / width) : height);
  }
  // Layout for a 192 dpi device doubles the size: 192 / 96 = 2.
  if (const QPaintDevice* device = document->documentLayout()->paintDevice(); device != nullptr && !image.isNull())
    size *= device->logicalDpiY() / kScreenDpi;
  return size;
}

void ResourceImageHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                                      const QTextFormat& format) {
  const QImage image = image_of(document, format);
  painter->drawImage(rect, image, image.rect());
}

}  // namespace kiv_app
