#include "editor/find/LiteralMatcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace editor {
namespace {

// The first match found by trying every position in turn.
std::size_t naive_find(const LiteralMatcher& matcher, std::string_view buffer, std::size_t from) {
  const std::size_t n = matcher.size();
  if (n == 0) return LiteralMatcher::npos;
  for (std::size_t p = from; p + n <= buffer.size(); ++p) {
    if (matcher.window_matches(reinterpret_cast<const unsigned char*>(buffer.data()) + p)) return p;
  }
  return LiteralMatcher::npos;
}

TEST(LiteralMatcher, FoldsSimpleCaseOnly) {
  struct Case {
    const char* pattern;
    const char* text;
    bool found;
  };
  const Case cases[] = {
      {"ПРИВЕТ", "он сказал привет", true},
      {"привет", "ПРИВЕТ", true},
      {"ÀB", "xàb", true},
      {"Ω", "ω", true},
      {"Σ", "σ", true},
      {"Ё", "ё", true},          // the Cyrillic capitals 0400-040F fold by +50
      {"İ", "i", false},         // U+0130 has no simple fold here
      {"i", "İ", false},
      {"×", "÷", false},         // D7 is not a capital
      {"hello", "HeLLo", true},
      {"straße", "STRASSE", false},
      {"\xC3", "\xC3\xA9", true},  // an ill-formed lone lead byte matches the same raw byte
      {"\xC3", "\xC4", false},
      {"\xC3x", "\xE3x", false},   // raw bytes never fold
  };
  for (const Case& c : cases) {
    const LiteralMatcher matcher(c.pattern, /*case_sensitive=*/false);
    const bool found = matcher.find_in(c.text, 0) != LiteralMatcher::npos;
    EXPECT_EQ(found, c.found) << "pattern \"" << c.pattern << "\" in \"" << c.text << "\"";
  }
  EXPECT_EQ(LiteralMatcher("ПРИВЕТ", true).find_in("привет", 0), LiteralMatcher::npos);
}

TEST(LiteralMatcher, EmptyOrLongPatternNeverMatches) {
  EXPECT_EQ(LiteralMatcher("", true).find_in("abc", 0), LiteralMatcher::npos);
  EXPECT_EQ(LiteralMatcher("", false).find_in("", 0), LiteralMatcher::npos);
  EXPECT_EQ(LiteralMatcher("abcd", true).find_in("abc", 0), LiteralMatcher::npos);
  EXPECT_EQ(LiteralMatcher("abc", true).find_in("abc", 1), LiteralMatcher::npos);
  EXPECT_EQ(LiteralMatcher("abc", true).find_in("abc", 99), LiteralMatcher::npos);
}

// The vector candidate filter must return exactly what a position-by-position
// scan returns, for every shape of pattern (1 byte, ASCII letters, non-ASCII
// first or last characters, both cases) and every start, including matches
// in the last bytes of the buffer where the vector loop hands over.
TEST(LiteralMatcher, AgreesWithPositionByPositionScan) {
  const std::vector<std::string> alphabet = {"a", "A", "b", "B", "x", "_", " ", "é", "É", "п", "П", "р", "Р",
                                             "\xC3", "\xA9", "\n", "ω", "Ω"};
  std::mt19937 random(12345);
  for (int round = 0; round < 400; ++round) {
    std::string buffer;
    const int characters = static_cast<int>(random() % 120);
    for (int i = 0; i < characters; ++i) buffer += alphabet[random() % alphabet.size()];
    if (buffer.empty()) continue;
    const std::size_t start = random() % buffer.size();
    const std::size_t length = 1 + random() % std::min<std::size_t>(6, buffer.size() - start);
    std::string pattern = buffer.substr(start, length);
    if (random() % 2) {
      for (char& c : pattern) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
    }
    for (const bool case_sensitive : {true, false}) {
      const LiteralMatcher matcher(pattern, case_sensitive);
      for (std::size_t from = 0; from <= buffer.size(); from += 1 + random() % 7) {
        ASSERT_EQ(matcher.find_in(buffer, from), naive_find(matcher, buffer, from))
            << "pattern \"" << pattern << "\" case_sensitive " << case_sensitive << " from " << from
            << " in \"" << buffer << "\"";
      }
    }
  }
}

TEST(LiteralMatcher, FindsMatchesFarIntoLongBuffers) {
  std::string buffer(10'000, 'e');
  buffer.replace(9'990, 6, "NeedlE");
  buffer.replace(4'000, 6, "needle");
  const LiteralMatcher folding("needle", false);
  EXPECT_EQ(folding.find_in(buffer, 0), 4'000u);
  EXPECT_EQ(folding.find_in(buffer, 4'001), 9'990u);
  const LiteralMatcher exact("NeedlE", true);
  EXPECT_EQ(exact.find_in(buffer, 0), 9'990u);
  EXPECT_EQ(LiteralMatcher("e", true).find_in(buffer, 9'999), 9'999u);
}

TEST(LiteralMatcher, WholeWordBorders) {
  struct Case {
    const char* text;
    std::size_t start;
    bool whole;
  };
  const Case cases[] = {
      {"the cat.", 4, true}, {"cat", 0, true},       {"concat", 3, false},
      {"cat_x", 0, false},   {"caté", 0, false},     {"écat", 2, false},
      {"9cat", 1, false},    {"(cat)", 1, true},     {"cat\n", 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_whole_word_at(c.text, c.start, c.start + 3), c.whole) << "\"" << c.text << "\" at " << c.start;
  }
}

}  // namespace
}  // namespace editor
