// Picture files by name, and what the page view does with pasted and
// dropped data: picture files and clipboard bitmaps become requests to
// insert a picture, everything else is pasted as in any QTextEdit.
#include "app/viewers/ImageTransfer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>

#include <algorithm>

#include "app/viewers/PaperTextEdit.h"

namespace kiv_app {

QString image_mime_for_suffix(const QString& suffix) {
  const QString lower = suffix.toLower();
  for (const ImageFileType& type : kImageFileTypes)
    if (lower == type.suffix) return type.mime;
  return {};
}

QString image_suffix_for_mime(const QString& mime, const QString& fallback) {
  for (const ImageFileType& type : kImageFileTypes)
    if (mime == type.mime) return type.suffix;
  return fallback;
}

bool is_image_path(const QString& path) { return !image_mime_for_suffix(QFileInfo(path).suffix()).isEmpty(); }

bool is_image_url(const QUrl& url) { return url.isLocalFile() && is_image_path(url.toLocalFile()); }

ImageFile read_image_file(const QString& path) {
  // Only a regular file: a device or a pipe under a picture's name would be
  // read without end, or block.
  const QFileInfo info(path);
  if (!info.isFile()) return {};
  if (info.size() > kMaxImageFileBytes) return {ImageFile::TooLarge, {}};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // One byte more than allowed tells a file that grew since it was looked at.
  QByteArray bytes = file.read(kMaxImageFileBytes + 1);
  if (file.error() != QFileDevice::NoError) return {};
  if (bytes.size() > kMaxImageFileBytes) return {ImageFile::TooLarge, {}};
  return {ImageFile::Read, std::move(bytes)};
}

QByteArray encode_png(const QImage& image) {
  QByteArray bytes;
  if (image.isNull()) return bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
  return bytes;
}

bool PaperTextEdit::canInsertFromMimeData(const QMimeData* source) const {
  if (source->hasImage()) return true;
  if (!source->hasUrls()) return QTextEdit::canInsertFromMimeData(source);
  // One file that is no picture refuses the whole drop.
  const QList<QUrl> urls = source->urls();
  return !urls.isEmpty() && std::all_of(urls.begin(), urls.end(), &is_image_url);
}

void PaperTextEdit::insertFromMimeData(const QMimeData* source) {
  if (source->hasUrls()) {
    // Files go in byte for byte (a JPEG stays JPEG, an SVG stays SVG text);
    // nothing else of this data is pasted, not even the addresses as text.
    for (const QUrl& url : source->urls()) {
      if (!is_image_url(url)) continue;
      const QString path = url.toLocalFile();
      const ImageFile file = read_image_file(path);
      if (file.status == ImageFile::TooLarge)
        qWarning("image drop: skipped \"%s\": larger than %lld bytes", qUtf8Printable(path),
                 static_cast<long long>(kMaxImageFileBytes));
      if (file.status != ImageFile::Read) continue;
      emit imageInsertRequested(file.bytes, image_mime_for_suffix(QFileInfo(path).suffix()));
    }
    return;
  }
  if (source->hasImage()) {
    // A clipboard bitmap has no file form of its own: it is kept as PNG.
    const QByteArray png = encode_png(qvariant_cast<QImage>(source->imageData()));
    if (!png.isEmpty()) emit imageInsertRequested(png, QStringLiteral("image/png"));
    return;
  }
  QTextEdit::insertFromMimeData(source);
}

}  // namespace kiv_app
