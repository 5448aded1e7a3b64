// The editor preferences as typed values, with their clamps and fallbacks,
// read from the settings store at every call (nothing is cached). The text
// view and the editor tab read their display and indentation options here and
// re-read them on changed; the main window asks for the encoding of a new
// document.
//
//   const auto& options = EditorSettings::instance();
//   view.setCaretWidth(options.caretWidth());   // always 1..4
//   connect(&options, &EditorSettings::changed, &view, &TextView::reloadOptions);
//
// GUI thread only, like the store.
#pragma once

#include "app/settings/IndentStyle.h"

#include "editor/encoding/TextEncoding.h"
#include "editor/layout/ParagraphLayout.h"

#include <QObject>
#include <QString>

namespace kiv_app {

class EditorSettings : public QObject {
  Q_OBJECT

 public:
  // whitespaceMode: which spaces and tabs the view marks.
  static constexpr int kWhitespaceHidden = 0;
  static constexpr int kWhitespaceInSelection = 1;
  static constexpr int kWhitespaceEverywhere = 2;

  // caretWidth is clamped to this range of pixels.
  static constexpr int kMinCaretWidth = 1;
  static constexpr int kMaxCaretWidth = 4;

  // The process-wide object, created on first use (it creates the store).
  static EditorSettings& instance();

  bool lineNumbersVisible() const;
  bool currentLineVisible() const;
  bool foldMarkersVisible() const;
  bool eolMarkersVisible() const;
  // kWhitespaceHidden for "none", kWhitespaceEverywhere for "all", and
  // kWhitespaceInSelection for any other text (case matters).
  int whitespaceMode() const;
  bool wordWrapEnabled() const;
  bool ligatures() const;
  bool cellGrid() const;
  // Same for "same", Deep for "deep", None for any other text.
  editor::layout::WrapIndentMode wrapIndentMode() const;
  bool indexCacheEnabled() const;
  bool watchExternalChangesEnabled() const;
  // Pixels, kMinCaretWidth..kMaxCaretWidth; a text that is no number gives the minimum.
  int caretWidth() const;
  bool indentAutoDetect() const;
  // Tabs for "tabs", Spaces for any other text.
  IndentStyle::TabBehavior indentType() const;
  // Columns; below 1 gives IndentStyle::kFallbackWidth. No upper bound.
  int indentWidth() const;
  // The encoding of a new document. An unknown stored text gives UTF-8 and a
  // warning on every call; the stored text is left as it is.
  editor::encoding::TextEncoding newDocumentEncoding() const;

  // Emits changed when `key` is one of the display or indentation keys.
  void on_setting_changed(const QString& key);

 signals:
  // A display or indentation preference changed; readers re-read what they
  // need. The file keys (index cache, change watching, encoding) never emit:
  // their readers ask when they load, watch or create a document.
  void changed();

 private:
  EditorSettings();
};

}  // namespace kiv_app
