// Books through the host the way the rich-text tab has them: read by the
// plug-in and built by the host's builder, changed as the tab changes them,
// and saved through the host's serializer and the plug-in's rich_write.
// For tests that link kiv_app.
#pragma once

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>

#include <string>
#include <vector>

#include "BookFixtures.h"
#include "app/plugins/RichDocumentBuilder.h"
#include "plugins/richtext/RichText.h"

namespace book_test {

// `bytes` read by the plug-in into `document`; false when the read failed.
inline bool read_book(const EditorPluginInfo* info, const QByteArray& bytes, QTextDocument& document) {
  const RichRead read(info, bytes);
  if (read.status != EDITOR_OK) return false;
  kiv_app::assemble_rich_document(read.result, document);
  return true;
}

using Saved = rich_test::RichWrite;

// `document` saved under the extension "epub".
inline Saved save_book(const EditorPluginInfo* info, const QTextDocument& document) {
  return Saved(info, document, "epub");
}

// A reader's result of HTML chapters with ids "s1", "s2", ... under the
// format tag `format`, with `images`, built by the host into `document`.
inline void build_document(QTextDocument& document, const QStringList& chapters, const char* format = "fb2",
                           std::vector<EditorRichImage> images = {}) {
  QByteArray text;
  std::vector<EditorRichChapter> records;
  std::vector<std::string> ids;
  ids.reserve(std::size_t(chapters.size()));
  for (qsizetype i = 0; i < chapters.size(); ++i) {
    ids.push_back("s" + std::to_string(i + 1));
    records.push_back({std::uint32_t(text.size()), ids.back().c_str()});
    text += chapters[i].toUtf8();
  }
  EditorRichResult result{};
  result.kind = EDITOR_RICH_TEXT_HTML;
  result.text = text.data();
  result.text_len = std::size_t(text.size());
  result.format = format;
  result.chapters = records.data();
  result.chapter_count = records.size();
  result.images = images.empty() ? nullptr : images.data();
  result.image_count = images.size();
  kiv_app::assemble_rich_document(result, document);
}

// The chapter ids the document's blocks carry, in order.
inline QStringList chapter_ids(const QTextDocument& document) {
  QStringList ids;
  for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
    const QVariant id = block.blockFormat().property(richtext::kBlockChapterId);
    if (id.isValid()) ids << id.toString();
  }
  return ids;
}

// The block that starts chapter `id`; invalid when none does.
inline QTextBlock chapter_block(const QTextDocument& document, const QString& id) {
  for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
    if (block.blockFormat().property(richtext::kBlockChapterId).toString() == id) return block;
  }
  return {};
}

// What the rich-text tab does when the user inserts a picture into an EPUB
// document: the image at the end, its resource, and its bytes and media
// type kept for the writer.
inline void insert_picture(QTextDocument& document, const QString& entry, const QByteArray& bytes,
                           const QString& media_type = {}) {
  const QString url = QStringLiteral("epub:") + entry;
  document.addResource(QTextDocument::ImageResource, QUrl(url), QImage::fromData(bytes));
  QTextCursor cursor(&document);
  cursor.movePosition(QTextCursor::End);
  QTextImageFormat image;
  image.setName(url);
  cursor.insertImage(image);
  QVariantHash images = document.property(richtext::kPropEpubNewImages).toHash();
  QVariantHash mimes = document.property(richtext::kPropEpubNewMime).toHash();
  images.insert(entry, bytes);
  mimes.insert(entry, media_type);
  document.setProperty(richtext::kPropEpubNewImages, images);
  document.setProperty(richtext::kPropEpubNewMime, mimes);
}

// Every image name the document's text shows.
inline QStringList shown_images(const QTextDocument& document) {
  QStringList names;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (it.fragment().charFormat().isImageFormat()) names << it.fragment().charFormat().toImageFormat().name();
    }
  }
  return names;
}

inline bool resource_decodes(const QTextDocument& document, const QString& url) {
  return !qvariant_cast<QImage>(document.resource(QTextDocument::ImageResource, QUrl(url))).isNull();
}

}  // namespace book_test
