// From the server's positions (lines and UTF-16 code units) to the host's
// byte-based EditorDiagnostic, against the document text as last sent.
//
//   const std::vector<std::string_view> lines = lsp::cut_lines(text);
//   if (std::optional<EditorDiagnostic> d = lsp::to_diagnostic(lines, range)) ...
//
// Pure functions; the lines are views into the caller's text.
#pragma once

#include "editor/PluginAPI.h"
#include "lsp/Messages.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lsp {

// The text's lines as byte ranges: each LF ends a line and one CR right
// before it is not part of the line; whatever follows the last LF is one
// more line, so "" is one empty line and "a\n" is "a" and "".
std::vector<std::string_view> cut_lines(std::string_view text);

// The byte offset within `line` after `units` UTF-16 code units, at most the
// line's length. A lead byte of 0xF0 and above counts 2 units for 4 bytes,
// 0xE0-0xEF 1 for 3, 0xC0-0xDF 1 for 2, anything else 1 for 1; a count
// ending inside a 4-byte sequence lands after it.
std::uint64_t utf16_to_byte(std::string_view line, std::uint64_t units);

// LSP severity 1 (error) gives 0 and 2 (warning) gives 1; others give false.
bool map_severity(int severity, std::uint32_t& out);

// The host's record of one diagnostic: none for a severity other than error
// or warning and for a start line past the last line. The range is cut at
// the end of its first line; an empty range, or one starting at or past the
// line's end, covers one byte (length 1).
std::optional<EditorDiagnostic> to_diagnostic(const std::vector<std::string_view>& lines, const LspRange& range);

}  // namespace lsp
