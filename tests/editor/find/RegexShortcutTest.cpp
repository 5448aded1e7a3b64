#include "editor/find/RegexShortcut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editor::detail {
namespace {

// The literals as "text", with "/i" for a folded one and a leading "^" for
// one that every match starts with.
std::vector<std::string> spelled(const RegexShortcut& shortcut) {
  std::vector<std::string> out;
  for (const RegexLiteral& literal : shortcut.literals)
    out.push_back((literal.prefix ? "^" : "") + literal.text + (literal.fold ? "/i" : ""));
  return out;
}

TEST(RegexShortcut, ReadsTheLiteralsEveryMatchHoldsAndWhetherOneCanHoldALineBreak) {
  struct Case {
    const char* source;
    bool case_sensitive;
    std::vector<std::string> literals;
    bool single_line;
  };
  const Case cases[] = {
      {"(?m)error [0-9]+ timeout", true, {"^error", "timeout"}, true},
      {"(?m)(?i)warning.*token", true, {"^warning/i", "to/i", "en/i"}, true},  // k folds to the Kelvin sign
      {"(?m)^user", true, {"^user"}, true},
      {"(?m)user", false, {"^u/i", "er/i"}, true},  // s folds to the long s
      {"(?m)ab(?i)cd(?-i)e", true, {"^ab", "cd/i", "e"}, true},
      {"(?m)\\ba\\.b\\b-c", true, {"^a.b-c"}, true},  // assertions take no room
      {"(?m) x", true, {"x"}, true},                  // a match starts at the space
      {"(?m)(abc)+x?", true, {"^abc"}, true},
      {"(?m)(abc)*d", true, {"d"}, true},
      {"(?m)a?bc", true, {"bc"}, true},
      {"(?m)foo|bar", true, {}, true},
      {"(?m)a\\nb", true, {"^a", "b"}, false},
      {"(?m)\\s+x", true, {"x"}, false},
      {"(?m)[^a]b", true, {"b"}, false},
      {"(?m)(?s)a.b", true, {"^a", "b"}, false},
      {"(?m)\xC3\xA9t\xC3\xA9", true, {"^\xC3\xA9t\xC3\xA9"}, true},
      {"(?m)(?i)\xC3\xA9t\xC3\xA9", true, {"t/i"}, true},
      {"(?m)(", true, {}, false},  // unread: no shortcut
  };
  for (const Case& c : cases) {
    const RegexShortcut shortcut = regex_shortcut(c.source, c.case_sensitive);
    EXPECT_EQ(spelled(shortcut), c.literals) << c.source;
    EXPECT_EQ(shortcut.single_line, c.single_line) << c.source;
  }
}

}  // namespace
}  // namespace editor::detail
