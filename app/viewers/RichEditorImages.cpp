// Pictures put into the rich-text page from the picture dialog, a paste or
// a drop: named the way the book's format keeps them, their bytes kept for
// the format's writer.
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariantHash>

#include <algorithm>

#include "app/plugins/ImageDecode.h"
#include "app/shell/Modal.h"
#include "app/viewers/ImageDialog.h"
#include "app/viewers/ImageTransfer.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "plugins/richtext/RichText.h"

namespace kiv_app {

void RichEditorWidget::insert_image_dialog() {
  if (!page_in_use()) return;
  ImageDialog dialog(this);
  if (modal::exec(dialog) != QDialog::Accepted) return;
  // insert_image() asks page_in_use() again, which matters because events still run while the
  // dialog is open.
  insert_image(dialog.bytes(), dialog.mime(), dialog.caption());
}

// Walks every picture on the page and returns one more than the largest number found, so gaps are
// not filled: inserted-3 and inserted_7 give 8, and a page without such names gives 1. Both
// separators count because the two naming schemes in insert_image() differ in them.
int RichEditorWidget::next_image_index() const {
  static const QRegularExpression numbered(QStringLiteral("inserted[_-](\\d+)"));
  int largest = 0;
  const QTextDocument* page = paper_->document();
  for (QTextBlock block = page->begin(); block.isValid(); block = block.next())
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      const QRegularExpressionMatch match = numbered.match(format.toImageFormat().name());
      if (!match.hasMatch()) continue;
      bool fits = false;
      const int number = match.captured(1).toInt(&fits);
      // Digits too long for an int fail the conversion and count as 0, so they cannot disturb the
      // numbering.
      largest = std::max(largest, fits ? number : 0);
    }
  return largest + 1;
}

void RichEditorWidget::stash_image(const char* data_key, const char* mime_key, const QString& name,
                                   const QByteArray& bytes, const QString& mime) {
  QTextDocument* page = paper_->document();
  // toHash() hands out a copy, and an empty one when the property is not set yet. The entries must
  // therefore be written back with setProperty(). Bytes and type share the same key, the name
  // without its scheme.
  QVariantHash data = page->property(data_key).toHash();
  QVariantHash mimes = page->property(mime_key).toHash();
  data.insert(name, bytes);
  mimes.insert(name, mime);
  page->setProperty(data_key, data);
  page->setProperty(mime_key, mimes);
}

void RichEditorWidget::insert_image(const QByteArray& bytes, const QString& mime, const QString& caption) {
  if (!page_in_use() || bytes.isEmpty()) return;
  const QImage image = decode_image(bytes, mime);
  // Bytes that do not decode stop here, before the page or its properties are touched.
  if (image.isNull()) return;
  const QString scheme = codec_ != nullptr ? codec_->image_scheme() : QString();
  const int number = next_image_index();
  const bool epub = scheme == QLatin1String("epub");
  const QString name = epub ? QStringLiteral("OEBPS/images/inserted-%1.%2")
                                   .arg(number)
                                   .arg(image_suffix_for_mime(mime, QStringLiteral("png")))
                            : QStringLiteral("img_inserted_%1").arg(number);
  // Without a scheme, picture 4 becomes img:img_inserted_4. In an EPUB it is
  // epub:OEBPS/images/inserted-4 plus the suffix for its type.
  const QString url = (scheme.isEmpty() ? QStringLiteral("img") : scheme) + QLatin1Char(':') + name;
  QTextDocument* page = paper_->document();
  // The picture in the text holds just this URL, so the decoded image must be registered under the
  // same one to be drawn.
  page->addResource(QTextDocument::ImageResource, QUrl(url), image);
  // The resource holds decoded pixels, so the original bytes are kept beside it. A page with no
  // scheme keeps none.
  if (!scheme.isEmpty()) {
    if (epub)
      stash_image(richtext::kPropEpubNewImages, richtext::kPropEpubNewMime, name, bytes, mime);
    else
      stash_image(richtext::kPropFb2BinData, richtext::kPropFb2BinMime, name, bytes, mime);
    page->setProperty(richtext::kPropImageScheme, scheme);
  }

  QTextCursor cursor = paper_->textCursor();
  // Picture, caption and the split of the paragraph are undone in one step.
  cursor.beginEditBlock();
  QTextImageFormat picture;
  picture.setName(url);
  cursor.insertImage(picture);
  if (!caption.isEmpty()) {
    // Formats of their own: the new paragraph would otherwise take the
    // picture's format as its character format.
    const QTextBlockFormat paragraph = cursor.blockFormat();
    const QTextCharFormat text_after = cursor.block().charFormat();
    // Asked after the picture went in and before the caption splits the paragraph, as later the
    // answer would be about another block.
    const bool text_follows = !cursor.atBlockEnd();
    QTextBlockFormat centred = paragraph;
    centred.setAlignment(Qt::AlignHCenter);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertBlock(centred, italic);
    cursor.insertText(caption, italic);
    // A picture put inside a paragraph: the rest of it goes on as it was,
    // not as part of the centred caption.
    if (text_follows) {
      // With the caret between "ab" and "cd", the page becomes "ab" and the picture, then the
      // caption, then "cd" in the old format. Inserting that last paragraph carries the cursor
      // along, so the saved position brings the caret back to the end of the caption.
      const int caption_end = cursor.position();
      cursor.insertBlock(paragraph, text_after);
      cursor.setPosition(caption_end);
    }
  }
  cursor.endEditBlock();
  // The cursor is a copy; without this the caret on the page would not follow it.
  paper_->setTextCursor(cursor);
  paper_->constrain_images();
  page->setModified(true);
  sync_format_state();
}

}  // namespace kiv_app
