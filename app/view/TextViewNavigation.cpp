// Navigation aids of the text view: the bracket pair at the caret and the
// jump to its partner, line bookmarks, going to a line (with its prompt),
// copying the selections, and small measurements of text in the view's font.
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>

#include <algorithm>

#include "app/editor/EditController.h"
#include "app/shell/Modal.h"
#include "app/view/TextView.h"

namespace kiv_app {

// Finds places to put the caret, moves it there, and measures text for columns. Bracket matching
// rests on state built here: the comment and string spans of the highlighted lines become inert
// ranges, together with the byte window they cover, so this has to run again when the spans or the
// text change. Jumps to a bracket, bookmark or line number share place_single_caret, which drops
// the other carets and tells the controller, and then report a user action.
void TextView::rebuild_bracket_inert() {
  inert_ranges_.clear();
  // An empty window tells bracket_match_at_caret that nothing is highlighted; it then scans
  // without inert ranges, up to the general limit.
  bracket_window_start_ = 0;
  bracket_window_end_ = 0;
  if (document_ == nullptr || span_buckets_.empty()) return;
  const editor::PieceTable& table = document_->table();
  const std::uint64_t lines = table.line_count();
  if (bucket_first_line_ >= lines) return;
  const std::uint64_t after = std::uint64_t{bucket_first_line_} + span_buckets_.size();
  bracket_window_start_ = table.offset_of_line(bucket_first_line_);
  bracket_window_end_ = after < lines ? table.offset_of_line(static_cast<editor::LineNumber>(after)) : table.size();
  // Buckets can reach past the last line, so the loop stops at whichever ends first.
  const std::uint64_t last = std::min(after, lines);
  for (std::uint64_t line = bucket_first_line_; line < last; ++line) {
    const std::uint64_t start = table.offset_of_line(static_cast<editor::LineNumber>(line));
    for (const EditorTokenSpan& span : span_buckets_[line - bucket_first_line_]) {
      if (span.token_class == EDITOR_TOKEN_COMMENT || span.token_class == EDITOR_TOKEN_STRING) {
        // Span offsets count from their line's start, while the matcher needs offsets in the
        // document.
        inert_ranges_.push_back({start + span.offset, span.length});
      }
    }
  }
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> TextView::bracket_match_at_caret() const {
  if (document_ == nullptr) return std::nullopt;
  const std::uint64_t p = carets_.primary().position;
  const std::uint64_t window_start = bracket_window_start_;
  const std::uint64_t window_end = bracket_window_end_;
  const bool windowed = window_start < window_end;
  std::uint64_t limit = editor::kBracketScanWindow;
  if (windowed) {
    // Outside the highlighted bytes strings and comments are unknown.
    if (p < window_start || p > window_end) return std::nullopt;
    limit = std::min(window_end - window_start, limit);
  }
  const auto pair = editor::match_bracket_at(document_->table(), p, inert_ranges_, limit);
  // A partner outside the window is refused, because it might stand in a string or comment that is
  // not known yet.
  if (!pair || (windowed && (pair->first < window_start || pair->second >= window_end))) return std::nullopt;
  return pair;
}

void TextView::goto_matching_bracket() {
  const auto pair = bracket_match_at_caret();
  if (!pair) return;
  const std::uint64_t p = carets_.primary().position;
  const auto [open, close] = *pair;
  // A caret on either side of the closing bracket goes to the opening one. For a pair at 10 and
  // 20, carets at 20 or 21 go to 10, and others to 20.
  place_single_caret(p == close || p == close + 1 ? open : close);
  after_user_action(true);
}

void TextView::place_single_caret(std::uint64_t offset) {
  carets_.reset_to(offset);
  if (controller_ != nullptr) controller_->on_caret_moved_externally();
}

void TextView::toggle_bookmark_on_primary_line() {
  if (document_ == nullptr) return;
  const editor::LineNumber line = document_->table().line_at(carets_.primary().position);
  // Inserting at the lower bound keeps the bookmarks sorted and free of duplicates, which the
  // searches in jump_to_bookmark depend on.
  const auto at = std::lower_bound(bookmarks_.begin(), bookmarks_.end(), line);
  if (at != bookmarks_.end() && *at == line) {
    bookmarks_.erase(at);
  } else {
    bookmarks_.insert(at, line);
  }
}

// Looks strictly above or below the caret's line and wraps around at the ends. With bookmarks on
// 3, 8 and 20 and the caret on 8, forward gives 20 and back gives 3; forward from 20 gives 3
// again.
void TextView::jump_to_bookmark(int direction) {
  if (document_ == nullptr || bookmarks_.empty()) return;
  const editor::PieceTable& table = document_->table();
  const editor::LineNumber line = table.line_at(carets_.primary().position);
  unsigned target = 0;
  if (direction < 1) {
    const auto below = std::lower_bound(bookmarks_.begin(), bookmarks_.end(), line);
    target = below == bookmarks_.begin() ? bookmarks_.back() : *(below - 1);
  } else {
    const auto above = std::upper_bound(bookmarks_.begin(), bookmarks_.end(), line);
    target = above == bookmarks_.end() ? bookmarks_.front() : *above;
  }
  // An edit can leave a bookmark past the last line.
  target = std::min<unsigned>(target, table.line_count() > 0 ? table.line_count() - 1 : 0);
  place_single_caret(table.offset_of_line(target));
  after_user_action(true);
}

void TextView::prompt_jump_to_line() {
  if (document_ == nullptr) return;
  // The dialog works with int, so a larger line count is capped.
  const int lines = static_cast<int>(std::min<std::uint32_t>(document_->table().line_count(), INT32_MAX));
  QInputDialog dialog(this);
  dialog.setWindowTitle(tr("Go To Line"));
  dialog.setLabelText(tr("Line:"));
  dialog.setInputMode(QInputDialog::IntInput);
  dialog.setIntRange(1, std::max(1, lines));
  dialog.setIntStep(1);
  dialog.setIntValue(1);
  if (modal::exec(dialog) == QDialog::Accepted) jump_to_line_number(dialog.intValue());
}

void TextView::jump_to_line_number(int n) {
  if (document_ == nullptr) return;
  const editor::PieceTable& table = document_->table();
  const std::uint64_t lines = std::max<std::uint64_t>(1, table.line_count());
  const auto line = static_cast<editor::LineNumber>(n < 1 ? 0 : std::min<std::uint64_t>(lines, n) - 1);
  const std::uint64_t offset = table.offset_of_line(line);
  place_single_caret(offset);
  reveal_when_counted(line);
  after_user_action(true);
  if (table.progressive()) {
    const std::uint64_t block_size = table.index_block_size();
    // The index job starts at the block that holds the target: offset 250000 with blocks of 100000
    // gives block 2. A block size of 0 must not reach the division.
    start_line_index_job(block_size == 0 ? 0 : offset / block_size);
  }
}

void TextView::arm_end_reveal() {
  // Also disarms the flag once the sweep has passed the last line. The sweep test has to come
  // first and be false without a document, since the second half dereferences it.
  end_reveal_ = rowcount_sweep_applicable() && sweep_cursor_ < document_->table().line_count();
}

void TextView::copy_selection_to_clipboard() const {
  if (document_ == nullptr) return;
  const std::string text = carets_.selected_text(*document_);
  // Without a selection the clipboard keeps what it holds.
  if (text.empty()) return;
  QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                        QClipboard::Clipboard);
}

// Fills up to the next tab stop, not by a fixed number: with stops every 4, "a\tb" gets three
// spaces, and a tab already on a stop gets four. The max keeps a width of 0 out of the remainder.
QString TextView::expand_tabs(const QString& text, int tab) {
  const int stop = std::max(1, tab);
  QString expanded;
  expanded.reserve(text.size());
  for (const QChar unit : text) {
    if (unit == QLatin1Char('\t')) {
      expanded.append(QString(stop - static_cast<int>(expanded.size() % stop), QLatin1Char(' ')));
    } else {
      expanded.append(unit);
    }
  }
  return expanded;
}

QString TextView::expand_line(const std::string& utf8, int tab) {
  return expand_tabs(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), tab);
}

// A column past the end gives the width of the whole text, so the result does not grow beyond it.
int TextView::pixel_x_at_col(const QString& text, int col) const {
  if (col < 1) return 0;
  const QFontMetrics metrics(font());
  return col < text.size() ? metrics.horizontalAdvance(text.left(col)) : metrics.horizontalAdvance(text);
}

// Goes the other way from pixel_x_at_col and picks the nearer edge of the character under x. With
// 8-pixel characters, 19 gives column 2 and 21 gives column 3; the exact middle, 20, stays at 2.
int TextView::col_at_pixel_x(const QString& text, int x) const {
  if (x < 1 || text.isEmpty()) return 0;
  const QFontMetrics metrics(font());
  const auto advance = [&](int col) { return metrics.horizontalAdvance(text.left(col)); };
  if (x >= metrics.horizontalAdvance(text)) return static_cast<int>(text.size());
  // The largest column whose advance is at most x.
  int low = 0;
  int high = static_cast<int>(text.size());
  while (low < high) {
    // Rounds up so that low = mid always makes progress; rounded down, low 2 and high 3 would loop
    // forever.
    const int mid = low + (high - low + 1) / 2;
    if (advance(mid) <= x) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  const int before = advance(low);
  // low + 1 is still within the text, because an x at or past the full width has returned above.
  return x - before > (advance(low + 1) - before) / 2 ? low + 1 : low;
}

}  // namespace kiv_app
