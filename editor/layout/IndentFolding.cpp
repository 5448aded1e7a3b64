#include "editor/layout/IndentFolding.h"

#include <climits>
#include <string_view>

namespace editor {
namespace {

int effective_tab(int tab) { return tab < 1 ? kDefaultFoldTabWidth : tab; }

// Indent scanning shared by the per-line questions and the whole-text pass.
// Feed bytes from a line's start; `done` tells when the answer is known.
struct IndentScanner {
  int tab;
  LineIndent result{0, true};
  bool done = false;

  // Columns stop growing at INT_MAX: a huge run of whitespace (or a huge tab
  // width) must not overflow, and deeper than that compares as equal.
  void feed(char byte) {
    if (byte == ' ') {
      if (result.columns < INT_MAX) ++result.columns;
    } else if (byte == '\t') {
      const int step = tab - result.columns % tab;
      result.columns = result.columns > INT_MAX - step ? INT_MAX : result.columns + step;
    } else {
      result.blank = byte == '\n' || byte == '\r';
      done = true;
    }
  }
};

}  // namespace

LineIndent line_indent(const PieceTable& table, std::uint32_t line, int tab) {
  if (line >= table.line_count()) return LineIndent{0, true};
  IndentScanner scanner{effective_tab(tab)};
  const std::uint64_t start = table.offset_of_line(line);
  const std::uint64_t size = table.size();
  if (start >= size) return scanner.result;
  table.for_each_chunk(start, size - start, [&](std::string_view run) {
    for (char byte : run) {
      scanner.feed(byte);
      if (scanner.done) return false;
    }
    return true;
  });
  return scanner.result;
}

bool is_fold_header(const PieceTable& table, std::uint32_t line, int tab) {
  const std::uint32_t count = table.line_count();
  if (line >= count) return false;
  const LineIndent own = line_indent(table, line, tab);
  if (own.blank) return false;
  for (std::uint64_t next = std::uint64_t{line} + 1;
       next < count && next <= std::uint64_t{line} + kFoldBlankLineLimit; ++next) {
    const LineIndent indent = line_indent(table, static_cast<std::uint32_t>(next), tab);
    if (!indent.blank) return indent.columns > own.columns;
  }
  return false;
}

std::optional<FoldRange> fold_range_at(const PieceTable& table, std::uint32_t line, int tab) {
  const std::uint32_t count = table.line_count();
  if (line >= count || line + 1 >= count) return std::nullopt;
  const LineIndent header = line_indent(table, line, tab);
  if (header.blank) return std::nullopt;
  std::uint32_t end = line;
  std::uint32_t blanks = 0;
  for (std::uint32_t next = line + 1; next < count; ++next) {
    const LineIndent indent = line_indent(table, next, tab);
    if (indent.blank) {
      if (blanks >= kFoldBlankLineLimit) break;
      ++blanks;
    } else if (indent.columns <= header.columns) {
      break;
    } else {
      end = next;
      blanks = 0;
    }
  }
  if (end <= line) return std::nullopt;
  return FoldRange{line, end};
}

std::optional<FoldRange> enclosing_fold_range(const PieceTable& table, std::uint32_t line, int tab) {
  const std::uint32_t count = table.line_count();
  if (line == 0 || line >= count) return std::nullopt;
  std::uint32_t reference = line;
  LineIndent reference_indent = line_indent(table, line, tab);
  if (reference_indent.blank) {
    bool found = false;
    for (std::uint32_t up = 1; up <= kFoldBlankLineLimit + 1 && up <= line; ++up) {
      const LineIndent indent = line_indent(table, line - up, tab);
      if (!indent.blank) {
        reference = line - up;
        reference_indent = indent;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  if (reference_indent.columns == 0) return std::nullopt;
  for (std::uint32_t candidate = reference; candidate-- > 0;) {
    const LineIndent indent = line_indent(table, candidate, tab);
    if (indent.blank || indent.columns >= reference_indent.columns) continue;
    const std::optional<FoldRange> range = fold_range_at(table, candidate, tab);
    if (range && candidate < line && line <= range->last) return range;
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<FoldRange> compute_foldable_ranges(const PieceTable& table, int tab) {
  // One pass over the bytes gives every line's indent.
  std::vector<LineIndent> lines;
  const int width = effective_tab(tab);
  IndentScanner scanner{width};
  table.for_each_chunk(0, table.size(), [&](std::string_view run) {
    for (char byte : run) {
      if (!scanner.done) scanner.feed(byte);
      if (byte == '\n') {
        lines.push_back(scanner.result);
        scanner = IndentScanner{width};
      }
    }
    return true;
  });
  lines.push_back(scanner.result);

  // A range of header j ends at the last non-blank line before the first
  // later non-blank line that is not more indented than j. Open headers wait
  // on a stack until that line arrives; each is closed once.
  std::vector<std::uint32_t> ends(lines.size(), 0);
  std::vector<std::uint32_t> open;
  std::uint32_t last_non_blank = 0;
  for (std::uint32_t l = 0; l < lines.size(); ++l) {
    if (lines[l].blank) continue;
    while (!open.empty() && lines[open.back()].columns >= lines[l].columns) {
      ends[open.back()] = last_non_blank;
      open.pop_back();
    }
    open.push_back(l);
    last_non_blank = l;
  }
  for (std::uint32_t j : open) ends[j] = last_non_blank;

  std::vector<FoldRange> ranges;
  for (std::uint32_t j = 0; j < lines.size(); ++j) {
    if (!lines[j].blank && ends[j] > j) ranges.push_back(FoldRange{j, ends[j]});
  }
  return ranges;
}

}  // namespace editor
