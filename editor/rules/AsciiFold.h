// ASCII-only case folding for rule matching. Paths are UTF-8 bytes and are
// never decoded: only A-Z fold to a-z, every other byte compares as itself.
// Used by the glob matcher, ignore patterns, root rules and query filters.
#pragma once

#include <cstddef>
#include <string_view>

namespace editor {

constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool bytes_equal(char a, char b, bool ignore_case) {
  return ignore_case ? ascii_lower(a) == ascii_lower(b) : a == b;
}

// Same length and same bytes, folded when ignore_case.
constexpr bool equals_folded(std::string_view a, std::string_view b, bool ignore_case) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!bytes_equal(a[i], b[i], ignore_case)) return false;
  }
  return true;
}

constexpr bool starts_with_folded(std::string_view text, std::string_view prefix,
                                  bool ignore_case) {
  return text.size() >= prefix.size() &&
         equals_folded(text.substr(0, prefix.size()), prefix, ignore_case);
}

constexpr bool ends_with_folded(std::string_view text, std::string_view suffix,
                                bool ignore_case) {
  return text.size() >= suffix.size() &&
         equals_folded(text.substr(text.size() - suffix.size()), suffix, ignore_case);
}

}  // namespace editor
