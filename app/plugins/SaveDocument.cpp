#include "app/plugins/SaveDocument.h"

#include <string>

#include "app/plugins/DocumentWriters.h"
#include "app/plugins/WriterRegistry.h"
#include "editor/document/Document.h"
#include "editor/io/AtomicFileWriter.h"
#include "editor/text/FrozenText.h"

namespace kiv_app {
namespace {

std::atomic<detail::SaveSliceProbe> g_slice_probe{nullptr};

// A mapped original whose file was truncated reads as zeros where its bytes
// were; saving them would replace the file's text with NUL bytes.
bool source_damaged(const SaveSource& source) {
  return source.kind == SourceKind::Plain && source.text && source.text->damaged();
}

// The out side of one write: the atomic file, the encoder on the way when
// the encoding needs one, and the count of bytes written.
class Output {
 public:
  Output(editor::AtomicFileWriter& out, std::atomic<std::uint64_t>* written) : out_(out), written_(written) {}

  bool bytes(std::string_view bytes) { return counted(out_.write(bytes), bytes.size()); }
  bool copy(int fd, std::uint64_t offset, std::string_view bytes) {
    return counted(out_.write_copy(fd, offset, bytes), bytes.size());
  }
  // Plain text in the source's encoding: slices of at most kSaveSliceBytes
  // through the encoder.
  bool encoded(editor::encoding::Encoder& encoder, std::string_view text) {
    while (!text.empty()) {
      const std::string_view slice = text.substr(0, static_cast<std::size_t>(editor::kSaveSliceBytes));
      text.remove_prefix(slice.size());
      buffer_.clear();
      if (!encoder.feed(slice, buffer_) || !bytes(buffer_)) return false;
    }
    return true;
  }
  bool finish(editor::encoding::Encoder& encoder) {
    buffer_.clear();
    return encoder.finish(buffer_) && bytes(buffer_);
  }

 private:
  bool counted(bool ok, std::size_t size) {
    if (written_ != nullptr) written_->fetch_add(size, std::memory_order_relaxed);
    if (const detail::SaveSliceProbe probe = g_slice_probe.load(std::memory_order_relaxed)) probe();
    return ok;
  }

  editor::AtomicFileWriter& out_;
  std::atomic<std::uint64_t>* written_;
  std::string buffer_;  // reused for every encoded slice
};

}  // namespace

void detail::set_save_slice_probe(SaveSliceProbe probe) { g_slice_probe.store(probe); }

std::unique_ptr<IDocumentWriter> writer_for(const std::filesystem::path& target, SourceKind kind,
                                            const editor::PluginManager& plugins) {
  // The document's language is the same lower-cased extension.
  return WriterRegistry(plugins).find(editor::Document::infer_language(target), kind);
}

SaveOutcome write_document(const std::filesystem::path& target, const SaveSource& source, IDocumentWriter& writer,
                           std::atomic<std::uint64_t>* written) {
  if (!writer.accepts(source.kind) || source_damaged(source)) return {};

  editor::AtomicFileWriter out;
  if (!out.open(target)) return {};
  Output output(out, written);

  using editor::encoding::TextEncoding;
  const bool raw = source.kind == SourceKind::QDoc || !writer.emits_plain_text() || source.raw_bytes;
  std::optional<editor::encoding::Encoder> encoder;
  if (!raw && source.encoding == TextEncoding::Utf8Bom) {
    if (!output.bytes(editor::encoding::bom(TextEncoding::Utf8Bom))) return {};
  } else if (!raw && source.encoding != TextEncoding::Utf8) {
    encoder.emplace(source.encoding);
  }

  const ByteSink sink = [&](std::string_view bytes) {
    return encoder ? output.encoded(*encoder, bytes) : output.bytes(bytes);
  };
  auto* plain = dynamic_cast<PlainTextWriter*>(&writer);
  bool ok = false;
  if (plain != nullptr && !encoder && PlainTextWriter::writes_as_held(source)) {
    ok = plain->write_held(source, sink, [&](int fd, std::uint64_t offset, std::string_view bytes) {
      return output.copy(fd, offset, bytes);
    });
  } else {
    ok = writer.write(source, sink);
  }
  if (ok && encoder) ok = output.finish(*encoder);
  // The writer may have been the first to read the lost part of a mapping.
  if (!ok || source_damaged(source)) {
    out.abort();
    SaveOutcome failed;
    if (encoder && encoder->failed && source.kind == SourceKind::Plain && source.text)
      failed.unmappable = editor::Document::first_unmappable(*source.text, source.encoding);
    return failed;
  }
  return {out.commit(), std::nullopt};
}

bool save_document(const std::filesystem::path& target, const SaveSource& source,
                   const editor::PluginManager& plugins) {
  const std::unique_ptr<IDocumentWriter> writer = writer_for(target, source.kind, plugins);
  return writer && write_document(target, source, *writer).saved;
}

}  // namespace kiv_app
