// The one save path of every document: the text tab's save and save-as, the
// rich-text tab's save and the export to PDF.
//
//   const editor::FrozenText text = doc.table().freeze();
//   SaveSource source{SourceKind::Plain, &text, doc.eol(), nullptr, doc.encoding(), doc.raw_bytes()};
//   if (save_document(path, source, plugins)) doc.mark_saved_at(path); else report();
//
// The writer comes from WriterRegistry by the file name's extension
// (ASCII lower-cased, without the dot; a name's leading dot starts no
// extension). Plain text a writer emits is encoded on the way: UTF-8 as it
// is, UTF-8 with BOM after the mark, every other encoding through an
// editor::encoding::Encoder in slices of at most editor::kSaveSliceBytes.
// The bytes of rich writers, of a QDoc source and of a raw source pass
// unchanged. Everything goes through an editor::AtomicFileWriter; text that
// passes as held goes out in slices of a few MiB, and the unchanged runs of
// a mapped file are copied by the kernel from that file.
//
// The text tab saves off the GUI thread: it picks the writer there
// (writer_for), and when the writer runs on any thread, write_document runs
// on a worker over a frozen text.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/plugins/DocumentWriter.h"
#include "editor/encoding/Encoder.h"

namespace editor {
class PluginManager;
}

namespace kiv_app {

// How a write ended.
struct SaveOutcome {
  bool saved = false;
  // Set when it failed because a character of the text has no form in the
  // encoding: the first such character of the source's text.
  std::optional<editor::encoding::Unmappable> unmappable;
};

// The writer a save to `target` uses for a source of `kind` (GUI thread).
std::unique_ptr<IDocumentWriter> writer_for(const std::filesystem::path& target, SourceKind kind,
                                            const editor::PluginManager& plugins);

// Writes `source` through `writer` and renames the result over `target`.
// On failure the target is as it was and no temporary file is left: the
// writer or the plug-in failed, a character has no form in the encoding, a
// write or the commit failed, or the source's mapped file shrank under it,
// so that part of the text read as zero bytes. `written` (may be null) counts
// the bytes of the file written so far, for a progress display. Runs on the
// thread the writer allows; the source is only read.
SaveOutcome write_document(const std::filesystem::path& target, const SaveSource& source, IDocumentWriter& writer,
                           std::atomic<std::uint64_t>* written = nullptr);

// writer_for and write_document in one (GUI thread): true when the whole
// file was written and renamed over `target`.
bool save_document(const std::filesystem::path& target, const SaveSource& source,
                   const editor::PluginManager& plugins);

namespace detail {
// Test seam: called on the saving thread after every slice a save wrote
// (at most a few MiB). Null by default.
using SaveSliceProbe = void (*)();
void set_save_slice_probe(SaveSliceProbe probe);
}  // namespace detail

}  // namespace kiv_app
