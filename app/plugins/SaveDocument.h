// The one save path of every document: the text tab's save and save-as, the
// rich-text tab's save and the export to PDF.
//
//   SaveSource source{SourceKind::Plain, &doc.table(), doc.eol(), nullptr, doc.encoding(), doc.raw_bytes()};
//   if (save_document(path, source, plugins)) doc.mark_saved_at(path); else report();
//
// The writer comes from WriterRegistry by the file name's extension
// (ASCII lower-cased, without the dot; a name's leading dot starts no
// extension). Plain text a writer emits is encoded on the way: UTF-8 as it
// is, UTF-8 with BOM after the mark, every other encoding through an
// editor::encoding::Encoder in slices of at most editor::kSaveSliceBytes.
// The bytes of rich writers, of a QDoc source and of a raw source pass
// unchanged. Everything goes through an editor::AtomicFileWriter.
#pragma once

#include <filesystem>

#include "app/plugins/DocumentWriter.h"

namespace editor {
class PluginManager;
}

namespace kiv_app {

// True when the whole file was written and renamed over `target`. On false
// the target is as it was and no temporary file is left: the writer or the
// plug-in failed, a character has no form in the encoding (ask
// Document::first_unmappable first to warn about it), a write or the commit
// failed, or the source's mapped file shrank under it, so that part of the
// text read as zero bytes. GUI thread; the source is only read.
bool save_document(const std::filesystem::path& target, const SaveSource& source,
                   const editor::PluginManager& plugins);

}  // namespace kiv_app
