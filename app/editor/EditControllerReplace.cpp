// The editing controller's programmatic edits: a dropped text, the
// replacements of find and replace, and moving text.
#include <algorithm>
#include <numeric>

#include "app/editor/EditController.h"
#include "editor/document/Document.h"

namespace kiv_app {

void EditController::paste_text_at(std::uint64_t offset, const QString& text) {
  if (!can_edit(false)) return;
  start_new_group();
  last_kind_ = EditKind::Other;
  document_->insert(offset, with_document_breaks(text.toStdString()), current_group_);
  emit edited();
}

void EditController::replace_primary(std::uint64_t start, std::uint64_t end, const QString& text) {
  if (!can_edit(true)) return;
  start_new_group();
  last_kind_ = EditKind::Other;
  const std::string bytes = text.toStdString();
  if (start < end) document_->erase(start, end - start, current_group_);
  document_->insert(start, bytes, current_group_);
  finish_replacement(start + bytes.size());
}

void EditController::replace_ranges(std::vector<editor::SearchMatch> ranges, const QString& text) {
  if (!can_edit(true) || ranges.empty()) return;
  start_new_group();
  last_kind_ = EditKind::Other;
  std::sort(ranges.begin(), ranges.end(),
            [](const editor::SearchMatch& a, const editor::SearchMatch& b) { return a.start > b.start; });
  const std::string bytes = text.toStdString();
  for (const editor::SearchMatch& range : ranges) {
    if (range.start < range.end) document_->erase(range.start, range.end - range.start, current_group_);
    document_->insert(range.start, bytes, current_group_);
  }
  finish_replacement(ranges.back().start + bytes.size());
}

void EditController::replace_ranges_cased(const std::vector<editor::SearchMatch>& ranges,
                                          const std::vector<std::string>& texts) {
  if (!can_edit(true) || ranges.empty() || ranges.size() != texts.size()) return;
  start_new_group();
  last_kind_ = EditKind::Other;
  std::vector<std::size_t> order(ranges.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&ranges](std::size_t a, std::size_t b) { return ranges[a].start > ranges[b].start; });
  for (const std::size_t i : order) {
    const editor::SearchMatch& range = ranges[i];
    if (range.start < range.end) document_->erase(range.start, range.end - range.start, current_group_);
    document_->insert(range.start, texts[i], current_group_);
  }
  finish_replacement(ranges[order.back()].start + texts[order.back()].size());
}

void EditController::finish_replacement(std::uint64_t caret_position) {
  carets_->reset_to(caret_position);
  carets_->normalize_and_dedup();
  emit edited();
  emit view_jumped();
}

void EditController::move_text(std::uint64_t from, std::uint64_t length, std::uint64_t to, const QString& text) {
  if (!can_edit(false)) return;
  start_new_group();
  last_kind_ = EditKind::Other;
  document_->erase(from, length, current_group_);
  std::uint64_t at = from;  // a target inside the moved bytes puts them back
  if (to > from + length) {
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
