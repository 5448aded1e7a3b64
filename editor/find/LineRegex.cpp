#include "editor/find/LineRegex.h"

#include <re2/re2.h>

namespace editor {

namespace {

RE2::Options regex_options(bool case_sensitive) {
  RE2::Options options;
  options.set_max_mem(kRegexMaxMemory);
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_case_sensitive(case_sensitive);
  options.set_log_errors(false);
  options.set_posix_syntax(false);
  options.set_longest_match(false);
  options.set_dot_nl(false);
  return options;
}

// Perl syntax keeps `^` and `$` to the ends of the text unless multi-line
// mode is on; the flag group turns it on without giving up any Perl syntax.
constexpr std::string_view kMultiLine = "(?m)";

}  // namespace

LineRegex::LineRegex(std::string_view pattern, bool case_sensitive) {
  const RE2::Options options = regex_options(case_sensitive);
  std::string source;
  source.reserve(kMultiLine.size() + pattern.size());
  source.append(kMultiLine).append(pattern);
  regex_ = std::make_unique<RE2>(source, options);
  if (regex_->ok()) return;
  // RE2 quotes the failing part of the expression; take the text from the
  // pattern as written so the flag group never shows up in a message.
  const RE2 as_written(re2::StringPiece(pattern.data(), pattern.size()), options);
  error_ = as_written.ok() ? regex_->error() : as_written.error();
  regex_.reset();
}

LineRegex::~LineRegex() = default;
LineRegex::LineRegex(LineRegex&&) noexcept = default;
LineRegex& LineRegex::operator=(LineRegex&&) noexcept = default;

bool LineRegex::ok() const { return regex_ != nullptr; }

std::optional<SearchMatch> LineRegex::next_match(std::string_view context, std::size_t line_begin,
                                                 std::size_t line_end, std::size_t from) const {
  if (!regex_ || line_end > context.size()) return std::nullopt;
  const re2::StringPiece text(context.data(), context.size());
  std::size_t start = from < line_begin ? line_begin : from;
  while (start <= line_end) {
    re2::StringPiece found;
    if (!regex_->Match(text, start, line_end, RE2::UNANCHORED, &found, 1)) return std::nullopt;
    const auto match_start = static_cast<std::size_t>(found.data() - context.data());
    if (!found.empty()) return SearchMatch{match_start, match_start + found.size()};
    start = match_start + 1;
  }
  return std::nullopt;
}

}  // namespace editor
