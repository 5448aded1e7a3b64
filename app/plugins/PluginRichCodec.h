// A rich format served by a native plug-in: what it lets the user edit, how
// its files are read into a QTextDocument (at once or chapter by chapter) and
// how unsaved changes are turned into recovery patches and back.
//
//   PluginRichCodec codec(manager.find_rich_reader("epub"), QStringLiteral("epub"));
//   if (!codec.read(bytes, document)) report();
//   auto patch = codec.recovery_diff(base, document);
//
// Every call into the plug-in holds its call guard as the GUI caller, for
// the call only, so it never overlaps a find-in-files worker reading through
// the same plug-in and goes before waiting workers. GUI thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/plugins/RichDocumentBuilder.h"
#include "editor/plugins/LoadedPlugin.h"
#include "plugins/richtext/RichText.h"

namespace kiv_app {

// Outcomes of PluginRichCodec::recovery_apply.
enum class RecoveryApply : int {
  Applied = 0,   // the document now holds the patched base
  Conflict = 1,  // the patch no longer fits the base
  Failed = 2,    // no recovery channel, an empty patch, or any other failure
};

class PluginRichCodec : public richtext::IRichFormatCodec {
 public:
  // Reads the plug-in's features, paragraph styles and image scheme once.
  // `plugin` may be null (a codec that reads nothing); it is not owned and
  // must stay loaded for the codec's life.
  PluginRichCodec(const editor::LoadedPlugin* plugin, QString format_name);

  // The format name alone.
  QStringList extensions() const override;
  // A features word of 0 offers everything; any other word only its bits.
  richtext::RichFeatures features() const override;
  richtext::ParagraphStyles paragraph_styles() const override;
  QString image_scheme() const override;

  // False when the plug-in has no rich reader or refuses the bytes; the
  // document is then untouched and the plug-in's result is neither read nor
  // released.
  bool read(const QByteArray& bytes, QTextDocument& document) override;
  // The reader's result copied into a builder (and released); null as read
  // fails.
  std::unique_ptr<RichDocumentBuilder> begin_read(const QByteArray& bytes,
                                                  QTextDocument& document) override;

  // The reader's text, its `text_len` bytes as UTF-8 (a null text is
  // empty), the result released; empty as read fails.
  QString read_text(const QByteArray& bytes) const;

  // The plug-in's id; empty without a plug-in.
  std::string plugin_id() const;
  // The plug-in has rich_read, recovery_diff and recovery_apply.
  bool has_recovery() const;

  // The patch that turns `base` (the file's bytes) into `document`; nothing
  // without a recovery channel, on failure or for an empty patch.
  std::optional<QByteArray> recovery_diff(const QByteArray& base, const QTextDocument& document) const;

  // Applies `patch` to `base` into `document`. `failed` (when given) is 0
  // unless the result is Conflict, then the plug-in's count of hunks that did
  // not fit. The plug-in is not called for an empty patch.
  RecoveryApply recovery_apply(const QByteArray& base, const QByteArray& patch, QTextDocument& document,
                               std::size_t* failed) const;

 private:
  // rich_read under the guard; the status, with `result` zero-filled first.
  int call_rich_read(const QByteArray& bytes, EditorRichResult& result) const;
  bool can_read() const;

  const editor::LoadedPlugin* plugin_;
  QString format_name_;
  std::uint32_t features_ = 0;
  std::uint32_t paragraph_styles_ = 0;
  QString image_scheme_;
};

}  // namespace kiv_app
