// The decorations the editor tab feeds the text view: syntax spans split per
// line, breakpoints, diff markers, diagnostics, find matches, word
// occurrences, the marked line and the match fills.
#include <algorithm>

#include "app/theme/ThemeManager.h"
#include "app/view/TextView.h"

namespace kiv_app {

// Stores the decorations handed to the view and requests a repaint; a new set replaces the old one
// whole. Syntax spans take more work: they are sorted, the lines they touch are found, and each
// span is cut at line starts into pieces with offsets relative to their line. Bucket i then
// belongs to line bucket_first_line_ + i.
std::vector<std::vector<EditorTokenSpan>> TextView::bucket_spans_by_line(
    const std::vector<EditorTokenSpan>& spans, const std::vector<std::uint64_t>& line_starts,
    std::uint64_t bucket_end) {
  std::vector<std::vector<EditorTokenSpan>> buckets(line_starts.size());
  if (line_starts.empty()) return buckets;
  for (const EditorTokenSpan& span : spans) {
    if (span.length == 0) continue;
    const std::uint64_t start = span.offset;
    const std::uint64_t end = span.offset + span.length;
    const auto after = std::upper_bound(line_starts.begin(), line_starts.end(), start);
    // The line before the first one starting after the span holds its start. A span that begins
    // ahead of all the line starts goes to index 0 instead of wrapping below it.
    std::size_t line = after == line_starts.begin() ? 0 : static_cast<std::size_t>(after - line_starts.begin()) - 1;
    for (; line < line_starts.size() && line_starts[line] < end; ++line) {
      const std::uint64_t line_start = line_starts[line];
      const std::uint64_t next = line + 1 < line_starts.size() ? line_starts[line + 1] : bucket_end;
      const std::uint64_t piece_start = std::max(line_start, start);
      const std::uint64_t piece_end = std::min(next, end);
      // Compared before subtracting, since the lengths are unsigned: a span starting at or past
      // bucket_end yields no piece.
      if (piece_end > piece_start) {
        buckets[line].push_back({piece_start - line_start, piece_end - piece_start, span.token_class});
      }
    }
  }
  return buckets;
}

void TextView::set_syntax_spans(std::vector<EditorTokenSpan> spans) {
  span_buckets_.clear();
  // Counts up on every call, including those that only clear the spans.
  ++span_generation_;
  if (spans.empty() || document_ == nullptr) {
    rebuild_bracket_inert();
    repaint_viewport();
    return;
  }
  const editor::PieceTable& table = document_->table();
  // The first line is taken from spans.front(), so the lowest offset has to come first.
  std::sort(spans.begin(), spans.end(),
            [](const EditorTokenSpan& a, const EditorTokenSpan& b) { return a.offset < b.offset; });
  std::uint64_t end = 0;
  // Sorting by offset does not put the furthest end last: a span 0 to 50 outreaches a later one
  // from 10 to 15, so every span is looked at.
  for (const EditorTokenSpan& span : spans) end = std::max(end, span.offset + span.length);
  end = std::min(end, table.size());
  const editor::LineNumber first = table.line_at(spans.front().offset);
  const editor::LineNumber last = end == 0 ? 0 : table.line_at(end - 1);
  std::vector<std::uint64_t> line_starts;
  for (std::uint64_t line = first; line <= last; ++line) {
    line_starts.push_back(table.offset_of_line(static_cast<editor::LineNumber>(line)));
  }
  // Reaches to the end of the last touched line, not just to the last span's end, and falls back
  // to the document size when no line follows.
  const std::uint64_t bucket_end =
      std::uint64_t{last} + 1 < table.line_count() ? table.offset_of_line(last + 1) : table.size();
  span_buckets_ = bucket_spans_by_line(spans, line_starts, bucket_end);
  bucket_first_line_ = first;
  rebuild_bracket_inert();
  repaint_viewport();
}

void TextView::set_breakpoint_lines(std::vector<unsigned> lines) {
  breakpoint_lines_ = std::move(lines);
  repaint_viewport();
}

void TextView::set_diff_markers(std::vector<DiffMarker> markers) {
  diff_markers_ = std::move(markers);
  repaint_viewport();
}

void TextView::set_diagnostics(std::vector<EditorDiagnostic> diagnostics) {
  diagnostics_ = std::move(diagnostics);
  repaint_viewport();
}

void TextView::set_search_matches(std::vector<editor::SearchMatch> matches, std::optional<std::size_t> current) {
  search_matches_ = std::move(matches);
  // An index outside the new matches becomes no current match, so a stored index is valid for
  // search_matches_.
  current_match_ = current && *current < search_matches_.size() ? current : std::nullopt;
  repaint_viewport();
}

void TextView::set_word_occurrences(std::vector<editor::SearchMatch> occurrences) {
  word_occurrences_ = std::move(occurrences);
  repaint_viewport();
}

void TextView::set_marked_line(int line) {
  if (line == marked_line_) return;
  marked_line_ = line;
  repaint_viewport();
}

void TextView::set_theme_match_fills(bool on) {
  if (on == theme_match_fills_) return;
  theme_match_fills_ = on;
  repaint_viewport();
}

// Theme colours are read on each call rather than stored, so a repaint picks up the tokens in
// force at that time.
QColor TextView::match_fill(bool current) const {
  if (theme_match_fills_) {
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    return current ? tokens.matchActive : tokens.match;
  }
  return QColor::fromRgba(current ? kCurrentMatchFill : kOtherMatchFill);
}

}  // namespace kiv_app
