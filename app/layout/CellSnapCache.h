// Snaps the clusters of a monospaced font's text to whole cells: a format
// range per cluster whose advance differs from cells × cell width, with a
// letter spacing that stretches or squeezes it to exactly that. Characters
// found to fill their cells already are remembered, so text made only of
// them (or of ASCII) costs one scan. The paragraph shaper and the view's
// painting each keep one; not shared between threads.
//
//   CellSnapCache snap;
//   layout.setFormats(snap.formats(text, font, cell_width));   // empty when nothing needs snapping
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <cstddef>
#include <unordered_set>

namespace kiv_app {

class CellSnapCache {
 public:
  // Single characters remembered as flat at most.
  static constexpr std::size_t kFlatCapacity = 4096;

  // The letter-spacing ranges `text` needs in `font` for cells of
  // `cell_width` px; empty when the width is not positive, the text is empty
  // or every character is known to fill its cells. Tabs are left alone.
  // A font other than the last one empties what is known.
  QList<QTextLayout::FormatRange> formats(const QString& text, const QFont& font, double cell_width);

  // True when every UTF-16 unit of `text` is ASCII or a character known to
  // fill its cells in the current font.
  bool all_known_flat(const QString& text) const;

 private:
  QFont font_;
  bool has_font_ = false;
  std::unordered_set<char32_t> flat_;  // at most kFlatCapacity; no marks or surrogates
};

}  // namespace kiv_app
