#include "app/plugins/RichDocumentBuilder.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <limits>

#include "app/plugins/ClosedTextDocument.h"
#include "app/plugins/ImageDecode.h"
#include "plugins/richtext/RichText.h"

namespace kiv_app {
namespace {

// A copy of plug-in memory; a null pointer counts as empty whatever the length.
QByteArray copy_bytes(const void* data, std::size_t size) {
  if (!data || size == 0) return {};
  return QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString copy_text(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

}  // namespace

RichDocumentBuilder::RichDocumentBuilder(const EditorRichResult& result, QTextDocument& document)
    : document_(document),
      cursor_(&document),
      text_(copy_bytes(result.text, result.text_len)),
      kind_(result.kind),
      format_(copy_text(result.format)),
      metadata_(copy_bytes(result.metadata, result.metadata_len)),
      source_bytes_(copy_bytes(result.source_bytes, result.source_bytes_len)),
      opf_path_(copy_bytes(result.opf_path, result.opf_path_len)) {
  // Plain text has no chapters to insert: its whole text is the document.
  if (kind_ != EDITOR_RICH_TEXT_PLAIN && result.chapters) {
    const auto text_size = static_cast<std::uint64_t>(text_.size());
    chapter_offsets_.reserve(result.chapter_count);
    chapter_ids_.reserve(result.chapter_count);
    for (std::size_t i = 0; i < result.chapter_count; ++i) {
      const EditorRichChapter& chapter = result.chapters[i];
      chapter_offsets_.push_back(static_cast<std::uint32_t>(
          std::min<std::uint64_t>(chapter.offset_in_text, text_size)));
      chapter_ids_.push_back(chapter.chapter_id ? QByteArray(chapter.chapter_id) : QByteArray());
    }
  }
  if (result.images) {
    images_.reserve(result.image_count);
    for (std::size_t i = 0; i < result.image_count; ++i) {
      const EditorRichImage& image = result.images[i];
      images_.push_back({copy_text(image.name), copy_bytes(image.data, image.size), copy_text(image.mime)});
    }
  }
}

void RichDocumentBuilder::begin() {
  document_.clear();
  cursor_ = QTextCursor(&document_);

  // Every format but EPUB gets its images back from these maps at save time;
  // an EPUB writer takes them from the original file.
  const bool keeps_images = !format_.isEmpty() && format_ != QLatin1String("epub");
  QVariantHash image_bytes;
  QVariantHash image_mimes;
  for (const Image& image : images_) {
    const QImage decoded = decode_image(image.bytes, image.mime);
    if (decoded.isNull()) {
      qWarning("RichDocumentBuilder: skipped undecodable image \"%s\"", qUtf8Printable(image.name));
    } else {
      document_.addResource(QTextDocument::ImageResource, QUrl(format_ + u':' + image.name), decoded);
    }
    // A picture Qt cannot show (WebP without its image plug-in, a metafile)
    // is still the file's: the writer puts its bytes back.
    if (keeps_images) {
      image_bytes.insert(image.name, image.bytes);
      image_mimes.insert(image.name, image.mime);
    }
  }
  if (keeps_images) {
    document_.setProperty(richtext::kPropFb2BinData, image_bytes);
    document_.setProperty(richtext::kPropFb2BinMime, image_mimes);
  }

  if (!metadata_.isEmpty()) document_.setProperty(richtext::kPropMetadata, metadata_);
  if (!source_bytes_.isEmpty()) document_.setProperty(richtext::kPropEpubOriginal, source_bytes_);
  if (!opf_path_.isEmpty()) document_.setProperty(richtext::kPropEpubOpfPath, opf_path_);
  if (!format_.isEmpty()) document_.setProperty(richtext::kPropImageScheme, format_);

  if (kind_ == EDITOR_RICH_TEXT_PLAIN) {
    document_.setPlainText(QString::fromUtf8(text_));
  } else if (chapter_offsets_.empty()) {
    document_.setHtml(strip_fragment_markers(QString::fromUtf8(text_)));
  }
}

QString RichDocumentBuilder::chapter_html(std::size_t index) const {
  const qsizetype start = chapter_offsets_[index];
  qsizetype end = text_.size();
  if (index + 1 < chapter_offsets_.size()) {
    const qsizetype next = chapter_offsets_[index + 1];
    if (next >= start) {
      end = next;
    } else if (const qsizetype nul = text_.indexOf('\0', start); nul >= 0) {
      end = nul;
    }
  }
  return strip_fragment_markers(QString::fromUtf8(text_.constData() + start, end - start));
}

bool RichDocumentBuilder::assemble_batch(int count) {
  if (count <= 0 || next_chapter_ >= chapter_offsets_.size()) return next_chapter_ < chapter_offsets_.size();
  // Loading is no edit the user could undo, as with setHtml; recording the
  // inserts would also cost more than parsing them.
  const bool undo_enabled = document_.isUndoRedoEnabled();
  document_.setUndoRedoEnabled(false);
  for (int done = 0; done < count && next_chapter_ < chapter_offsets_.size(); ++done, ++next_chapter_) {
    // A chapter's stylesheet links and pictures name files of the reader's
    // disk, which a plain document would read while it parses them.
    ClosedTextDocument chapter;
    chapter.setHtml(chapter_html(next_chapter_));
    const int heading_level = chapter.firstBlock().blockFormat().headingLevel();

    if (next_chapter_ > 0) cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
    const int position = cursor_.position();
    cursor_.insertFragment(QTextDocumentFragment(&chapter));

    // Inserting a fragment keeps the target block's format, so the chapter's
    // first block gets its identifier and heading level here.
    QTextCursor first(&document_);
    first.setPosition(position);
    QTextBlockFormat format = first.blockFormat();
    format.setProperty(richtext::kBlockChapterId, QString::fromUtf8(chapter_ids_[next_chapter_]));
    if (heading_level > 0) format.setHeadingLevel(heading_level);
    first.setBlockFormat(format);
  }
  document_.setUndoRedoEnabled(undo_enabled);
  return next_chapter_ < chapter_offsets_.size();
}

void RichDocumentBuilder::finish() { document_.setModified(false); }

void assemble_rich_document(const EditorRichResult& result, QTextDocument& document) {
  RichDocumentBuilder builder(result, document);
  builder.begin();
  builder.assemble_batch(std::numeric_limits<int>::max());
  builder.finish();
}

QString strip_fragment_markers(QString html) {
  static const QRegularExpression markers(QStringLiteral("<!--\\s*(Start|End)Fragment\\s*-->"));
  html.remove(markers);
  return html;
}

}  // namespace kiv_app
