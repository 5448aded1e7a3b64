// The editing controller's programmatic edits: a dropped text, the
// replacements of find and replace, and moving text.
#include <algorithm>

#include "app/editor/EditController.h"
#include "editor/document/Document.h"

namespace kiv_app {

// Needs no caret set and leaves existing carets where they are, even when the text goes in before
// them.
void EditController::paste_text_at(std::uint64_t offset, const QString& text) {
  if (!can_edit(false)) return;
  start_new_group();
  last_kind_ = EditKind::Other;
  document_->insert(offset, with_document_breaks(text.toStdString()), current_group_);
  emit edited();
}

// Unlike paste_text_at, this inserts `text` with its breaks as given, so the caller converts them
// first, for instance with with_document_breaks. The erase and the insert carry one group and so
// undo together. With `start` equal to `end` it is a plain insertion.
void EditController::replace_primary(std::uint64_t start, std::uint64_t end, const QString& text) {
  if (!can_edit(true)) return;
  start_new_group();
  last_kind_ = EditKind::Other;
  const std::string bytes = text.toStdString();
  if (start < end) document_->erase(start, end - start, current_group_);
  document_->insert(start, bytes, current_group_);
  finish_replacement(start + bytes.size());
}

void EditController::replace_ranges(const std::vector<editor::SearchMatch>& ranges, const QString& text) {
  const std::string bytes = text.toStdString();
  std::vector<editor::PieceTable::RangeEdit> edits;
  edits.reserve(ranges.size());
  for (const editor::SearchMatch& range : ranges) edits.push_back({range.start, range.end, bytes});
  apply_range_edits(std::move(edits));
}

void EditController::replace_ranges_cased(const std::vector<editor::SearchMatch>& ranges,
                                          const std::vector<std::string>& texts) {
  // Texts are matched to ranges by index, so lists of unequal length are refused before anything
  // is built.
  if (ranges.size() != texts.size()) return;
  std::vector<editor::PieceTable::RangeEdit> edits;
  edits.reserve(ranges.size());
  for (std::size_t i = 0; i < ranges.size(); ++i) edits.push_back({ranges[i].start, ranges[i].end, texts[i]});
  apply_range_edits(std::move(edits));
}

void EditController::apply_range_edits(std::vector<editor::PieceTable::RangeEdit> edits) {
  if (!can_edit(true) || edits.empty()) return;
  std::sort(edits.begin(), edits.end(),
            [](const editor::PieceTable::RangeEdit& a, const editor::PieceTable::RangeEdit& b) { return a.start < b.start; });
  // All checks come before start_new_group, so a refused set leaves the text, the undo groups and
  // the redo carets alone. Touching ranges such as [2,4) and [4,6) pass, while [2,5) and [4,6) are
  // refused.
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (edits[i].end < edits[i].start || (i > 0 && edits[i].start < edits[i - 1].end)) return;
  }
  // Sorted and free of overlaps, the last edit has the highest end, so this one comparison covers
  // the whole list.
  if (edits.back().end > document_->table().size()) return;
  start_new_group();
  last_kind_ = EditKind::Other;
  document_->replace_ranges(edits, current_group_);
  // No edit lies before the first one, so its start is the same offset in the new text and needs
  // no shift.
  finish_replacement(edits.front().start + edits.front().text.size());
}

void EditController::finish_replacement(std::uint64_t caret_position) {
  carets_->reset_to(caret_position);
  carets_->normalize_and_dedup();
  emit edited();
  emit view_jumped();
}

// `to` is an offset in the text before the move, and `text` must be the content of the moved
// range, because it is what gets inserted after the erase.
void EditController::move_text(std::uint64_t from, std::uint64_t length, std::uint64_t to, const QString& text) {
  if (!can_edit(false)) return;
  start_new_group();
  last_kind_ = EditKind::Other;
  document_->erase(from, length, current_group_);
  std::uint64_t at = from;  // a target inside the moved bytes puts them back
  if (to > from + length) {
    // The erase has pulled the target down by `length`. Moving "bc" in "abcdef" to 5 leaves "adef"
    // and inserts at 3, giving "adebcf".
    at = to - length;
  } else if (to < from) {
    at = to;
  }
  const std::string bytes = text.toStdString();
  document_->insert(at, bytes, current_group_);
  if (carets_ != nullptr) carets_->set_primary_range(at, at + bytes.size());
  emit edited();
}

}  // namespace kiv_app
