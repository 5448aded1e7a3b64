/*
 * Checks a Document's undo history and what follows from it: which edits join into one step, when
 * the document counts as dirty, and what listeners are told. replace_all plays the part of loading
 * a text, leaving the document clean with nothing to undo. Later edits add steps that `undo` and
 * `redo` walk through.
 */
#include <string>
#include <vector>

#include "editor/document/Document.h"
#include "tests/editor/document/DocumentFixture.h"

namespace editor {
namespace {

using encoding::TextEncoding;

std::string text_of(const Document& doc) {
  return doc.table().substr(0, doc.table().size());
}

class DocumentHistoryTest : public testing::DocumentFixture {};

TEST_F(DocumentHistoryTest, NewDocumentIsEmptyCleanAndNormal) {
  Document doc;
  EXPECT_TRUE(doc.table().empty());
  EXPECT_FALSE(doc.dirty());
  EXPECT_EQ(doc.mode(), DocumentMode::Normal);
  EXPECT_EQ(doc.limits(), limits_for_mode(DocumentMode::Normal));
  EXPECT_EQ(doc.eol(), EolKind::Lf);
  EXPECT_EQ(doc.encoding(), TextEncoding::Utf8);
  EXPECT_FALSE(doc.undo());
  EXPECT_FALSE(doc.redo());
}

TEST_F(DocumentHistoryTest, GroupsDecideUndoSteps) {
  struct Step {
    std::uint64_t offset;
    const char* text;
    // Consecutive edits join one undo step when they carry the same id, except for 0, which never
    // joins.
    std::uint64_t group;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> after_each_undo;  // text after undo 1, 2, ...
  };
  const Case cases[] = {
      {"same non-zero group joins", {{0, "a", 7}, {1, "b", 7}, {2, "c", 7}}, {""}},
      {"group 0 always starts a step", {{0, "a", 0}, {1, "b", 0}}, {"a", ""}},
      {"a new group starts a step", {{0, "a", 1}, {1, "b", 1}, {2, "c", 2}}, {"ab", ""}},
  };
  for (const Case& c : cases) {
    Document doc;
    for (const Step& step : c.steps) doc.insert(step.offset, step.text, step.group);
    for (const std::string& expected : c.after_each_undo) {
      ASSERT_TRUE(doc.undo()) << c.name;
      EXPECT_EQ(text_of(doc), expected) << c.name;
    }
    // One undo too many must fail, which shows that the edits made exactly the listed number of
    // steps.
    EXPECT_FALSE(doc.undo()) << c.name << ": more undo steps than expected";
  }
}

TEST_F(DocumentHistoryTest, UndoEndsTheGroupAndRedoRestoresSameBytes) {
  Document doc;
  doc.insert(0, "one", 5);
  doc.insert(3, " two", 6);
  ASSERT_TRUE(doc.undo());
  EXPECT_EQ(text_of(doc), "one");
  // After an undo the old group id no longer joins anything.
  doc.insert(3, "!", 5);
  EXPECT_FALSE(doc.can_redo()) << "a new edit empties the redo stack";
  // Had "!" joined the first step through its id 5, this undo would remove "one" as well and leave
  // an empty text.
  ASSERT_TRUE(doc.undo());
  EXPECT_EQ(text_of(doc), "one");
  ASSERT_TRUE(doc.undo());
  EXPECT_EQ(text_of(doc), "");
  EXPECT_FALSE(doc.undo());
  ASSERT_TRUE(doc.redo());
  EXPECT_EQ(text_of(doc), "one");
  ASSERT_TRUE(doc.redo());
  EXPECT_EQ(text_of(doc), "one!");
  EXPECT_FALSE(doc.redo());
}

TEST_F(DocumentHistoryTest, DirtyFollowsIdentityOfTheSavedState) {
  Document doc;
  doc.replace_all("hello\n");
  EXPECT_FALSE(doc.dirty());
  doc.insert(5, "!", 1);
  EXPECT_TRUE(doc.dirty());
  doc.undo();
  // Undo brings back the very state that was loaded, not merely an equal text, and that is what
  // the dirty flag compares.
  EXPECT_FALSE(doc.dirty()) << "undo back to the load state must be clean";
  doc.redo();
  EXPECT_TRUE(doc.dirty());
  doc.undo();

  // Same bytes, different tree: still dirty.
  doc.insert(0, "x", 0);
  // Group 0 makes the insertion and the erasure two separate steps, and the result is a new state
  // with the old bytes.
  doc.erase(0, 1, 0);
  EXPECT_EQ(text_of(doc), "hello\n");
  EXPECT_TRUE(doc.dirty()) << "typing and deleting a character leaves the document dirty";
}

TEST_F(DocumentHistoryTest, EolAndEncodingChangesAreUndoable) {
  Document doc;
  doc.replace_all("a\r\nb\r\n");
  // Loading turns each CRLF into a plain line feed and remembers the kind in `eol`, so offsets in
  // the table count one byte per line end.
  EXPECT_EQ(text_of(doc), "a\nb\n");
  EXPECT_EQ(doc.eol(), EolKind::Crlf);

  doc.set_eol(EolKind::Crlf);
  EXPECT_FALSE(doc.can_undo()) << "setting the same line ending records nothing";
  doc.set_eol(EolKind::Lf);
  EXPECT_TRUE(doc.dirty());
  doc.set_encoding(TextEncoding::Windows1251);
  EXPECT_EQ(doc.encoding(), TextEncoding::Windows1251);

  std::vector<Document::Change::Kind> kinds;
  auto sub = doc.add_listener([&](const Document::Change& change) { kinds.push_back(change.kind); });
  // Steps come back in reverse: the encoding first, with the line ending still Lf, then the line
  // ending, which reaches the loaded state and so is clean again.
  ASSERT_TRUE(doc.undo());
  EXPECT_EQ(doc.encoding(), TextEncoding::Utf8);
  EXPECT_EQ(doc.eol(), EolKind::Lf);
  ASSERT_TRUE(doc.undo());
  EXPECT_EQ(doc.eol(), EolKind::Crlf);
  EXPECT_FALSE(doc.dirty());
  // Neither change edits a range of text, so each undo is announced as a Reset.
  EXPECT_EQ(kinds, (std::vector<Document::Change::Kind>{Document::Change::Kind::Reset,
                                                        Document::Change::Kind::Reset}));
}

TEST_F(DocumentHistoryTest, EmptyEditsRecordAndNotifyNothing) {
  Document doc;
  doc.replace_all("abc");
  int calls = 0;
  auto sub = doc.add_listener([&](const Document::Change&) { ++calls; });
  doc.insert(1, "", 1);
  doc.erase(1, 0, 1);
  // Offset 3 is the end of "abc" and 10 lies beyond it. With nothing there to remove, both calls
  // leave no step and no notice.
  doc.erase(3, 5, 1);
  doc.erase(10, 1, 1);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(doc.can_undo());
  EXPECT_FALSE(doc.dirty());
}

TEST_F(DocumentHistoryTest, EditsNotifyWithCallerOffsetAndRemovedBytes) {
  Document doc;
  doc.replace_all("abcdef");
  std::vector<Document::Change> seen;
  auto sub = doc.add_listener([&](const Document::Change& change) { seen.push_back(change); });
  doc.insert(100, "XY", 1);   // clipped by the table, reported as given
  doc.erase(4, 100, 2);       // clipped to the end
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, Document::Change::Kind::Inserted);
  // The text lands at offset 6, the end of "abcdef", yet the listener gets 100. A listener that
  // mirrors the text has to clip the offset itself.
  EXPECT_EQ(seen[0].offset, 100u);
  EXPECT_EQ(seen[0].text, "XY");
  EXPECT_EQ(seen[1].kind, Document::Change::Kind::Erased);
  EXPECT_EQ(seen[1].offset, 4u);
  // The erasure reports the bytes really removed: "abcdefXY" from offset 4 on, not 100 bytes.
  EXPECT_EQ(seen[1].text, "efXY");
  EXPECT_EQ(text_of(doc), "abcd");
}

TEST_F(DocumentHistoryTest, RangeReplacementIsOneStepAndOneReset) {
  Document doc;
  doc.replace_all("one two one three one");
  std::vector<Document::Change::Kind> seen;
  auto sub = doc.add_listener([&](const Document::Change& change) { seen.push_back(change.kind); });
  // Offsets refer to the text before the call. The second "one" is at 8 to 11 even though the
  // first replacement shortens the text by two bytes.
  doc.replace_ranges({{0, 3, "1"}, {8, 11, "ONE"}, {18, 21, ""}}, 4);
  EXPECT_EQ(text_of(doc), "1 two ONE three ");
  EXPECT_EQ(seen, std::vector<Document::Change::Kind>{Document::Change::Kind::Reset});
  ASSERT_TRUE(doc.undo());
  EXPECT_EQ(text_of(doc), "one two one three one");
  // The three replacements were a single step, and the initial replace_all is none.
  EXPECT_FALSE(doc.undo());

  // Ranges out of order, overlapping or past the end change nothing.
  seen.clear();
  // In order: descending ranges, two that share byte 4, one past the 21 bytes of the text, and one
  // that ends before it starts. A bad range refuses the whole call, so the valid {0, 5} is not
  // applied either.
  const std::vector<std::vector<PieceTable::RangeEdit>> refused = {
      {{8, 11, "x"}, {0, 3, "y"}},
      {{0, 5, "x"}, {4, 8, "y"}},
      {{20, 30, "x"}},
      {{5, 4, "x"}},
  };
  for (const auto& edits : refused) doc.replace_ranges(edits, 5);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(text_of(doc), "one two one three one");
  EXPECT_FALSE(doc.can_undo());
}

}  // namespace
}  // namespace editor
