/*
 * Turns the gap between a cluster's shaped advance and its whole-cell width into letter spacing. A
 * call first scans the text against the characters already found flat and, if that fails, lays it
 * out on one unwrapped line and measures it cluster by cluster. Single characters that fit feed
 * the set, so later calls can end at the scan. The set holds for one font and is emptied when
 * another comes.
 */
#include "app/layout/CellSnapCache.h"

#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextLine>

#include <cmath>
#include <vector>

#include "editor/layout/Cells.h"

namespace kiv_app {
namespace {

// Below this a cluster counts as filling its cells.
constexpr double kFlatTolerance = 0.01;
// Wide enough that the measuring line never wraps.
constexpr double kUnwrappedLineWidth = 1000000.0;

}  // namespace

bool CellSnapCache::all_known_flat(const QString& text) const {
  for (QChar unit : text)
    if (unit.unicode() > 0x7F && !flat_.contains(unit.unicode())) return false;
  return true;
}

QList<QTextLayout::FormatRange> CellSnapCache::formats(const QString& text, const QFont& font, double cell_width) {
  QList<QTextLayout::FormatRange> ranges;
  if (!(cell_width > 0.0) || text.isEmpty()) return ranges;
  if (!has_font_ || font_ != font) {
    font_ = font;
    has_font_ = true;
    flat_.clear();
  }
  if (all_known_flat(text)) return ranges;

  // Neighbouring entries delimit one cluster, so the leading 0 is needed to open the first.
  std::vector<qsizetype> boundaries{0};
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype next = graphemes.toNextBoundary(); next != -1; next = graphemes.toNextBoundary())
    if (next > 0) boundaries.push_back(next);

  QTextLayout measuring(text, font);
  measuring.beginLayout();
  QTextLine line = measuring.createLine();
  line.setLineWidth(kUnwrappedLineWidth);
  line.setPosition(QPointF(0, 0));
  measuring.endLayout();

  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const qsizetype begin = boundaries[i];
    const qsizetype length = boundaries[i + 1] - begin;
    if (length == 1 && text[begin] == QLatin1Char('\t')) continue;
    const double advance = line.cursorToX(static_cast<int>(begin + length)) - line.cursorToX(static_cast<int>(begin));
    const QByteArray cluster = text.mid(begin, length).toUtf8();
    const int cells = editor::layout::cells_for_cluster(std::string_view(cluster.constData(), cluster.size()));
    // With 8 px cells, a two-cell cluster advancing 15 px gets 16 - 15 = 1 px, and one advancing
    // 17 px gets -1 px.
    const double delta = cell_width * cells - advance;
    if (std::abs(delta) < kFlatTolerance) {
      const QChar unit = text[begin];
      // Only one-unit clusters can be remembered, because all_known_flat looks units up one at a
      // time. Once the set is full, new characters are measured on each call.
      if (length == 1 && flat_.size() < kFlatCapacity && !unit.isMark() && !unit.isSurrogate())
        flat_.insert(unit.unicode());
      continue;
    }
    QTextCharFormat stretch;
    stretch.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    stretch.setFontLetterSpacing(delta);
    ranges.append({static_cast<int>(begin), static_cast<int>(length), stretch});
  }
  return ranges;
}

}  // namespace kiv_app
