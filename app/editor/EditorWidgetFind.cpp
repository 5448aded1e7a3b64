// The editor tab's find facet: the find bar's lifetime, the match list and
// its three scopes, the status text, the highlights, the in-selection range
// and the find listener. Moving between matches, replacing and the word
// occurrences are in EditorWidgetFindMove.cpp.
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "app/editor/EditorWidget.h"
#include "app/find/FindBar.h"
#include "app/view/TextView.h"
#include "editor/find/SearchEngine.h"

namespace kiv_app {

// Routes the bar's and the view's signals to their handlers. Changes of the needle or an option
// end in schedule_search_refresh and so wait for the quiet timer, while find and replace requests
// run at once; handle_find_requested makes up for that by running an outstanding refresh itself.
void EditorWidget::connect_find() {
  connect(find_bar_, &FindBar::needleChanged, this, &EditorWidget::schedule_search_refresh);
  connect(find_bar_, &FindBar::optionsChanged, this, &EditorWidget::update_insel_range);
  connect(find_bar_, &FindBar::findRequested, this, &EditorWidget::handle_find_requested);
  connect(find_bar_, &FindBar::replaceRequested, this, &EditorWidget::handle_replace_requested);
  connect(find_bar_, &FindBar::replaceAllRequested, this, &EditorWidget::handle_replace_all);
  connect(find_bar_, &FindBar::closeRequested, this, &EditorWidget::hide_find_bar);
  connect(view_, &TextView::caretMoved, this, &EditorWidget::schedule_word_highlight_recompute);
  // step_word_occurrence lays out its ranges around the word at the caret, so once the caret moves
  // a running walk would jump from a place the user has left.
  connect(view_, &TextView::caretMoved, this, [this] { occurrence_search_.cancel(); });
  connect(view_, &TextView::viewportScrolled, this, &EditorWidget::schedule_word_highlight_recompute);
  // A view-scoped search follows the view.
  connect(view_, &TextView::viewportScrolled, this, [this] {
    // In Normal mode the list covers the document or the selected range, so scrolling leaves it
    // valid and no new search is needed.
    if (!find_bar_->isHidden() && document_->mode() != editor::DocumentMode::Normal) schedule_search_refresh();
  });
}

void EditorWidget::show_find() { show_find_bar(); }

void EditorWidget::show_replace() { show_replace_bar(); }

editor::SearchOptions EditorWidget::find_options() const {
  return {.case_sensitive = find_bar_->case_sensitive(),
          .whole_word = find_bar_->whole_word(),
          .regex = find_bar_->use_regex()};
}

// Opens the bar, with the needle taken from the selection if the field is empty, and searches at
// once. The bar must be shown before perform_search, which returns without doing anything while
// the bar is hidden.
void EditorWidget::show_find_bar() {
  find_bar_->set_replace_visible(false);
  if (find_bar_->needle().isEmpty()) {
    const Caret& primary = view_->carets().primary();
    const editor::PieceTable& table = document_->table();
    const std::uint64_t start = primary.selection_start();
    const std::uint64_t end = primary.selection_end();
    // The line lookup spares copying a selection of many lines.
    if (start < end && table.line_at(start) == table.line_at(end)) {
      const std::string text = table.substr(start, end - start);
      // The line lookup works on the table's own line count, so the copied text is still checked
      // for a stray carriage return or line feed before it becomes the needle.
      if (text.find('\n') == std::string::npos && text.find('\r') == std::string::npos) {
        find_bar_->setNeedle(QString::fromStdString(text));
      }
    }
  }
  find_bar_->show();
  // An id of 0 means that no listener is registered. Calling this with the bar already open
  // therefore does not register a second one, which would handle each edit twice.
  if (find_listener_.id() == 0) {
    find_listener_ = document_->add_listener([this](const editor::Document::Change& change) {
      on_find_document_change(change);
    });
  }
  perform_search(false);
  find_bar_->focusNeedle();
}

// show_find_bar hides the replace row, so the row can only be made visible after that call.
void EditorWidget::show_replace_bar() {
  show_find_bar();
  find_bar_->set_replace_visible(true);
  find_bar_->focusNeedle();
}

// Undoes what show_find_bar set up and drops every result, so that the next opening starts from
// nothing. The sliced searches have to be cancelled too: a later turn of the regex search would
// fill matches_ and highlight them with the bar closed.
void EditorWidget::hide_find_bar() {
  find_bar_->hide();
  find_listener_.reset();
  if (search_timer_ != nullptr) search_timer_->stop();
  regex_search_.cancel();
  replace_all_search_.cancel();
  // A direction left here would be replayed by the next sliced regex search, moving the caret
  // without a request.
  pending_find_direction_.reset();
  matches_.clear();
  current_match_.reset();
  matches_capped_ = false;
  matches_whole_document_ = false;
  insel_active_ = false;
  view_->set_search_matches({}, std::nullopt);
  view_->setFocus(Qt::OtherFocusReason);
}

// The needle is set first because show_find_bar fills an empty field from the selection. With an
// empty text that still happens, so the selection may then become the needle.
void EditorWidget::find_and_highlight(const std::string& text) {
  find_bar_->setNeedle(QString::fromStdString(text));
  show_find_bar();
}

// Follows an edit while the bar is open. The in-selection range is shifted first, since the
// scheduled search reads it as its scope.
void EditorWidget::on_find_document_change(const editor::Document::Change& change) {
  using Kind = editor::Document::Change::Kind;
  if (change.kind == Kind::IndexProgress || change.kind == Kind::EncodingChanged) return;
  if (insel_active_) shift_insel_for_change(change);
  // What a sliced search found so far lies at offsets of the old text.
  regex_search_.cancel();
  if (replace_all_search_.running()) {
    replace_all_search_.cancel();
    emit statusMessage(tr("Replace All stopped: the text changed before every match was found"));
  }
  // Until the timer fires, matches_ still holds offsets of the old text. A burst of edits leads to
  // one search after the last of them.
  schedule_search_refresh();
}

// load_file_unguarded calls this before it swaps documents, so the listener comes off the old
// document while that one still exists. Searches, a waiting direction and the selection range all
// refer to offsets of the old text and are dropped. With a null document or a hidden bar nothing
// is registered; show_find_bar does it later.
void EditorWidget::rebind_find_listener(editor::Document* document) {
  find_listener_.reset();
  regex_search_.cancel();
  occurrence_search_.cancel();
  replace_all_search_.cancel();
  pending_find_direction_.reset();
  insel_active_ = false;
  matches_whole_document_ = false;
  if (!find_bar_->isHidden() && document != nullptr) {
    find_listener_ = document->add_listener([this](const editor::Document::Change& change) {
      on_find_document_change(change);
    });
  }
}

// Captures the selection when the option is switched on and keeps it until it is switched off.
// Stepping to a match changes the selection, so reading it again on each option change would
// shrink the scope to that match. Without a selection the range stays inactive, and a later option
// change tries again.
void EditorWidget::update_insel_range() {
  if (!find_bar_->find_in_selection()) {
    insel_active_ = false;
  } else if (!insel_active_) {
    const Caret& primary = view_->carets().primary();
    if (primary.has_selection()) {
      insel_start_ = primary.selection_start();
      insel_end_ = primary.selection_end();
      insel_active_ = true;
    }
  }
  schedule_search_refresh();
}

// Moves both ends of the range along with an edit. With the range 10 to 20, inserting 3 bytes at
// 10 gives 13 to 23, and inserting them at 20 gives 10 to 23. Erasing 7 bytes at 5 puts the start,
// which lay inside the erased text, at 5 and the end at 13.
void EditorWidget::shift_insel_for_change(const editor::Document::Change& change) {
  using Kind = editor::Document::Change::Kind;
  // These changes are not one shift at one offset, so the old ends cannot be carried over.
  if (change.kind == Kind::Reset || change.kind == Kind::EolChanged) {
    insel_active_ = false;
    return;
  }
  const std::uint64_t n = change.text.size();
  if (n == 0) return;
  const std::uint64_t at = change.offset;
  // Text inserted exactly at the start lands outside the range, at the end
  // inside it.
  auto shift = [&](std::uint64_t& end) {
    if (change.kind == Kind::Inserted) {
      if (end >= at) end += n;
    } else if (change.kind == Kind::Erased && end > at) {
      end = end <= at + n ? at : end - n;
    }
  };
  shift(insel_start_);
  shift(insel_end_);
  // Erasing the whole range puts both ends on the same offset. The range is then given up rather
  // than kept as an empty scope.
  if (insel_start_ >= insel_end_) insel_active_ = false;
}

// Creates the timer on first use in the caller's own field and restarts its countdown on later
// calls, so the slot runs once, interval_ms after the last call of a burst. Interval and slot are
// taken at creation only; a later call with other values for the same timer would not change them.
void EditorWidget::restart_quiet_timer(QTimer*& timer, int interval_ms, void (EditorWidget::*slot)()) {
  if (timer == nullptr) {
    timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(interval_ms);
    connect(timer, &QTimer::timeout, this, slot);
  }
  timer->start();
}

void EditorWidget::schedule_search_refresh() {
  restart_quiet_timer(search_timer_, kSearchRefreshMs, &EditorWidget::refresh_search_matches);
}

// Gives the bytes to scan around the view: the shown lines with a margin of lines, cut down to the
// shown bytes with a margin of bytes. The byte limit matters for very long lines, where a few
// lines could span a large part of the document.
std::pair<std::uint64_t, std::uint64_t> EditorWidget::viewport_scan_range() const {
  const editor::PieceTable& table = document_->table();
  const VisibleRun run = view_->visible_anchor();
  const editor::LineNumber start = run.first_line;
  const auto length = static_cast<editor::LineNumber>(std::max(run.row_count, 0));
  const editor::LineNumber last_line = table.line_count() > 0 ? table.line_count() - 1 : 0;
  const editor::LineNumber first = start > kScanMarginLines ? start - kScanMarginLines : 0;
  // The sum is formed in 64 bits and clamped to the last line before it is narrowed back to a line
  // number.
  const std::uint64_t last = std::min<std::uint64_t>(std::uint64_t{start} + length + kScanMarginLines, last_line);
  const std::uint64_t end = last < last_line ? table.offset_of_line(static_cast<editor::LineNumber>(last) + 1)
                                             : table.size();
  const auto [shown_from, shown_to] = view_->visible_byte_range();
  // Subtracting the smaller of the two keeps the unsigned result from wrapping. Were the margin
  // 100 bytes and shown_from 40, the result would be 0.
  const std::uint64_t from = std::max(table.offset_of_line(first), shown_from - std::min(shown_from, kScanMarginBytes));
  // The end is never allowed below the start, so callers can subtract the two without a check.
  return {from, std::max(std::min(end, shown_to + kScanMarginBytes), from)};
}

// Picks the scope, fills matches_ and hands over to settle_matches. The order of the cases
// matters: a literal search in the selection comes first, then a regular expression in a large
// document, which finishes later in slices, then the whole document, and last the surroundings of
// the view.
void EditorWidget::perform_search(bool whole_document) {
  if (find_bar_->isHidden()) return;
  // An older sliced search that finished later would overwrite the list built here.
  regex_search_.cancel();
  const std::string needle = find_bar_->needle().toStdString();
  if (needle.empty()) {
    view_->set_search_matches({}, std::nullopt);
    update_find_status();
    return;
  }
  const editor::SearchOptions options = find_options();
  // An invalid expression empties the list, so there is nothing to step to or replace. The early
  // return skips settle_matches, whose status text would replace the error.
  if (const std::optional<std::string> error = editor::SearchEngine::regex_error(needle, options)) {
    matches_.clear();
    current_match_.reset();
    matches_capped_ = false;
    matches_whole_document_ = false;
    view_->set_search_matches({}, std::nullopt);
    find_bar_->setErrorStatus(QString::fromStdString(*error));
    return;
  }

  const editor::PieceTable& table = document_->table();
  matches_capped_ = false;
  if (insel_active_ && !options.regex && insel_start_ < insel_end_) {
    matches_ = editor::SearchEngine::find_all_in_range(table, needle, insel_start_, insel_end_, options);
    // The flag says that the list is complete for its scope, here the selection, so that the
    // status reads as a position in a total and not as a count in view.
    matches_whole_document_ = true;
  } else if (options.regex && document_->mode() != editor::DocumentMode::Normal) {
    search_regex_in_slices(needle, options);
    return;
  } else if (whole_document || options.regex || document_->mode() == editor::DocumentMode::Normal) {
    // The predicate is asked before each match (literal) or line (regular
    // expression); answering true on the question after limit + 1 keeps
    // one match more than the limit, which tells that the list is cut.
    const std::uint64_t limit = document_->limits().max_search_hits;
    // With a limit of 2 a literal search is stopped at the fourth question, when three matches are
    // in the list. The list is cut to two and marked as capped. A document with exactly two
    // matches never gets that far and is not marked.
    std::uint64_t asked = 0;
    bool stopped = false;
    matches_ = editor::SearchEngine::find_all(table, needle, options, [&] {
      stopped = ++asked > limit + 1;
      return stopped;
    });
    // A regular expression stopped by its line count has not seen the rest
    // of the document either: its count, even none, is a lower bound too.
    matches_capped_ = stopped || matches_.size() > limit;
    if (matches_.size() > limit) matches_.resize(limit);
    matches_whole_document_ = true;
  } else {
    const auto [from, to] = viewport_scan_range();
    matches_ = editor::SearchEngine::find_all_in_range(table, needle, from, to, options);
    matches_whole_document_ = false;
  }
  settle_matches();
}

// Advances the walk by one slice, or to its end if whole is set, and appends what it finds.
// Returns true only when cancel stopped a regular expression; the literal branch does not ask
// cancel. The caller repeats the call until walk.next reaches walk.end.
bool EditorWidget::walk_matches(MatchWalk& walk, const std::string& needle, editor::SearchOptions options,
                                bool whole, const editor::SearchEngine::CancelPredicate& cancel) const {
  const editor::PieceTable& table = document_->table();
  if (options.regex) {
    const std::uint64_t until = whole ? walk.end : walk.next + kRegexSliceBytes;
    editor::SearchEngine::RegexLines part =
        editor::SearchEngine::find_regex_lines(table, needle, walk.next, until, options, cancel);
    walk.found.insert(walk.found.end(), part.matches.begin(), part.matches.end());
    // The next slice starts where the engine says it finished, which need not be the requested
    // end.
    walk.next = part.next;
    return part.stopped;
  }
  const std::uint64_t to = whole ? walk.end : std::min(walk.end, walk.next + kOccurrenceSliceBytes);
  const std::vector<editor::SearchMatch> part =
      editor::SearchEngine::find_all_in_range(table, needle, walk.next, to, options);
  walk.found.insert(walk.found.end(), part.begin(), part.end());
  walk.next = to;
  return false;
}

// Searches a large document a slice per turn. The callback returns false to be called again and
// true when finished. Until then matches_ keeps the earlier list; the new one is moved in whole at
// the end.
void EditorWidget::search_regex_in_slices(const std::string& needle, editor::SearchOptions options) {
  struct Walk {
    MatchWalk matches;
    std::uint64_t asked = 0;  // lines the stop predicate was asked about
  };
  const std::uint64_t limit = document_->limits().max_search_hits;
  // The state is shared with the callback because later turns run after this function has
  // returned. The count of asked lines lives there as well, so the limit holds over all slices and
  // not for each one.
  auto walk = std::make_shared<Walk>();
  walk->matches.end = document_->table().size();
  const bool done = regex_search_.start([this, walk, needle, options, limit] {
    // As find_all counts it: asked before each line, answering true after
    // limit + 1 lines, so that a stopped search reads as capped.
    const bool stopped =
        walk_matches(walk->matches, needle, options, false, [&walk, limit] { return ++walk->asked > limit + 1; });
    if (!stopped && walk->matches.next < walk->matches.end) return false;
    matches_ = std::move(walk->matches.found);
    matches_capped_ = stopped || matches_.size() > limit;
    if (matches_.size() > limit) matches_.resize(limit);
    matches_whole_document_ = true;
    settle_matches();
    // handle_find_requested leaves a direction here if it is called while the slices run. It is
    // taken out of the field before it is replayed on the settled list.
    if (const std::optional<int> direction = std::exchange(pending_find_direction_, std::nullopt)) {
      handle_find_requested(*direction);
    }
    return true;
  });
  if (!done) find_bar_->setStatus(tr("Searching…"));
}

// Makes the first match that ends at or after the caret the current one, or else the last, without
// moving the caret. With matches 5 to 8 and 20 to 23, a caret at 8 gives the first, at 9 the
// second, and at 30 again the second.
void EditorWidget::settle_matches() {
  current_match_.reset();
  if (!matches_.empty()) {
    const std::uint64_t caret = view_->carets().primary().position;
    const auto after = std::find_if(matches_.begin(), matches_.end(),
                                    [caret](const editor::SearchMatch& match) { return match.end >= caret; });
    current_match_ = after == matches_.end() ? matches_.size() - 1
                                             : static_cast<std::size_t>(after - matches_.begin());
  }
  push_search_highlight();
  update_find_status();
}

// A match that contains the offset counts, one that ends exactly there does not. With matches 5 to
// 8 and 20 to 23, offset 6 gives index 0 and offset 8 gives index 1. Past the last match the last
// index is returned, so an empty result means an empty list.
std::optional<std::size_t> EditorWidget::find_match_at_or_after(std::uint64_t offset) const {
  if (matches_.empty()) return std::nullopt;
  const auto found = std::find_if(matches_.begin(), matches_.end(), [offset](const editor::SearchMatch& match) {
    return match.start >= offset || match.end > offset;
  });
  if (found == matches_.end()) return matches_.size() - 1;
  return static_cast<std::size_t>(found - matches_.begin());
}

void EditorWidget::push_search_highlight() {
  if (find_bar_->highlight_matches()) {
    view_->set_search_matches(matches_, current_match_);
  } else if (current_match_) {
    // With highlighting off the view gets a list of one, in which the current match has index 0
    // whatever its index in matches_.
    view_->set_search_matches({matches_[*current_match_]}, 0);
  } else {
    view_->set_search_matches({}, std::nullopt);
  }
}

void EditorWidget::update_find_status() {
  if (find_bar_->needle().isEmpty()) {
    find_bar_->setStatus(QString());
    return;
  }
  const QLocale locale;
  QString count = locale.toString(static_cast<qulonglong>(matches_.size()));
  if (!matches_whole_document_) {
    find_bar_->setStatus(matches_.empty() ? tr("No matches in view") : tr("%1 in view").arg(count));
    return;
  }
  if (matches_capped_) count += QLatin1Char('+');
  // An empty but capped list does not prove that there is no match, so it falls through to the
  // last case and reads "0+ matches".
  if (matches_.empty() && !matches_capped_) {
    find_bar_->setStatus(tr("No results"));
  } else if (current_match_) {
    // The index is zero-based: index 2 in a capped list of 500 reads "3 of 500+".
    find_bar_->setStatus(tr("%1 of %2").arg(locale.toString(static_cast<qulonglong>(*current_match_ + 1)), count));
  } else {
    // The count picks the noun's plural form; a capped count reads "at least".
    const int n = static_cast<int>(std::min<std::size_t>(matches_.size(), std::numeric_limits<int>::max()));
    find_bar_->setStatus(matches_capped_ ? tr("%Ln+ matches", nullptr, n) : tr("%Ln matches", nullptr, n));
  }
}

}  // namespace kiv_app
