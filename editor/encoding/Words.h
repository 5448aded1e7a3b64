// Eight-byte loads and stores in little-endian order whatever the host, for
// the word-at-a-time loops of detection, decoding and encoding.
#pragma once

#include <cstdint>

#include "editor/util/LittleEndian.h"

namespace editor::encoding::detail {

// Bit 7 of every byte of a word.
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

inline std::uint64_t load_le64(const void* p) { return load_le<std::uint64_t>(p); }
inline void store_le64(void* p, std::uint64_t value) { store_le<std::uint64_t>(p, value); }

}  // namespace editor::encoding::detail
