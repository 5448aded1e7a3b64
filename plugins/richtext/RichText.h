// The vocabulary a rich document carries between the editor and the format
// plug-ins' rich-text code: the QTextDocument properties where a reader's
// format data waits until the writer needs it again, the block property that
// marks where a chapter starts, and the interface through which the
// rich-text tab reads a format and asks what editing it supports.
//
//   document.setProperty(richtext::kPropMetadata, metadata);          // reader side
//   const QByteArray metadata = document.property(richtext::kPropMetadata).toByteArray();
//   if (codec.features().alignment) show_alignment_buttons();
//
// Needs only Qt; shared by the application and the format plug-ins.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextFormat>

#include <memory>

class QTextDocument;

namespace kiv_app {
class RichDocumentBuilder;
}

namespace richtext {

// Dynamic properties of a QTextDocument.
// QByteArray: the format's metadata fragment (the EPUB package's metadata
// element, the FB2 description).
inline constexpr char kPropMetadata[] = "richtext.metadata";
// QByteArray: the EPUB file as it was read; its writer rebuilds from it.
inline constexpr char kPropEpubOriginal[] = "epub.original";
// QByteArray: the path of the package document inside that file.
inline constexpr char kPropEpubOpfPath[] = "epub.opf_path";
// QString: the URL scheme of the document's image resources (the format tag).
inline constexpr char kPropImageScheme[] = "richtext.imageScheme";
// QVariantHash, image name -> QByteArray / QString MIME type: the images of
// every format but EPUB, as the reader delivered them.
inline constexpr char kPropFb2BinData[] = "fb2.binData";
inline constexpr char kPropFb2BinMime[] = "fb2.binMime";
// QVariantHash, image name -> QByteArray / QString MIME type: images the user
// inserted into an EPUB.
inline constexpr char kPropEpubNewImages[] = "epub.newImages";
inline constexpr char kPropEpubNewMime[] = "epub.newMime";

// Block-format property of a chapter's first block: the chapter identifier
// (QString).
inline constexpr int kBlockChapterId = QTextFormat::UserProperty + 2;

// A picture as a book file holds it; a reader hands these to its plug-in
// entry, which lists them as the result's images.
struct Fb2Image {
  QString id;       // the picture's resource name (EPUB: its zip entry name)
  QByteArray data;  // the file's bytes
  QString mime;     // the media type the book declares; may be empty
};

// Editing controls a format supports.
struct RichFeatures {
  bool extra_toggles = false;  // the additional character-format toggles
  bool alignment = false;      // the alignment buttons
  bool lists = false;          // the list buttons
};

// Paragraph styles a format can store beyond body text and headings.
struct ParagraphStyles {
  bool quote = false;
  bool code = false;
};

// One rich format as the rich-text tab sees it. Every call runs on the GUI
// thread.
class IRichFormatCodec {
 public:
  virtual ~IRichFormatCodec() = default;

  // The format names (extensions without the dot) this codec reads.
  virtual QStringList extensions() const = 0;
  virtual RichFeatures features() const = 0;
  virtual ParagraphStyles paragraph_styles() const = 0;
  // The URL scheme under which the format's images are document resources;
  // empty when the format names none.
  virtual QString image_scheme() const = 0;

  // Replaces `document` with the file's content at once. False when the
  // bytes could not be read; the document is then untouched.
  virtual bool read(const QByteArray& bytes, QTextDocument& document) = 0;

  // Reads the file and returns a builder that fills `document` when driven
  // (begin, then assemble_batch until it answers false, then finish); null
  // when the bytes could not be read. The document is untouched until the
  // builder's begin.
  virtual std::unique_ptr<kiv_app::RichDocumentBuilder> begin_read(const QByteArray& bytes,
                                                                   QTextDocument& document) = 0;
};

}  // namespace richtext
