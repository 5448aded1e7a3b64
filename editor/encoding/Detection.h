// Guessing the encoding of bytes read from disk: byte-order marks first, then
// a UTF-8 vote, then a vote between windows-1251, cp866 and windows-1252 by
// the bytes that are letters in each.
//
//   TextEncoding enc = editor::encoding::detect(whole_file);
//   TextEncoding head = editor::encoding::detect_prefix(first_64k);
//
// Reentrant, allocation-free; runs over whole files of gigabytes.
#pragma once

#include <string_view>

#include "editor/encoding/TextEncoding.h"

namespace editor::encoding {

// The encoding of a complete text. A UTF-16 mark counts only when the whole
// input decodes as UTF-16; a UTF-8 sequence cut off at the end counts as one
// ill-formed byte.
TextEncoding detect(std::string_view bytes);

// The encoding of the first bytes of a file, which may end inside a
// character: a UTF-16 mark decides at once, and a cut-off UTF-8 sequence at
// the end is ignored.
TextEncoding detect_prefix(std::string_view bytes);

}  // namespace editor::encoding
