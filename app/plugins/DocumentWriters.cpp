/*
 * Streams a frozen text piece by piece, or joins it into one string where a plug-in or a temporary
 * QTextDocument needs it whole. The plug-in routes all end in one delivery step, which calls the
 * sink at most once and then frees the plug-in's buffer. A sink's refusal comes back as the result
 * of the write.
 */
#include "app/plugins/DocumentWriters.h"

#include <QTextDocument>

#include "app/plugins/RichDocumentSerializer.h"
#include "editor/document/Document.h"
#include "editor/plugins/PluginCallGuard.h"
#include "editor/text/FrozenText.h"

namespace kiv_app {
namespace {

// Hands a plug-in's output to the sink, then releases the buffer whatever
// the status. Only status 0 with data is output.
bool deliver_plugin_output(int status, EditorBuffer& buffer, const ByteSink& sink) {
  // Stays false on an error status or a null data pointer, so the write fails without the sink
  // having been called.
  bool written = false;
  if (status == EDITOR_OK && buffer.data) {
    written = sink(std::string_view(reinterpret_cast<const char*>(buffer.data), buffer.size));
  }
  // Must follow the sink call, because the view handed to the sink points into this buffer.
  if (buffer.free) buffer.free(&buffer);
  return written;
}

bool write_through_rich_plugin(const editor::LoadedPlugin& plugin, const QTextDocument& document,
                               const std::string& extension, const ByteSink& sink) {
  if (!plugin.info || !plugin.info->rich_write) return false;
  const RichDocumentSerializer serializer(document, extension);
  EditorBuffer buffer{};
  int status = EDITOR_ERR_FAILED;
  {
    // The inner scope ends the guard as soon as the plug-in returns, so the sink's output is not
    // written under it.
    editor::PluginCallGuard guard(plugin, editor::PluginCaller::Gui);
    status = plugin.info->rich_write(&serializer.document, &buffer);
  }
  return deliver_plugin_output(status, buffer, sink);
}

std::string whole_text(const editor::FrozenText& text) { return text.substr(0, text.size()); }

}  // namespace

bool PlainTextWriter::writes_as_held(const SaveSource& source) {
  return source.raw_bytes || source.eol == editor::EolKind::Lf;
}

bool PlainTextWriter::write_held(const SaveSource& source, const ByteSink& sink, const FileRangeSink& ranges) {
  if (!source.text || !writes_as_held(source)) return false;
  const int fd = source.text->original_fd();
  bool ok = true;
  source.text->for_each_run(0, source.text->size(), [&](const editor::FrozenText::Run& run) {
    // With slices of 4 MiB, a run of 10 MiB goes out as 4, 4 and 2 MiB, starting 0, 4 and 8 MiB
    // into the run.
    for (std::uint64_t at = 0; ok && at < run.bytes.size(); at += kHeldSliceBytes) {
      const std::string_view slice = run.bytes.substr(at, kHeldSliceBytes);
      // Only runs of the original buffer have a counterpart in the open file, found at the run's
      // offset plus the progress within it. Other runs, and every run when there is no descriptor,
      // go out from memory.
      ok = (fd >= 0 && run.buffer == editor::BufferKind::Original) ? ranges(fd, run.offset + at, slice) : sink(slice);
    }
    return ok;
  });
  return ok;
}

bool PlainTextWriter::write(const SaveSource& source, const ByteSink& sink) {
  if (!source.text) return false;
  const bool as_held = writes_as_held(source);
  bool ok = true;
  source.text->for_each_chunk(0, source.text->size(), [&](std::string_view chunk) {
    if (as_held) return ok = sink(chunk);
    while (ok && !chunk.empty()) {
      // Converting one slice at a time bounds the converted copy however long the chunk is. A cut
      // can fall anywhere, since the LF being replaced is a single byte.
      const std::string_view slice = chunk.substr(0, static_cast<std::size_t>(editor::kSaveSliceBytes));
      chunk.remove_prefix(slice.size());
      ok = sink(editor::apply_eol(slice, source.eol));
    }
    return ok;
  });
  return ok;
}

bool PlainTextFromQDocWriter::write(const SaveSource& source, const ByteSink& sink) {
  if (!source.document) return false;
  const QByteArray text = source.document->toPlainText().toUtf8();
  return sink(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

bool PluginTextWriter::write(const SaveSource& source, const ByteSink& sink) {
  if (!source.text || !plugin_.info || !plugin_.info->write) return false;
  std::string text = whole_text(*source.text);
  // Line endings are applied before the plug-in runs, as its output goes to the sink unchanged.
  if (!source.raw_bytes && source.eol != editor::EolKind::Lf) text = editor::apply_eol(text, source.eol);
  EditorBuffer buffer{};
  const int status = plugin_.info->write(text.data(), text.size(), &buffer);
  return deliver_plugin_output(status, buffer, sink);
}

bool PlainToRichWriter::write(const SaveSource& source, const ByteSink& sink) {
  if (!source.text) return false;
  QTextDocument document;
  document.setPlainText(QString::fromStdString(whole_text(*source.text)));
  return write_through_rich_plugin(plugin_, document, extension_, sink);
}

bool RichPluginWriter::write(const SaveSource& source, const ByteSink& sink) {
  if (!source.document) return false;
  return write_through_rich_plugin(plugin_, *source.document, extension_, sink);
}

}  // namespace kiv_app
