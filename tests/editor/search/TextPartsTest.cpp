/*
 * Reads files through read_text_parts and read_text_lines and checks the parts, texts and result
 * codes that come back. Each callback receives a part whose `first` flag marks the start of a
 * pass, so collect() drops earlier text when a pass restarts and keeps the rest for comparison.
 * Some tests choose the part size so that characters, surrogate pairs or CR LF pairs are cut by a
 * boundary. Others cover binary and missing files, an early stop from the callback, and a stream
 * whose head the caller has already read. A last test checks how a root, a folder and a name are
 * joined into a relative path.
 */
#include "editor/search/TextParts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SearchTestSupport.h"

namespace editor {
namespace {

using encoding::TextEncoding;
using search_test::TempDir;
using search_test::utf16;

struct Collected {
  ReadTextCode code = ReadTextCode::Done;
  std::vector<TextPart> parts;        // views are dangling; only the scalar fields are kept
  std::vector<std::string> texts;
  std::string last_pass;              // concatenation of the parts since the last `first`
};

// Through the path form, or with `from_stream` through the stream form with
// an empty buffer (the path form's 8192-byte head would make small files one
// part).
Collected collect(const std::filesystem::path& path, std::uint64_t part_bytes, bool from_stream = false) {
  Collected c;
  const TextPartCallback keep = [&](const TextPart& part) {
    // Clearing comes before the append, so a restarted pass replaces the text of the abandoned one
    // instead of being added to it.
    if (part.first) c.last_pass.clear();
    c.parts.push_back(part);
    // The text is copied while the callback runs, because the view in the part saved above cannot
    // be read later.
    c.texts.emplace_back(part.text);
    c.last_pass.append(part.text);
    return true;
  };
  if (from_stream) {
    std::ifstream in(path, std::ios::binary);
    // An empty buffer means no byte has been read ahead, so the part size alone decides where the
    // first boundary falls.
    std::string buffer;
    c.code = read_text_parts(in, buffer, part_bytes, keep);
  } else {
    c.code = read_text_parts(path, part_bytes, keep);
  }
  return c;
}

TEST(TextParts, PartsConcatenateToTheDecodedTextForEveryPartSize) {
  TempDir dir;
  // U+1F600 is the surrogate pair D83D DE00; with small parts some boundary
  // falls between its two units in every UTF-16 case.
  const std::u16string units = u"ab\U0001F600cd\u00e9\u0416\U0001F600xyz";
  // The literal is split before "cd" because c and d are hex digits and would otherwise be taken
  // into the \x80 escape.
  const std::string utf8 = "ab\xF0\x9F\x98\x80" "cd\xC3\xA9\xD0\x96\xF0\x9F\x98\x80xyz";
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
    TextEncoding encoding;
  };
  const std::vector<Case> cases = {
      {"utf8", utf8, utf8, TextEncoding::Utf8},
      {"utf8bom", "\xEF\xBB\xBF" + utf8, utf8, TextEncoding::Utf8Bom},
      {"utf16le", utf16(units, true), utf8, TextEncoding::Utf16Le},
      {"utf16be", utf16(units, false), utf8, TextEncoding::Utf16Be},
      {"cp1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
       TextEncoding::Windows1251},
  };
  for (const auto& c : cases) {
    const auto path = dir.write(std::string(c.name) + ".txt", c.bytes);
    // From 4 bytes on a first part holds every mark detection needs.
    for (std::uint64_t part = 4; part <= c.bytes.size() + 2; ++part) {
      // The sizes run two bytes past the file's length, so a part larger than the whole file is
      // covered too.
      SCOPED_TRACE(std::string(c.name) + " part " + std::to_string(part));
      const Collected got = collect(path, part, true);
      ASSERT_EQ(got.code, ReadTextCode::Done);
      EXPECT_EQ(got.last_pass, c.expected);
      ASSERT_FALSE(got.parts.empty());
      EXPECT_TRUE(got.parts.front().first);
      // These inputs are well formed, so one pass is enough and a second `first` would mean an
      // unexpected restart.
      for (std::size_t i = 1; i < got.parts.size(); ++i) EXPECT_FALSE(got.parts[i].first);
      // pass_bytes counts file bytes, not decoded ones: the utf8bom case counts the three mark
      // bytes although they are missing from the text.
      EXPECT_EQ(got.parts.back().pass_bytes, c.bytes.size());
      for (const auto& p : got.parts) EXPECT_EQ(p.encoding, c.encoding);
      if (encoding::is_utf16(c.encoding)) {
        // Decoded parts hold whole characters: no part starts with a continuation byte.
        for (const auto& t : got.texts) {
          if (t.empty()) continue;
          // Continuation bytes have the top bits 10: 0x9F & 0xC0 is 0x80, while the lead byte 0xF0
          // gives 0xC0.
          EXPECT_NE(static_cast<unsigned char>(t[0]) & 0xC0, 0x80) << "part text split a character";
        }
      }
    }
  }
}

TEST(TextParts, UnpairedSurrogateRestartsAsOneByteText) {
  TempDir dir;
  // Past the path form's 8192-byte head, so that the first pass hands over
  // parts before it meets the bad unit.
  std::u16string units(6000, u'a');
  // The 6000 units before this one take 12000 bytes, well past the 8192-byte head.
  units += static_cast<char16_t>(0xD800);  // a high surrogate followed by no low one
  units += u"bbbb";
  const std::string bytes = utf16(units, true);
  const auto path = dir.write("bad16.txt", bytes);

  const Collected got = collect(path, 1024);
  ASSERT_EQ(got.code, ReadTextCode::Done);
  std::size_t restart = 0;
  // The scan starts at 1 because part 0 opens the first pass. Zero therefore means that no restart
  // was found, and the assertion below stops the test before `restart` is used as an index.
  for (std::size_t i = 1; i < got.parts.size(); ++i)
    if (got.parts[i].first) restart = i;
  ASSERT_GT(restart, 0u) << "expected a second pass starting with `first` set";
  EXPECT_EQ(got.parts[0].encoding, TextEncoding::Utf16Le);
  const TextEncoding second = got.parts[restart].encoding;
  EXPECT_NE(second, TextEncoding::Utf16Le);
  EXPECT_NE(second, TextEncoding::Utf16Be);
  for (std::size_t i = restart; i < got.parts.size(); ++i) EXPECT_EQ(got.parts[i].encoding, second);
  // pass_bytes starts again with the second pass and ends at the file size, while read_bytes goes
  // on adding across both passes.
  EXPECT_EQ(got.parts.back().pass_bytes, bytes.size());
  EXPECT_GT(got.parts.back().read_bytes, bytes.size()) << "bytes of the abandoned pass count in read_bytes";
}

TEST(TextParts, FailuresGiveTheirCodeWithoutCallback) {
  TempDir dir;
  std::string binary(8192, 'x');
  // The zero byte sits at index 8191, the last byte of the 8192-byte head, so a check that stopped
  // one byte short would miss it.
  binary[8191] = '\0';
  const auto binary_path = dir.write("bin.dat", binary);
  int calls = 0;
  const auto count = [&](const TextPart&) { ++calls; return true; };
  EXPECT_EQ(read_text_parts(binary_path, 1024, count), ReadTextCode::Binary);
  EXPECT_EQ(read_text_parts(dir.path() / "missing.txt", 1024, count), ReadTextCode::Failed);
  EXPECT_EQ(calls, 0);
}

TEST(TextParts, CallbackIsNeverCalledAfterItReturnedFalse) {
  TempDir dir;
  const auto path = dir.write("long.txt", std::string(20000, 'q'));
  // 20000 bytes make a head of 8192 and then parts of 4096, 4096 and 3616, so text is still left
  // to read at the third call.
  for (int stop_at = 1; stop_at <= 3; ++stop_at) {
    int calls = 0;
    // The callback returns true until call number stop_at; with stop_at 1 the very first call ends
    // the read.
    const auto code = read_text_parts(path, 4096, [&](const TextPart&) { return ++calls < stop_at; });
    EXPECT_EQ(code, ReadTextCode::Stopped);
    EXPECT_EQ(calls, stop_at);
  }
}

TEST(TextParts, StreamFormContinuesAfterTheCallersHead) {
  TempDir dir;
  const std::string text = "head-bytes|and the rest of the file";
  const auto path = dir.write("s.txt", text);
  std::ifstream in(path, std::ios::binary);
  std::string buffer(10, '\0');
  // The stream now stands at the '|', so the ten bytes in the buffer can reach the callback only
  // if the reader hands them over itself.
  in.read(buffer.data(), 10);
  std::string joined;
  EXPECT_EQ(read_text_parts(in, buffer, 4, [&](const TextPart& p) { joined.append(p.text); return true; }),
            ReadTextCode::Done);
  EXPECT_EQ(joined, text);
}

using Lines = std::vector<std::optional<std::string>>;

TEST(TextLines, ReturnsRequestedLinesForEveryPartSize) {
  TempDir dir;
  // The first part is the 8192-byte head, which ends between CR and LF;
  // with small parts later CR LF pairs are split too.
  const std::string first(8191, 'z');
  const auto path = dir.write("lines.txt", first + "\r\nalpha\r\nbeta\rgamma\n\r\ndelta");
  // The numbers are zero-based and ascending. The repeated 2 must give its line twice, and 6 lies
  // one past the last line, so it gives nullopt while the others keep their answers.
  const std::vector<std::uint32_t> want = {0, 1, 2, 2, 3, 4, 5, 6};
  const Lines expected = {first, "alpha", "beta", "beta", "gamma", "", "delta", std::nullopt};
  for (std::uint64_t part = 1; part <= 30; ++part) {
    SCOPED_TRACE("part " + std::to_string(part));
    EXPECT_EQ(read_text_lines(path, part, want), expected);
  }
}

TEST(TextLines, EdgeCases) {
  TempDir dir;
  const auto x = dir.write("x.txt", "x");
  const auto x_lf = dir.write("xlf.txt", "x\n");
  std::string binary(100, 'b');
  binary[5] = '\0';
  const auto bin = dir.write("bin.dat", binary);
  const std::vector<std::uint32_t> zero_zero = {0, 0}, one = {1}, two = {2}, descending = {1, 0};

  EXPECT_EQ(read_text_lines(x, 4, zero_zero), (Lines{"x", "x"}));
  EXPECT_EQ(read_text_lines(x_lf, 4, one), (Lines{""}));
  EXPECT_EQ(read_text_lines(x_lf, 4, two), (Lines{std::nullopt}));
  EXPECT_EQ(read_text_lines(x_lf, 4, descending), (Lines{"", std::nullopt}));
  EXPECT_EQ(read_text_lines(x, 4, {}), Lines{});
  // A file that cannot be read as text gives nullopt for the whole result, unlike an unknown line,
  // which is a nullopt inside the list.
  EXPECT_EQ(read_text_lines(bin, 4, one), std::nullopt);
  EXPECT_EQ(read_text_lines(dir.path() / "missing", 4, one), std::nullopt);
}

TEST(TextLines, DecodesUtf16Lines) {
  TempDir dir;
  const auto path = dir.write("u16.txt", utf16(u"one\r\ntw\u00f6\r\nthree", false));
  const std::vector<std::uint32_t> want = {1, 2};
  // The lines come back as UTF-8 without their CR LF: the single unit U+00F6 becomes the two bytes
  // C3 B6.
  EXPECT_EQ(read_text_lines(path, 3, want), (Lines{"tw\xC3\xB6", "three"}));
}

TEST(RootRelative, JoinsFolderAndName) {
  struct Case {
    std::string root, dir, name, expected;
  };
  // An empty folder and the root itself both leave the bare name. A folder under the root loses
  // the root, a relative one is kept as it is, and an empty name leaves a trailing slash.
  const std::vector<Case> cases = {
      {"/r", "", "n.txt", "n.txt"},
      {"/r", "/r", "n.txt", "n.txt"},
      {"/r", "/r/a/b", "n.txt", "a/b/n.txt"},
      {"/r", "a", "n.txt", "a/n.txt"},
      {"/r", "a/b", "", "a/b/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(detail::root_relative(c.root, c.dir, c.name), c.expected) << c.root << " | " << c.dir;
  EXPECT_EQ(path_to_utf8_generic("/a/b/c.txt"), "/a/b/c.txt");
}

}  // namespace
}  // namespace editor
