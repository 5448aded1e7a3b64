// What a save writes and the interface of the writers that turn it into a
// file's bytes. A writer streams the bytes through a sink in file order;
// save_document (SaveDocument.h) owns the sink, encodes plain text on the way
// and writes everything atomically.
//
//   const editor::FrozenText text = doc.table().freeze();
//   SaveSource source{SourceKind::Plain, &text, doc.eol(), nullptr, doc.encoding(), doc.raw_bytes()};
//   writer->write(source, [&](std::string_view bytes) { return out.write(bytes); });
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "editor/encoding/LineEndings.h"
#include "editor/encoding/TextEncoding.h"

class QTextDocument;

namespace editor {
class FrozenText;
}

namespace kiv_app {

enum class SourceKind : std::uint32_t {
  Plain = 0,  // a frozen piece-table text
  QDoc = 1,   // a QTextDocument
};

// Points at the data to save; the caller keeps it alive for the call. For
// QDoc only `document` counts. A Plain source may be saved on any thread.
struct SaveSource {
  SourceKind kind = SourceKind::Plain;
  const editor::FrozenText* text = nullptr;   // Plain
  editor::EolKind eol = editor::EolKind::Lf;  // line ending written for Plain text
  const QTextDocument* document = nullptr;    // QDoc
  editor::encoding::TextEncoding encoding = editor::encoding::TextEncoding::Utf8;
  // The table holds the file's own bytes: written exactly as held, with no
  // line-ending conversion, no byte-order mark and no re-encoding.
  bool raw_bytes = false;
};

// Takes the next bytes of the file; false stops the save (the output failed).
using ByteSink = std::function<bool(std::string_view bytes)>;
// Takes the next bytes of the file, which are also the bytes at `offset` of
// the open file `fd` (a mapped original's unchanged run), so that they can be
// copied from file to file; false stops the save.
using FileRangeSink = std::function<bool(int fd, std::uint64_t offset, std::string_view bytes)>;

class IDocumentWriter {
 public:
  virtual ~IDocumentWriter() = default;

  virtual bool accepts(SourceKind kind) const = 0;
  // True when the writer's bytes are the editor's UTF-8 text, which the save
  // encodes into the source's encoding; false when they are the file as is.
  virtual bool emits_plain_text() const { return false; }
  // Produces the file's bytes in order through `sink`. False when the source
  // lacks what the writer needs, the plug-in fails or the sink refuses.
  virtual bool write(const SaveSource& source, const ByteSink& sink) = 0;
  // The writer may run on a thread other than the GUI thread (it calls no
  // plug-in and makes no Qt object).
  virtual bool runs_on_any_thread() const { return false; }
};

}  // namespace kiv_app
