// The picture files the rich-text tab takes in, by their names: the suffix
// table that gives each its MIME type, and the guarded read of one such
// file. The page view's paste and drop (PaperTextEdit::insertFromMimeData,
// in ImageTransfer.cpp) and the image dialog share them.
//
//   if (is_image_url(url)) {
//     const ImageFile file = read_image_file(url.toLocalFile());
//     if (file.status == ImageFile::Read) insert(file.bytes, image_mime_for_suffix(suffix));
//   }
#pragma once

#include <QByteArray>
#include <QImage>
#include <QLatin1String>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <array>

namespace kiv_app {

// One picture file type: its lower-case suffix and the MIME type sent with
// its bytes.
struct ImageFileType {
  QLatin1String suffix;
  QLatin1String mime;
};

// Where two suffixes share a MIME type, the first one is the one a new file
// of that type is named with.
inline constexpr std::array<ImageFileType, 6> kImageFileTypes{{
    {QLatin1String("png"), QLatin1String("image/png")},
    {QLatin1String("jpg"), QLatin1String("image/jpeg")},
    {QLatin1String("jpeg"), QLatin1String("image/jpeg")},
    {QLatin1String("webp"), QLatin1String("image/webp")},
    {QLatin1String("svg"), QLatin1String("image/svg+xml")},
    {QLatin1String("gif"), QLatin1String("image/gif")},
}};

// The largest picture file taken in: a file is read whole into memory and
// then into the book, so a larger one is refused before it is read.
inline constexpr qint64 kMaxImageFileBytes = qint64(64) * 1024 * 1024;

// The MIME type of `suffix` (compared in lower case); empty for a suffix
// that is not in the table.
QString image_mime_for_suffix(const QString& suffix);
// The table's first suffix for `mime` (exactly as written there); `fallback`
// for any other MIME type.
QString image_suffix_for_mime(const QString& mime, const QString& fallback);
// The file name's suffix, lower-cased, is in the table.
bool is_image_path(const QString& path);
// A local file URL whose file name is an image path.
bool is_image_url(const QUrl& url);

struct ImageFile {
  enum Status {
    Read,        // `bytes` holds the whole file
    Unreadable,  // missing, not a regular file, or a read error
    TooLarge,    // above kMaxImageFileBytes; nothing of it was read
  };
  Status status = Unreadable;
  QByteArray bytes;
};

// The bytes of the regular file at `path`, at most kMaxImageFileBytes.
ImageFile read_image_file(const QString& path);

// `image` encoded as PNG, the form a bitmap without a file of its own is
// kept in; empty for a null image or when encoding fails.
QByteArray encode_png(const QImage& image);

}  // namespace kiv_app
