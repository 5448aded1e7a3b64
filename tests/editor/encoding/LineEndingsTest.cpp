/*
 * Checks that the dominant line break of a text is found, that breaks are folded to LF in place,
 * and that LF is expanded back. The vote is taken both by detect_eol and by normalize_to_lf, which
 * must agree, and the returned kind is what apply_eol needs to restore a uniform text.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/encoding/LineEndings.h"

namespace editor {
namespace {

const char* name(EolKind kind) {
  switch (kind) {
    case EolKind::Lf: return "LF";
    case EolKind::Crlf: return "CRLF";
    case EolKind::Cr: return "CR";
  }
  return "?";
}

TEST(LineEndings, VoteAndNormaliseAgree) {
  struct Case {
    std::string text;
    EolKind kind;
    std::string normalised;
  };
  // A CRLF pair is one vote, not a CR and an LF: "a\r\r\nb\r" counts two CR against one CRLF. Text
  // with no breaks is reported as LF.
  const Case cases[] = {
      {"", EolKind::Lf, ""},
      {"no breaks", EolKind::Lf, "no breaks"},
      {"a\r\nb\nc", EolKind::Crlf, "a\nb\nc"},        // CRLF wins a tie with LF
      {"a\rb\nc", EolKind::Lf, "a\nb\nc"},            // LF wins a tie with CR
      {"a\rb\rc\n", EolKind::Cr, "a\nb\nc\n"},
      {"a\r\nb\rc\r", EolKind::Cr, "a\nb\nc\n"},      // trailing CR is a lone CR
      {"x\r", EolKind::Cr, "x\n"},
      {"a\r\r\nb\r", EolKind::Cr, "a\n\nb\n"},        // two lone CRs, one CRLF
      {"\r\n\r\n\n", EolKind::Crlf, "\n\n\n"},
      {"a\n\nb\r\n", EolKind::Lf, "a\n\nb\n"},
      {"\r", EolKind::Cr, "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(name(detect_eol(c.text)), name(c.kind)) << testing::PrintToString(c.text);
    // normalize_to_lf rewrites its argument, so it works on a copy; the kind it returns describes
    // the text before the rewrite.
    std::string text = c.text;
    EXPECT_STREQ(name(normalize_to_lf(text)), name(c.kind)) << testing::PrintToString(c.text);
    EXPECT_EQ(text, c.normalised) << testing::PrintToString(c.text);
  }
}

TEST(LineEndings, ApplyExpandsOnlyLf) {
  struct Case {
    std::string text;
    EolKind kind;
    std::string out;
  };
  // Input must already be normalised: a CR in front of an LF is kept, so "a\r\nb" gains a second
  // CR.
  const Case cases[] = {
      {"a\nb", EolKind::Crlf, "a\r\nb"},
      {"a\nb", EolKind::Cr, "a\rb"},
      {"a\nb", EolKind::Lf, "a\nb"},
      {"a\r\nb", EolKind::Crlf, "a\r\r\nb"},
      {"\n\n", EolKind::Crlf, "\r\n\r\n"},
      {"", EolKind::Crlf, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply_eol(c.text, c.kind), c.out) << testing::PrintToString(c.text) << " to " << name(c.kind);
  }
}

// Only uniform text survives the round trip. The mixed "a\r\nb\nc" would come back as
// "a\r\nb\r\nc".
TEST(LineEndings, NormaliseThenApplyRestoresUniformText) {
  std::string original;
  for (int i = 0; i < 1000; ++i) original += "line " + std::to_string(i) + "\r\n";
  std::string text = original;
  const EolKind kind = normalize_to_lf(text);
  EXPECT_EQ(kind, EolKind::Crlf);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(apply_eol(text, kind), original);
}

}  // namespace
}  // namespace editor
