// Turns the editing commands of a text view into edits of one document,
// applied at every caret of the view's caret set: typing with bracket
// pairing, deletion, line breaks, tabs, the clipboard, undo and redo with
// the carets they restore, and the replacements find and the preview make.
// It also decides which edits share an undo step and which indentation the
// document uses.
//
//   EditController controller(&document, &view.carets(), tab);
//   connect(&controller, &EditController::edited, &view, &TextView::after_edit_refresh);
//   controller.type_text(QStringLiteral("x"));    // at every caret
//   controller.undo();                              // the text and the carets
//
// Multi-caret edits run from the highest caret position down, so an edit
// never moves the carets still to be handled; the carets already handled
// are shifted by the size change, and the set is normalised afterwards.
// Every edit carries `current_group()`: the document folds consecutive edits
// of one non-zero group into one undo step. A run of word characters typed
// one by one, consecutive backspaces and consecutive forward deletes share a
// group; every other command opens its own.
//
// Text that brings line breaks of its own (pasted, dropped, committed by an
// input method) gets the document's break: LF in a document held
// normalised, the file's kind in one held as the file's own bytes.
//
// GUI thread only. The document and the caret set are not owned and may be
// null (then the commands that need them do nothing); their owners outlive
// the controller. A read-only controller refuses every command that changes
// text; copy and select-all still work. Commands that do nothing emit
// nothing.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/IndentStyle.h"
#include "app/view/CaretSet.h"
#include "editor/find/SearchOptions.h"
#include "editor/text/PieceTable.h"

class QChar;

namespace editor {
class Document;
}

namespace kiv_app {

class EditController : public QObject {
  Q_OBJECT

 public:
  enum class EditKind : std::int32_t {
    None = 0,
    Typing = 1,
    DeleteBackward = 2,
    DeleteForward = 3,
    Other = 4,
  };

  EditController(editor::Document* document, CaretSet* carets, QObject* parent = nullptr);

  // --- Configuration (EditController.cpp) ---

  // Forgets the grouping state and both caret stacks, then resolves the
  // indentation of the new document.
  void set_document(editor::Document* document);
  editor::Document* document() const { return document_; }
  CaretSet* carets() const { return carets_; }
  // Stores the configuration and resolves again; an equal one is ignored.
  void apply_indent_config(bool auto_detect, IndentStyle::TabBehavior behavior, int width);
  // Detected from the document's first kDetectSampleBytes bytes while
  // auto-detecting (kept without a document), else the configured style.
  // Emits indentChanged when it changed.
  void resolve_indent();
  const IndentStyle& indent() const { return indent_; }
  // Opens a new undo group and saves the carets as they are, for its undo.
  void start_new_group();
  // The carets moved without an edit: the next edit opens a new group.
  void on_caret_moved_externally();
  void set_read_only(bool read_only) { read_only_ = read_only; }
  bool read_only() const { return read_only_; }
  std::uint64_t current_group() const { return current_group_; }

  // --- Typing and deleting (EditControllerTyping.cpp) ---

  // At every caret: types over a closer that already follows, pairs
  // brackets and quotes (enclosing a selection), else replaces the
  // selection with the text.
  void type_text(const QString& text);
  // The selection, an empty pair around the caret, or the code point before.
  void backspace();
  // The selection, or the code point at the caret.
  void delete_forward();
  // The spaces and tabs before the caret and the word before them; never
  // across a line feed.
  void delete_word_backward();
  // The spaces and tabs after the caret and the word after them.
  void delete_word_forward();
  // A line break and the caret line's leading whitespace up to the caret.
  void insert_newline();
  // A tab, or spaces up to the next indent stop.
  void insert_tab();

  // --- Clipboard and selection (EditControllerClipboard.cpp) ---

  // Every selection joined by LF, or the first caret's line with its break.
  void copy();
  // Copies, then erases the selections (nothing without one).
  void cut();
  // One clipboard line per caret when the lines and carets match in number
  // (two or more), else the whole text at every caret.
  void paste();
  void select_all();

  // --- History (EditController.cpp) ---

  // The document's last step and the carets from before it.
  void undo();
  void redo();

  // --- Programmatic edits (EditControllerReplace.cpp) ---

  // Inserts a dropped text at `offset`; the view places the carets.
  void paste_text_at(std::uint64_t offset, const QString& text);
  // `utf8` with every CRLF, lone CR and LF written as the document's break.
  std::string with_document_breaks(std::string utf8) const;
  // The line break a command inserts into the document.
  std::string_view document_line_break() const;
  // [start, end) becomes `text`; one caret behind it.
  void replace_primary(std::uint64_t start, std::uint64_t end, const QString& text);
  // Every range becomes `text` in one edit of the document (a million
  // ranges cost one rebuild of its tree; listeners hear one Reset); one
  // caret behind the lowest replacement. Overlapping ranges change nothing.
  void replace_ranges(const std::vector<editor::SearchMatch>& ranges, const QString& text);
  // Range i becomes texts[i] (UTF-8), as replace_ranges; the lists must be
  // of equal length.
  void replace_ranges_cased(const std::vector<editor::SearchMatch>& ranges, const std::vector<std::string>& texts);
  // Moves `length` bytes at `from` to `to` (a target inside the moved bytes
  // puts them back); the first caret selects the moved text.
  void move_text(std::uint64_t from, std::uint64_t length, std::uint64_t to, const QString& text);

  // ASCII letters and digits, '_', and non-ASCII units Qt counts as letters
  // or numbers.
  static bool is_word_char_qchar(QChar c);
  // Bytes of the code point ending at `offset`: back over continuation
  // bytes to the lead byte, 1 when more than three continuation bytes or the
  // document start come first; 0 at offset 0.
  static std::uint64_t prev_codepoint_byte_len(const editor::Document& document, std::uint64_t offset);
  // Bytes of the code point starting at `offset` as its lead byte announces,
  // never past the document end; 0 at the end.
  static std::uint64_t next_codepoint_byte_len(const editor::Document& document, std::uint64_t offset);

 signals:
  // The text or the carets changed through a command.
  void edited();
  // The carets may now be far from where they were.
  void view_jumped();
  // indent() changed.
  void indentChanged();

 private:
  // The read-only flag, the document and (when `needs_carets`) the caret set
  // allow a command that changes text.
  bool can_edit(bool needs_carets) const;
  // Runs `edit` once per caret from the highest position down (see the top
  // of this file), then normalises and emits edited. `edit` gets the caret
  // and its index in the list before sorting; it edits only at or after the
  // caret's selection start and sets the caret's new place.
  void edit_each_caret(const std::function<void(Caret&, std::size_t)>& edit);
  // Erases the caret's selection (the caret collapses to its start) and
  // tells whether there was one.
  bool erase_selection(Caret& caret);
  void insert_at(Caret& caret, std::string_view bytes);
  // Undo or redo (`step`) of the document; on success the carets saved in
  // `restore_from` come back and the current ones go to `save_to`.
  void step_history(bool (editor::Document::*step)(), std::vector<std::vector<Caret>>& restore_from,
                    std::vector<std::vector<Caret>>& save_to);
  // The carets at the document's current size at most.
  void clamp_carets_into_document();
  void finish_replacement(std::uint64_t caret_position);
  // replace_ranges and replace_ranges_cased: the edits in ascending order
  // as one step, or nothing when two overlap or one reaches past the end.
  void apply_range_edits(std::vector<editor::PieceTable::RangeEdit> edits);

  editor::Document* document_ = nullptr;
  bool read_only_ = false;
  CaretSet* carets_ = nullptr;
  EditKind last_kind_ = EditKind::None;
  bool last_word_ = false;  // the last typed text was word characters only
  std::uint64_t group_counter_ = 1;
  std::uint64_t current_group_ = 0;  // 0: no group
  IndentStyle indent_;
  bool auto_detect_ = true;
  IndentStyle::TabBehavior configured_behavior_ = IndentStyle::TabBehavior::Spaces;
  int configured_width_ = IndentStyle::kFallbackWidth;
  std::vector<std::vector<Caret>> undo_carets_;  // one per undo group, as it started
  std::vector<std::vector<Caret>> redo_carets_;  // of the groups undone
};

}  // namespace kiv_app
