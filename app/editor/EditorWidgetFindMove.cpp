// The editor tab's find facet, continued: moving between matches (the match
// list, or the outward search of large documents), replacing one match,
// and the occurrences of the word at the caret.
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>

#include "app/editor/EditController.h"
#include "app/editor/EditorWidget.h"
#include "app/find/CasePattern.h"
#include "app/find/FindBar.h"
#include "app/view/TextView.h"
#include "editor/find/SearchEngine.h"

namespace kiv_app {

namespace {

// What a word-occurrence search looks for: exactly the word.
constexpr editor::SearchOptions kWordOptions{.case_sensitive = true, .whole_word = true, .regex = false};

}  // namespace

// With the bar hidden the first call only opens it and searches; the caret moves from the second
// call on.
void EditorWidget::find_next() {
  if (find_bar_->isHidden()) {
    show_find_bar();
  } else {
    handle_find_requested(1);
  }
}

void EditorWidget::find_prev() {
  if (find_bar_->isHidden()) {
    show_find_bar();
  } else {
    handle_find_requested(-1);
  }
}

// Selects the match. The controller is told only if moved is set, which a find does and the first
// step of a replace does not.
void EditorWidget::select_match(editor::SearchMatch match, bool moved) {
  view_->carets().set_primary_range(match.start, match.end);
  if (moved && controller_ != nullptr) controller_->on_caret_moved_externally();
}

// Moves to the neighbouring match in one of two ways: through matches_, or by navigate_big_literal
// for a literal needle in a large document, where the list covers only the surroundings of the
// view.
void EditorWidget::handle_find_requested(int direction) {
  // A refresh still waiting means that matches_ belongs to an older needle or text. It is run now,
  // and the timer is stopped so that the same search does not follow again.
  if (search_timer_ != nullptr && search_timer_->isActive()) {
    search_timer_->stop();
    perform_search(false);
  }
  const std::string needle = find_bar_->needle().toStdString();
  if (needle.empty()) {
    update_find_status();
    return;
  }
  const editor::SearchOptions options = find_options();
  if (document_->mode() != editor::DocumentMode::Normal && !options.regex) {
    navigate_big_literal(direction, needle, options);
    return;
  }
  if (regex_search_.running()) {
    // There is one field, so of several requests made during the search the last direction wins.
    pending_find_direction_ = direction;
    return;
  }
  // rebind_find_listener clears the flag, for one; the list is then rebuilt before it is stepped
  // through.
  if (document_->mode() == editor::DocumentMode::Normal && !matches_whole_document_) perform_search(true);
  if (matches_.empty()) {
    update_find_status();
    return;
  }
  // Both comparisons are strict so that a match the caret has just reached is passed over. With
  // matches 5 to 8 and 20 to 23 and the caret at 23, going back skips the second, whose end is not
  // below 23, and takes the first.
  const std::uint64_t caret = view_->carets().primary().position;
  std::optional<std::size_t> target;
  if (direction >= 0) {
    const auto next = std::find_if(matches_.begin(), matches_.end(),
                                   [caret](const editor::SearchMatch& match) { return match.start > caret; });
    if (next != matches_.end()) {
      target = static_cast<std::size_t>(next - matches_.begin());
    } else if (find_bar_->wrap_around()) {
      target = 0;
    }
  } else {
    const auto previous = std::find_if(matches_.rbegin(), matches_.rend(),
                                       [caret](const editor::SearchMatch& match) { return match.end < caret; });
    if (previous != matches_.rend()) {
      // The distance to rend counts from one. With three matches and the middle one found, it is
      // 2, which gives index 1.
      target = static_cast<std::size_t>(matches_.rend() - previous) - 1;
    } else if (find_bar_->wrap_around()) {
      target = matches_.size() - 1;
    }
  }
  // Without a target, at either edge with wrapping off, selection and scroll position stay as they
  // are and only the status is written again.
  if (target) {
    select_match(matches_[*target], true);
    current_match_ = target;
    push_search_highlight();
    view_->scroll_to_primary();
  }
  update_find_status();
}

// Scans outward from start in adjoining windows that double up to a cap, so a close match costs
// little. Were the first window 64 bytes, a forward search from 1000 would read 1000 to 1064, then
// 1064 to 1192. An empty result means nothing was found within the budget, not that the document
// has no match.
std::optional<editor::SearchMatch> EditorWidget::find_near(std::string_view needle, editor::SearchOptions options,
                                                           std::uint64_t start, bool forward) const {
  const editor::PieceTable& table = document_->table();
  const std::uint64_t size = table.size();
  std::uint64_t window = kNearFirstWindowBytes;
  std::uint64_t scanned = 0;
  std::uint64_t position = std::min(start, size);
  // The budget is checked before a window is read, so the last window may run past it.
  while (scanned < kNearBudgetBytes && (forward ? position < size : position > 0)) {
    const std::uint64_t from = forward ? position : position - std::min(position, window);
    const std::uint64_t to = forward ? std::min(size, position + window) : position;
    const std::vector<editor::SearchMatch> found =
        editor::SearchEngine::find_all_in_range(table, needle, from, to, options);
    // The list is in document order: going forward the nearest match is the first, going back it
    // is the last.
    if (!found.empty()) return forward ? found.front() : found.back();
    scanned += to - from;
    position = forward ? to : from;
    window = std::min(window * 2, kNearMaxWindowBytes);
  }
  return std::nullopt;
}

// Starts from the edge of the selection that faces the search direction, so the match selected by
// the previous step is not found again.
void EditorWidget::navigate_big_literal(int direction, const std::string& needle, editor::SearchOptions options) {
  const bool forward = direction >= 0;
  const Caret& primary = view_->carets().primary();
  std::optional<editor::SearchMatch> found =
      find_near(needle, options, forward ? primary.selection_end() : primary.selection_start(), forward);
  if (!found && find_bar_->wrap_around()) {
    // Wrapping starts at the far edge of the document with a budget of its own, so it looks only
    // near that edge.
    found = find_near(needle, options, forward ? 0 : document_->table().size(), forward);
  }
  if (!found) {
    find_bar_->setStatus(tr("No nearby match"));
    return;
  }
  select_match(*found, true);
  view_->scroll_to_primary();
  // The step did not use matches_. The refresh rebuilds the list around the new place and settles
  // the current match there.
  schedule_search_refresh();
}

// Works in two steps: if the selection is not exactly the current match, that match is only
// selected and shown, and the next call replaces it. Without a controller, or without a current
// match, nothing happens.
void EditorWidget::handle_replace_requested(const QString& /*needle*/, const QString& replacement,
                                            bool /*case_sensitive*/, bool /*whole_word*/) {
  if (controller_ == nullptr || matches_.empty() || !current_match_) return;
  const editor::SearchMatch match = matches_[*current_match_];
  const Caret& primary = view_->carets().primary();
  if (primary.selection_start() != match.start || primary.selection_end() != match.end) {
    // The first Replace shows what the second one replaces.
    select_match(match, false);
    view_->scroll_to_primary();
    return;
  }
  QString text = replacement;
  if (find_bar_->preserve_case()) {
    // The case pattern comes from the text in the document, not from the needle, because a search
    // that ignores case can match text written differently.
    const std::string matched = document_->table().substr(match.start, match.end - match.start);
    text = QString::fromStdString(apply_case_pattern(matched, replacement.toStdString()));
  }
  // The list is not adjusted here; the document's change notice makes on_find_document_change
  // schedule a new search.
  controller_->replace_primary(match.start, match.end, text);
}

// Gives the number of bytes in the visible lines, used by step_word_occurrence as its chunk size.
// The lower bound keeps a nearly empty view from cutting the search into tiny pieces.
std::uint64_t EditorWidget::viewport_byte_span() const {
  const editor::PieceTable& table = document_->table();
  const editor::LineNumber first = view_->first_visible_line();
  const std::uint64_t after = std::uint64_t{first} + static_cast<std::uint64_t>(std::max(view_->visible_line_count(), 0));
  const std::uint64_t start = table.offset_of_line(first);
  const std::uint64_t end = after < table.line_count() ? table.offset_of_line(static_cast<editor::LineNumber>(after))
                                                        : table.size();
  return std::max(end > start ? end - start : 0, kMinOccurrenceChunkBytes);
}

void EditorWidget::schedule_word_highlight_recompute() {
  restart_quiet_timer(word_timer_, kWordHighlightMs, &EditorWidget::recompute_word_occurrences);
}

// Marks the word at the caret where it occurs near the view and, if the caret is scrolled away,
// near the caret as well. With a selection, or no word at the caret, the marks are cleared.
void EditorWidget::recompute_word_occurrences() {
  const Caret& primary = view_->carets().primary();
  const std::optional<CaretSet::ByteRange> word =
      primary.has_selection() ? std::nullopt : view_->word_range_at(primary.position);
  if (!word) {
    view_->set_word_occurrences({});
    return;
  }
  const editor::PieceTable& table = document_->table();
  const std::string needle = table.substr(word->first, word->second - word->first);
  const auto [from, to] = viewport_scan_range();
  std::vector<editor::SearchMatch> found = editor::SearchEngine::find_all_in_range(table, needle, from, to, kWordOptions);

  // The caret's own neighbourhood, where it lies off the view's window.
  const editor::LineNumber first_line = table.line_at(from);
  // The end of the range is exclusive and may be the first byte of the next line, so the line is
  // looked up one byte earlier. An empty range has no such byte and counts as its first line.
  const editor::LineNumber last_line = to > from ? table.line_at(to - 1) : first_line;
  const editor::LineNumber caret_line = table.line_at(primary.position);
  const editor::LineNumber final_line = table.line_count() > 0 ? table.line_count() - 1 : 0;
  if (caret_line < first_line || caret_line > last_line) {
    editor::LineNumber near_first = caret_line > kScanMarginLines ? caret_line - kScanMarginLines : 0;
    editor::LineNumber near_last = static_cast<editor::LineNumber>(
        std::min<std::uint64_t>(std::uint64_t{caret_line} + kScanMarginLines, final_line));
    if (caret_line > last_line) near_first = std::max(near_first, last_line + 1);
    // The subtraction cannot wrap: a caret line below first_line means that first_line is at least
    // 1.
    if (caret_line < first_line) near_last = std::min(near_last, first_line - 1);
    const std::uint64_t near_from = table.offset_of_line(near_first);
    const std::uint64_t near_to = near_last < final_line ? table.offset_of_line(near_last + 1) : table.size();
    std::vector<editor::SearchMatch> near =
        editor::SearchEngine::find_all_in_range(table, needle, near_from, near_to, kWordOptions);
    // The part that lies earlier in the document goes first, which keeps the joined list in
    // document order.
    if (caret_line < first_line) {
      near.insert(near.end(), found.begin(), found.end());
      found = std::move(near);
    } else {
      found.insert(found.end(), near.begin(), near.end());
    }
  }
  view_->set_word_occurrences(std::move(found));
}

// Sets an empty caret at the start of the word instead of selecting it, because
// recompute_word_occurrences clears the marks when there is a selection.
void EditorWidget::jump_to_occurrence(editor::SearchMatch range) {
  view_->carets().set_primary_range(range.start, range.start);
  if (controller_ != nullptr) controller_->on_caret_moved_externally();
  view_->scroll_to_primary();
}

void EditorWidget::next_word_occurrence() { step_word_occurrence(true); }

void EditorWidget::prev_word_occurrence() { step_word_occurrence(false); }

// Looks for the nearest other occurrence of the word at the caret, going round the document's edge
// once. The work is done in turns, and its state is shared with the callback because it must
// outlive this call.
void EditorWidget::step_word_occurrence(bool forward) {
  occurrence_search_.cancel();
  const std::optional<CaretSet::ByteRange> word = view_->word_range_at(view_->carets().primary().position);
  if (!word) return;
  const editor::PieceTable& table = document_->table();
  struct Walk {
    std::string needle;
    // Away from the word to the document's edge, then round from the other
    // edge; each [from, to) shrinks from the side the search comes from.
    std::array<std::pair<std::uint64_t, std::uint64_t>, 2> ranges;
    std::size_t range = 0;
    bool announced = false;  // the status bar tells that the search runs
  };
  auto walk = std::make_shared<Walk>();
  walk->needle = table.substr(word->first, word->second - word->first);
  const std::pair<std::uint64_t, std::uint64_t> before{0, word->first};
  const std::pair<std::uint64_t, std::uint64_t> after{word->second, table.size()};
  // For a word at 50 to 54 in 200 bytes, forward searches 54 to 200 and then 0 to 50; backward
  // searches the same two in the other order, each from its end. The word itself is in neither, so
  // a sole occurrence causes no jump.
  walk->ranges = forward ? std::array{after, before} : std::array{before, after};
  const std::uint64_t chunk = viewport_byte_span();
  const std::uint64_t text_generation = view_->text_generation();
  // The occurrence in each range nearest to its start (forward) or end,
  // chunk by chunk, kOccurrenceSliceBytes a turn.
  auto slice = [this, walk, forward, chunk, text_generation] {
    auto finish = [this, walk] {
      if (walk->announced) emit statusMessage(QString());
      return true;
    };
    // An edit moved the offsets; the caret moves cancel the search.
    if (view_->text_generation() != text_generation) return finish();
    std::uint64_t budget = kOccurrenceSliceBytes;
    while (walk->range < walk->ranges.size() && budget > 0) {
      // These are references into the walk, so shrinking them below is what lets the next turn
      // resume where this one stopped.
      auto& [from, to] = walk->ranges[walk->range];
      if (from >= to) {
        ++walk->range;
        continue;
      }
      // With a chunk of 10 and a budget of 25, a forward turn from 54 reads 54 to 64, 64 to 74 and
      // 74 to 79, then gives way to the next turn.
      const std::uint64_t length = std::min({chunk, to - from, budget});
      const std::uint64_t begin = forward ? from : to - length;
      const std::uint64_t end = forward ? from + length : to;
      const auto found =
          editor::SearchEngine::find_all_in_range(document_->table(), walk->needle, begin, end, kWordOptions);
      if (!found.empty()) {
        finish();
        jump_to_occurrence(forward ? found.front() : found.back());
        return true;
      }
      (forward ? from : to) = forward ? end : begin;
      budget -= length;
    }
    // False asks for another turn. Once both ranges are used up the search ends without a jump,
    // and finish clears the message if one was shown.
    return walk->range < walk->ranges.size() ? false : finish();
  };
  // A false result means that the first turn did not finish. Only then is the message shown, so a
  // quick search does not flash it, and the flag tells finish to clear it.
  if (!occurrence_search_.start(slice)) {
    walk->announced = true;
    emit statusMessage(forward ? tr("Searching for the next occurrence…")
                               : tr("Searching for the previous occurrence…"));
  }
}

}  // namespace kiv_app
