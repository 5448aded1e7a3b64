/*
 * Decodes the bytes one character at a time, appending its UTF-16 units and, for each unit, the
 * byte where the character began. For "a" and a four-byte emoji byte_of_unit is 0, 1, 1, 5.
 */
#include "app/layout/Utf8Mapping.h"

#include "editor/layout/LenientUtf8.h"

namespace kiv_app {

MappedUtf8 map_utf8(std::string_view bytes, StrayByte stray) {
  MappedUtf8 mapped;
  // At most one unit per byte.
  mapped.text.reserve(static_cast<qsizetype>(bytes.size()));
  mapped.byte_of_unit.reserve(bytes.size() + 1);
  for (std::size_t at = 0; at < bytes.size();) {
    const editor::layout::LenientCodePoint next = editor::layout::decode_lenient(bytes, at);
    // Well-formed UTF-8 needs two bytes or more from U+0080 up, so a single byte with such a value
    // is a stray.
    const bool stray_byte = next.length == 1 && next.code_point >= 0x80;
    const char32_t code_point = stray_byte && stray == StrayByte::Replacement ? char32_t{0xFFFD} : next.code_point;
    if (QChar::requiresSurrogates(code_point)) {
      mapped.text.append(QChar(QChar::highSurrogate(code_point)));
      mapped.text.append(QChar(QChar::lowSurrogate(code_point)));
      mapped.byte_of_unit.push_back(at);
    } else {
      mapped.text.append(QChar(static_cast<char16_t>(code_point)));
    }
    mapped.byte_of_unit.push_back(at);
    at += next.length;
  }
  mapped.byte_of_unit.push_back(bytes.size());
  return mapped;
}

}  // namespace kiv_app
