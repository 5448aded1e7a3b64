/*
 * Turns PDF bytes into text and a text document into PDF bytes, both through in-memory QBuffer
 * devices. No state is kept between calls. stand_in_missing_pictures has to run before
 * qdoc_to_pdf, which takes the document as const and adds no resources itself.
 */
#include "PdfText.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace richtext {

namespace {

constexpr QLatin1StringView kPageSeparator("\n\n");

bool holds_picture(const QVariant& resource) {
  if (resource.userType() == QMetaType::QImage) return !resource.value<QImage>().isNull();
  if (resource.userType() == QMetaType::QByteArray) return !QImage::fromData(resource.toByteArray()).isNull();
  // Any other type counts as missing, the invalid variant of an unknown name included.
  return false;
}

// The URL Qt's image handler asks the document for: a name starting ":/" is
// taken as a Qt resource path.
QUrl picture_url(QString name) {
  // ":/a.png" becomes "qrc:/a.png". The blank has to be stored under the URL that painting asks
  // for, or it would not be found.
  if (name.startsWith(QLatin1StringView(":/"))) name.prepend(QLatin1StringView("qrc"));
  return QUrl(name);
}

}  // namespace

QString pdf_extract(const QByteArray& pdf) {
  QByteArray shared = pdf;  // shares the bytes; a read-only device never detaches them
  QBuffer device(&shared);
  if (!device.open(QIODevice::ReadOnly)) return {};
  // Loading from a random-access device finishes within load().
  QPdfDocument document;
  document.load(&device);
  if (document.status() != QPdfDocument::Status::Ready) return {};
  QStringList pages;
  for (int page = 0; page < document.pageCount(); ++page) {
    QString text = document.getAllText(page).text();
    // Pages without text are left out, so "a", "", "b" join to "a\n\nb" and not to two separators
    // in a row.
    if (!text.isEmpty()) pages.push_back(std::move(text));
  }
  return pages.join(kPageSeparator);
}

void stand_in_missing_pictures(QTextDocument& doc) {
  QImage blank(1, 1, QImage::Format_ARGB32);
  blank.fill(Qt::transparent);
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (QTextBlock::iterator piece = block.begin(); !piece.atEnd(); ++piece) {
      const QTextCharFormat format = piece.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      const QUrl url = picture_url(format.toImageFormat().name());
      // Once the blank is added, a later fragment with the same URL finds it held, since a 1 x 1
      // image is not null.
      if (!holds_picture(doc.resource(QTextDocument::ImageResource, url)))
        doc.addResource(QTextDocument::ImageResource, url, blank);
    }
  }
}

bool qdoc_to_pdf(const QTextDocument& doc, QByteArray& out) {
  out.clear();
  QBuffer device(&out);
  if (!device.open(QIODevice::WriteOnly)) return false;
  {
    // The inner block destroys the writer while its device is still open.
    QPdfWriter writer(&device);
    writer.setPageSize(QPageSize(QPageSize::A4));
    const QString title = doc.metaInformation(QTextDocument::DocumentTitle);
    if (!title.isEmpty()) writer.setTitle(title);
    doc.print(&writer);
  }
  device.close();
  return out.startsWith("%PDF");
}

}  // namespace richtext
