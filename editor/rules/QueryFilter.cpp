/*
 * Turns raw include and exclude strings into parsed patterns once, at construction, and answers
 * path queries from those patterns alone. Strings are normalised first and parsed second, and a
 * path is tested through its ancestor folders before it is tested as a file. An exclude hit
 * overrules an include hit.
 */
#include "editor/rules/QueryFilter.h"

#include <cstddef>
#include <utility>

namespace editor {
namespace {

std::vector<std::string> normalize(std::vector<std::string> strings) {
  constexpr std::string_view kBlank = " \t\n\r";
  std::vector<std::string> out;
  out.reserve(strings.size());
  for (std::string& s : strings) {
    const std::size_t first = s.find_first_not_of(kBlank);
    if (first == std::string::npos) continue;
    const std::size_t last = s.find_last_not_of(kBlank);
    std::string trimmed = s.substr(first, last - first + 1);
    if (trimmed.front() == '#' || trimmed.front() == '!') trimmed.insert(trimmed.begin(), '\\');
    out.push_back(std::move(trimmed));
  }
  return out;
}

std::vector<IgnorePattern> parse_all(const std::vector<std::string>& strings) {
  std::vector<IgnorePattern> patterns;
  patterns.reserve(strings.size());
  for (const std::string& s : strings) {
    // A string that does not parse is left out, so positions here need not line up with those in
    // the string list.
    if (auto pattern = IgnorePattern::parse(s)) patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

bool hits(const std::vector<IgnorePattern>& patterns, std::string_view path, bool ignore_case) {
  for (const IgnorePattern& pattern : patterns) {
    // For "src/a/b.c" this tries "src" and "src/a" as folders; the call below then tries the whole
    // path as a file.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
      if (pattern.matches(path.substr(0, slash), true, ignore_case)) return true;
    }
    if (pattern.matches(path, false, ignore_case)) return true;
  }
  return false;
}

}  // namespace

// Members initialise in declaration order, so both string lists must stay declared before the
// pattern lists that are parsed from them.
QueryFilter::QueryFilter(std::vector<std::string> include_strings,
                         std::vector<std::string> exclude_strings, bool fold_case)
    : include(normalize(std::move(include_strings))),
      exclude(normalize(std::move(exclude_strings))),
      include_patterns(parse_all(include)),
      exclude_patterns(parse_all(exclude)),
      ignore_case(fold_case) {}

bool QueryFilter::admits(std::string_view path) const {
  if (!include_patterns.empty() && !hits(include_patterns, path, ignore_case)) return false;
  return !hits(exclude_patterns, path, ignore_case);
}

bool QueryFilter::operator==(const QueryFilter& other) const {
  return ignore_case == other.ignore_case && include == other.include && exclude == other.exclude;
}

}  // namespace editor
