// The seven text encodings the editor reads and writes, their stable id texts
// and their byte-order marks.
//
//   auto enc = editor::encoding::from_id("windows-1251");   // Windows1251
//   std::string_view id = editor::encoding::to_id(*enc);     // "windows-1251"
//
// Ids are stored in settings, session records and recovery records, so they
// never change. Everything here is constant data; call it from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace editor::encoding {

// The numeric values are stored by callers; they never change.
enum class TextEncoding : std::uint32_t {
  Utf8 = 0,
  Utf8Bom = 1,
  Utf16Le = 2,
  Utf16Be = 3,
  Windows1251 = 4,
  Cp866 = 5,
  Windows1252 = 6,
};

struct EncodingId {
  TextEncoding encoding;
  std::string_view id;
};

// The id text of every encoding, in value order.
inline constexpr std::array<EncodingId, 7> kEncodingIds{{
    {TextEncoding::Utf8, "utf-8"},
    {TextEncoding::Utf8Bom, "utf-8-bom"},
    {TextEncoding::Utf16Le, "utf-16le"},
    {TextEncoding::Utf16Be, "utf-16be"},
    {TextEncoding::Windows1251, "windows-1251"},
    {TextEncoding::Cp866, "cp866"},
    {TextEncoding::Windows1252, "windows-1252"},
}};

// Every encoding in value order; menus and pickers list them in this order.
inline constexpr std::array<TextEncoding, 7> kAllEncodings{
    TextEncoding::Utf8,        TextEncoding::Utf8Bom, TextEncoding::Utf16Le,
    TextEncoding::Utf16Be,     TextEncoding::Windows1251, TextEncoding::Cp866,
    TextEncoding::Windows1252,
};

// Labels older versions stored in the settings, with what they mean now.
inline constexpr std::array<EncodingId, 4> kLegacyLabels{{
    {TextEncoding::Utf8, "UTF-8"},
    {TextEncoding::Utf16Le, "UTF-16"},
    {TextEncoding::Windows1251, "Windows-1251"},
    {TextEncoding::Windows1252, "Latin-1"},
}};

// The byte-order mark the encoding writes and requires when reading:
// EF BB BF, FF FE or FE FF; empty for the others. The view is static.
std::string_view bom(TextEncoding encoding);

// The id text; empty for a value outside 0-6.
std::string_view to_id(TextEncoding encoding);

// The encoding whose id equals `id` byte for byte (case matters).
std::optional<TextEncoding> from_id(std::string_view id);

// A stored encoding setting: an id first, then one of kLegacyLabels (case
// matters for both); nothing for any other text.
std::optional<TextEncoding> from_setting_value(std::string_view value);

// True for the three single-byte encodings.
constexpr bool is_single_byte(TextEncoding encoding) {
  return encoding == TextEncoding::Windows1251 || encoding == TextEncoding::Cp866 ||
         encoding == TextEncoding::Windows1252;
}

// True for UTF-8 without or with a byte-order mark: text whose bytes need no
// decoding.
constexpr bool is_utf8_family(TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8Bom;
}

// True for UTF-16 low byte first or high byte first.
constexpr bool is_utf16(TextEncoding encoding) {
  return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
}

}  // namespace editor::encoding
