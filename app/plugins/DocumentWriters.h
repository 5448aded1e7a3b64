// The five writers of the save path, chosen by WriterRegistry from the
// target's extension and the kind of source:
//
//   source  plug-in for the extension   writer                    bytes
//   Plain   format writer               PluginTextWriter          plain text
//   Plain   rich writer                 PlainToRichWriter         the file
//   Plain   none                        PlainTextWriter           plain text
//   QDoc    rich writer                 RichPluginWriter          the file
//   QDoc    none                        PlainTextFromQDocWriter   the file (UTF-8)
//
// Plug-in writers release the plug-in's buffer through its own free function
// whenever one is set, after the bytes went to the sink. Rich writers call
// the plug-in under its call guard as the GUI caller; the format writer's
// entry point is called without it. A writer holds no state of a save beyond
// its plug-in.
#pragma once

#include <string>

#include "app/plugins/DocumentWriter.h"
#include "editor/plugins/LoadedPlugin.h"

namespace kiv_app {

// The source's text, streamed chunk by chunk: as held when the line ending is
// LF or the bytes are raw, else in slices of at most editor::kSaveSliceBytes
// with each LF written as the source's line ending. Never joins the text.
class PlainTextWriter final : public IDocumentWriter {
 public:
  bool accepts(SourceKind kind) const override { return kind == SourceKind::Plain; }
  bool emits_plain_text() const override { return true; }
  bool runs_on_any_thread() const override { return true; }
  bool write(const SaveSource& source, const ByteSink& sink) override;
  // The source's text goes out as held (raw bytes, or LF line endings):
  // write_held then gives the same bytes as write.
  static bool writes_as_held(const SaveSource& source);
  // The held text in slices of at most kHeldSliceBytes: runs of a mapped
  // original through `ranges`, every other run through `sink`.
  bool write_held(const SaveSource& source, const ByteSink& sink, const FileRangeSink& ranges);

  static constexpr std::size_t kHeldSliceBytes = 4 * 1024 * 1024;
};

// The document's plain text (paragraphs separated by LF) as UTF-8, in one
// piece.
class PlainTextFromQDocWriter final : public IDocumentWriter {
 public:
  bool accepts(SourceKind kind) const override { return kind == SourceKind::QDoc; }
  bool write(const SaveSource& source, const ByteSink& sink) override;
};

// The whole text (line endings applied unless raw) through the plug-in's
// format `write`; its output counts as plain text. Status 0 with data is
// output, an empty file included; anything else fails.
class PluginTextWriter final : public IDocumentWriter {
 public:
  explicit PluginTextWriter(const editor::LoadedPlugin& plugin) : plugin_(plugin) {}
  bool accepts(SourceKind kind) const override { return kind == SourceKind::Plain; }
  bool emits_plain_text() const override { return true; }
  bool write(const SaveSource& source, const ByteSink& sink) override;

 private:
  const editor::LoadedPlugin& plugin_;
};

// The whole text as the plain text of a temporary QTextDocument, serialised
// for `extension` and handed to the plug-in's rich_write.
class PlainToRichWriter final : public IDocumentWriter {
 public:
  PlainToRichWriter(const editor::LoadedPlugin& plugin, std::string extension)
      : plugin_(plugin), extension_(std::move(extension)) {}
  bool accepts(SourceKind kind) const override { return kind == SourceKind::Plain; }
  bool write(const SaveSource& source, const ByteSink& sink) override;

 private:
  const editor::LoadedPlugin& plugin_;
  std::string extension_;
};

// The document serialised for `extension` and handed to the plug-in's
// rich_write.
class RichPluginWriter final : public IDocumentWriter {
 public:
  RichPluginWriter(const editor::LoadedPlugin& plugin, std::string extension)
      : plugin_(plugin), extension_(std::move(extension)) {}
  bool accepts(SourceKind kind) const override { return kind == SourceKind::QDoc; }
  bool write(const SaveSource& source, const ByteSink& sink) override;

 private:
  const editor::LoadedPlugin& plugin_;
  std::string extension_;
};

}  // namespace kiv_app
