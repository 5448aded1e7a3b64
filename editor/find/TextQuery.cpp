#include "editor/find/TextQuery.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "editor/encoding/LineEndings.h"
#include "editor/find/LineRegex.h"
#include "editor/find/LiteralMatcher.h"
#include "editor/find/RegexAtoms.h"

namespace editor {

struct TextQuery::Impl {
  Impl(std::string_view pattern_bytes, SearchOptions search_options)
      : pattern(pattern_bytes),
        options(search_options),
        matcher(pattern, options.case_sensitive),
        raw_prefilter(!options.regex && !pattern.empty() &&
                      std::none_of(pattern.begin(), pattern.end(), [](char c) {
                        const auto byte = static_cast<unsigned char>(c);
                        return byte >= 0x80 || byte == '\r' || byte == '\n';
                      })) {
    if (options.regex && !pattern.empty()) {
      regex.emplace(pattern, options.case_sensitive);
      auto found = std::make_unique<const RegexAtoms>(pattern, options.case_sensitive);
      if (found->active()) atoms = std::move(found);
    }
    if (!options.regex) {
      std::string normalized = pattern;
      normalize_to_lf(normalized);
      newlines = static_cast<std::uint64_t>(std::count(normalized.begin(), normalized.end(), '\n'));
    }
  }

  std::vector<SearchMatch> find_literal(std::string_view text, std::size_t from) const;
  std::vector<SearchMatch> find_regex(std::string_view text, std::size_t from, const StopPredicate& stop) const;

  const std::string pattern;
  const SearchOptions options;
  // Views `pattern`, which lives as long as the Impl.
  const LiteralMatcher matcher;
  // A literal of ASCII bytes without CR or LF, so raw bytes can rule it out
  // before decoding (raw line endings are not normalised yet, so a pattern
  // with a line break proves nothing).
  const bool raw_prefilter;
  std::uint64_t newlines = 0;
  // Only for a non-empty regular expression.
  std::optional<LineRegex> regex;
  // The literals every match of the expression holds, when it has any: a
  // line without one cannot match and is not searched.
  std::unique_ptr<const RegexAtoms> atoms;
};

std::vector<SearchMatch> TextQuery::Impl::find_literal(std::string_view text, std::size_t from) const {
  std::vector<SearchMatch> matches;
  std::size_t p = matcher.find_in(text, from);
  while (p != LiteralMatcher::npos) {
    const std::size_t end = p + pattern.size();
    if (options.whole_word && !is_whole_word_at(text, p, end)) {
      p = matcher.find_in(text, p + 1);
      continue;
    }
    matches.push_back({p, end});
    p = matcher.find_in(text, end);
  }
  return matches;
}

std::vector<SearchMatch> TextQuery::Impl::find_regex(std::string_view text, std::size_t from,
                                                     const StopPredicate& stop) const {
  std::vector<SearchMatch> matches;
  // An empty text holds no non-empty match, and its data may be null, which
  // the line scan below must not hand to memchr.
  if (!regex || !regex->ok() || text.empty()) return matches;
  const auto line_start = [&](std::size_t at) -> std::size_t {
    if (at == 0) return 0;
    const void* previous = memrchr(text.data(), '\n', at);
    return previous ? static_cast<std::size_t>(static_cast<const char*>(previous) - text.data()) + 1 : 0;
  };
  // Searches the line that begins at `line_begin`; false once the search
  // stopped. `line_end` becomes the offset just past the line.
  const auto search_line = [&](std::size_t line_begin, std::size_t& line_end) {
    const void* lf = std::memchr(text.data() + line_begin, '\n', text.size() - line_begin);
    line_end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1 : text.size();
    // One byte of context on each side, where the text has it.
    const std::size_t context_begin = line_begin > 0 ? line_begin - 1 : 0;
    const std::size_t context_end = std::min(line_end + 1, text.size());
    const std::string_view context = text.substr(context_begin, context_end - context_begin);
    const std::size_t begin = line_begin - context_begin;
    const std::size_t end = line_end - context_begin;
    const std::size_t start = std::max(from, line_begin) - context_begin;
    return regex->for_each_match(
        context, begin, end, start,
        [&](const SearchMatch& match) {
          matches.push_back({match.start + context_begin, match.end + context_begin});
          return true;
        },
        stop);
  };

  std::size_t line_end = 0;
  if (atoms) {
    // Only lines that hold an atom can hold a match: the search jumps from
    // one such line to the next.
    RegexAtoms::Cursor cursor(*atoms, text);
    for (std::size_t at = cursor.next(from); at != RegexAtoms::npos; at = cursor.next(line_end)) {
      if (!search_line(std::max(line_start(at), line_end), line_end) || line_end >= text.size()) break;
    }
    return matches;
  }
  for (std::size_t line_begin = line_start(from); line_begin <= text.size(); line_begin = line_end) {
    if (!search_line(line_begin, line_end) || line_end >= text.size()) break;
  }
  return matches;
}

TextQuery::TextQuery(std::string_view pattern, SearchOptions options)
    : impl_(std::make_unique<const Impl>(pattern, options)) {}

TextQuery::~TextQuery() = default;
TextQuery::TextQuery(TextQuery&&) noexcept = default;
TextQuery& TextQuery::operator=(TextQuery&&) noexcept = default;

bool TextQuery::is_valid() const {
  if (!impl_ || impl_->pattern.empty()) return false;
  return !impl_->options.regex || (impl_->regex && impl_->regex->ok());
}

SearchOptions TextQuery::options() const { return impl_ ? impl_->options : SearchOptions{}; }

std::uint64_t TextQuery::max_newlines() const {
  return impl_ ? impl_->newlines : 0;
}

std::uint64_t TextQuery::match_bytes() const {
  if (!impl_ || impl_->options.regex) return 0;
  return impl_->pattern.size();
}

std::vector<SearchMatch> TextQuery::find_all(std::string_view text, const StopPredicate& stop) const {
  return find_all_from(text, 0, stop);
}

std::vector<SearchMatch> TextQuery::find_all_from(std::string_view text, std::uint64_t from,
                                                  const StopPredicate& stop) const {
  if (!impl_ || impl_->pattern.empty() || from > text.size()) return {};
  const auto start = static_cast<std::size_t>(from);
  return impl_->options.regex ? impl_->find_regex(text, start, stop) : impl_->find_literal(text, start);
}

bool TextQuery::can_match_raw(std::string_view bytes) const {
  if (!impl_ || !impl_->raw_prefilter) return true;
  return impl_->matcher.find_in(bytes, 0) != LiteralMatcher::npos;
}

}  // namespace editor
