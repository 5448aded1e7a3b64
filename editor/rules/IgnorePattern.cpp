/*
 * Parses an ignore line into flags and a body, then picks the cheapest test that can decide it.
 * `parse` strips the markers and calls `choose_kind` last, because the choice depends on
 * `anchored`. `matches` picks the whole path or the last segment as its subject, and only the Glob
 * kind goes on to the glob matcher.
 */
#include "editor/rules/IgnorePattern.h"

#include <cstddef>

#include "editor/rules/AsciiFold.h"
#include "editor/rules/GlobMatch.h"

namespace editor {
namespace {

std::string_view last_segment_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::size_t first_special(std::string_view body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (is_glob_special(body[i])) return i;
  }
  return std::string_view::npos;
}

void choose_kind(IgnorePattern& pattern) {
  const std::string_view body = pattern.body;
  const std::size_t special = first_special(body);
  if (special == std::string_view::npos) {
    pattern.kind = IgnorePattern::Kind::Exact;
    pattern.literal = pattern.body;
    return;
  }
  pattern.literal = std::string(body.substr(0, special));
  if (pattern.anchored) {
    pattern.kind = IgnorePattern::Kind::Glob;
    return;
  }
  const std::size_t last_non_star = body.find_last_not_of('*');
  if (last_non_star == std::string_view::npos) {
    pattern.kind = IgnorePattern::Kind::Any;
    return;
  }
  if (body[0] != '*') {
    // Holds only if everything from the first special byte on is stars: "build*" has 5 == 4 + 1,
    // while "a*b" has 1 against 3 and stays Glob.
    if (special == last_non_star + 1) pattern.kind = IgnorePattern::Kind::Prefix;
    return;
  }
  const std::size_t after_stars = body.find_first_not_of('*');
  // "*.txt" becomes Suffix with the literal ".txt"; "*a?" stays Glob with an empty literal.
  if (first_special(body.substr(after_stars)) == std::string_view::npos) {
    pattern.kind = IgnorePattern::Kind::Suffix;
    pattern.literal = std::string(body.substr(after_stars));
  }
}

}  // namespace

std::optional<IgnorePattern> IgnorePattern::parse(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.front() == '#') return std::nullopt;
  while (!line.empty() && line.back() == ' ') {
    std::size_t backslashes = 0;
    for (std::size_t i = line.size() - 1; i > 0 && line[i - 1] == '\\'; --i) ++backslashes;
    // An odd run of backslashes escapes the space and keeps it; in an even run they escape each
    // other. One backslash before the space keeps it, two let it go.
    if (backslashes % 2 == 1) break;
    line.remove_suffix(1);
  }
  if (line.empty()) return std::nullopt;

  IgnorePattern pattern;
  pattern.text = std::string(line);
  std::string_view rest = line;
  if (rest.front() == '!') {
    pattern.negated = true;
    rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
  }
  if (rest.back() == '/') {
    pattern.dir_only = true;
    rest.remove_suffix(1);
    if (rest.empty()) return std::nullopt;
  }
  if (rest.front() == '/') {
    pattern.anchored = true;
    rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
  }
  // Runs after the outer slashes are gone, so "build/" still matches at any depth while "a/b" is
  // tied to the whole path.
  if (rest.find('/') != std::string_view::npos) pattern.anchored = true;
  pattern.body = std::string(rest);
  choose_kind(pattern);
  return pattern;
}

bool IgnorePattern::matches(std::string_view path, bool is_dir, bool ignore_case) const {
  return matches(path, last_segment_of(path), is_dir, ignore_case);
}

bool IgnorePattern::matches(std::string_view path, std::string_view last_segment, bool is_dir,
                            bool ignore_case) const {
  if (dir_only && !is_dir) return false;
  const std::string_view subject = anchored ? path : last_segment;
  switch (kind) {
    case Kind::Exact: return equals_folded(subject, literal, ignore_case);
    case Kind::Any: return true;
    case Kind::Prefix: return starts_with_folded(subject, literal, ignore_case);
    case Kind::Suffix: return ends_with_folded(subject, literal, ignore_case);
    case Kind::Glob:
      // The literal prefix rejects most mismatches before the matcher runs; it ends before any
      // backslash, so it never holds an escape.
      return starts_with_folded(subject, literal, ignore_case) &&
             glob_match(body, subject, ignore_case);
  }
  return false;
}

}  // namespace editor
