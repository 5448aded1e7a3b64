/*
 * Turns a loaded PDF and its path into the texts of a PdfDocProps. Metadata, page count and page
 * size come from the QPdfDocument, while file size and header version are read from disk, so the
 * path must name the file that was loaded. A piece that is unknown stays an empty string rather
 * than a placeholder, which is what the popover tests to drop a row.
 */
#include "app/viewers/PdfProperties.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPdfDocument>
#include <cmath>

#include "app/viewers/FileSizeText.h"

namespace kiv_app {

namespace {

constexpr double kMillimetresPerPoint = 0.35277777777777775;  // 25.4 / 72
constexpr int kHeaderBytes = 64;
constexpr int kVersionLength = 3;

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(kiv_app::PdfProperties)
};

// Trimmed so that a field of nothing but spaces counts as empty.
QString metadata(const QPdfDocument& document, QPdfDocument::MetaDataField field) {
  return document.metaData(field).toString().trimmed();
}

}  // namespace

QString fmt_datetime(const QVariant& value) {
  const QDateTime time = value.toDateTime();
  return time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : QString();
}

QString created_text(const QVariant& creation_date, const QString& creator) {
  const QString created = fmt_datetime(creation_date);
  const QString who = creator.trimmed();
  if (who.isEmpty()) return created;
  return created.isEmpty() ? who : created + QStringLiteral(" \u00b7 ") + who;
}

// An A4 page of 595 by 842 points gives 209.9 and 297.04, shown as "210 × 297 mm".
QString page_size_text(const QSizeF& points) {
  return QStringLiteral("%1 \u00d7 %2 mm")
      .arg(std::lround(points.width() * kMillimetresPerPoint))
      .arg(std::lround(points.height() * kMillimetresPerPoint));
}

QString pdf_version_of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(kHeaderBytes);
  const qsizetype marker = head.indexOf("%PDF-");
  // Five marker characters and three of version must lie within the bytes read: a marker at 56
  // just fits in 64, one at 57 gives the empty text.
  if (marker < 0 || marker + 8 > head.size()) return {};
  return QString::fromLatin1(head.mid(marker + 5, kVersionLength)).trimmed();
}

PdfDocProps pdf_doc_props(const QPdfDocument& document, const QString& path, bool text_layer) {
  PdfDocProps props;
  props.title = metadata(document, QPdfDocument::MetaDataField::Title);
  props.author = metadata(document, QPdfDocument::MetaDataField::Author);
  props.created = created_text(document.metaData(QPdfDocument::MetaDataField::CreationDate),
                               metadata(document, QPdfDocument::MetaDataField::Creator));
  props.modified = fmt_datetime(document.metaData(QPdfDocument::MetaDataField::ModificationDate));
  // Page 0 exists only in a document with pages; without any, both texts stay empty.
  if (document.pageCount() > 0) {
    props.pages = QString::number(document.pageCount());
    props.page_size = page_size_text(document.pagePointSize(0));
  }
  const QFileInfo info(path);
  if (info.exists()) props.file_size = file_size_text(info.size());
  props.pdf_version = pdf_version_of(path);
  props.engine = QStringLiteral("Qt PDF ") + QString::fromLatin1(qVersion());
  props.text_layer = text_layer ? Texts::tr("Yes") : Texts::tr("No (scanned)");
  return props;
}

}  // namespace kiv_app
