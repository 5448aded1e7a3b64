/*
 * Checks what a document looks like after loading: encoding, line ending, mode, read-only state
 * and whether its bytes are decoded or kept raw. Small files are decoded to UTF-8 with LF endings,
 * while large ones keep the file's bytes and start with an incomplete line index. That index is
 * completed either by the first edit or by blocks fed in one at a time, and neither way may count
 * as a change by itself. Failed loads and refused edits must leave the text, history and listeners
 * untouched. The last tests cover the size limits of the modes and the language taken from a path.
 */
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor/document/Document.h"
#include "tests/editor/document/DocumentFixture.h"

namespace editor {
namespace {

using encoding::TextEncoding;
namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1'048'576;

// Returns the table's content as stored: UTF-8 with LF for a decoded document, but the file's own
// bytes for a raw one.
std::string text_of(const Document& doc) {
  return doc.table().substr(0, doc.table().size());
}

// `size` bytes made of `pattern` repeated (cut at the end).
std::string repeated(const std::string& pattern, std::uint64_t size) {
  std::string out;
  out.reserve(size);
  while (out.size() < size) out += pattern;
  // The loop stops at or past the size. For "line\n" and a size of 12 it reaches 15 bytes, and
  // this cuts the result to end in "li".
  out.resize(size);
  return out;
}

class DocumentLoadTest : public testing::DocumentFixture {
 protected:
  // A file of `size` bytes that starts with `prefix` and holds no data blocks
  // beyond it.
  std::filesystem::path sparse(const std::string& name, std::uint64_t size, const std::string& prefix) {
    const auto path = dir_ / name;
    // Tests reuse one name for several cases, so O_TRUNC is needed to drop the content of the
    // previous file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    // Growing an empty file this way leaves a hole that reads as zeros, so a 2 GiB case needs
    // hardly any disk space. The write below then fills in just the prefix.
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    EXPECT_EQ(::pwrite(fd, prefix.data(), prefix.size(), 0), static_cast<ssize_t>(prefix.size()));
    ::close(fd);
    return path;
  }
};

TEST_F(DocumentLoadTest, SizeAndEncodingChooseDecodedOrMapped) {
  // windows-1251 "ascii text line Ж\r\n" (as long decoded as encoded) and
  // UTF-16LE "ab\n".
  const std::string cp1251_line = "ascii text line \xC6\r\n";
  // The explicit length keeps the embedded NUL bytes; without it the string would end after "a".
  const std::string utf16_line = std::string("a\0b\0\n\0", 6);
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    bool raw;
    DocumentMode mode;
    EolKind eol;
  };
  // The first three cases sit around the 4 MiB limit: one byte below it the text is decoded, at
  // the limit it stays raw. The UTF-16 file is larger than that, but its 5,242,878 payload bytes
  // decode to 2,621,439 bytes of UTF-8, which is Normal again.
  const std::vector<Case> cases = {
      {"utf8 just under 4 MiB", repeated("line\n", kLargeTextBytes - 1), TextEncoding::Utf8, false,
       DocumentMode::Normal, EolKind::Lf},
      {"cp1251 just under 4 MiB", repeated(cp1251_line, kLargeTextBytes - 1), TextEncoding::Windows1251,
       false, DocumentMode::Normal, EolKind::Crlf},
      // CRLF in the first 64 KiB, LF after it: the prefix decides.
      {"utf8 at 4 MiB", repeated("line\r\n", kEncodingPrefixBytes) +
                            repeated("line\n", kLargeTextBytes - kEncodingPrefixBytes),
       TextEncoding::Utf8, true,
       DocumentMode::LargeText, EolKind::Crlf},
      {"utf16 of 5 MiB", "\xFF\xFE" + repeated(utf16_line, 5 * kMiB - 2), TextEncoding::Utf16Le, false,
       DocumentMode::Normal, EolKind::Lf},
  };
  for (const Case& c : cases) {
    const auto path = put("file.txt", c.bytes);
    Document doc;
    ASSERT_EQ(doc.load(path, std::nullopt), Document::LoadStatus::Ok) << c.name;
    EXPECT_EQ(doc.encoding(), c.encoding) << c.name;
    EXPECT_EQ(doc.raw_bytes(), c.raw) << c.name;
    EXPECT_EQ(doc.mode(), c.mode) << c.name;
    EXPECT_EQ(doc.limits(), limits_for_mode(c.mode)) << c.name;
    EXPECT_EQ(doc.eol(), c.eol) << c.name;
    EXPECT_EQ(doc.path(), path) << c.name;
    EXPECT_EQ(doc.language(), "txt") << c.name;
    EXPECT_FALSE(doc.dirty()) << c.name;
    EXPECT_FALSE(doc.read_only()) << c.name;
    // A raw table must match the file in size and content. A decoded one has lost its CRs, and
    // eol() is what still tells which ending the file used.
    if (c.raw) {
      EXPECT_TRUE(doc.table().substr(0, 64) == c.bytes.substr(0, 64)) << c.name << ": raw bytes must stay as they are";
      EXPECT_EQ(doc.table().size(), c.bytes.size()) << c.name;
    } else {
      EXPECT_EQ(doc.table().substr(0, doc.table().size()).find('\r'), std::string::npos)
          << c.name << ": decoded text must use LF only";
    }
  }
}

TEST_F(DocumentLoadTest, DecodedTextIsUtf8) {
  Document doc;
  ASSERT_TRUE(doc.load(put("ru.txt", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n")));
  EXPECT_EQ(text_of(doc), "Привет\nПривет\n");
  // Loading into the same object again replaces the first text. This time the encoding is forced
  // instead of detected.
  ASSERT_EQ(doc.load(put("ru.txt", "caf\xE9\n"), TextEncoding::Windows1252), Document::LoadStatus::Ok);
  EXPECT_EQ(text_of(doc), "café\n");
  EXPECT_EQ(doc.encoding(), TextEncoding::Windows1252);

  // The constructor that takes a path loads the file as well, and the upper-case extension still
  // gives "txt".
  const Document opened(put("opened.TXT", "one\r\ntwo"));
  EXPECT_EQ(opened.table().substr(0, 100), "one\ntwo");
  EXPECT_EQ(opened.eol(), EolKind::Crlf);
  EXPECT_EQ(opened.language(), "txt");
  EXPECT_FALSE(opened.dirty());
}

TEST_F(DocumentLoadTest, HugeFilesAreMappedWhateverTheirEncoding) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::string prefix;
    TextEncoding encoding;
    bool read_only;
  };
  // Both files are mapped, but only the UTF-8 one may be edited. Typed text is UTF-8 and could not
  // be mixed into raw UTF-16 bytes.
  const Case cases[] = {
      {"1 GiB of UTF-8", kHugeSliceBytes, "hello\nworld\n", TextEncoding::Utf8, false},
      {"2 GiB of UTF-16", 2 * kHugeSliceBytes, std::string("\xFF\xFE" "a\0\n\0", 6), TextEncoding::Utf16Le, true},
  };
  for (const Case& c : cases) {
    Document doc;
    ASSERT_EQ(doc.load(sparse("huge.log", c.size, c.prefix), std::nullopt), Document::LoadStatus::Ok) << c.name;
    EXPECT_TRUE(doc.raw_bytes()) << c.name;
    EXPECT_EQ(doc.mode(), DocumentMode::HugeSlice) << c.name;
    EXPECT_EQ(doc.encoding(), c.encoding) << c.name;
    EXPECT_EQ(doc.table().size(), c.size) << c.name;
    // Progressive means that the line index is not complete yet; the byte size checked above is
    // already exact.
    EXPECT_TRUE(doc.table().progressive()) << c.name;
    EXPECT_EQ(doc.read_only(), c.read_only) << c.name;

    doc.set_encoding(TextEncoding::Utf8Bom);
    EXPECT_EQ(doc.encoding(), c.encoding) << c.name << ": a raw document keeps its encoding";
    EXPECT_FALSE(doc.can_undo()) << c.name;
  }
}

TEST_F(DocumentLoadTest, RawDocumentInAnotherEncodingRefusesEdits) {
  Document doc;
  ASSERT_TRUE(doc.load(sparse("wide.txt", 2 * kHugeSliceBytes, std::string("\xFF\xFE" "a\0", 4))));
  ASSERT_TRUE(doc.read_only());
  int notified = 0;
  auto sub = doc.add_listener([&](const Document::Change&) { ++notified; });
  // These calls must be refused before they have any effect. An accepted edit would complete the
  // line index first, which here would mean scanning 2 GiB.
  doc.insert(2, "typed", 1);
  doc.erase(0, 4, 2);
  doc.set_eol(EolKind::Crlf);
  EXPECT_EQ(notified, 0);
  EXPECT_FALSE(doc.can_undo());
  EXPECT_FALSE(doc.dirty());
  EXPECT_EQ(doc.table().substr(0, 4), std::string("\xFF\xFE" "a\0", 4));
  EXPECT_EQ(doc.eol(), EolKind::Lf);
  EXPECT_TRUE(doc.table().progressive()) << "a refused edit must not index the whole file";
}

TEST_F(DocumentLoadTest, FailedLoadKeepsThePreviousDocument) {
  fs::create_directories(dir_ / "folder");
  const auto plain = put("plain.txt", "no mark here\n");
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::optional<TextEncoding> forced;
    Document::LoadStatus expected;
  };
  // The first two cases fail while reading. The third can be read but fails in decoding, because
  // forced UTF-16 needs its mark.
  const Case cases[] = {
      {"missing file", dir_ / "missing.txt", std::nullopt, Document::LoadStatus::ReadError},
      {"a folder", dir_ / "folder", std::nullopt, Document::LoadStatus::ReadError},
      {"utf-16 forced on bytes without its mark", plain, TextEncoding::Utf16Le, Document::LoadStatus::DecodeError},
  };
  for (const Case& c : cases) {
    Document doc;
    ASSERT_TRUE(doc.load(put("previous.md", "previous\r\n")));
    // The edit gives the document an undo step and a dirty flag, so a load that cleared its state
    // before failing would show up below.
    doc.insert(0, "edited ", 3);
    int notified = 0;
    auto sub = doc.add_listener([&](const Document::Change&) { ++notified; });
    EXPECT_EQ(doc.load(c.path, c.forced), c.expected) << c.name;
    EXPECT_EQ(text_of(doc), "edited previous\n") << c.name;
    EXPECT_EQ(doc.path(), dir_ / "previous.md") << c.name;
    EXPECT_EQ(doc.language(), "md") << c.name;
    EXPECT_EQ(doc.eol(), EolKind::Crlf) << c.name;
    EXPECT_TRUE(doc.can_undo()) << c.name;
    EXPECT_TRUE(doc.dirty()) << c.name;
    EXPECT_EQ(notified, 0) << c.name;
    // This overload takes no encoding. The forced case is left out because plain.txt loads without
    // trouble once nothing is forced.
    if (!c.forced) EXPECT_FALSE(doc.load(c.path)) << c.name;
  }
}

TEST_F(DocumentLoadTest, ProgressiveIndexCompletionKeepsTheLoadStateClean) {
  const std::string bytes = repeated("0123456789abcde\n", kLargeTextBytes + kMiB / 2);
  const auto path = put("big.txt", bytes);
  // Each line takes 16 bytes with its newline, so 4.5 MiB hold 294,912 newlines, and the empty
  // line after the last one makes 294,913.
  const std::uint32_t exact_lines = static_cast<std::uint32_t>(bytes.size() / 16 + 1);

  // The first edit completes the index; undoing it is clean again.
  {
    Document doc;
    ASSERT_TRUE(doc.load(path));
    ASSERT_TRUE(doc.table().progressive());
    std::vector<Document::Change::Kind> kinds;
    auto sub = doc.add_listener([&](const Document::Change& change) {
      kinds.push_back(change.kind);
      if (change.kind == Document::Change::Kind::IndexProgress) {
        EXPECT_EQ(doc.table().line_count(), exact_lines) << "exact counts before the edit is told";
      }
    });
    doc.insert(0, "x", 1);
    EXPECT_EQ(kinds, (std::vector{Document::Change::Kind::IndexProgress, Document::Change::Kind::Inserted}));
    EXPECT_FALSE(doc.table().progressive());
    // The inserted "x" holds no newline, so the count is the same as before the edit.
    EXPECT_EQ(doc.table().line_count(), exact_lines);
    EXPECT_TRUE(doc.dirty());
    doc.undo();
    EXPECT_FALSE(doc.dirty()) << "completing the index must not count as a change";
  }
  // Background blocks: stale ones are dropped, each notifies progress, the
  // last one completes the index without making the document dirty.
  {
    Document doc;
    ASSERT_TRUE(doc.load(path));
    int progress = 0;
    auto sub = doc.add_listener([&](const Document::Change& change) {
      if (change.kind == Document::Change::Kind::IndexProgress) ++progress;
    });
    // Taken before any block is fed in, because the blocks are matched against the table version
    // they were scanned for.
    const std::uint64_t version = doc.table().version();
    const std::uint64_t blocks = doc.table().index_block_count();
    const auto block_newlines = [&](std::uint64_t block) {
      return scan_block(doc.table().original_block_bytes(block));
    };
    // The wrong version makes the table refuse the block, so block 1 has to be fed in again by the
    // loop below.
    EXPECT_FALSE(doc.ingest_index_block(1, block_newlines(1), version + 1000));
    EXPECT_TRUE(doc.table().progressive());
    bool completed = false;
    // Block 0 needs no feeding, as the index completes without it. Only the pass where block + 1
    // equals blocks may report completion; with 3 blocks that is block 2.
    for (std::uint64_t block = 1; block < blocks; ++block) {
      completed = doc.ingest_index_block(block, block_newlines(block), version);
      EXPECT_EQ(completed, block + 1 == blocks) << "block " << block;
    }
    EXPECT_TRUE(completed);
    // The loop starts at 1 and makes blocks - 1 passes, so the expected total is one more than the
    // number of passes.
    EXPECT_EQ(progress, static_cast<int>(blocks));
    EXPECT_EQ(doc.table().line_count(), exact_lines);
    EXPECT_FALSE(doc.dirty());
  }
}

TEST_F(DocumentLoadTest, ModeLimitsFollowTheSize) {
  EXPECT_EQ(mode_for_size(kLargeTextBytes - 1), DocumentMode::Normal);
  EXPECT_EQ(mode_for_size(kLargeTextBytes), DocumentMode::LargeText);
  EXPECT_EQ(mode_for_size(kHugeSliceBytes - 1), DocumentMode::LargeText);
  EXPECT_EQ(mode_for_size(kHugeSliceBytes), DocumentMode::HugeSlice);
  // A value that matches none of the modes used here falls back to the Normal limits.
  EXPECT_EQ(limits_for_mode(static_cast<DocumentMode>(9)), limits_for_mode(DocumentMode::Normal));
  const ModeLimits large = limits_for_mode(DocumentMode::LargeText);
  const ModeLimits huge = limits_for_mode(DocumentMode::HugeSlice);
  EXPECT_TRUE(large.soft_wrap && large.encoding_conversion && !large.folding && !large.eol_conversion);
  EXPECT_TRUE(!huge.soft_wrap && !huge.encoding_conversion);
  EXPECT_EQ(huge.max_search_hits, 1'000u);
  EXPECT_EQ(large.highlight_window_bytes, 262'144u);

  // Edits never change the mode; a replacement derives it again.
  Document doc;
  // Exactly 4 MiB gives LargeText. Erasing 1 MiB leaves 3 MiB, which would be Normal by size, yet
  // the mode holds until apply_mode_for_current_size derives it again.
  doc.replace_all(std::string(kLargeTextBytes, 'a'));
  EXPECT_EQ(doc.mode(), DocumentMode::LargeText);
  doc.erase(0, kMiB, 0);
  EXPECT_EQ(doc.mode(), DocumentMode::LargeText);
  doc.set_encoding(TextEncoding::Windows1251);
  EXPECT_EQ(doc.encoding(), TextEncoding::Windows1251) << "LargeText allows encoding conversion";
  doc.apply_mode_for_current_size();
  EXPECT_EQ(doc.mode(), DocumentMode::Normal);
}

TEST_F(DocumentLoadTest, InfersLanguageFromTheExtension) {
  // The language is the part after the last dot in lower case. A name without a dot, with just a
  // leading one or with nothing after it has no language.
  const std::pair<const char*, const char*> cases[] = {
      {"src/Main.CPP", "cpp"}, {"archive.tar.Gz", "gz"}, {"Makefile", ""}, {".bashrc", ""}, {"notes.", ""},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(Document::infer_language(path), expected) << path;
  }
}

}  // namespace
}  // namespace editor
