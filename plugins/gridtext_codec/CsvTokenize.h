// The highlighter of delimited tables: every non-empty field of the first
// line (the header) as a table header, every non-empty field in an odd
// column (the 2nd, 4th, ...) of the later lines as a string, and every
// delimiter outside quotes as punctuation. The delimiter is TAB when the
// first five lines hold more tabs than commas outside quotes, else comma;
// every call decides afresh from the text it gets, so a window that starts
// inside a file takes its first line as the header. A double quote flips
// "inside quotes" and belongs to its field; CR is an ordinary byte.
//
//   EditorTokenSpan* spans = nullptr;
//   std::size_t count = 0;
//   if (csv_tokenize(nullptr, text, length, 0, nullptr, nullptr, &spans, &count) == EDITOR_OK) use(spans, count);
//   csv_syntax_free_spans(spans);
//
// No state, no locks: any thread may call it.
#pragma once

#include <cstddef>

#include "editor/PluginAPI.h"

namespace gridtext {

// Bytes the delimiter is guessed from at most, and the line feeds outside
// quotes after which the guess stops.
inline constexpr std::size_t kSniffBytes = 4096;
inline constexpr int kSniffLines = 5;

// The delimiter of `text`: '\t' or ','.
char sniff_delimiter(const char* text, std::size_t length);

}  // namespace gridtext

// The spans of `text`, offsets relative to it, in text order, in one
// malloc'd array of exactly `*count` entries (null and 0 when there are
// none). `state`, `base_offset`, `cancelled` and `user` are not looked at.
// EDITOR_ERR_INVALID for a null text, out or count; EDITOR_ERR_NO_MEMORY
// when memory runs out, with both outputs untouched.
int csv_tokenize(EditorSyntaxState* state, const char* text, std::size_t length, std::size_t base_offset,
                 int (*cancelled)(void*), void* user, EditorTokenSpan** out, std::size_t* count);

// Frees an array csv_tokenize returned; null is ignored.
void csv_syntax_free_spans(EditorTokenSpan* spans);
