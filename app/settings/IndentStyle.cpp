/*
 * Guesses a document's indentation in one pass over views of its text, copying no line: tab-led
 * and space-led lines are counted to choose the behaviour, and the shallowest space indent chooses
 * the width.
 */
#include "app/settings/IndentStyle.h"

#include <algorithm>
#include <limits>

namespace kiv_app {

IndentStyle IndentStyle::detect(std::string_view text, int max_lines) {
  int tab_lines = 0;
  int space_lines = 0;
  std::size_t fewest_spaces = std::numeric_limits<std::size_t>::max();
  std::size_t start = 0;
  for (int looked = 0; looked < max_lines && start < text.size(); ++looked) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    // Without a final LF, end is the text size, so start moves past it and the loop stops.
    start = end + 1;
    if (line.empty()) continue;
    if (line.front() == '\t') {
      ++tab_lines;
    } else if (line.front() == ' ') {
      const std::size_t spaces = line.find_first_not_of(' ');
      if (spaces == std::string_view::npos || line[spaces] == '\t') continue;
      ++space_lines;
      fewest_spaces = std::min(fewest_spaces, spaces);
    }
  }
  // Three tab lines and two space lines give 30 >= 30, so Tabs; one of each gives 10 >= 12, so
  // Spaces.
  if (tab_lines + space_lines == 0 || tab_lines * 10 >= (tab_lines + space_lines) * 6) {
    return {TabBehavior::Tabs, 4};
  }
  return {TabBehavior::Spaces, fewest_spaces <= 2 ? 2 : 4};
}

}  // namespace kiv_app
