// Decoding bytes in one of the seven encodings into the editor's UTF-8.
//
//   std::optional<std::string> text = editor::encoding::decode(bytes, TextEncoding::Cp866);
//   auto decoded = editor::encoding::decode_text(bytes, std::nullopt);  // detects
//
// UTF-8 input is copied unchanged, never validated or repaired; single-byte
// input always decodes; UTF-16 fails on an odd payload or an unpaired
// surrogate; the three mark encodings fail when the mark is missing.
// Reentrant; the only shared data are read-only tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/encoding/TextEncoding.h"

namespace editor::encoding {

// Overwrites `out` with the UTF-8 form of `bytes` read as `encoding`. On
// failure returns false and leaves `out` unspecified.
bool decode_into(std::string_view bytes, TextEncoding encoding, std::string& out);

// decode_into a fresh string; nothing on failure.
std::optional<std::string> decode(std::string_view bytes, TextEncoding encoding);

struct DecodedText {
  std::string text;       // UTF-8
  TextEncoding encoding;  // the encoding the bytes were read as
};

// Decodes with `forced` when given, else with detect() over the whole input.
std::optional<DecodedText> decode_text(std::string_view bytes, std::optional<TextEncoding> forced);

namespace detail {

// True when `bytes` (mark included) would decode as the UTF-16 `encoding`;
// the same checks as decode_into without building the text.
bool utf16_decodes(std::string_view bytes, TextEncoding encoding);

// The ways single-byte text can be decoded; decode_into takes the fastest
// the processor has. Exposed so every one can be checked on any machine.
enum class SingleByteKernel { Portable, Avx512 };
bool single_byte_kernel_available(SingleByteKernel kernel);
// decode_into for a single-byte `encoding` with the given kernel; false
// (and `out` unspecified) when the kernel is not available or the encoding
// is not a single-byte one.
bool decode_single_byte_using(std::string_view bytes, TextEncoding encoding, std::string& out,
                              SingleByteKernel kernel);

}  // namespace detail
}  // namespace editor::encoding
