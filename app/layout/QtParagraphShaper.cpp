#include "app/layout/QtParagraphShaper.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/layout/FontTraits.h"
#include "app/layout/Utf8Mapping.h"
#include "editor/layout/Wrap.h"

namespace kiv_app {
namespace {

using editor::layout::ParagraphLayout;
using editor::layout::VisualLine;
using editor::layout::WrapIndentMode;

// A paragraph ready for QTextLayout: its UTF-16 text, grapheme boundaries
// (0 and the end included) and, per UTF-16 index, the byte where the
// cluster holding it starts (the byte length at the end).
struct ShapingText {
  QString text;
  std::vector<int> boundaries;
  std::vector<std::uint64_t> cluster_byte;
  bool right_to_left = false;
};

// True when some character may put glyphs right to left.
bool has_right_to_left(const QString& text) {
  for (QChar unit : text) {
    switch (unit.direction()) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirAN:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirRLI:
      case QChar::DirFSI:
        return true;
      default:
        break;
    }
  }
  return false;
}

ShapingText prepare(std::string_view bytes) {
  MappedUtf8 mapped = map_utf8(bytes, StrayByte::Replacement);
  ShapingText shaping{std::move(mapped.text), {0}, {}};
  shaping.cluster_byte.resize(static_cast<std::size_t>(shaping.text.size()) + 1);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, shaping.text);
  for (qsizetype next = graphemes.toNextBoundary(); next != -1; next = graphemes.toNextBoundary()) {
    if (next == 0) continue;
    const int begin = shaping.boundaries.back();
    for (int unit = begin; unit < next; ++unit) shaping.cluster_byte[unit] = mapped.byte_of_unit[begin];
    shaping.boundaries.push_back(static_cast<int>(next));
  }
  shaping.cluster_byte.back() = bytes.size();
  shaping.right_to_left = has_right_to_left(shaping.text);
  return shaping;
}

void configure(QTextLayout& layout, const QFont& font, int tab_width, double space_advance,
               const QList<QTextLayout::FormatRange>& formats) {
  layout.setFont(font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(tab_width * space_advance);
  layout.setTextOption(option);
  if (!formats.isEmpty()) layout.setFormats(formats);
}

// Row 0 gets the whole width, continuation rows what the indent leaves.
// Every line is placed at x 0 before it is laid out (the indent is the
// row's, added by whoever draws it): a line's x takes part in Qt's line
// breaking, and the view's paint layouts are made the same way, so both
// break alike and count tab stops from each row's text start, as the core
// wrapper does.
void lay_out_lines(QTextLayout& layout, float wrap_width, float indent) {
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setPosition(QPointF(0, y));
    line.setLineWidth(line.lineNumber() == 0 ? wrap_width : wrap_width - indent);
    y += line.height();
  }
  layout.endLayout();
}

// True for a cluster that Qt draws as exactly one glyph in any font worth
// using: one UTF-16 unit that is no tab, control, format character, mark or
// half of a surrogate pair.
bool is_single_glyph_unit(QChar unit) {
  if (unit == QLatin1Char('\t') || unit.isSurrogate() || unit.isMark()) return false;
  const QChar::Category category = unit.category();
  return category != QChar::Other_Control && category != QChar::Other_Format;
}

// The boundary x positions of a left-to-right line read from its glyphs, or
// empty where the glyphs do not match the clusters one to one (Qt gives the
// line's trailing whitespace no glyphs; those few are asked for).
// QTextLine::cursorToX costs time in proportion to how far the line starts
// into Qt's text item, so asking it for every boundary of a long paragraph
// is quadratic; this reads each line once.
std::vector<float> xs_from_glyphs(const QTextLine& line, const ShapingText& shaping,
                                  std::vector<int>::const_iterator first, std::vector<int>::const_iterator last,
                                  qreal x0) {
  const int start = line.textStart();
  const int end = start + line.textLength();
  // Clusters are [start, first[0]), [first[0], first[1]), ... up to end.
  const std::size_t clusters = static_cast<std::size_t>(last - first) + 1;
  if (shaping.right_to_left || end - start != static_cast<int>(clusters)) return {};
  for (int unit = start; unit < end; ++unit)
    if (!is_single_glyph_unit(shaping.text[unit])) return {};
  std::size_t drawn = clusters;
  while (drawn > 0 && shaping.text[start + static_cast<int>(drawn) - 1].isSpace()) --drawn;
  std::vector<qreal> glyphs;
  for (const QGlyphRun& run : line.glyphRuns())
    for (const QPointF& position : run.positions()) glyphs.push_back(position.x());
  if (drawn == 0 || glyphs.size() != drawn) return {};
  std::sort(glyphs.begin(), glyphs.end());
  // One cluster of two glyphs and a ligature elsewhere would balance the
  // count; the last glyph standing where Qt puts its cluster rules that out.
  if (std::abs(glyphs.back() - glyphs.front() - (line.cursorToX(start + static_cast<int>(drawn) - 1) - x0)) > 0.01)
    return {};
  std::vector<float> xs;
  xs.reserve(clusters + 1);
  for (qreal x : glyphs) xs.push_back(static_cast<float>(x - glyphs.front()));
  for (int unit = start + static_cast<int>(drawn); unit <= end; ++unit)
    xs.push_back(static_cast<float>(line.cursorToX(unit) - x0));
  return xs;
}

VisualLine row_of(const QTextLine& line, const ShapingText& shaping, float indent) {
  const int start = line.textStart();
  const int end = start + line.textLength();
  const qreal x0 = line.cursorToX(start);
  const auto first = std::upper_bound(shaping.boundaries.begin(), shaping.boundaries.end(), start);
  const auto last = std::lower_bound(first, shaping.boundaries.end(), end);
  VisualLine row;
  row.start = shaping.cluster_byte[start];
  row.end = shaping.cluster_byte[end];
  row.indent = line.lineNumber() == 0 ? 0.f : indent;
  row.offsets.push_back(row.start);
  for (auto it = first; it != last; ++it) row.offsets.push_back(shaping.cluster_byte[*it]);
  if (end > start) row.offsets.push_back(row.end);
  if (end > start) row.xs = xs_from_glyphs(line, shaping, first, last, x0);
  if (row.xs.empty()) {
    row.xs.push_back(0.f);
    for (auto it = first; it != last; ++it) row.xs.push_back(static_cast<float>(line.cursorToX(*it) - x0));
    if (end > start) row.xs.push_back(static_cast<float>(line.cursorToX(end) - x0));
  }
  row.width = row.xs.back();
  return row;
}

}  // namespace

QtParagraphShaper::QtParagraphShaper(const QFont& font, int tab_width, bool cell_grid)
    : font_(font),
      tab_width_(tab_width),
      space_advance_(QFontMetricsF(font_).horizontalAdvance(QLatin1Char(' '))),
      cell_width_(cell_grid && is_monospace(font_) ? space_advance_ : 0.0) {}

ParagraphLayout QtParagraphShaper::layout(std::string_view text, float wrap_width, WrapIndentMode mode) {
  const ShapingText shaping = prepare(text);
  const float indent =
      editor::layout::wrap_indent_px(text, wrap_width, static_cast<float>(space_advance_), tab_width_, mode);
  QTextLayout qt_layout(shaping.text);
  configure(qt_layout, font_, tab_width_, space_advance_, snap_.formats(shaping.text, font_, cell_width_));
  lay_out_lines(qt_layout, wrap_width, indent);

  ParagraphLayout result;
  result.width = wrap_width;
  result.indent_px = indent;
  for (int i = 0; i < qt_layout.lineCount(); ++i) result.rows.push_back(row_of(qt_layout.lineAt(i), shaping, indent));
  if (result.rows.empty()) result.rows.push_back(VisualLine{0, 0, 0.f, 0.f, {0.f}, {0}});
  return result;
}

int QtParagraphShaper::line_count(std::string_view text, float wrap_width, WrapIndentMode mode) {
  const MappedUtf8 mapped = map_utf8(text, StrayByte::Replacement);
  const float indent =
      editor::layout::wrap_indent_px(text, wrap_width, static_cast<float>(space_advance_), tab_width_, mode);
  QTextLayout qt_layout(mapped.text);
  configure(qt_layout, font_, tab_width_, space_advance_, snap_.formats(mapped.text, font_, cell_width_));
  qt_layout.beginLayout();
  int lines = 0;
  for (QTextLine line = qt_layout.createLine(); line.isValid(); line = qt_layout.createLine()) {
    line.setLineWidth(lines == 0 ? wrap_width : wrap_width - indent);
    ++lines;
  }
  qt_layout.endLayout();
  return std::max(lines, 1);
}

}  // namespace kiv_app
