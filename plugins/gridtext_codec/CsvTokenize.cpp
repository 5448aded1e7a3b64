/*
 * Cuts delimited text into highlight spans and hands them to the caller as one malloc'd array.
 * csv_tokenize first picks the delimiter from a bounded prefix, then collect_spans walks the text
 * once and appends to a vector, which is copied out at the end. Both walks flip a quote flag in
 * the same way, so delimiters and line feeds inside quotes count in neither.
 */
#include "CsvTokenize.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace gridtext {

char sniff_delimiter(const char* text, std::size_t length) {
  const std::size_t end = length < kSniffBytes ? length : kSniffBytes;
  bool quoted = false;
  std::size_t commas = 0;
  std::size_t tabs = 0;
  int line_feeds = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const char byte = text[i];
    if (byte == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (byte == ',') {
      ++commas;
    } else if (byte == '\t') {
      ++tabs;
    } else if (byte == '\n' && ++line_feeds == kSniffLines) {
      break;
    }
  }
  // A tie goes to comma, and so does text that holds neither.
  return tabs > commas ? '\t' : ',';
}

}  // namespace gridtext

namespace {

// The walk that cuts `text` into fields: one past the end counts as a line
// feed, so the last field ends there too.
void collect_spans(const char* text, std::size_t length, char delimiter, std::vector<EditorTokenSpan>& spans) {
  std::size_t field_start = 0;
  bool quoted = false;
  std::size_t line = 0;
  std::size_t column = 0;
  // For "a,b" the delimiter at 1 yields {0, 1} and {1, 1}, and the extra step at i = 3 yields {2,
  // 1}.
  for (std::size_t i = 0; i <= length; ++i) {
    const bool at_end = i == length;
    if (!at_end) {
      const char byte = text[i];
      // A doubled quote flips the flag twice and leaves it as it was, so escaped quotes need no
      // case of their own.
      if (byte == '"') {
        quoted = !quoted;
        continue;
      }
      if (quoted || (byte != delimiter && byte != '\n')) continue;
    } else if (quoted) {
      // An open quote runs to the end: the last field never closed.
      break;
    }
    const std::size_t field_length = i - field_start;
    // Two delimiters in a row leave a length of 0: no field span, but the column still advances.
    if (field_length > 0) {
      if (line == 0)
        spans.push_back({field_start, field_length, EDITOR_TOKEN_TABLE_HEADER});
      else if (column % 2 == 1)
        spans.push_back({field_start, field_length, EDITOR_TOKEN_STRING});
    }
    if (!at_end && text[i] == delimiter) {
      spans.push_back({i, 1, EDITOR_TOKEN_PUNCTUATION});
      ++column;
    } else {
      column = 0;
      ++line;
    }
    field_start = i + 1;
  }
}

}  // namespace

int csv_tokenize(EditorSyntaxState*, const char* text, std::size_t length, std::size_t, int (*)(void*), void*,
                 EditorTokenSpan** out, std::size_t* count) {
  if (!text || !out || !count) return EDITOR_ERR_INVALID;
  const char delimiter = gridtext::sniff_delimiter(text, length);
  std::vector<EditorTokenSpan> spans;
  try {
    spans.reserve(length / 16 + 16);
    collect_spans(text, length, delimiter, spans);
  } catch (const std::bad_alloc&) {
    return EDITOR_ERR_NO_MEMORY;
  }
  // malloc(0) may return null, which the check below would report as out of memory.
  if (spans.empty()) {
    *out = nullptr;
    *count = 0;
    return EDITOR_OK;
  }
  auto* copy = static_cast<EditorTokenSpan*>(std::malloc(spans.size() * sizeof(EditorTokenSpan)));
  if (!copy) return EDITOR_ERR_NO_MEMORY;
  std::memcpy(copy, spans.data(), spans.size() * sizeof(EditorTokenSpan));
  *out = copy;
  *count = spans.size();
  return EDITOR_OK;
}

void csv_syntax_free_spans(EditorTokenSpan* spans) { std::free(spans); }
