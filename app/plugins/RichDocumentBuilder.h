// Turns a rich reader's result (HTML or plain text, images, chapters, format
// blobs) into a QTextDocument: all at once, or chapter by chapter so that a
// large book fills the page view without blocking the window.
//
//   RichDocumentBuilder builder(result, document);   // copies; release the result now
//   result.free(&result);
//   builder.begin();                                  // images, properties, unchaptered text
//   while (builder.assemble_batch(4)) wait_for_next_turn();
//   builder.finish();
//
// or simply assemble_rich_document(result, document). GUI thread only.
//
// The builder trusts nothing of the result beyond its record layout: a null
// pointer with a non-zero length or count counts as empty, chapter offsets
// past the end of the text are clamped to it, and an image with no data is
// skipped like any undecodable one.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCursor>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/PluginAPI.h"

class QTextDocument;

namespace kiv_app {

class RichDocumentBuilder {
 public:
  struct Image {
    QString name;
    QByteArray bytes;
    QString mime;
  };

  // Copies everything the builder needs out of `result` (which may be
  // released right after) and opens a cursor on `document`, which it does not
  // own and which must outlive it. The document is not touched yet.
  RichDocumentBuilder(const EditorRichResult& result, QTextDocument& document);

  RichDocumentBuilder(const RichDocumentBuilder&) = delete;
  RichDocumentBuilder& operator=(const RichDocumentBuilder&) = delete;

  // Clears the document (its resources included), registers every decodable
  // image as an image resource at "<format>:<name>" (warning about each one
  // that is not), stores the format blobs as document properties (see
  // plugins/richtext/RichText.h) and sets the text: plain text for a plain
  // result, the whole HTML for one without chapters, nothing for a chaptered
  // one, whose chapters come from assemble_batch.
  void begin();

  // Appends up to `count` more chapters, each starting in a block of its own
  // that carries the chapter identifier (richtext::kBlockChapterId) and the
  // heading level the chapter's HTML opens with. Nothing when `count` <= 0.
  // The inserts are no undo steps: as setHtml does, undo is off while they
  // run, which empties the document's undo history. True while chapters
  // remain.
  bool assemble_batch(int count);

  // Marks the document unmodified.
  void finish();

  // The result's chapters, and how many of them assemble_batch has
  // inserted so far.
  std::size_t chapter_count() const { return chapter_offsets_.size(); }
  std::size_t chapters_inserted() const { return next_chapter_; }

 private:
  // The HTML of chapter `index`, markers stripped: its bytes up to the next chapter's offset, or, when
  // that lies before this one's, up to the first NUL byte or the end.
  QString chapter_html(std::size_t index) const;

  QTextDocument& document_;
  QTextCursor cursor_;
  QByteArray text_;
  std::uint32_t kind_ = EDITOR_RICH_TEXT_PLAIN;
  QString format_;
  // Only an HTML result has chapters. Offsets as given, each clamped to
  // text_.size(); one identifier per offset.
  std::vector<std::uint32_t> chapter_offsets_;
  std::vector<QByteArray> chapter_ids_;
  std::vector<Image> images_;
  QByteArray metadata_;
  QByteArray source_bytes_;
  QByteArray opf_path_;
  std::size_t next_chapter_ = 0;
};

// A builder over `result`: begin, every chapter, finish.
void assemble_rich_document(const EditorRichResult& result, QTextDocument& document);

// `html` without the clipboard's "<!--StartFragment-->" and
// "<!--EndFragment-->" comments (blanks inside them allowed).
QString strip_fragment_markers(QString html);

}  // namespace kiv_app
