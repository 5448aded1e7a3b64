#include <gtest/gtest.h>

#include <string>

#include "editor/encoding/Detection.h"
#include "editor/encoding/Utf8Step.h"

namespace editor::encoding {
namespace {

using namespace std::string_literals;

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(Detection, TableOfCases) {
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding whole;   // detect
    TextEncoding prefix;  // detect_prefix
  };
  const std::string cyrillic_utf8 = "\xD0\x9F\xD1\x80\xD0\xB8";  // При
  const Case cases[] = {
      {"empty", "", TextEncoding::Utf8, TextEncoding::Utf8},
      {"ascii", "plain text\n", TextEncoding::Utf8, TextEncoding::Utf8},
      {"utf-8 mark alone", "\xEF\xBB\xBF", TextEncoding::Utf8Bom, TextEncoding::Utf8Bom},
      {"utf-8 mark cut", "\xEF\xBB", TextEncoding::Windows1252, TextEncoding::Utf8},
      {"utf-16le mark and text", "\xFF\xFE" "a\0b\0"s, TextEncoding::Utf16Le, TextEncoding::Utf16Le},
      {"utf-16be mark and text", "\xFE\xFF\0a\0b"s, TextEncoding::Utf16Be, TextEncoding::Utf16Be},
      // The trial decode fails, so the whole text falls through to the UTF-8
      // walk (FF and FE ill-formed) and the letter vote (A = 2, B = 0).
      {"utf-16le mark, odd payload", "\xFF\xFE" "a\0b"s, TextEncoding::Windows1251,
       TextEncoding::Utf16Le},
      {"utf-16be mark, lone high surrogate", "\xFE\xFF\xD8\x00"s, TextEncoding::Windows1251,
       TextEncoding::Utf16Be},
      // Three letters and one cut letter: 100 * 1 > 3, so detect votes (A = 4, B = 2).
      {"utf-8 cut at the end", "ab" + cyrillic_utf8 + "\xD1", TextEncoding::Windows1251,
       TextEncoding::Utf8},
      {"utf-8 three-byte cut at the end", "\xE2\x82", TextEncoding::Cp866, TextEncoding::Utf8},
      {"cp1251 Privet", "\xCF\xF0\xE8\xE2\xE5\xF2", TextEncoding::Windows1251,
       TextEncoding::Windows1251},
      {"cp866 Privet", "\x8F\xE0\xA8\xA2\xA5\xE2", TextEncoding::Cp866, TextEncoding::Cp866},
      // E9 is a three-byte lead at the very end: a cut character to the prefix form.
      {"latin-1 cafe", "caf\xE9", TextEncoding::Windows1252, TextEncoding::Utf8},
      {"latin-1 cafe and more", "caf\xE9 cr\xE8me", TextEncoding::Windows1252,
       TextEncoding::Windows1252},
      {"long cp1251 text", repeat("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0 ", 50),
       TextEncoding::Windows1251, TextEncoding::Windows1251},
      {"long cp866 text", repeat("\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0 ", 50), TextEncoding::Cp866,
       TextEncoding::Cp866},
      // 100 well-formed multi-byte characters carry one ill-formed byte...
      {"one invalid per hundred", repeat(cyrillic_utf8, 34).substr(0, 200) + "\xFF",
       TextEncoding::Utf8, TextEncoding::Utf8},
      // ...but not two.
      {"two invalid per hundred", repeat(cyrillic_utf8, 34).substr(0, 200) + "\xFF\xFF",
       TextEncoding::Windows1251, TextEncoding::Windows1251},
      // Ill-formed bytes first, the letters that outvote them later.
      {"early invalid, later multibyte", repeat("\xFF", 10) + repeat("\xD0\x9F", 1000),
       TextEncoding::Utf8, TextEncoding::Utf8},
      // Then the letter vote: A = 1011, B = 1000, neither wins by a fifth.
      {"early invalid, too few later", repeat("\xFF", 11) + repeat("\xD0\x9F", 1000),
       TextEncoding::Windows1252, TextEncoding::Windows1252},
      {"ill-formed without multibyte", "abc\x80", TextEncoding::Cp866, TextEncoding::Cp866},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_id(detect(c.bytes)), to_id(c.whole)) << c.name << " (detect)";
    EXPECT_EQ(to_id(detect_prefix(c.bytes)), to_id(c.prefix)) << c.name << " (detect_prefix)";
  }
}

TEST(Detection, CutSequenceCountsAsInvalidOnlyForWholeText) {
  // 99 two-byte letters and one cut letter: detect counts 1 invalid against
  // 99 multi-byte (100 > 99, not UTF-8); detect_prefix ignores the cut.
  const std::string text = repeat("\xD0\x9F", 99) + "\xD0";
  EXPECT_NE(detect(text), TextEncoding::Utf8);
  EXPECT_EQ(detect_prefix(text), TextEncoding::Utf8);
  EXPECT_EQ(detect(repeat("\xD0\x9F", 100) + "\xD0"), TextEncoding::Utf8);
}

TEST(Utf8Step, AcceptsExactlyTheWellFormedSequences) {
  using detail::Utf8Status;
  struct Case {
    std::string bytes;
    Utf8Status status;
    std::uint32_t code_point;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", Utf8Status::Ok, 0x41, 1},
      {"\x7F", Utf8Status::Ok, 0x7F, 1},
      {"\xC2\x80", Utf8Status::Ok, 0x80, 2},
      {"\xDF\xBF", Utf8Status::Ok, 0x7FF, 2},
      {"\xE0\xA0\x80", Utf8Status::Ok, 0x800, 3},
      {"\xED\x9F\xBF", Utf8Status::Ok, 0xD7FF, 3},
      {"\xEE\x80\x80", Utf8Status::Ok, 0xE000, 3},
      {"\xF0\x90\x80\x80", Utf8Status::Ok, 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", Utf8Status::Ok, 0x10FFFF, 4},
      {"\xC0\x80", Utf8Status::Invalid, 0, 1},          // overlong
      {"\xC1\xBF", Utf8Status::Invalid, 0, 1},
      {"\xE0\x9F\xBF", Utf8Status::Invalid, 0, 1},      // overlong
      {"\xED\xA0\x80", Utf8Status::Invalid, 0, 1},      // surrogate
      {"\xF0\x8F\xBF\xBF", Utf8Status::Invalid, 0, 1},  // overlong
      {"\xF4\x90\x80\x80", Utf8Status::Invalid, 0, 1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", Utf8Status::Invalid, 0, 1},
      {"\x80", Utf8Status::Invalid, 0, 1},
      {"\xE2\x28\xA1", Utf8Status::Invalid, 0, 1},
      {"\xE2\x82\x28", Utf8Status::Invalid, 0, 1},      // bad second continuation
      {"\xE2", Utf8Status::Truncated, 0, 1},
      {"\xE2\x82", Utf8Status::Truncated, 0, 2},
      {"\xF0\x9F\x98", Utf8Status::Truncated, 0, 3},
      {"\xED\xA0", Utf8Status::Invalid, 0, 1},          // cut, but already out of range
  };
  for (const Case& c : cases) {
    const detail::Utf8Step step = detail::utf8_step(c.bytes, 0);
    std::string hex;
    for (unsigned char b : c.bytes) hex += std::to_string(b) + " ";
    EXPECT_EQ(static_cast<int>(step.status), static_cast<int>(c.status)) << hex;
    EXPECT_EQ(step.length, c.length) << hex;
    if (c.status == Utf8Status::Ok) {
      EXPECT_EQ(step.code_point, c.code_point) << hex;
    }
  }
}

}  // namespace
}  // namespace editor::encoding
