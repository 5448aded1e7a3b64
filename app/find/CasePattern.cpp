/*
 * Classifies the matched text by flags gathered in one pass over its letters, then recases a copy
 * of the replacement to fit.
 */
#include "app/find/CasePattern.h"

namespace kiv_app {

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string apply_case_pattern(std::string_view matched, std::string_view replacement) {
  bool has_upper = false;
  bool has_lower = false;
  bool seen_letter = false;
  bool first_upper = false;
  bool later_upper = false;
  for (const char c : matched) {
    const bool upper = is_upper(c);
    if (!upper && !is_lower(c)) continue;
    if (!seen_letter) {
      seen_letter = true;
      first_upper = upper;
    } else if (upper) {
      later_upper = true;
    }
    has_upper = has_upper || upper;
    has_lower = has_lower || !upper;
  }

  std::string result(replacement);
  if (!seen_letter) return result;
  // Tested before the capitalised pattern because a single capital fits both: "I" replaced by
  // "you" gives "YOU".
  if (has_upper && !has_lower) {
    for (char& c : result) c = to_upper(c);
  } else if (first_upper && !later_upper) {
    bool first = true;
    for (char& c : result) {
      // Characters that are not letters do not use up the capital: for "Hello", "2nd WORD" becomes
      // "2Nd word".
      if (!is_upper(c) && !is_lower(c)) continue;
      c = first ? to_upper(c) : to_lower(c);
      first = false;
    }
  } else if (!has_upper && has_lower) {
    for (char& c : result) c = to_lower(c);
  }
  // "iPhone" and "HeLLo" match none of the branches, so the replacement comes back as given.
  return result;
}

}  // namespace kiv_app
