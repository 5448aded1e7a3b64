// Folding in the text view: the collapsed folds, how they follow edits and
// new structural ranges, and the toggles.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/editor/EditController.h"
#include "app/view/TextView.h"

namespace kiv_app {

// Keeps the collapsed folds as line ranges whose first line is the visible header and whose
// remaining lines are hidden. Edits that add or remove line breaks shift the ranges and set
// fold_view_dirty_; the next revalidation then checks them against fold_source_. Toggles and new
// fold sources push the resulting view to the layout first and recompute the scroll bars after it.
editor::FoldView TextView::current_fold_view() {
  if (document_ == nullptr) return {};
  const std::uint32_t lines = document_->table().line_count();
  // Inactive folding shows every line but leaves collapsed_folds_ in place, so the folds are still
  // there when it becomes active again.
  if (!folding_active()) return editor::FoldView({}, lines);
  revalidate_collapsed_folds();
  return editor::FoldView(collapsed_folds_, lines);
}

// Runs only after something set the dirty flag, and dereferences document_, which callers must
// have checked.
void TextView::revalidate_collapsed_folds() {
  if (!fold_view_dirty_) return;
  fold_view_dirty_ = false;
  const editor::PieceTable& table = document_->table();
  // Stale structural ranges describe an older text and will be replaced:
  // until then a fold they do not know stays as it is.
  const bool keep_unknown = fold_source_.structural() && structural_stale_;
  std::vector<editor::FoldRange> kept;
  kept.reserve(collapsed_folds_.size());
  for (const editor::FoldRange& fold : collapsed_folds_) {
    // Edits can move two folds onto one header; one toggle must open it.
    const bool seen = std::any_of(kept.begin(), kept.end(),
                                  [&](const editor::FoldRange& other) { return other.first == fold.first; });
    if (seen) continue;
    if (const std::optional<editor::FoldRange> fresh = fold_source_.range_at(table, fold.first, kFoldTabWidth)) {
      kept.push_back(*fresh);
    } else if (keep_unknown) {
      kept.push_back(fold);
    }
  }
  collapsed_folds_ = std::move(kept);
}

void TextView::remap_collapsed_for_change(const editor::Document::Change& change) {
  using Kind = editor::Document::Change::Kind;
  if (change.kind == Kind::Reset) {
    collapsed_folds_.clear();
    fold_view_dirty_ = true;
    return;
  }
  if (change.kind != Kind::Inserted && change.kind != Kind::Erased) return;
  const auto newlines = static_cast<std::int64_t>(std::count(change.text.begin(), change.text.end(), '\n'));
  // Without a line break in the inserted or erased text no line number moves, so the folds stay
  // untouched.
  if (newlines == 0) return;
  const std::int64_t shift = change.kind == Kind::Erased ? -newlines : newlines;
  const editor::PieceTable& table = document_->table();
  // Text before the change is unaffected, so this line has the same number before and after the
  // edit.
  const std::int64_t at = table.line_at(change.offset);
  const std::int64_t lines = table.line_count();
  std::vector<editor::FoldRange> moved;
  moved.reserve(collapsed_folds_.size());
  for (const editor::FoldRange& fold : collapsed_folds_) {
    std::int64_t header = fold.first;
    std::int64_t last = fold.last;
    if (header > at) header += shift;
    if (last >= at) last += shift;
    // An erasure that took the header line can push it out of the
    // document; such a fold must reach neither the fold source nor the
    // layout.
    if (header < 0 || header >= lines) continue;
    last = std::clamp(last, header, lines - 1);
    moved.push_back({static_cast<std::uint32_t>(header), static_cast<std::uint32_t>(last)});
  }
  collapsed_folds_ = std::move(moved);
  fold_view_dirty_ = true;
}

void TextView::toggle_fold_for_header(editor::LineNumber header, bool keep_scroll) {
  if (!folding_active()) return;
  // Brings the folds up to date first, so the search below compares current headers.
  revalidate_collapsed_folds();
  const auto collapsed = std::find_if(collapsed_folds_.begin(), collapsed_folds_.end(),
                                      [header](const editor::FoldRange& fold) { return fold.first == header; });
  if (collapsed != collapsed_folds_.end()) {
    collapsed_folds_.erase(collapsed);
  } else if (const std::optional<editor::FoldRange> range =
                 fold_source_.range_at(document_->table(), header, kFoldTabWidth)) {
    collapsed_folds_.push_back(*range);
    // Carets in the lines that disappear go to the header's start.
    const editor::PieceTable& table = document_->table();
    const std::uint64_t header_start = table.offset_of_line(header);
    for (Caret& caret : carets_.carets) {
      const editor::LineNumber line = table.line_at(caret.position);
      // A primary caret left in a hidden line would make after_user_action open the fold again
      // through auto_expand_caret. Carets on the header itself stay where they are.
      if (line > range->first && line <= range->last) caret = Caret::at(header_start);
    }
    // Several carets may now share the header's start and have to be merged.
    carets_.normalize_and_dedup();
    if (controller_ != nullptr) controller_->on_caret_moved_externally();
  }
  // The layout must know the new folds before after_user_action scrolls to the caret.
  push_fold_view_to_layout();
  recompute_scrollbars();
  after_user_action(!keep_scroll);
}

void TextView::toggle_fold_at_caret() {
  if (!folding_active()) return;
  revalidate_collapsed_folds();
  const editor::PieceTable& table = document_->table();
  const editor::LineNumber line = table.line_at(carets_.primary().position);
  if (fold_source_.is_header(table, line, kFoldTabWidth)) {
    toggle_fold_for_header(line, false);
    return;
  }
  const auto hiding = std::find_if(collapsed_folds_.begin(), collapsed_folds_.end(), [line](const editor::FoldRange& fold) {
    return fold.first < line && line <= fold.last;
  });
  if (hiding != collapsed_folds_.end()) {
    toggle_fold_for_header(hiding->first, false);
    return;
  }
  if (const std::optional<editor::FoldRange> enclosing = fold_source_.enclosing(table, line, kFoldTabWidth)) {
    toggle_fold_for_header(enclosing->first, false);
  }
}

bool TextView::auto_expand_caret() {
  if (!folding_active() || collapsed_folds_.empty()) return false;
  const editor::LineNumber line = document_->table().line_at(carets_.primary().position);
  return std::erase_if(collapsed_folds_, [line](const editor::FoldRange& fold) {
           return fold.first < line && line <= fold.last;
         }) > 0;
}

void TextView::set_structural_folds(std::vector<editor::FoldRange> folds, std::uint64_t generation) {
  // Indentation folds and structural ranges need not agree on any header.
  if (!fold_source_.structural()) collapsed_folds_.clear();
  fold_source_ = editor::FoldSource(std::move(folds));
  // Ranges computed for another text generation count as stale, which makes revalidation keep
  // collapsed folds they do not know.
  structural_stale_ = generation != text_generation_;
  fold_view_dirty_ = true;
  push_fold_view_to_layout();
  recompute_scrollbars();
  repaint_viewport();
}

void TextView::clear_structural_folds() {
  // Returning early preserves folds collapsed from indentation; past this point the collapsed
  // folds came from structural ranges and are dropped with them.
  if (!fold_source_.structural()) return;
  fold_source_ = editor::FoldSource();
  collapsed_folds_.clear();
  fold_view_dirty_ = true;
  push_fold_view_to_layout();
  recompute_scrollbars();
  repaint_viewport();
}

}  // namespace kiv_app
