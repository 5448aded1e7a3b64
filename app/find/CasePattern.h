// The preserve-case rule of replace: a replacement takes over the letter
// case of the text it replaces, so replacing colour by color turns COLOUR
// into COLOR and Colour into Color. The find facets of the text and
// rich-text tabs call it for every match they replace.
//
//   apply_case_pattern("Hello", "wORLD") == "World"
#pragma once

#include <string>
#include <string_view>

namespace kiv_app {

// `replacement` (UTF-8) in the case pattern of `matched` (UTF-8): all
// capitals (also one capital letter), capitalised (first letter upper, no
// later capital) or all lower case; any other text, mixed case or no letter
// at all leaves the replacement unchanged. Only the ASCII letters A-Z and
// a-z count and change, so every byte of a multi-byte UTF-8 sequence is
// copied as it is and the result has the replacement's length. Pure; any
// thread.
std::string apply_case_pattern(std::string_view matched, std::string_view replacement);

}  // namespace kiv_app
