/*
 * Builds a pattern list from separate lines or a whole text, and answers queries by testing it
 * from the back and stopping at the first hit. Lines that parse to nothing leave no entry, so
 * positions in the list are not line numbers.
 */
#include "editor/rules/IgnoreList.h"

#include <cstddef>

namespace editor {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

IgnoreList::IgnoreList(const std::vector<std::string>& lines, bool ignore_case)
    : ignore_case(ignore_case) {
  patterns.reserve(lines.size());
  for (const std::string& line : lines) {
    if (auto pattern = IgnorePattern::parse(line)) patterns.push_back(std::move(*pattern));
  }
}

IgnoreList IgnoreList::from_text(std::string_view text, bool ignore_case) {
  if (text.size() >= kUtf8Bom.size() && text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    text.remove_prefix(kUtf8Bom.size());
  }
  IgnoreList list;
  list.ignore_case = ignore_case;
  for (;;) {
    const std::size_t lf = text.find('\n');
    // Without a further LF, `lf` is npos and the rest of the text is taken. A text that ends in LF
    // gives one last empty line, which `parse` drops.
    const std::string_view line = text.substr(0, lf);
    if (auto pattern = IgnorePattern::parse(line)) list.patterns.push_back(std::move(*pattern));
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return list;
}

int IgnoreList::match(std::string_view path, bool is_dir) const {
  const std::size_t slash = path.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (auto it = patterns.rbegin(); it != patterns.rend(); ++it) {
    if (it->matches(path, segment, is_dir, ignore_case)) return it->negated ? kReincluded : kIgnored;
  }
  return kNoMatch;
}

}  // namespace editor
