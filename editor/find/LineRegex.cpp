#include "editor/find/LineRegex.h"

#include <re2/re2.h>

#include <atomic>
#include <chrono>

#include "editor/find/NonEmptyPattern.h"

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

std::atomic<detail::RegexStepProbe> g_step_probe{nullptr};

// The match of `regex` in text[at, end] that an unanchored search finds, or
// that starts at `at` when `anchored`.
std::optional<re2::StringPiece> search(const RE2& regex, const re2::StringPiece& text, std::size_t at,
                                       std::size_t end, bool anchored) {
  re2::StringPiece found;
  if (!regex.Match(text, at, end, anchored ? RE2::ANCHOR_START : RE2::UNANCHORED, &found, 1)) return std::nullopt;
  return found;
}

}  // namespace

void detail::set_regex_step_probe(RegexStepProbe probe) { g_step_probe.store(probe); }

LineRegex::LineRegex(std::string_view pattern, bool case_sensitive) {
  const RE2::Options options = regex_options(case_sensitive);
  std::string source;
  source.reserve(kMultiLine.size() + pattern.size());
  source.append(kMultiLine).append(pattern);
  regex_ = std::make_unique<RE2>(source, options);
  if (regex_->ok()) {
    const detail::NonEmptyPattern derived =
        detail::non_empty_pattern(source, case_sensitive, regex_->NumberOfCapturingGroups());
    never_reported_ = derived.kind == detail::NonEmptyPattern::Kind::NeverReported;
    if (derived.kind == detail::NonEmptyPattern::Kind::Derived) {
      skip_ = std::make_unique<RE2>(derived.pattern, options);
      if (!skip_->ok()) skip_.reset();  // over the budget: step the plain way
    }
    return;
  }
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

bool LineRegex::stop_requested(const Cancel& cancel, std::size_t offset) {
  if (const detail::RegexStepProbe probe = g_step_probe.load(std::memory_order_relaxed)) probe(offset);
  return cancel && cancel();
}

std::optional<SearchMatch> LineRegex::match_at(std::string_view context, std::size_t start,
                                               std::size_t line_end) const {
  if (!regex_ || never_reported_ || line_end > context.size() || start > line_end) return std::nullopt;
  const re2::StringPiece text(context.data(), context.size());
  const std::optional<re2::StringPiece> found = search(*regex_, text, start, line_end, true);
  if (!found || found->empty()) return std::nullopt;
  const auto at = static_cast<std::size_t>(found->data() - context.data());
  return SearchMatch{at, at + found->size()};
}

std::optional<SearchMatch> LineRegex::next_match(std::string_view context, std::size_t line_begin,
                                                 std::size_t line_end, std::size_t from, const Cancel& cancel,
                                                 bool& cancelled) const {
  if (!regex_ || never_reported_ || line_end > context.size()) return std::nullopt;
  const re2::StringPiece text(context.data(), context.size());
  const auto offset_of = [&](const re2::StringPiece& piece) {
    return static_cast<std::size_t>(piece.data() - context.data());
  };
  const auto match_of = [&](const re2::StringPiece& piece) {
    return SearchMatch{offset_of(piece), offset_of(piece) + piece.size()};
  };
  std::size_t at = from < line_begin ? line_begin : from;
  std::optional<re2::StringPiece> found = search(*regex_, text, at, line_end, false);
  if (!found) return std::nullopt;
  if (!found->empty()) return match_of(*found);

  // An empty match. Searching again one byte further on is cheap on
  // ordinary text, but costs a pass over the rest of the line each time
  // when a longer alternative stays alive to its end, as in (.*foo)?. The
  // derived expression jumps to the next place a non-empty match can start,
  // which costs one pass, but many when the expression itself prefers the
  // empty match there, as in (\b|.*foo). So the two ways take turns by the
  // time each has spent; both give the same next match. The first step is
  // a plain one and not timed, so ordinary text never reads the clock.
  using Clock = std::chrono::steady_clock;
  Clock::duration stepped{}, skipped{};
  bool timed = false;
  at = offset_of(*found) + 1;
  while (at <= line_end) {
    if (stop_requested(cancel, at)) {
      cancelled = true;
      return std::nullopt;
    }
    const bool skip = timed && skipped <= stepped;
    const Clock::time_point began = timed ? Clock::now() : Clock::time_point{};
    if (skip) {
      const std::optional<re2::StringPiece> candidate = search(*skip_, text, at, line_end, false);
      if (!candidate) return std::nullopt;
      const std::size_t start = offset_of(*candidate);
      found = search(*regex_, text, start, line_end, true);
      if (found && !found->empty()) return match_of(*found);
      at = start + 1;
      skipped += Clock::now() - began;
    } else {
      found = search(*regex_, text, at, line_end, false);
      if (!found) return std::nullopt;
      if (!found->empty()) return match_of(*found);
      at = offset_of(*found) + 1;
      if (timed) stepped += Clock::now() - began;
      timed = skip_ != nullptr;
    }
  }
  return std::nullopt;
}

}  // namespace editor
