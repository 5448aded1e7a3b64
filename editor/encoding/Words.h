// Eight-byte loads and stores in little-endian order whatever the host, for
// the word-at-a-time loops of detection, decoding and encoding.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace editor::encoding::detail {

// Bit 7 of every byte of a word.
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

inline std::uint64_t byte_swap64(std::uint64_t value) {
  value = ((value & 0x00FF00FF00FF00FFull) << 8) | ((value >> 8) & 0x00FF00FF00FF00FFull);
  value = ((value & 0x0000FFFF0000FFFFull) << 16) | ((value >> 16) & 0x0000FFFF0000FFFFull);
  return (value << 32) | (value >> 32);
}

inline std::uint64_t load_le64(const void* p) {
  std::uint64_t value;
  std::memcpy(&value, p, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = byte_swap64(value);
  return value;
}

inline void store_le64(void* p, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::big) value = byte_swap64(value);
  std::memcpy(p, &value, sizeof value);
}

}  // namespace editor::encoding::detail
