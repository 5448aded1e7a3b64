/*
 * Checks that saving turns the LF-only text of a document into its chosen line ending and
 * encoding, and that a raw document is written as its bytes stand. A successful save takes over
 * the target path and makes the current state the clean one; a failed save changes neither the
 * target nor the path. Saving works in slices, so one test compares the result with a single
 * encoding pass. The last test covers writing from a save point while the document goes on
 * changing, where the point and not the latest text becomes the clean state.
 */
#include <string>
#include <vector>

#include "editor/document/Document.h"
#include "editor/encoding/Encoder.h"
#include "tests/editor/document/DocumentFixture.h"

namespace editor {
namespace {

using encoding::TextEncoding;

class DocumentSaveTest : public testing::DocumentFixture {};

TEST_F(DocumentSaveTest, WritesInTheDocumentsEncodingAndLineEnding) {
  struct Case {
    const char* name;
    std::string text;
    TextEncoding encoding;
    EolKind eol;
    std::string expected;
  };
  // Line endings are converted before encoding. "я\n" with CRLF in UTF-16LE becomes FF FE, 4F 04,
  // 0D 00, 0A 00, which is 8 bytes with the mark.
  const std::vector<Case> cases = {
      {"utf-8 with CRLF", "a\nb\n", TextEncoding::Utf8, EolKind::Crlf, "a\r\nb\r\n"},
      {"utf-8 mark with CR", "a\nb", TextEncoding::Utf8Bom, EolKind::Cr, "\xEF\xBB\xBF" "a\rb"},
      {"utf-16le with CRLF", "я\n", TextEncoding::Utf16Le, EolKind::Crlf, std::string("\xFF\xFE\x4F\x04\r\0\n\0", 8)},
      {"utf-16be empty text still gets its mark", "", TextEncoding::Utf16Be, EolKind::Lf, "\xFE\xFF"},
      {"windows-1251", "Привет\n", TextEncoding::Windows1251, EolKind::Lf, "\xCF\xF0\xE8\xE2\xE5\xF2\n"},
      {"cp866 with CRLF", "Да\n", TextEncoding::Cp866, EolKind::Crlf, "\x84\xA0\r\n"},
  };
  for (const Case& c : cases) {
    Document doc;
    doc.replace_all(c.text, c.encoding);
    doc.set_eol(c.eol);
    const auto target = dir_ / "out.txt";
    ASSERT_TRUE(doc.save(target)) << c.name;
    EXPECT_TRUE(get(target) == c.expected) << c.name;
    EXPECT_EQ(doc.path(), target) << c.name;
    EXPECT_FALSE(doc.dirty()) << c.name << ": a save records the saved state";
    // Reading it back gives the same text and settings.
    Document back;
    // The encoding is forced so that this tests the round trip and not detection, which has little
    // to go on in such short texts.
    ASSERT_EQ(back.load(target, c.encoding), Document::LoadStatus::Ok) << c.name;
    EXPECT_EQ(back.table().substr(0, back.table().size()), c.text) << c.name;
  }
}

TEST_F(DocumentSaveTest, UnmappableCharacterFailsAndLeavesTheTarget) {
  const auto target = put("western.txt", "old content");
  Document doc;
  doc.replace_all("price: 5 \xE2\x82\xAC, ok", TextEncoding::Windows1252);  // the euro sign maps
  doc.insert(0, "Привет ", 1);                                                // Cyrillic does not
  const std::string before = doc.table().substr(0, doc.table().size());

  // The first letter of the inserted word is U+041F at byte 0. The invalid_utf8 flag separates a
  // character the encoding lacks from bytes that are not UTF-8.
  const auto unmappable = doc.first_unmappable();
  ASSERT_TRUE(unmappable.has_value());
  EXPECT_EQ(unmappable->offset, 0u);
  EXPECT_EQ(unmappable->code_point, 0x041Fu);
  EXPECT_FALSE(unmappable->invalid_utf8);

  EXPECT_FALSE(doc.save(target));
  EXPECT_EQ(get(target), "old content");
  // The one entry left is western.txt itself.
  EXPECT_EQ(entry_count(), 1u) << "the temporary file must be gone";
  EXPECT_TRUE(doc.path().empty()) << "a failed save must not take the target as the path";
  EXPECT_TRUE(doc.dirty());

  // Undo takes the Cyrillic word out again. The euro sign stays, and windows-1252 stores it as the
  // single byte 80.
  doc.undo();
  EXPECT_FALSE(doc.first_unmappable().has_value());
  ASSERT_TRUE(doc.save(target));
  EXPECT_EQ(get(target), "price: 5 \x80, ok");
}

TEST_F(DocumentSaveTest, SliceBoundariesDoNotChangeTheBytes) {
  // A two-byte character and a line break straddle the 1 MiB slice limit,
  // inside one piece and across pieces.
  std::string text(kSaveSliceBytes - 1, 'x');
  // The "é" takes the bytes at kSaveSliceBytes - 1 and kSaveSliceBytes, so a cut exactly at the
  // limit would split it.
  text += "é\nline\n";
  text += std::string(kSaveSliceBytes, 'y');
  text += "\n";
  for (TextEncoding target : {TextEncoding::Utf16Be, TextEncoding::Windows1252}) {
    Document doc;
    doc.replace_all(text, target);
    // The "é" and newline end at kSaveSliceBytes + 1, so this offset falls between the "l" and the
    // "i" of "line".
    doc.insert(kSaveSliceBytes + 3, "é", 1);  // splits the original piece
    doc.set_eol(EolKind::Crlf);
    const std::string current = doc.table().substr(0, doc.table().size());

    std::string expected;
    // The reference feeds the whole converted text at once, so no slice boundary can affect it.
    encoding::Encoder encoder(target);
    ASSERT_TRUE(encoder.feed(apply_eol(current, EolKind::Crlf), expected));
    ASSERT_TRUE(encoder.finish(expected));

    const auto path = dir_ / "sliced.txt";
    ASSERT_TRUE(doc.save(path));
    EXPECT_TRUE(get(path) == expected) << encoding::to_id(target) << ": sliced save differs from one pass";
  }
}

TEST_F(DocumentSaveTest, RawDocumentIsWrittenByteForByte) {
  // Mixed line endings, lone CRs and, past the detected prefix, an ill-formed
  // byte: a raw save keeps them all.
  std::string bytes;
  while (bytes.size() < kLargeTextBytes) bytes += "crlf\r\nlf\nlone\r";
  bytes[kEncodingPrefixBytes * 2] = '\xFF';
  const auto source = put("big.log", bytes);
  Document doc;
  ASSERT_TRUE(doc.load(source));
  ASSERT_TRUE(doc.raw_bytes());
  doc.set_eol(EolKind::Cr);  // the raw bytes keep their own endings
  const auto copy = dir_ / "copy.log";
  ASSERT_TRUE(doc.save(copy));
  EXPECT_TRUE(get(copy) == bytes) << "an unedited raw document must be written unchanged";

  doc.insert(0, "head\n", 1);
  // An empty target means the current path, which the save above moved from big.log to copy.log.
  ASSERT_TRUE(doc.save({}));
  EXPECT_EQ(doc.path(), copy);
  // The inserted LF stays an LF although the ending was set to CR, because a raw save converts
  // nothing.
  EXPECT_TRUE(get(copy) == "head\n" + bytes);
  EXPECT_FALSE(doc.dirty());
}

TEST_F(DocumentSaveTest, SaveNeedsAWritableTarget) {
  Document doc;
  doc.replace_all("text");
  EXPECT_FALSE(doc.save({})) << "an untitled document has no target";
  // The parent folder does not exist, and save does not create it.
  EXPECT_FALSE(doc.save(dir_ / "missing" / "file.txt"));
  EXPECT_TRUE(doc.path().empty());

  doc.insert(0, "more ", 1);
  // The state after the insert becomes the clean one here without a call to save, so the undo
  // below moves away from it.
  doc.mark_saved_at(dir_ / "written-elsewhere.txt");
  EXPECT_FALSE(doc.dirty());
  EXPECT_EQ(doc.path(), dir_ / "written-elsewhere.txt");
  doc.undo();
  EXPECT_TRUE(doc.dirty()) << "undo after a save makes the document dirty again";
}

TEST_F(DocumentSaveTest, ASavePointMarkedSavedLeavesLaterEditsUnsaved) {
  std::string text(static_cast<std::size_t>(kLargeTextBytes + 4096), 'a');
  // Newlines at 63, 127, 191 and so on make lines of 64 bytes. The size is just over the
  // large-text limit, so the file loads with an incomplete index.
  for (std::size_t i = 63; i < text.size(); i += 64) text[i] = '\n';
  const auto path = put("big.txt", text);

  // Edits after the point: they stay unsaved, and undoing them is clean.
  Document doc;
  doc.replace_all("written\n");
  doc.insert(0, "saved ", 1);
  // The point keeps the text of this moment; the insert after it does not show in it.
  const Document::SavePoint point = doc.save_point();
  EXPECT_EQ(point.text.substr(0, point.text.size()), "saved written\n");
  doc.insert(0, "later ", 2);
  doc.mark_saved_at(dir_ / "saved.txt", point);
  EXPECT_EQ(doc.path(), dir_ / "saved.txt");
  EXPECT_TRUE(doc.dirty());
  doc.undo();
  EXPECT_FALSE(doc.dirty()) << "back at the state that was written";

  // No edit after the point: clean, even though completing the line index
  // gave the table a new tree meanwhile.
  Document mapped;
  ASSERT_TRUE(mapped.load(path));
  ASSERT_TRUE(mapped.table().progressive());
  const Document::SavePoint unedited = mapped.save_point();
  const std::uint64_t version = mapped.table().version();
  for (std::uint64_t block = 1; block < mapped.table().index_block_count(); ++block)
    mapped.ingest_index_block(block, scan_block(mapped.table().original_block_bytes(block)), version);
  ASSERT_FALSE(mapped.table().progressive());
  // Without different roots the last check would prove little, since a plain comparison of the
  // trees would already find the document clean.
  ASSERT_NE(mapped.table().snapshot().root, unedited.state.snapshot.root);
  mapped.mark_saved_at(dir_ / "copy.txt", unedited);
  EXPECT_FALSE(mapped.dirty());
}

}  // namespace
}  // namespace editor
