/*
 * Walks the text cluster by cluster with one boundary finder and asks a second one, set to line
 * rules, whether a break is allowed at each cluster's end.
 */
#include "app/layout/QtGraphemeSegmenter.h"

#include <QTextBoundaryFinder>

#include "app/layout/Utf8Mapping.h"

namespace kiv_app {

void QtGraphemeSegmenter::segment(std::string_view text, std::vector<editor::layout::GraphemeInfo>& out) const {
  if (text.empty()) return;
  const MappedUtf8 mapped = map_utf8(text, StrayByte::Latin1);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, mapped.text);
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, mapped.text);
  qsizetype previous = 0;
  for (qsizetype next = graphemes.toNextBoundary(); next != -1; next = graphemes.toNextBoundary()) {
    bool break_after = false;
    if (next < mapped.text.size()) {
      breaks.setPosition(next);
      break_after = breaks.isAtBoundary();
    }
    // Unit positions become bytes here: in "a" plus a four-byte emoji, the emoji's units 1 to 3
    // give offset 1 and length 4.
    const std::uint64_t offset = mapped.byte_of_unit[static_cast<std::size_t>(previous)];
    out.push_back({offset, mapped.byte_of_unit[static_cast<std::size_t>(next)] - offset, break_after});
    previous = next;
  }
}

}  // namespace kiv_app
