// The generated block of clangd settings the plug-in keeps in a project's
// .clangd file, fenced by two marker lines so the user's own settings around
// it stay byte for byte:
//
//   # BEGIN kiv-ue (generated; stamp=1718000000000000000) — do not edit
//   ---
//   CompileFlags:
//     Compiler: clang-cl
//     Add:
//       - '-ferror-limit=0'
//       - '/IC:/UE/Engine/Source'
//   # END kiv-ue
//
// The stamp identifies the Visual Studio project the block came from; equal
// stamps mean the block is current. All functions work on bytes in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/engineproj_config/VcxprojReader.h"

namespace ue {

inline constexpr std::string_view kBlockBegin = "# BEGIN kiv-ue";
inline constexpr std::string_view kBlockEnd = "# END kiv-ue";
inline constexpr std::string_view kStampKey = "stamp=";

// The block for `model`, every line ending in LF. Items: "-ferror-limit=0",
// the flags, "/FI" and the forced include (when set), "/I" and each include.
// Values are YAML single-quoted scalars with '\' written as '/' and each
// single quote doubled; a value holding a control character (below 0x20, or
// 0x7F) cannot be one and is left out. A byte of a value that is no part of
// well-formed UTF-8 is written as U+FFFD, so the block is always UTF-8.
std::string render_block(const CompileModel& model, std::uint64_t stamp);

// `existing` with its first block replaced by `block` (an unterminated block
// runs to the end of the text), or with `block` appended after an empty line
// when it has none. The block ends at the first end marker that is a whole
// line, never at one inside an item. Bytes outside the old block are kept as
// they are.
std::string merge_block(std::string_view existing, std::string_view block);

// The number after the first "stamp=" that follows the first begin marker;
// 0 when there is no marker, no key or no digit.
std::uint64_t extract_stamp(std::string_view text);

}  // namespace ue
