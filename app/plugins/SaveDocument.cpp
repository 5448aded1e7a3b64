#include "app/plugins/SaveDocument.h"

#include <optional>
#include <string>

#include "app/plugins/WriterRegistry.h"
#include "editor/document/Document.h"
#include "editor/encoding/Encoder.h"
#include "editor/io/AtomicFileWriter.h"
#include "editor/text/PieceTable.h"

namespace kiv_app {
namespace {

// A mapped original whose file was truncated reads as zeros where its bytes
// were; saving them would replace the file's text with NUL bytes.
bool source_damaged(const SaveSource& source) {
  return source.kind == SourceKind::Plain && source.table && source.table->mapping_damaged();
}

}  // namespace

bool save_document(const std::filesystem::path& target, const SaveSource& source,
                   const editor::PluginManager& plugins) {
  // The document's language is the same lower-cased extension.
  const std::string extension = editor::Document::infer_language(target);
  const std::unique_ptr<IDocumentWriter> writer = WriterRegistry(plugins).find(extension, source.kind);
  if (!writer || !writer->accepts(source.kind)) return false;
  if (source_damaged(source)) return false;

  editor::AtomicFileWriter out;
  if (!out.open(target)) return false;

  using editor::encoding::TextEncoding;
  const bool raw = source.kind == SourceKind::QDoc || !writer->emits_plain_text() || source.raw_bytes;
  std::optional<editor::encoding::Encoder> encoder;
  if (!raw && source.encoding == TextEncoding::Utf8Bom) {
    if (!out.write(editor::encoding::bom(TextEncoding::Utf8Bom))) {
      out.abort();
      return false;
    }
  } else if (!raw && source.encoding != TextEncoding::Utf8) {
    encoder.emplace(source.encoding);
  }

  std::string encoded;  // reused for every slice
  ByteSink sink;
  if (encoder) {
    sink = [&](std::string_view bytes) {
      while (!bytes.empty()) {
        const std::string_view slice = bytes.substr(0, static_cast<std::size_t>(editor::kSaveSliceBytes));
        bytes.remove_prefix(slice.size());
        encoded.clear();
        if (!encoder->feed(slice, encoded) || !out.write(encoded)) return false;
      }
      return true;
    };
  } else {
    sink = [&](std::string_view bytes) { return out.write(bytes); };
  }

  bool ok = writer->write(source, sink);
  if (ok && encoder) {
    encoded.clear();
    ok = encoder->finish(encoded) && out.write(encoded);
  }
  // The writer may have been the first to read the lost part of a mapping.
  if (!ok || source_damaged(source)) {
    out.abort();
    return false;
  }
  return out.commit();
}

}  // namespace kiv_app
