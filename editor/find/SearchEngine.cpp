#include "editor/find/SearchEngine.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "editor/find/LineRegex.h"
#include "editor/find/LiteralMatcher.h"
#include "editor/find/RegexShortcut.h"

namespace editor {

namespace {

// A literal scan cuts long chunks into slices of this size, so cancellation
// is asked at least this often.
constexpr std::uint64_t kSliceBytes = 1'048'576;
// Regular expressions read the document in blocks of whole lines of about
// this size; a longer line is read alone.
constexpr std::uint64_t kLineBlockBytes = 1'048'576;
// Step of the backward search for the start of a line.
constexpr std::uint64_t kBackScanBytes = 65'536;
// The text a regular expression's literals are tried on, to pick the one
// that is cheapest to look for: a sixty-fourth of the walk, within these.
constexpr std::uint64_t kLiteralSampleBytes = 65'536;
constexpr std::uint64_t kMinLiteralSampleBytes = 4'096;

constexpr std::uint64_t kStop = std::numeric_limits<std::uint64_t>::max();

bool flagged(const std::atomic<bool>* flag) { return flag != nullptr && flag->load(std::memory_order_relaxed); }

// What a line's search asks between its steps: the flag only, so callers'
// own predicates keep their cadence.
LineRegex::Cancel flag_cancel(const std::atomic<bool>* flag) {
  if (flag == nullptr) return {};
  return [flag] { return flagged(flag); };
}

bool whole_word_in_table(const PieceTable& table, std::uint64_t start, std::uint64_t end) {
  if (start > 0 && is_word_byte(static_cast<unsigned char>(table.at(start - 1)))) return false;
  if (end < table.size() && is_word_byte(static_cast<unsigned char>(table.at(end)))) return false;
  return true;
}

// Reports, in ascending order, every position p >= from with p + n <= end
// where `matcher` matches, walking the table's chunks with the last n - 1
// bytes of the text before each slice carried over, so a match that spans
// slices is found once, in the slice where it ends. `visit(p)` returns the
// smallest position to report next (greater than p), or kStop. `keep_going()`
// is asked before each slice.
template <class Visit, class KeepGoing>
void scan_literal(const PieceTable& table, const LiteralMatcher& matcher, std::uint64_t from,
                  std::uint64_t end, Visit&& visit, KeepGoing&& keep_going) {
  const std::size_t keep = matcher.size() - 1;
  std::string carry;
  std::string boundary;
  carry.reserve(keep);
  boundary.reserve(2 * keep);
  std::uint64_t slice_start = from;
  std::uint64_t next = from;
  table.for_each_chunk(from, end - from, [&](std::string_view chunk) {
    while (!chunk.empty()) {
      if (!keep_going()) return false;
      const std::string_view slice = chunk.substr(0, kSliceBytes);
      chunk.remove_prefix(slice.size());
      if (!carry.empty() && next < slice_start) {
        // Matches that start in the carry and end in this slice.
        boundary.assign(carry);
        boundary.append(slice.substr(0, std::min(slice.size(), keep)));
        const std::uint64_t base = slice_start - carry.size();
        std::size_t p = matcher.find_in(boundary, next > base ? next - base : 0);
        while (p != LiteralMatcher::npos && p < carry.size()) {
          next = visit(base + p);
          if (next == kStop) return false;
          if (next >= slice_start) break;
          p = matcher.find_in(boundary, next - base);
        }
      }
      if (next < slice_start + slice.size()) {
        std::size_t p = matcher.find_in(slice, next > slice_start ? next - slice_start : 0);
        while (p != LiteralMatcher::npos) {
          next = visit(slice_start + p);
          if (next == kStop) return false;
          if (next - slice_start >= slice.size()) break;
          p = matcher.find_in(slice, next - slice_start);
        }
      }
      if (slice.size() >= keep) {
        carry.assign(slice.substr(slice.size() - keep));
      } else {
        carry.append(slice);
        if (carry.size() > keep) carry.erase(0, carry.size() - keep);
      }
      slice_start += slice.size();
    }
    return true;
  });
}

// Offset just past the first LF at or after `from`, or the size.
std::uint64_t line_end_after(const PieceTable& table, std::uint64_t from) {
  std::uint64_t result = table.size();
  std::uint64_t chunk_start = from;
  table.for_each_chunk(from, table.size() - from, [&](std::string_view chunk) {
    if (const void* lf = std::memchr(chunk.data(), '\n', chunk.size())) {
      result = chunk_start + static_cast<std::uint64_t>(static_cast<const char*>(lf) - chunk.data()) + 1;
      return false;
    }
    chunk_start += chunk.size();
    return true;
  });
  return result;
}

// Offset of the first byte of the line holding `offset`. Reads the table
// itself rather than its line index, which may still be an estimate.
std::uint64_t line_start_before(const PieceTable& table, std::uint64_t offset) {
  std::uint64_t end = offset;
  while (end > 0) {
    const std::uint64_t begin = end > kBackScanBytes ? end - kBackScanBytes : 0;
    const std::string bytes = table.substr(begin, end - begin);
    if (const void* lf = memrchr(bytes.data(), '\n', bytes.size())) {
      return begin + static_cast<std::uint64_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    }
    end = begin;
  }
  return 0;
}

// The bytes [from, from + length) clipped to the text: the chunk itself when
// they lie in one, else a copy in `scratch`.
std::string_view view_of(const PieceTable& table, std::uint64_t from, std::uint64_t length, std::string& scratch) {
  length = from < table.size() ? std::min(length, table.size() - from) : 0;
  std::string_view whole;
  bool first = true;
  table.for_each_chunk(from, length, [&](std::string_view chunk) {
    if (first && chunk.size() == length) whole = chunk;
    first = false;
    return false;
  });
  if (whole.size() == length) return whole;
  scratch = table.substr(from, length);
  return scratch;
}

// How a regular expression walks the lines when nothing has to be asked
// before each one: only the lines holding one literal every match holds, or
// runs of lines at once when no match can hold a line break, else line by
// line (RegexShortcut).
class RegexWalk {
 public:
  // What looking for `literal` in `sample` costs, in about the time of one
  // anchor test of the literal matcher: one for each place whose first and
  // last byte match (the matcher's filter), and many more for each
  // occurrence, whose line the expression then searches.
  static std::uint64_t sampled_cost(const detail::RegexLiteral& literal, std::string_view sample) {
    // A match tried where the literal starts costs less than a search of
    // its line.
    const std::uint64_t kLineSearchCost = literal.prefix ? 20 : 50;
    const std::string& text = literal.text;
    const auto same = [&literal](char a, char b) { return literal.fold ? (a | 0x20) == (b | 0x20) : a == b; };
    const LiteralMatcher matcher(text, !literal.fold);
    std::uint64_t cost = 0;
    for (std::size_t p = 0; p + text.size() <= sample.size(); ++p) {
      if (!same(sample[p], text.front()) || !same(sample[p + text.size() - 1], text.back())) continue;
      cost += 1;
      if (matcher.window_matches(reinterpret_cast<const unsigned char*>(sample.data() + p))) cost += kLineSearchCost;
    }
    return cost;
  }

  // `until`: where the walk ends, which bounds the sample.
  RegexWalk(std::string_view pattern, const LineRegex& regex, bool case_sensitive, const PieceTable& table,
            std::uint64_t from, std::uint64_t until)
      : regex_(regex) {
    shortcut_ = detail::regex_shortcut("(?m)" + std::string(pattern), case_sensitive);
    std::string scratch;
    const std::uint64_t span = until > from ? until - from : 0;
    // One literal needs no choosing.
    const std::uint64_t sample_bytes =
        shortcut_.literals.size() < 2 ? 0 : std::clamp(span / 64, kMinLiteralSampleBytes, kLiteralSampleBytes);
    const std::string_view sample = view_of(table, from, sample_bytes, scratch);
    std::uint64_t cheapest = std::numeric_limits<std::uint64_t>::max();
    for (const detail::RegexLiteral& literal : shortcut_.literals) {
      const std::uint64_t cost = sampled_cost(literal, sample);
      // Longer is rarer where the sample cannot tell.
      if (!literal_ || cost < cheapest || (cost == cheapest && literal.text.size() > literal_->text.size())) {
        cheapest = cost;
        literal_ = &literal;
      }
    }
    if (literal_) matcher_.emplace(literal_->text, !literal_->fold);
  }

  const LineRegex& regex() const { return regex_; }
  // Finds the literal; null when the expression has none.
  const LiteralMatcher* matcher() const { return matcher_ ? &*matcher_ : nullptr; }
  // Every match starts with the literal.
  bool literal_starts_matches() const { return literal_ != nullptr && literal_->prefix; }
  bool single_line() const { return shortcut_.single_line; }

 private:
  const LineRegex& regex_;
  detail::RegexShortcut shortcut_;
  const detail::RegexLiteral* literal_ = nullptr;  // in shortcut_
  std::optional<LiteralMatcher> matcher_;          // over literal_'s text
};

// Matches the whole lines [begin, end) of `bytes` (which holds a byte of
// context on either side where the text has one) as LineRegex describes,
// from document offset `from` on; `bytes` starts at document offset `base`.
// False once the walk is to stop.
template <class OnMatch>
bool match_lines(const LineRegex& regex, std::string_view bytes, std::uint64_t base, std::size_t begin,
                 std::size_t end, std::uint64_t from, OnMatch&& on_match, const LineRegex::Cancel& cancel) {
  const std::size_t context_begin = begin > 0 ? begin - 1 : 0;
  const std::size_t context_end = std::min(end + 1, bytes.size());
  const std::string_view context = bytes.substr(context_begin, context_end - context_begin);
  const std::uint64_t line_offset = base + begin;
  std::size_t start = begin - context_begin;
  if (from > line_offset) start += static_cast<std::size_t>(from - line_offset);
  const std::uint64_t shift = base + context_begin;
  return regex.for_each_match(
      context, begin - context_begin, end - context_begin, start,
      [&](const SearchMatch& match) { return on_match(SearchMatch{match.start + shift, match.end + shift}); },
      cancel);
}

// The walk of walk_regex_lines without a question before each line, up to
// the first line that starts at or after `until`; returns where the next
// walk starts (that line, or the size once at the end or stopped).
template <class OnMatch>
std::uint64_t scan_regex_lines(const PieceTable& table, const RegexWalk& walk, std::uint64_t from,
                               std::uint64_t until, OnMatch&& on_match, const std::atomic<bool>* cancel_flag) {
  const std::uint64_t size = table.size();
  const LineRegex::Cancel cancel = flag_cancel(cancel_flag);
  const LiteralMatcher* matcher = walk.matcher();
  std::string scratch;
  std::uint64_t line_begin = line_start_before(table, from);
  while (line_begin < size) {
    if (line_begin >= until) return line_begin;
    if (flagged(cancel_flag)) return size;
    const std::uint64_t block_begin = line_begin > 0 ? line_begin - 1 : 0;
    const std::string_view block = view_of(table, block_begin, kLineBlockBytes, scratch);
    const bool block_reaches_end = block_begin + block.size() >= size;
    const std::size_t first = static_cast<std::size_t>(line_begin - block_begin);
    // The whole lines of the block, each with the byte after it.
    std::size_t lines_end = block.size();
    if (!block_reaches_end) {
      const void* lf = block.size() >= 2 ? memrchr(block.data() + first, '\n', block.size() - 1 - first) : nullptr;
      lines_end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1 : first;
    }
    if (lines_end == first) {
      // A line longer than a block: read it alone.
      const std::uint64_t line_end = line_end_after(table, line_begin);
      const std::uint64_t context_end = std::min(line_end + 1, size);
      const std::string line = table.substr(block_begin, context_end - block_begin);
      if (!match_lines(walk.regex(), line, block_begin, first, first + static_cast<std::size_t>(line_end - line_begin),
                       from, on_match, cancel))
        return size;
      line_begin = line_end;
      continue;
    }
    // The lines that start before `until`.
    bool cut = false;
    if (until < block_begin + lines_end) {
      const std::size_t at = static_cast<std::size_t>(until - block_begin) - 1;
      const void* lf = std::memchr(block.data() + at, '\n', lines_end - at);
      const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1 : lines_end;
      cut = end < lines_end || block_begin + end < size;
      lines_end = end;
    }
    if (matcher != nullptr) {
      // Only lines holding the literal are searched. Where every match
      // starts with it, a match is tried at each place holding it until one
      // such try fails; the rest of that line is then searched in one
      // unanchored pass, as a failed try may read to the line's end and a
      // long line may hold the literal at every other byte.
      const bool prefix = walk.literal_starts_matches();
      const std::string_view lines = block.substr(0, lines_end);
      std::size_t pos = first;
      while (pos < lines_end) {
        std::size_t hit = matcher->find_in(lines, pos);
        if (hit == LiteralMatcher::npos) break;
        const void* before = memrchr(lines.data() + pos, '\n', hit - pos);
        const std::size_t begin = before ? static_cast<std::size_t>(static_cast<const char*>(before) - lines.data()) + 1 : pos;
        const void* after = std::memchr(lines.data() + hit, '\n', lines_end - hit);
        const std::size_t end = after ? static_cast<std::size_t>(static_cast<const char*>(after) - lines.data()) + 1 : lines_end;
        pos = end;
        const std::string_view line_and_before = lines.substr(0, end);
        bool tried_alone = prefix;
        while (tried_alone && hit != LiteralMatcher::npos) {
          if (block_begin + hit < from) {
            hit = matcher->find_in(line_and_before, hit + 1);
            continue;
          }
          const std::optional<SearchMatch> match = walk.regex().match_at(block, hit, end);
          if (!match) {
            tried_alone = false;
            break;
          }
          if (!on_match(SearchMatch{block_begin + match->start, block_begin + match->end})) return size;
          if (flagged(cancel_flag)) return size;
          hit = match->end < end ? matcher->find_in(line_and_before, static_cast<std::size_t>(match->end))
                                 : LiteralMatcher::npos;
        }
        if (hit == LiteralMatcher::npos) continue;
        // One match at a time: a further one would hold the literal after
        // it, so a line without another occurrence is done at once.
        std::uint64_t resume = prefix ? std::max(from, block_begin + hit) : from;
        for (;;) {
          bool stop = false;
          std::optional<std::uint64_t> match_end;
          match_lines(walk.regex(), block, block_begin, begin, end, resume,
                      [&](const SearchMatch& match) {
                        stop = !on_match(match);
                        match_end = match.end;
                        return false;
                      },
                      cancel);
          if (stop || flagged(cancel_flag)) return size;
          if (!match_end) break;
          const auto rest = static_cast<std::size_t>(*match_end - block_begin);
          const std::size_t next = rest < end ? matcher->find_in(line_and_before, rest) : LiteralMatcher::npos;
          if (next == LiteralMatcher::npos) break;
          resume = prefix ? block_begin + next : *match_end;
        }
      }
    } else if (walk.single_line()) {
      if (!match_lines(walk.regex(), block, block_begin, first, lines_end, from, on_match, cancel)) return size;
    } else {
      for (std::size_t pos = first; pos < lines_end;) {
        const void* lf = std::memchr(block.data() + pos, '\n', lines_end - pos);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1 : lines_end;
        if (!match_lines(walk.regex(), block, block_begin, pos, end, from, on_match, cancel)) return size;
        pos = end;
      }
    }
    line_begin = block_begin + lines_end;
    if (cut) return line_begin;
  }
  return size;
}

// Matches every line from the one holding `from` to the last, as LineRegex
// describes, starting at `from` on the first. `before_line(line offset)` is
// asked before each line and stops the walk when false; `on_match` likewise
// after each non-empty match; `cancel` inside each line. Lines are read in
// blocks, each with one byte of context on either side.
template <class BeforeLine, class OnMatch>
void walk_regex_lines(const PieceTable& table, const LineRegex& regex, std::uint64_t from,
                      BeforeLine&& before_line, OnMatch&& on_match, const LineRegex::Cancel& cancel) {
  const std::uint64_t size = table.size();
  std::uint64_t line_begin = line_start_before(table, from);
  std::string scratch;
  // Matches the line [begin, end) of `bytes`, whose first byte lies at
  // document offset `base`; false once the walk is to stop.
  auto match_line = [&](std::string_view bytes, std::uint64_t base, std::size_t begin, std::size_t end) {
    return before_line(base + begin) && match_lines(regex, bytes, base, begin, end, from, on_match, cancel);
  };
  while (line_begin < size) {
    const std::uint64_t block_begin = line_begin > 0 ? line_begin - 1 : 0;
    const std::string_view block = view_of(table, block_begin, kLineBlockBytes, scratch);
    const bool block_reaches_end = block_begin + block.size() >= size;
    std::size_t pos = static_cast<std::size_t>(line_begin - block_begin);
    const std::size_t first_line = pos;
    while (pos < block.size()) {
      const void* lf = std::memchr(block.data() + pos, '\n', block.size() - pos);
      std::size_t line_end = block.size();
      if (lf) line_end = static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1;
      // The line and the byte after it must both be in the block.
      if (!block_reaches_end && line_end >= block.size()) break;
      if (!match_line(block, block_begin, pos, line_end)) return;
      pos = line_end;
    }
    if (pos == first_line) {
      // A line longer than a block: read it alone.
      const std::uint64_t line_end = line_end_after(table, line_begin);
      const std::uint64_t context_end = std::min(line_end + 1, size);
      const std::string line = table.substr(block_begin, context_end - block_begin);
      const auto begin = static_cast<std::size_t>(line_begin - block_begin);
      if (!match_line(line, block_begin, begin, begin + static_cast<std::size_t>(line_end - line_begin))) return;
      line_begin = line_end;
    } else {
      line_begin = block_begin + pos;
    }
  }
}

}  // namespace

std::optional<std::string> SearchEngine::regex_error(std::string_view pattern, SearchOptions options) {
  if (!options.regex) return std::nullopt;
  const LineRegex regex(pattern, options.case_sensitive);
  if (regex.ok()) return std::nullopt;
  return regex.error();
}

std::optional<SearchMatch> SearchEngine::find_next(const PieceTable& table, std::string_view pattern,
                                                   std::uint64_t from, SearchOptions options,
                                                   const std::atomic<bool>* cancel_flag) {
  const std::uint64_t size = table.size();
  if (pattern.empty() || from >= size) return std::nullopt;
  std::optional<SearchMatch> result;
  if (options.regex) {
    const LineRegex regex(pattern, options.case_sensitive);
    if (!regex.ok()) return std::nullopt;
    const RegexWalk walk(pattern, regex, options.case_sensitive, table, from, size);
    scan_regex_lines(
        table, walk, from, std::numeric_limits<std::uint64_t>::max(),
        [&](const SearchMatch& match) {
          result = match;
          return false;
        },
        cancel_flag);
    return result;
  }
  const LiteralMatcher matcher(pattern, options.case_sensitive);
  const std::uint64_t n = pattern.size();
  scan_literal(
      table, matcher, from, size,
      [&](std::uint64_t p) {
        if (options.whole_word && !whole_word_in_table(table, p, p + n)) return p + 1;
        result = SearchMatch{p, p + n};
        return kStop;
      },
      [&] { return !flagged(cancel_flag); });
  return result;
}

std::vector<SearchMatch> SearchEngine::find_all(const PieceTable& table, std::string_view pattern,
                                                SearchOptions options, const CancelPredicate& cancel,
                                                const std::atomic<bool>* cancel_flag) {
  std::vector<SearchMatch> matches;
  if (pattern.empty() || table.empty()) return matches;
  if (options.regex) {
    return find_regex_lines(table, pattern, 0, std::numeric_limits<std::uint64_t>::max(), options, cancel,
                            cancel_flag)
        .matches;
  }
  auto cancelled = [&cancel] { return cancel && cancel(); };
  // `cancel` is asked before the search for each match: first here, then
  // right after each match, which comes to the same as before the next one.
  if (cancelled() || flagged(cancel_flag)) return matches;
  const LiteralMatcher matcher(pattern, options.case_sensitive);
  const std::uint64_t n = pattern.size();
  scan_literal(
      table, matcher, 0, table.size(),
      [&](std::uint64_t p) {
        if (options.whole_word && !whole_word_in_table(table, p, p + n)) return p + 1;
        matches.push_back({p, p + n});
        return cancelled() ? kStop : p + n;
      },
      [&] { return !flagged(cancel_flag); });
  return matches;
}

SearchEngine::RegexLines SearchEngine::find_regex_lines(const PieceTable& table, std::string_view pattern,
                                                        std::uint64_t from, std::uint64_t until,
                                                        SearchOptions options, const CancelPredicate& cancel,
                                                        const std::atomic<bool>* cancel_flag) {
  RegexLines result{.next = table.size()};
  if (pattern.empty() || from >= result.next) return result;
  const LineRegex regex(pattern, options.case_sensitive);
  if (!regex.ok()) return result;
  const auto keep = [&](const SearchMatch& match) {
    result.matches.push_back(match);
    return true;
  };
  if (!cancel) {
    // Nothing to ask before each line: the lines that cannot match are skipped.
    const RegexWalk walk(pattern, regex, options.case_sensitive, table, from, until);
    result.next = scan_regex_lines(table, walk, from, until, keep, cancel_flag);
    return result;
  }
  walk_regex_lines(
      table, regex, from,
      [&](std::uint64_t line) {
        if (line < until && !(cancel && cancel())) return true;
        result.next = line;
        result.stopped = line < until;
        return false;
      },
      keep, flag_cancel(cancel_flag));
  return result;
}

std::vector<SearchMatch> SearchEngine::find_all_in_range(const PieceTable& table, std::string_view pattern,
                                                         std::uint64_t from, std::uint64_t to,
                                                         SearchOptions options,
                                                         const std::atomic<bool>* cancel_flag) {
  std::vector<SearchMatch> matches;
  const std::uint64_t size = table.size();
  if (pattern.empty() || from >= to || from >= size) return matches;
  to = std::min(to, size);
  const std::uint64_t n = pattern.size();
  const std::uint64_t end = std::min(size, to + n - 1);
  const LiteralMatcher matcher(pattern, options.case_sensitive);
  scan_literal(
      table, matcher, from, end,
      [&](std::uint64_t p) {
        if (p >= to) return kStop;
        if (!options.whole_word || whole_word_in_table(table, p, p + n)) matches.push_back({p, p + n});
        return p + 1;
      },
      [&] { return !flagged(cancel_flag); });
  return matches;
}

}  // namespace editor
