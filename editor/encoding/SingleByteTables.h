// The code-point tables of the three single-byte encodings and their reverse
// tables, used by decoding (byte to code point) and the Encoder (code point
// to byte).
//
// The forward tables are the windows-1251, IBM866 and windows-1252 indexes of
// the WHATWG Encoding Standard with ASCII below 0x80; bytes the code pages
// leave undefined map to the C1 control of the same value (0x98 in
// windows-1251; 0x81, 0x8D, 0x8F, 0x90, 0x9D in windows-1252). Within each
// table all 256 code points are distinct, so every byte round-trips.
// Forward tables are constants; each reverse table is built once on first use
// (thread-safe static initialisation) and only read afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "editor/encoding/TextEncoding.h"

namespace editor::encoding::detail {

using ByteTable = std::array<std::uint32_t, 256>;

const ByteTable& cp1251_table();
const ByteTable& cp866_table();
const ByteTable& cp1252_table();

// The forward table of a single-byte encoding; null for the others.
const ByteTable* single_byte_table(TextEncoding encoding);

struct ReverseEntry {
  std::uint32_t code_point;
  std::uint8_t byte;
};

// The 256 entries sorted ascending by code point.
using ReverseTable = std::array<ReverseEntry, 256>;

ReverseTable make_reverse(const ByteTable& table);

// The reverse table of a single-byte encoding; null for the others.
const ReverseTable* reverse_table(TextEncoding encoding);

}  // namespace editor::encoding::detail
