/*
 * Turns a server range into the host's byte-based record. The text is cut into lines once, then
 * each range picks its line by index and has its UTF-16 columns converted within that line alone.
 * The lines are views, so the text has to outlive them.
 */
#include "lsp/Positions.h"

#include <algorithm>

namespace lsp {

std::vector<std::string_view> cut_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
    std::size_t end = lf;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::uint64_t utf16_to_byte(std::string_view line, std::uint64_t units) {
  std::uint64_t offset = 0;
  std::uint64_t counted = 0;
  while (offset < line.size() && counted < units) {
    const auto lead = static_cast<unsigned char>(line[offset]);
    if (lead >= 0xF0) {
      offset += 4;
      counted += 2;
    } else if (lead >= 0xE0) {
      offset += 3;
      counted += 1;
    } else if (lead >= 0xC0) {
      offset += 2;
      counted += 1;
    } else {
      offset += 1;
      counted += 1;
    }
  }
  // A sequence cut short at the line's end steps past it: 0xE2 as the last byte of a 5-byte line
  // gives 4 + 3 = 7, brought back to 5.
  return std::min<std::uint64_t>(offset, line.size());
}

bool map_severity(int severity, std::uint32_t& out) {
  switch (severity) {
    case 1:
      out = 0;
      return true;
    case 2:
      out = 1;
      return true;
    default:
      return false;
  }
}

std::optional<EditorDiagnostic> to_diagnostic(const std::vector<std::string_view>& lines, const LspRange& range) {
  std::uint32_t severity = 0;
  if (!map_severity(range.severity, severity)) return std::nullopt;
  // Also turns away a negative line, which arrives widened to a huge number.
  if (range.start_line >= lines.size()) return std::nullopt;
  const std::string_view line = lines[range.start_line];
  const std::uint64_t line_length = line.size();
  const std::uint64_t column = std::min(utf16_to_byte(line, range.start_character), line_length);
  const std::uint64_t end = range.end_line == range.start_line
                                ? std::min(line_length, utf16_to_byte(line, range.end_character))
                                : line_length;
  // Compared before subtracting because the values are unsigned: column 6 with end 2 would wrap
  // around instead of giving 1.
  const std::uint64_t length = end > column ? end - column : 1;
  return EditorDiagnostic{range.start_line, column, length, severity, 0};
}

}  // namespace lsp
