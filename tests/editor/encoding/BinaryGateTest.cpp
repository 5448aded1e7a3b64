/*
 * Checks the decision whether a file's first bytes look like text or binary, and what opening it
 * should then do. A NUL near the start marks content as binary unless a text mark comes first. The
 * outcome is to open, ask or skip, depending also on whether a session is being restored, text is
 * forced or a plug-in has claimed the file.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/encoding/BinaryGate.h"

namespace editor {
namespace {

using namespace std::string_literals;

// The position must be below the size, as the write goes straight into the string.
std::string with_nul_at(std::size_t at, std::size_t size) {
  std::string bytes(size, 'x');
  bytes[at] = '\0';
  return bytes;
}

TEST(BinaryGate, NulOnlyCountsInTheFirst8192Bytes) {
  EXPECT_TRUE(looks_binary(with_nul_at(kBinarySniffBytes - 1, kBinarySniffBytes + 100)));
  // Offsets start at 0, so kBinarySniffBytes is the first position outside the inspected range.
  EXPECT_FALSE(looks_binary(with_nul_at(kBinarySniffBytes, kBinarySniffBytes + 100)));
  EXPECT_TRUE(looks_binary("\0"s));
  EXPECT_FALSE(looks_binary(""));
  EXPECT_FALSE(looks_binary("printable text\n"));
}

TEST(BinaryGate, RecognisesTheFourMarks) {
  struct Case {
    std::string bytes;
    bool mark;
  };
  const Case cases[] = {
      {"\xFF\xFE\0\0"s, true},   // UTF-32 LE
      {"\0\0\xFE\xFF"s, true},   // UTF-32 BE
      {"\xEF\xBB\xBF", true},
      {"\xFF\xFE", true},
      {"\xFE\xFF", true},
      {"\xFF", false},
      {"\0\0\xFE"s, false},
      {"\xEF\xBB", false},
      {"", false},
      {"ab", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_text_bom(c.bytes), c.mark) << testing::PrintToString(c.bytes);
  }
}

TEST(BinaryGate, ActionForEveryInput) {
  const std::string binary = "ELF\0\x01\x02"s;
  const std::string utf16 = "\xFF\xFE" "a\0b\0"s;
  // The high bytes of these ASCII letters are NUL, so without a mark the text passes for binary.
  const std::string utf16_without_mark = "a\0b\0"s;
  struct Case {
    const char* name;
    bool restoring, forced_text, claimed;
    std::string bytes;
    BinaryGateAction action;
  };
  // Forced text and a claim win even while restoring. Otherwise restoring turns Ask into Skip,
  // since only the restoring flag differs between those cases.
  const Case cases[] = {
      {"empty", false, false, false, "", BinaryGateAction::Open},
      {"text", false, false, false, "hello", BinaryGateAction::Open},
      {"binary", false, false, false, binary, BinaryGateAction::Ask},
      {"binary while restoring", true, false, false, binary, BinaryGateAction::Skip},
      {"binary forced as text", true, true, false, binary, BinaryGateAction::Open},
      {"binary claimed by a plug-in", true, false, true, binary, BinaryGateAction::Open},
      {"utf-16 with mark", false, false, false, utf16, BinaryGateAction::Open},
      {"utf-16 without mark", false, false, false, utf16_without_mark, BinaryGateAction::Ask},
      {"utf-16 without mark, restoring", true, false, false, utf16_without_mark, BinaryGateAction::Skip},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(binary_gate_action(c.restoring, c.forced_text, c.claimed, c.bytes)),
              static_cast<int>(c.action))
        << c.name;
    // This function does not take the restoring flag, so it must be true for Ask and Skip alike.
    EXPECT_EQ(should_ask_binary(c.forced_text, c.claimed, c.bytes), c.action != BinaryGateAction::Open)
        << c.name;
  }
}

}  // namespace
}  // namespace editor
