// Draws the pictures of a document from the images registered with it, and
// only from those. Qt's own picture handler, given a name whose resource
// holds no image, loads the file of that name itself (an absolute or
// relative path, a file: URL) beside every resource rule of the document;
// for a book's <img src> that would show, and size, any picture of the
// reader's disk. A name without an image here draws Qt's usual
// broken-picture mark instead.
//
//   auto* handler = new ResourceImageHandler(view);
//   view->document()->documentLayout()->registerHandler(QTextFormat::ImageObject, handler);
//
// Sizes follow Qt's rules: the format's width and height when both are
// set, the image's proportions for the one that is missing, the image's
// own size for none. GUI thread, with the document's layout.
#pragma once

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QTextObjectInterface>

class QTextFormat;

namespace kiv_app {

class ResourceImageHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  explicit ResourceImageHandler(QObject* parent = nullptr);

  QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                  const QTextFormat& format) override;

  // The picture the format names among the document's resources, else the
  // broken-picture mark.
  static QImage image_of(QTextDocument* document, const QTextFormat& format);
  // The picture registered under `name` (an image, a pixmap or bytes that
  // decode); a null image when there is none.
  static QImage resource_image(QTextDocument* document, const QString& name);
};

}  // namespace kiv_app
