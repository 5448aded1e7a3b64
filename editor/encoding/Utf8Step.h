// One step of strict UTF-8 decoding, shared by detection and the Encoder.
//
//   auto step = editor::encoding::detail::utf8_step(bytes, offset);
//   if (step.status == Utf8Status::Ok) use(step.code_point), offset += step.length;
//
// Accepts exactly the well-formed sequences of the Unicode Standard: no
// overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace editor::encoding::detail {

enum class Utf8Status : std::uint8_t {
  Ok = 0,
  Invalid = 1,    // ill-formed at this byte; length is 1
  Truncated = 2,  // a valid start cut off by the end of the input; length reaches the end
};

struct Utf8Step {
  Utf8Status status = Utf8Status::Ok;
  std::uint32_t code_point = 0;  // meaningful only for Ok
  std::size_t length = 0;        // bytes consumed, at least 1
};

// Decodes the character starting at `offset`; `offset` must be below the
// size. Inline because detection and encoding call it once per character.
inline Utf8Step utf8_step(std::string_view bytes, std::size_t offset) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char lead = data[offset];
  if (lead < 0x80) return {Utf8Status::Ok, lead, 1};

  std::size_t count = 0;
  unsigned char low = 0x80, high = 0xBF;
  std::uint32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 1;
    value = lead & 0x1F;
  } else if (lead == 0xE0) {
    count = 2;
    low = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    count = 2;
    value = lead & 0x0F;
  } else if (lead == 0xED) {
    count = 2;
    high = 0x9F;
    value = 0x0D;
  } else if (lead == 0xF0) {
    count = 3;
    low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    count = 3;
    value = lead & 0x03;
  } else if (lead == 0xF4) {
    count = 3;
    high = 0x8F;
    value = 0x04;
  } else {
    return {Utf8Status::Invalid, 0, 1};
  }

  const std::size_t remaining = bytes.size() - offset - 1;
  const std::size_t present = remaining < count ? remaining : count;
  for (std::size_t i = 0; i < present; ++i) {
    const unsigned char byte = data[offset + 1 + i];
    const bool in_range = i == 0 ? (byte >= low && byte <= high) : (byte >= 0x80 && byte <= 0xBF);
    if (!in_range) return {Utf8Status::Invalid, 0, 1};
    value = (value << 6) | (byte & 0x3F);
  }
  if (present < count) return {Utf8Status::Truncated, 0, remaining + 1};
  return {Utf8Status::Ok, value, count + 1};
}

// True when every byte of `bytes` belongs to a well-formed sequence.
inline bool is_well_formed_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Step step = utf8_step(bytes, at);
    if (step.status != Utf8Status::Ok) return false;
    at += step.length;
  }
  return true;
}

}  // namespace editor::encoding::detail
