/*
 * Pins the id strings, accepted setting values and byte order marks of the text encodings.
 */
#include <gtest/gtest.h>

#include "editor/encoding/TextEncoding.h"

namespace editor::encoding {
namespace {

TEST(TextEncodingIds, EveryEncodingRoundTripsThroughItsId) {
  for (TextEncoding encoding : kAllEncodings) {
    const std::string_view id = to_id(encoding);
    // An empty id stands for an unknown value, so a new encoding without an id stops the loop
    // here.
    ASSERT_FALSE(id.empty()) << "value " << static_cast<int>(encoding);
    EXPECT_EQ(from_id(id), encoding) << id;
    EXPECT_EQ(from_setting_value(id), encoding) << id;
  }
  // 7 must stay outside the enumeration; if an added encoding takes that value, this line needs a
  // larger one.
  EXPECT_EQ(to_id(static_cast<TextEncoding>(7)), "");
  // A spelling changed in both directions at once would still round trip, so one id is fixed
  // literally.
  EXPECT_EQ(to_id(TextEncoding::Cp866), "cp866");
}

TEST(TextEncodingIds, SettingValuesAcceptLegacyLabelsWithCase) {
  struct Case {
    std::string_view text;
    std::optional<TextEncoding> from_id;
    std::optional<TextEncoding> from_setting;
  };
  // Legacy labels match by exact case and only as settings: "UTF-16" gives utf-16le, while
  // "utf-16" gives nothing. from_id accepts current ids alone.
  const Case cases[] = {
      {"UTF-8", std::nullopt, TextEncoding::Utf8},
      {"UTF-16", std::nullopt, TextEncoding::Utf16Le},
      {"Windows-1251", std::nullopt, TextEncoding::Windows1251},
      {"Latin-1", std::nullopt, TextEncoding::Windows1252},
      {"utf-16", std::nullopt, std::nullopt},
      {"latin-1", std::nullopt, std::nullopt},
      {"utf-8-bom", TextEncoding::Utf8Bom, TextEncoding::Utf8Bom},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(from_id(c.text), c.from_id) << '"' << c.text << '"';
    EXPECT_EQ(from_setting_value(c.text), c.from_setting) << '"' << c.text << '"';
  }
}

TEST(TextEncodingIds, MarksBelongToTheirEncodings) {
  EXPECT_EQ(bom(TextEncoding::Utf8Bom), "\xEF\xBB\xBF");
  EXPECT_EQ(bom(TextEncoding::Utf16Le), "\xFF\xFE");
  EXPECT_EQ(bom(TextEncoding::Utf16Be), "\xFE\xFF");
  // Plain UTF-8 has no mark, which is what separates it from Utf8Bom.
  for (TextEncoding none : {TextEncoding::Utf8, TextEncoding::Windows1251, TextEncoding::Cp866,
                            TextEncoding::Windows1252}) {
    EXPECT_TRUE(bom(none).empty()) << to_id(none);
  }
}

}  // namespace
}  // namespace editor::encoding
