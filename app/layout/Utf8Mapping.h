// UTF-8 text turned into the QString that Qt's text engine works on, with
// the byte where each UTF-16 unit's character starts, so positions Qt
// reports map back to the document's bytes exactly, malformed text included
// (editor/layout/LenientUtf8.h says how stray bytes are split). The grapheme
// segmenter and the paragraph shaper convert through it.
#pragma once

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace kiv_app {

// What a byte that forms no character becomes in the QString.
enum class StrayByte {
  Latin1,       // the character of the byte's own value, U+0080 to U+00FF
  Replacement,  // U+FFFD, as QString::fromUtf8 draws it
};

struct MappedUtf8 {
  QString text;
  // byte_of_unit[i] is the byte offset of the character that UTF-16 unit i
  // belongs to (both units of a surrogate pair share one); the extra last
  // entry is the byte length. Always text.size() + 1 entries.
  std::vector<std::uint64_t> byte_of_unit;
};

MappedUtf8 map_utf8(std::string_view bytes, StrayByte stray);

}  // namespace kiv_app
