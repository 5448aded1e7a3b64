/*
 * Maps encodings to marks and id texts and back by scanning the header's constant tables.
 */
#include "editor/encoding/TextEncoding.h"

namespace editor::encoding {

std::string_view bom(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8Bom:
      // The view's length is found by searching for the terminating zero, which works because no
      // mark contains a zero byte.
      return "\xEF\xBB\xBF";
    case TextEncoding::Utf16Le:
      return "\xFF\xFE";
    case TextEncoding::Utf16Be:
      return "\xFE\xFF";
    default:
      return {};
  }
}

std::string_view to_id(TextEncoding encoding) {
  for (const EncodingId& entry : kEncodingIds) {
    if (entry.encoding == encoding) return entry.id;
  }
  return {};
}

std::optional<TextEncoding> from_id(std::string_view id) {
  for (const EncodingId& entry : kEncodingIds) {
    if (entry.id == id) return entry.encoding;
  }
  return std::nullopt;
}

std::optional<TextEncoding> from_setting_value(std::string_view value) {
  // "UTF-8" misses here because of its case and is then found among the legacy labels.
  if (auto encoding = from_id(value)) return encoding;
  for (const EncodingId& entry : kLegacyLabels) {
    if (entry.id == value) return entry.encoding;
  }
  return std::nullopt;
}

}  // namespace editor::encoding
