/*
 * Pins how UTF-8 text is turned into a target encoding when it arrives in arbitrary pieces, and
 * how the first character that cannot be written is reported. Tables of slices go through
 * encode_slices, which feeds them in order to one Encoder and then finishes it, collecting each
 * result and the output. Success cases compare bytes, failure cases compare the recorded error and
 * probe the same encoder again afterwards. One sweep checks the single-byte targets against their
 * reverse tables, and the last test covers find_unmappable, the form that takes a whole text at
 * once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EncodingTestSupport.h"
#include "editor/encoding/Encoder.h"
#include "editor/encoding/SingleByteTables.h"

namespace editor::encoding {
namespace {

using test::utf8_of;

using namespace std::string_literals;

struct EncodeRun {
  std::vector<bool> feeds;  // result of each feed
  bool finished;
  std::string out;
};

// Feeding does not stop at a failed slice and finish is called regardless, so a caller can see
// that each call after the failure is refused too. With `keep` the work is done by the caller's
// encoder, whose state can then be inspected; `target` no longer decides anything, so both must be
// built for the same encoding.
EncodeRun encode_slices(TextEncoding target, const std::vector<std::string>& slices, Encoder* keep = nullptr) {
  Encoder local(target);
  Encoder& encoder = keep ? *keep : local;
  EncodeRun run;
  for (const std::string& slice : slices) run.feeds.push_back(encoder.feed(slice, run.out));
  run.finished = encoder.finish(run.out);
  return run;
}

TEST(Encoder, SlicesMayCutSequencesAnywhere) {
  struct Case {
    const char* name;
    TextEncoding target;
    std::vector<std::string> slices;
    std::string out;
  };
  // U+1F600 shows the surrogate arithmetic: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits 0x3D
  // give D83D and lower ten bits 0x200 give DE00, stored as 3D D8 00 DE in little-endian order.
  // The UTF-8 targets copy bytes unchecked, so FF and a cut sequence come out as they went in.
  const Case cases[] = {
      {"euro cut after two bytes", TextEncoding::Utf16Le, {"\xE2\x82", "\xAC"}, "\xFF\xFE\xAC\x20"},
      {"astral cut in the middle, LE", TextEncoding::Utf16Le, {"a\xF0\x9F", "\x98\x80" "b"},
       "\xFF\xFE" "a\0\x3D\xD8\x00\xDE" "b\0"s},
      {"astral cut in the middle, BE", TextEncoding::Utf16Be, {"\xF0", "\x9F", "\x98", "\x80"},
       "\xFE\xFF\xD8\x3D\xDE\x00"s},
      {"cp1251 letter cut", TextEncoding::Windows1251, {"\xD0", "\x9F\xE2\x82", "\xAC"}, "\xCF\x88"},
      {"cp866 text in pieces", TextEncoding::Cp866, {"Пр", "ив", "ет"}, "\x8F\xE0\xA8\xA2\xA5\xE2"},
      {"utf-8-bom passes bytes through", TextEncoding::Utf8Bom, {"a\xFF", "\xD0"}, "\xEF\xBB\xBF" "a\xFF\xD0"},
      {"utf-8 passes a cut sequence through", TextEncoding::Utf8, {"\xE2\x82"}, "\xE2\x82"},
      {"empty utf-16be gets only its mark", TextEncoding::Utf16Be, {}, "\xFE\xFF"},
      {"empty utf-16le after empty feed", TextEncoding::Utf16Le, {""}, "\xFF\xFE"},
      {"empty utf-8-bom", TextEncoding::Utf8Bom, {}, "\xEF\xBB\xBF"},
      {"empty single byte writes nothing", TextEncoding::Windows1252, {}, ""},
  };
  for (const Case& c : cases) {
    const EncodeRun run = encode_slices(c.target, c.slices);
    for (std::size_t i = 0; i < run.feeds.size(); ++i) EXPECT_TRUE(run.feeds[i]) << c.name << " feed " << i;
    EXPECT_TRUE(run.finished) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

TEST(Encoder, FirstFailureIsRecordedAndSticks) {
  struct Case {
    const char* name;
    TextEncoding target;
    std::vector<std::string> slices;
    std::size_t failing_feed;  // slices.size() when finish fails
    // Offset counts UTF-8 bytes from the start of all slices together. When the last member is
    // true the input was ill-formed, and the code point slot holds the first byte of the bad
    // sequence instead.
    Unmappable error;
  };
  // In "café П" the é takes two bytes, so П starts at 3 + 2 + 1 = 6. The emoji is blamed on feed
  // 2, where its last bytes arrive, yet its offset stays 1, where it began. A cut sequence is no
  // error until the next byte contradicts it or finish finds it still open.
  const Case cases[] = {
      {"euro in cp866", TextEncoding::Cp866, {"ab", "c€d"}, 1, {3, 0x20AC, false}},
      {"cyrillic in windows-1252", TextEncoding::Windows1252, {"café П"}, 0, {6, 0x41F, false}},
      {"cyrillic right after a latin letter", TextEncoding::Windows1252, {"éП"}, 0, {2, 0x41F, false}},
      {"emoji in windows-1251", TextEncoding::Windows1251, {"x", "\xF0\x9F", "\x98\x80"}, 2,
       {1, 0x1F600, false}},
      {"ill-formed byte to utf-16", TextEncoding::Utf16Le, {"ok", "\xFF"}, 1, {2, 0xFF, true}},
      {"surrogate in utf-8 to utf-16", TextEncoding::Utf16Be, {"\xED\xA0\x80"}, 0, {0, 0xED, true}},
      {"ill-formed after a cut", TextEncoding::Windows1251, {"a\xE2", "\x28"}, 1, {1, 0xE2, true}},
      {"cut sequence at finish", TextEncoding::Utf16Le, {"\xE2\x82"}, 1, {0, 0xE2, true}},
      {"cut sequence after text", TextEncoding::Cp866, {"abc", "d\xD0"}, 2, {4, 0xD0, true}},
  };
  for (const Case& c : cases) {
    Encoder encoder(c.target);
    const EncodeRun run = encode_slices(c.target, c.slices, &encoder);
    for (std::size_t i = 0; i < run.feeds.size(); ++i) {
      // Feeds before the failing one succeed; that one and the later ones return false. If only
      // finish fails, failing_feed equals the slice count and all feeds must be true.
      EXPECT_EQ(run.feeds[i], i < c.failing_feed) << c.name << " feed " << i;
    }
    EXPECT_FALSE(run.finished) << c.name;
    EXPECT_TRUE(encoder.failed) << c.name;
    EXPECT_EQ(encoder.error, c.error) << c.name << ": offset " << encoder.error.offset << " code point "
                                      << std::hex << encoder.error.code_point;

    // Nothing more is written once failed.
    std::string more;
    EXPECT_FALSE(encoder.feed("a", more)) << c.name;
    EXPECT_FALSE(encoder.finish(more)) << c.name;
    EXPECT_TRUE(more.empty()) << c.name;
  }
}

TEST(Encoder, EuroSignInWindows1251AndC1Control) {
  // The same character has different bytes per code page: the euro is 88 in windows-1251. C2 98 is
  // the control U+0098, which maps to the byte of equal value, as U+0081 and U+009D do in
  // windows-1252.
  EXPECT_EQ(encode_slices(TextEncoding::Windows1251, {"€"}).out, "\x88");
  EXPECT_EQ(encode_slices(TextEncoding::Windows1251, {"\xC2\x98"}).out, "\x98");
  EXPECT_EQ(encode_slices(TextEncoding::Windows1252, {"\xC2\x81\xC2\x9D"}).out, "\x81\x9D");
}

// Every character, mappable or not, gets the answer of a search in the
// sorted reverse table: its byte, or an error at its offset.
TEST(Encoder, SingleByteTargetsAgreeWithTheReverseTable) {
  for (TextEncoding target : {TextEncoding::Windows1251, TextEncoding::Cp866, TextEncoding::Windows1252}) {
    const detail::ReverseTable& reverse = *detail::reverse_table(target);
    // All of the first plane is tried, then every 1023rd code point. 0x10000 + 1025 * 0x3FF is
    // exactly 0x10FFFF, so the last code point is covered as well.
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : 0x3FF) {
      // Surrogates have no well-formed UTF-8 and would test the ill-formed path instead.
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      // A linear search gives the right answer even if the table were out of order.
      const auto entry = std::find_if(reverse.begin(), reverse.end(),
                                      [cp](const detail::ReverseEntry& e) { return e.code_point == cp; });
      Encoder encoder(target);
      // The "x" already in the output shows that the encoder appends, and the "a" fed first puts
      // the character at offset 1.
      std::string out = "x";
      const bool ok = encoder.feed("a" + utf8_of(cp), out) && encoder.finish(out);
      if (entry != reverse.end()) {
        ASSERT_TRUE(ok) << to_id(target) << " U+" << std::hex << cp;
        ASSERT_EQ(out, std::string("xa") + static_cast<char>(entry->byte)) << to_id(target) << " U+" << std::hex << cp;
      } else {
        ASSERT_FALSE(ok) << to_id(target) << " U+" << std::hex << cp;
        ASSERT_EQ(encoder.error, (Unmappable{1, cp, false})) << to_id(target) << " U+" << std::hex << cp;
      }
    }
  }
}

TEST(FindUnmappable, ReportsOffsetAndCodePoint) {
  // Six Cyrillic letters of two bytes and a space put the euro at 6 * 2 + 1 = 13.
  EXPECT_EQ(find_unmappable("Привет €", TextEncoding::Cp866), (Unmappable{13, 0x20AC, false}));
  EXPECT_EQ(find_unmappable("Привет €", TextEncoding::Windows1251), std::nullopt);
  EXPECT_EQ(find_unmappable("abc\xD0", TextEncoding::Utf16Le), (Unmappable{3, 0xD0, true}));
  EXPECT_EQ(find_unmappable("abc\xD0", TextEncoding::Utf8), std::nullopt);
  EXPECT_EQ(find_unmappable("", TextEncoding::Cp866), std::nullopt);

  // A character past the first internal slice keeps its offset in the whole text.
  std::string big(3 << 20, 'a');
  big += "\xE2\x82\xAC";
  EXPECT_EQ(find_unmappable(big, TextEncoding::Windows1252), std::nullopt);
  EXPECT_EQ(find_unmappable(big, TextEncoding::Cp866), (Unmappable{3u << 20, 0x20AC, false}));
  // A sequence cut by an internal slice boundary is joined, not reported.
  std::string straddle((1 << 20) - 1, 'a');
  // The two bytes of П fall at offsets 1048575 and 1048576, on either side of the 1 MiB mark. The
  // length must follow the internal slice size, or the join is no longer exercised.
  straddle += "П";
  EXPECT_EQ(find_unmappable(straddle, TextEncoding::Cp866), std::nullopt);
}

}  // namespace
}  // namespace editor::encoding
