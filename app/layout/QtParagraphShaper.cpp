#include "app/layout/QtParagraphShaper.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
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
};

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
void lay_out_lines(QTextLayout& layout, float wrap_width, float indent) {
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    const bool first = line.lineNumber() == 0;
    line.setLineWidth(first ? wrap_width : wrap_width - indent);
    line.setPosition(QPointF(first ? 0 : indent, y));
    y += line.height();
  }
  layout.endLayout();
}

VisualLine row_of(const QTextLine& line, const ShapingText& shaping, float indent) {
  const int start = line.textStart();
  const int end = start + line.textLength();
  const qreal x0 = line.cursorToX(start);
  VisualLine row;
  row.start = shaping.cluster_byte[start];
  row.end = shaping.cluster_byte[end];
  row.indent = line.lineNumber() == 0 ? 0.f : indent;
  auto add = [&](int position) {
    row.xs.push_back(static_cast<float>(line.cursorToX(position) - x0));
    row.offsets.push_back(shaping.cluster_byte[position]);
  };
  add(start);
  for (auto it = std::upper_bound(shaping.boundaries.begin(), shaping.boundaries.end(), start);
       it != shaping.boundaries.end() && *it < end; ++it)
    add(*it);
  if (end > start) add(end);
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
