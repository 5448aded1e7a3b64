// Construction, indentation, undo groups, the multi-caret loop and undo and
// redo of the editing controller.
#include "app/editor/EditController.h"

#include <QChar>

#include <algorithm>
#include <numeric>

#include "app/view/TextHitTest.h"
#include "editor/document/Document.h"
#include "editor/encoding/LineEndings.h"

namespace kiv_app {
namespace {

// UTF-8 continuation bytes have 10 as their top two bits: 0xA9 matches, while 'a' and the lead
// byte 0xC3 do not.
bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

// An indentChanged emitted from here reaches no slot, because nothing can be connected yet. Read
// indent() after construction for the starting style.
EditController::EditController(editor::Document* document, CaretSet* carets, QObject* parent)
    : QObject(parent), document_(document), carets_(carets) {
  resolve_indent();
}

// The saved carets are byte offsets into the previous document, so both stacks must go with it.
// group_counter_ runs on, and the caret set itself is left for its owner to reset.
void EditController::set_document(editor::Document* document) {
  document_ = document;
  last_kind_ = EditKind::None;
  last_word_ = false;
  current_group_ = 0;
  undo_carets_.clear();
  redo_carets_.clear();
  resolve_indent();
}

void EditController::apply_indent_config(bool auto_detect, IndentStyle::TabBehavior behavior, int width) {
  if (auto_detect == auto_detect_ && behavior == configured_behavior_ && width == configured_width_) return;
  auto_detect_ = auto_detect;
  configured_behavior_ = behavior;
  configured_width_ = width;
  resolve_indent();
}

// While auto-detecting without a document, this returns before any change, so the last style stays
// in force until set_document brings a text to sample.
void EditController::resolve_indent() {
  IndentStyle next = indent_;
  if (auto_detect_) {
    if (document_ == nullptr) return;
    const editor::PieceTable& table = document_->table();
    const std::string sample = table.substr(0, std::min(table.size(), IndentStyle::kDetectSampleBytes));
    next = IndentStyle::detect(sample, IndentStyle::kDetectMaxLines);
  } else {
    // A configured width below 1 is replaced by the fallback, so the configured style never
    // carries a zero or negative width.
    next = {configured_behavior_, configured_width_ < 1 ? IndentStyle::kFallbackWidth : configured_width_};
  }
  if (next == indent_) return;
  indent_ = next;
  emit indentChanged();
}

// Must run before the edit it covers, since the carets saved here are the ones undo brings back.
// The saved redo carets are dropped because a new edit starts a different history.
void EditController::start_new_group() {
  ++group_counter_;
  // Zero means "no group", so a counter that wraps round skips it.
  if (group_counter_ == 0) group_counter_ = 1;
  current_group_ = group_counter_;
  if (carets_ != nullptr) undo_carets_.push_back(carets_->carets);
  redo_carets_.clear();
}

// With the kind forgotten, the comparisons in type_text, backspace and delete_forward fail, and
// each of them then calls start_new_group.
void EditController::on_caret_moved_externally() {
  last_kind_ = EditKind::None;
  last_word_ = false;
}

bool EditController::can_edit(bool needs_carets) const {
  return !read_only_ && document_ != nullptr && (!needs_carets || carets_ != nullptr);
}

// Callers must have passed can_edit(true) and chosen the undo group, since neither is checked
// here. Sorting indices instead of carets leaves the list in place, so the index given to `edit`
// still names the caret's place in the set, which paste relies on.
void EditController::edit_each_caret(const std::function<void(Caret&, std::size_t)>& edit) {
  std::vector<Caret>& list = carets_->carets;
  std::vector<std::size_t> order(list.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&list](std::size_t a, std::size_t b) { return list[a].position > list[b].position; });
  // Each edit shifts every caret handled before it by its size change. The
  // shifts are summed afterwards, from the last caret handled back, so the
  // loop stays linear in the number of carets.
  std::vector<std::int64_t> size_change(order.size());
  for (std::size_t step = 0; step < order.size(); ++step) {
    const std::uint64_t before = document_->table().size();
    Caret& caret = list[order[step]];
    edit(caret, order[step]);
    caret.preferred_column = -1;
    caret.preferred_x = -1.f;
    // The unsigned difference wraps when the text shrinks, and the cast turns it back into a
    // negative number.
    size_change[step] = static_cast<std::int64_t>(document_->table().size() - before);
  }
  // Walking back from the lowest caret, `shift` holds the size changes of all edits below the
  // current one. With carets at 4 and 10 each inserting one byte, the loop above leaves 5 and 11.
  // Here 5 gets 0 and 11 gets 1, giving 12.
  std::int64_t shift = 0;
  for (std::size_t step = order.size(); step-- > 0;) {
    Caret& caret = list[order[step]];
    caret.anchor += static_cast<std::uint64_t>(shift);
    caret.position += static_cast<std::uint64_t>(shift);
    shift += size_change[step];
  }
  // Only after the shifts are the positions final, and carets may now coincide: backspace at 3 and
  // 4 leaves both at 2.
  carets_->normalize_and_dedup();
  emit edited();
}

// The result lets the deleting commands stop after removing a selection, while the inserting ones
// go on at the collapsed caret.
bool EditController::erase_selection(Caret& caret) {
  if (!caret.has_selection()) return false;
  const std::uint64_t start = caret.selection_start();
  document_->erase(start, caret.selection_end() - start, current_group_);
  caret.anchor = caret.position = start;
  return true;
}

void EditController::insert_at(Caret& caret, std::string_view bytes) {
  document_->insert(caret.position, bytes, current_group_);
  caret.position += bytes.size();
  caret.anchor = caret.position;
}

// Each result views a string literal, so it stays valid while the document is being edited.
std::string_view EditController::document_line_break() const {
  if (!document_->raw_bytes()) return "\n";
  switch (document_->eol()) {
    case editor::EolKind::Crlf:
      return "\r\n";
    case editor::EolKind::Cr:
      return "\r";
    case editor::EolKind::Lf:
      break;
  }
  return "\n";
}

// Going through LF first makes mixed input uniform: "a\r\nb\rc" becomes "a\nb\nc", then
// "a\r\nb\r\nc" in a raw CRLF document.
std::string EditController::with_document_breaks(std::string utf8) const {
  editor::normalize_to_lf(utf8);
  if (document_line_break() == "\n") return utf8;
  return editor::apply_eol(utf8, document_->eol());
}

void EditController::clamp_carets_into_document() {
  const std::uint64_t size = document_->table().size();
  for (Caret& caret : carets_->carets) {
    caret.anchor = std::min(caret.anchor, size);
    caret.position = std::min(caret.position, size);
  }
}

void EditController::undo() { step_history(&editor::Document::undo, undo_carets_, redo_carets_); }

void EditController::redo() { step_history(&editor::Document::redo, redo_carets_, undo_carets_); }

// The caret stacks move only after the document reports a successful step, so a refused undo
// leaves them untouched. If no carets were saved, the current ones stay.
void EditController::step_history(bool (editor::Document::*step)(), std::vector<std::vector<Caret>>& restore_from,
                                  std::vector<std::vector<Caret>>& save_to) {
  if (read_only_ || document_ == nullptr || !(document_->*step)()) return;
  if (carets_ != nullptr && !restore_from.empty()) {
    save_to.push_back(carets_->carets);
    carets_->carets = std::move(restore_from.back());
    restore_from.pop_back();
    // A saved caret may lie past the end of the restored text, so it is clamped before the set is
    // normalised.
    clamp_carets_into_document();
    carets_->normalize_and_dedup();
  }
  // Clearing the kind keeps the next typed character or deletion from joining a group that was
  // just undone or redone.
  last_kind_ = EditKind::None;
  last_word_ = false;
  current_group_ = 0;
  emit edited();
  emit view_jumped();
}

// Works on one UTF-16 unit. Half of a surrogate pair is not a letter to Qt, so a letter outside
// the basic plane ends a word run.
bool EditController::is_word_char_qchar(QChar c) {
  if (c.unicode() < 0x80) return TextHitTest::is_word_char(static_cast<unsigned char>(c.unicode()));
  return c.isLetterOrNumber();
}

std::uint64_t EditController::prev_codepoint_byte_len(const editor::Document& document, std::uint64_t offset) {
  const editor::PieceTable& table = document.table();
  offset = std::min(offset, table.size());
  if (offset == 0) return 0;
  // A UTF-8 code point has at most four bytes, so no more are read. For "é" (C3 A9) at offset 2,
  // the first step back finds a continuation byte and the second finds the lead, giving 2.
  const std::uint64_t window = std::min<std::uint64_t>(offset, 4);
  const std::string bytes = table.substr(offset - window, window);
  for (std::uint64_t back = 1; back <= window; ++back) {
    if (!is_continuation(bytes[window - back])) return back;
  }
  return 1;
}

std::uint64_t EditController::next_codepoint_byte_len(const editor::Document& document, std::uint64_t offset) {
  const editor::PieceTable& table = document.table();
  if (offset >= table.size()) return 0;
  const auto length = static_cast<std::uint64_t>(TextHitTest::utf8_length_of_lead(static_cast<unsigned char>(table.at(offset))));
  // A sequence cut off by the end of the document is shortened to the bytes that exist, so
  // delete_forward cannot erase past the end.
  return std::min(length, table.size() - offset);
}

}  // namespace kiv_app
