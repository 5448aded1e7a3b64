/*
 * Checks decoding to UTF-8 and encoding back, first against an outside reference and then against
 * each other. The single-byte tables are compared with iconv, and later tests build their expected
 * text from those tables. decode returns the text or nothing, while decode_text also reports the
 * encoding and detects it when none is forced. An Encoder is fed text, then finished, and its
 * error tells the offset where a feed failed. Inputs are chosen to cross the block sizes of the
 * fast paths at many offsets.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "EncodingTestSupport.h"
#include "editor/encoding/Decoding.h"
#include "editor/encoding/Encoder.h"
#include "editor/encoding/SingleByteTables.h"

namespace editor::encoding {
namespace {

using test::utf8_of;

using namespace std::string_literals;

// The code point glibc's iconv gives for one byte, or nothing when iconv
// leaves the byte undefined.
std::optional<std::uint32_t> iconv_code_point(const char* charset, unsigned char byte) {
  // UTF-32LE names its byte order, so iconv writes no mark in front and one character gives
  // exactly four bytes.
  iconv_t cd = iconv_open("UTF-32LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* in_ptr = in;
  char* out_ptr = reinterpret_cast<char*>(out);
  std::size_t in_left = 1, out_left = sizeof out;
  const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  // A failed call or any output other than four bytes counts as undefined.
  if (done == static_cast<std::size_t>(-1) || sizeof out - out_left != 4) return std::nullopt;
  // Put together byte by byte, so the host's byte order does not matter: 1F 04 00 00 gives 0x041F.
  return out[0] | (out[1] << 8) | (out[2] << 16) | (std::uint32_t(out[3]) << 24);
}

struct SingleByteCase {
  TextEncoding encoding;
  const char* iconv_name;
  // Held by reference, so the table must outlive the case. The list below is static and lasts for
  // the whole run.
  const detail::ByteTable& table;
  // Bytes iconv leaves undefined. The tables follow the WHATWG indexes,
  // which map them to the C1 control of the same value, and WHATWG holds.
  std::vector<unsigned char> undefined_in_iconv;
};

const std::vector<SingleByteCase>& single_byte_cases() {
  static const std::vector<SingleByteCase> cases = {
      {TextEncoding::Windows1251, "CP1251", detail::cp1251_table(), {0x98}},
      {TextEncoding::Cp866, "IBM866", detail::cp866_table(), {}},
      {TextEncoding::Windows1252, "WINDOWS-1252", detail::cp1252_table(),
       {0x81, 0x8D, 0x8F, 0x90, 0x9D}},
  };
  return cases;
}

TEST(SingleByteTables, AgreeWithIconvOnEveryByte) {
  for (const SingleByteCase& c : single_byte_cases()) {
    // Probes whether iconv knows the charset. Without this check a missing charset would look like
    // a table of undefined bytes.
    ASSERT_TRUE(iconv_code_point(c.iconv_name, 'A').has_value()) << "iconv lacks " << c.iconv_name;
    for (int byte = 0; byte < 256; ++byte) {
      const auto expected = iconv_code_point(c.iconv_name, static_cast<unsigned char>(byte));
      const bool undefined = std::find(c.undefined_in_iconv.begin(), c.undefined_in_iconv.end(),
                                       byte) != c.undefined_in_iconv.end();
      if (undefined) {
        // Checks the exception list itself: if iconv begins to define such a byte, the entry is
        // out of date and the test says so.
        EXPECT_FALSE(expected.has_value()) << c.iconv_name << " now defines byte " << byte;
        EXPECT_EQ(c.table[byte], static_cast<std::uint32_t>(byte)) << c.iconv_name << " byte " << byte;
      } else {
        ASSERT_TRUE(expected.has_value()) << c.iconv_name << " byte " << byte;
        EXPECT_EQ(c.table[byte], *expected) << c.iconv_name << " byte " << byte;
      }
    }
  }
}

TEST(SingleByteTables, EveryByteDecodesAndEncodesBack) {
  for (const SingleByteCase& c : single_byte_cases()) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    std::string expected_text;
    // The table entries are code points, so each is turned into UTF-8 to form the text that
    // decoding should give.
    for (int byte = 0; byte < 256; ++byte) expected_text += utf8_of(c.table[byte]);

    const auto text = decode(all, c.encoding);
    ASSERT_TRUE(text.has_value()) << to_id(c.encoding);
    EXPECT_EQ(*text, expected_text) << to_id(c.encoding);

    Encoder encoder(c.encoding);
    std::string back;
    // The text holds all 256 characters of the table, C1 controls included, so a byte that decodes
    // but has no way back stops the feed here.
    ASSERT_TRUE(encoder.feed(*text, back)) << to_id(c.encoding) << " failed at " << encoder.error.offset;
    ASSERT_TRUE(encoder.finish(back));
    EXPECT_EQ(back, all) << to_id(c.encoding);
  }
}

TEST(Decoding, SingleByteSpotValues) {
  struct Case {
    TextEncoding encoding;
    std::string bytes;
    std::string text;
  };
  // Byte 98 has no character in windows-1251 and becomes U+0098, written C2 98 in UTF-8. Byte 88
  // is the euro sign, which takes three bytes.
  const Case cases[] = {
      {TextEncoding::Windows1251, "\x98", "\xC2\x98"},
      {TextEncoding::Windows1251, "\x88", "\xE2\x82\xAC"},
      {TextEncoding::Windows1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {TextEncoding::Cp866, "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
      {TextEncoding::Windows1252, "caf\xE9", "café"},
      // Long enough to take the eight-byte ASCII runs on both sides.
      {TextEncoding::Windows1252, "0123456789abcdef\x80" "0123456789", "0123456789abcdef€0123456789"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes, c.encoding), c.text) << to_id(c.encoding);
  }
}

TEST(Decoding, EveryKernelDecodesSingleByteTextByItsTable) {
  // The fixed seed gives the same random inputs in each run, so a failure can be repeated.
  std::mt19937 random(11);
  std::vector<std::string> inputs;
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  inputs.push_back(all + all);
  // ASCII runs that end anywhere in a vector, before a non-ASCII byte.
  for (std::size_t run = 0; run < 140; ++run) inputs.push_back(std::string(run, 'a') + "\xC0\xE9z");
  // Text whose non-ASCII bytes are letters with two-byte forms, with now and
  // then a byte whose form takes three (a dash, a box line) at every offset
  // of a 64-byte block.
  for (std::size_t at = 0; at < 130; at += 7) {
    std::string text;
    // Two of three bytes lie between C0 and DF, and the "x" between them keeps ASCII and non-ASCII
    // mixed within a block.
    for (std::size_t i = 0; i < 200; ++i) text += static_cast<char>(i % 3 == 0 ? 'x' : 0xC0 + i % 32);
    // 96 is a dash in windows-1251 and windows-1252, and C4 is a box line in cp866. Set 64 bytes
    // apart, they land at the same offset of neighbouring blocks.
    text[at] = static_cast<char>(0x96);
    text[at + 64] = static_cast<char>(0xC4);
    inputs.push_back(text);
  }
  // Sizes just below, at and just above one and two 64-byte blocks test the handling of the tail;
  // 5000 covers a long run.
  for (std::size_t size : {63u, 64u, 65u, 127u, 128u, 129u, 5000u}) {
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(random());
    inputs.push_back(text);
  }
  for (const SingleByteCase& c : single_byte_cases()) {
    for (detail::SingleByteKernel kernel : {detail::SingleByteKernel::Portable, detail::SingleByteKernel::Avx512}) {
      // Not each processor offers AVX-512, so a kernel that cannot run here is passed over instead
      // of failing the test.
      if (!detail::single_byte_kernel_available(kernel)) continue;
      for (const std::string& input : inputs) {
        std::string expected;
        for (const char b : input) expected += utf8_of(c.table[static_cast<unsigned char>(b)]);
        // The decoder must replace what the string held before, not append to it.
        std::string out = "left over";
        ASSERT_TRUE(detail::decode_single_byte_using(input, c.encoding, out, kernel));
        EXPECT_EQ(out, expected) << to_id(c.encoding) << ", kernel " << static_cast<int>(kernel) << ", "
                                 << input.size() << " bytes";
      }
    }
  }
}

TEST(Decoding, MarksAndUtf16Payloads) {
  struct Case {
    const char* name;
    TextEncoding encoding;
    std::string bytes;
    std::optional<std::string> text;
  };
  // UTF-8 bytes pass through unchecked, but the other encodings here need their own mark, and one
  // ill-formed UTF-16 unit fails the whole text. The pair D83D DE00 gives 10000 + F400 + 200 =
  // 1F600 in hex, which UTF-8 writes as F0 9F 98 80. Literals are split before a letter such as
  // "A" because a hex escape would otherwise take it as another digit.
  const Case cases[] = {
      {"utf-8 keeps a leading mark as text", TextEncoding::Utf8, "\xEF\xBB\xBF" "A", "\xEF\xBB\xBF" "A"},
      {"utf-8 keeps ill-formed bytes", TextEncoding::Utf8, "a\xFF\xC0", "a\xFF\xC0"},
      {"utf-8-bom skips its mark", TextEncoding::Utf8Bom, "\xEF\xBB\xBF" "A", "A"},
      {"utf-8-bom without mark", TextEncoding::Utf8Bom, "A", std::nullopt},
      {"utf-8-bom shorter than mark", TextEncoding::Utf8Bom, "\xEF\xBB", std::nullopt},
      {"utf-16le without mark", TextEncoding::Utf16Le, "A\0"s, std::nullopt},
      {"utf-16le mark only", TextEncoding::Utf16Le, "\xFF\xFE", ""},
      {"utf-16le text", TextEncoding::Utf16Le, "\xFF\xFE" "A\0\x1F\x04\xAC\x20"s, "AП€"},
      {"utf-16be text", TextEncoding::Utf16Be, "\xFE\xFF\0A\x04\x1F\x20\xAC"s, "AП€"},
      {"utf-16le surrogate pair", TextEncoding::Utf16Le, "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"utf-16be surrogate pair", TextEncoding::Utf16Be, "\xFE\xFF\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80"},
      {"utf-16le odd payload", TextEncoding::Utf16Le, "\xFF\xFE" "A\0B"s, std::nullopt},
      {"utf-16le high surrogate at the end", TextEncoding::Utf16Le, "\xFF\xFE" "A\0\x3D\xD8"s, std::nullopt},
      {"utf-16le high surrogate then letter", TextEncoding::Utf16Le, "\xFF\xFE\x3D\xD8" "A\0"s, std::nullopt},
      {"utf-16le lone low surrogate", TextEncoding::Utf16Le, "\xFF\xFE\x00\xDE" "A\0"s, std::nullopt},
      {"utf-16be with the other mark", TextEncoding::Utf16Be, "\xFF\xFE\0A"s, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes, c.encoding), c.text) << c.name;
  }
}

// Mixed runs cross the eight-unit ASCII path at every alignment.
std::string mixed_text(const std::vector<std::string>& pieces) {
  std::string text;
  // With six pieces this picks 0, 5, 4, 4, 3, 2, 2 and so on, so short and long pieces meet in
  // changing order and shift the ASCII runs.
  for (int i = 0; i < 60; ++i) text += pieces[(i * 5 + i / 3) % pieces.size()];
  return text;
}

TEST(Decoding, TextRoundTripsThroughEveryEncoding) {
  const std::string ascii = "0123456789ABCDEFGHIJ";
  const std::string cyrillic = mixed_text({"Привет", "a", ascii, "ё\n", "xyz", "№"});
  const std::string western = mixed_text({"café", "a", ascii, "€\n", "xyz", "ÿ"});
  // The character between the texts lies beyond U+FFFF and needs a surrogate pair in UTF-16. Only
  // the Unicode encodings get this text, as no single-byte one holds both scripts.
  const std::string any = cyrillic + western + "\xF0\x9F\x98\x80" + cyrillic;
  struct Case {
    TextEncoding encoding;
    const std::string& text;
  };
  const Case cases[] = {
      {TextEncoding::Utf8, any},         {TextEncoding::Utf8Bom, any},
      {TextEncoding::Utf16Le, any},      {TextEncoding::Utf16Be, any},
      {TextEncoding::Windows1251, cyrillic}, {TextEncoding::Cp866, cyrillic},
      {TextEncoding::Windows1252, western},
  };
  for (const Case& c : cases) {
    Encoder encoder(c.encoding);
    std::string bytes;
    ASSERT_TRUE(encoder.feed(c.text, bytes) && encoder.finish(bytes))
        << to_id(c.encoding) << " failed at " << encoder.error.offset;
    // The encoding is forced, so this does not depend on detection. For UTF-8 and UTF-16 with a
    // mark, the encoder must have written that mark and the decoder must remove it.
    const auto decoded = decode_text(bytes, c.encoding);
    ASSERT_TRUE(decoded.has_value()) << to_id(c.encoding);
    EXPECT_EQ(decoded->text, c.text) << to_id(c.encoding);
    EXPECT_EQ(decoded->encoding, c.encoding);
  }
}

TEST(Decoding, DecodeTextDetectsUnlessForced) {
  const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
  const auto detected = decode_text(cp1251, std::nullopt);
  ASSERT_TRUE(detected.has_value());
  EXPECT_EQ(detected->encoding, TextEncoding::Windows1251);
  EXPECT_EQ(detected->text, "Привет");

  // The same bytes are also valid cp866, so the forced encoding has to win over the one detected
  // above.
  const auto forced = decode_text(cp1251, TextEncoding::Cp866);
  ASSERT_TRUE(forced.has_value());
  EXPECT_EQ(forced->encoding, TextEncoding::Cp866);

  // A forced encoding that does not fit gives nothing; there is no fallback to detection.
  EXPECT_FALSE(decode_text("no mark", TextEncoding::Utf16Le).has_value());
}

}  // namespace
}  // namespace editor::encoding
