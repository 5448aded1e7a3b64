// What the text view paints a row's text with: the per-line QTextLayout
// cache and its build recipe (syntax formats, tab stops, the cell grid, the
// continuation indent, the bold-drift correction), the row-by-row drawer for
// lines too long for a layout, and the input method's composition.
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>

#include "app/layout/FontTraits.h"
#include "app/layout/Utf8Mapping.h"
#include "app/theme/SyntaxTheme.h"
#include "app/theme/ThemeTokens.h"
#include "app/view/TextView.h"
#include "editor/layout/Wrap.h"

namespace kiv_app {
namespace {

// Wide enough that the bold-drift measuring line never wraps.
constexpr qreal kMeasuringLineWidth = 1000000.0;
// Advances closer than this count as equal.
constexpr qreal kDriftTolerance = 0.01;

bool is_bold(const QTextCharFormat& format) {
  // Only a weight set on the format itself counts; without one, the text takes the weight of the
  // layout's font.
  return format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::Bold;
}

// The x of every boundary on one unwrapped line of `text`.
std::vector<qreal> boundary_xs(const QString& text, const QFont& font, const QList<QTextLayout::FormatRange>& formats,
                               const std::vector<int>& boundaries) {
  // Lays the text out with and without formats for drifted_bold_clusters. If no line can be made
  // the result is empty, which the caller notices by its size.
  QTextLayout layout(text, font);
  if (!formats.isEmpty()) layout.setFormats(formats);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return {};
  }
  line.setLineWidth(kMeasuringLineWidth);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  std::vector<qreal> xs;
  xs.reserve(boundaries.size());
  for (int boundary : boundaries) xs.push_back(line.cursorToX(boundary));
  return xs;
}

// The view font with a style's emphasis.
QFont styled_font(QFont font, const SyntaxTheme::Style& style) {
  // Without bold the view font keeps its own weight, while italic and underline are replaced by
  // the style's values.
  if (style.bold) font.setWeight(QFont::Bold);
  font.setItalic(style.italic);
  font.setUnderline(style.underline);
  return font;
}

}  // namespace

const std::vector<EditorTokenSpan>* TextView::spans_of_line(editor::LineNumber line) const {
  if (line < bucket_first_line_) return nullptr;
  const std::uint64_t index = std::uint64_t{line} - bucket_first_line_;
  return index < span_buckets_.size() ? &span_buckets_[index] : nullptr;
}

// Returns the cached layout of a line, building it if needed. The cache keeps ownership. nullptr
// tells draw_row_text to draw the row from cells instead.
QTextLayout* TextView::ensure_paint_layout(editor::LineNumber line) {
  if (document_ == nullptr || !layout_) return nullptr;
  const editor::PieceTable& table = document_->table();
  if (line >= table.line_count()) return nullptr;
  PaintLayout& entry = paint_layouts_[line];
  const std::uint64_t epoch = layout_->layout_epoch();
  const std::uint64_t measurer_generation = layout_->measurer().generation();
  const float wrap_width = layout_->effective_wrap_width();
  const std::uint64_t indent_stamp = layout_->indent_stamp();
  // Each of these values affects how the row breaks or looks, so a single mismatch rebuilds the
  // layout. Something new that the build depends on must be added here and to the stamps below, or
  // stale text stays on screen.
  if (entry.layout && entry.layout_generation == epoch && entry.measurer_generation == measurer_generation &&
      entry.wrap_width == wrap_width && entry.indent_stamp == indent_stamp &&
      entry.span_generation == span_generation_) {
    return entry.layout.get();
  }
  // Long lines are drawn row by row from the layout manager's cells.
  if (layout_->is_long(line)) {
    // A line that has become long gives up its old layout, so a later call can't return it.
    entry.layout.reset();
    return nullptr;
  }
  const std::string text = layout_->line_text(line);
  entry.layout = build_paint_layout(text, spans_of_line(line), wrap_width);
  entry.layout_generation = epoch;
  entry.measurer_generation = measurer_generation;
  entry.wrap_width = wrap_width;
  entry.indent_stamp = indent_stamp;
  entry.span_generation = span_generation_;
  return entry.layout.get();
}

// Builds the layout so that its lines match the layout manager's rows one to one, since
// draw_row_text picks a line by row number. Font, tab stops, wrap width and indent must therefore
// agree with the manager's.
std::unique_ptr<QTextLayout> TextView::build_paint_layout(const std::string& text,
                                                          const std::vector<EditorTokenSpan>* spans,
                                                          float width) const {
  QFont layout_font = font();
  if (!ligatures_) disable_ligatures(layout_font);
  const MappedUtf8 mapped = map_utf8(text, StrayByte::Replacement);
  auto layout = std::make_unique<QTextLayout>(mapped.text, layout_font);
  layout->setCacheEnabled(true);
  const qreal space = QFontMetricsF(layout_font).horizontalAdvance(QLatin1Char(' '));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Tab stops follow the space of the very font used here: a space of 8 pixels and a tab width of
  // 4 put a stop every 32 pixels.
  option.setTabStopDistance(space * tab_width_);
  layout->setTextOption(option);

  QList<QTextLayout::FormatRange> formats;
  if (spans != nullptr && !spans->empty()) {
    const QPalette& colours = palette();
    // The first UTF-16 unit of the character holding `byte`.
    const auto unit_of = [&mapped](std::uint64_t byte) {
      // For "éa" the character starts are bytes 0 and 2, so a span at byte 2 starts at unit 1.
      return static_cast<int>(std::lower_bound(mapped.byte_of_unit.begin(), mapped.byte_of_unit.end(), byte) -
                              mapped.byte_of_unit.begin());
    };
    for (const EditorTokenSpan& span : *spans) {
      const std::uint64_t begin = std::min<std::uint64_t>(span.offset, text.size());
      const std::uint64_t end = std::min<std::uint64_t>(span.offset + span.length, text.size());
      // A span reaching past the text is cut at its end, and one lying wholly beyond it drops out
      // here.
      if (end <= begin) continue;
      const SyntaxTheme::Style style = SyntaxTheme::style_for(span.token_class, colours);
      QTextCharFormat format;
      format.setForeground(span.token_class == EDITOR_TOKEN_PLAIN ? colours.color(QPalette::Text) : style.color);
      if (style.bold) format.setFontWeight(QFont::Bold);
      if (style.italic) format.setFontItalic(true);
      if (style.underline) format.setFontUnderline(true);
      const int first_unit = unit_of(begin);
      formats.append({first_unit, unit_of(end) - first_unit, format});
    }
    // Looks at the syntax formats alone, so it has to run before the cell grid's formats are
    // appended.
    const std::vector<UnitRange> drifted = drifted_bold_clusters(mapped.text, layout_font, formats);
    if (!drifted.empty()) formats = drop_bold_on(formats, drifted);
  }
  if (cell_grid_ && is_monospace(layout_font)) formats.append(cell_snap_.formats(mapped.text, layout_font, space));
  if (!formats.isEmpty()) layout->setFormats(formats);

  // Every row laid out at x 0 like the shaper's, the indent added when
  // drawing, so rows break where the shaper broke them and tab stops count
  // from each row's text start, as the layout manager counts them.
  const float indent = editor::layout::wrap_indent_px(text, width, static_cast<float>(space), tab_width_,
                                                      wrap_indent_mode_);
  layout->beginLayout();
  qreal y = 0;
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setPosition(QPointF(0, y));
    // Continuation rows lose the indent from their width: at 800 with an indent of 32 the first
    // row gets 800 and the others 768.
    line.setLineWidth(line.lineNumber() == 0 ? width : width - indent);
    y += line.height();
  }
  layout->endLayout();
  return layout;
}

// Finds the character clusters whose advance changes under the formats, by laying the text out
// plain and styled and comparing. Those two extra layouts are made only when some bold text lies
// beyond ASCII.
std::vector<TextView::UnitRange> TextView::drifted_bold_clusters(const QString& text, const QFont& font,
                                                                 const QList<QTextLayout::FormatRange>& formats) {
  const bool bold_beyond_ascii = std::any_of(formats.begin(), formats.end(), [&text](const QTextLayout::FormatRange& range) {
    if (!is_bold(range.format)) return false;
    const int end = std::min<int>(range.start + range.length, static_cast<int>(text.size()));
    for (int unit = std::max(range.start, 0); unit < end; ++unit)
      if (text[unit].unicode() > 127) return true;
    return false;
  });
  if (!bold_beyond_ascii) return {};
  // The finder reports only the boundaries after its start, so 0 is put in by hand. n clusters
  // give n + 1 boundaries.
  std::vector<int> boundaries{0};
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype next = graphemes.toNextBoundary(); next != -1; next = graphemes.toNextBoundary())
    if (next > 0) boundaries.push_back(static_cast<int>(next));
  const std::vector<qreal> plain = boundary_xs(text, font, {}, boundaries);
  const std::vector<qreal> styled = boundary_xs(text, font, formats, boundaries);
  std::vector<UnitRange> drifted;
  if (plain.size() != styled.size() || plain.size() < 2) return drifted;
  for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
    const qreal plain_advance = plain[i + 1] - plain[i];
    const qreal styled_advance = styled[i + 1] - styled[i];
    // Advances are compared, not positions, so one wide cluster doesn't mark those after it. Plain
    // xs 0, 8, 16, 24 against styled 0, 8, 17, 25 give only the second cluster.
    if (std::abs(styled_advance - plain_advance) > kDriftTolerance) drifted.push_back({boundaries[i], boundaries[i + 1]});
  }
  return drifted;
}

// Splits each bold range around the clusters: bold over 0 to 10 with a cluster 4 to 5 becomes bold
// 0 to 4, regular 4 to 5 and bold 5 to 10. Other ranges pass through as they are.
QList<QTextLayout::FormatRange> TextView::drop_bold_on(const QList<QTextLayout::FormatRange>& formats,
                                                       std::vector<UnitRange> clusters) {
  // The inner loop only moves forward, so a cluster out of order would be passed over and stay
  // bold.
  std::sort(clusters.begin(), clusters.end());
  QList<QTextLayout::FormatRange> result;
  for (const QTextLayout::FormatRange& range : formats) {
    if (!is_bold(range.format) || range.length <= 0) {
      result.append(range);
      continue;
    }
    QTextCharFormat regular = range.format;
    // Only the weight goes; colour, italic and underline stay on the cluster.
    regular.clearProperty(QTextFormat::FontWeight);
    const int end = range.start + range.length;
    int at = range.start;
    for (const UnitRange& cluster : clusters) {
      const int overlap_start = std::max(cluster.first, at);
      const int overlap_end = std::min(cluster.second, end);
      if (overlap_end <= overlap_start) continue;
      if (overlap_start > at) result.append({at, overlap_start - at, range.format});
      result.append({overlap_start, overlap_end - overlap_start, regular});
      at = overlap_end;
    }
    if (at < end) result.append({at, end - at, range.format});
  }
  return result;
}

void TextView::draw_row_text(QPainter& painter, const editor::layout::RowRef& row,
                             const std::vector<EditorTokenSpan>* spans, int y, int x_origin, std::int64_t h_scroll) {
  // The fallback also serves a row number beyond the layout's lines, so no row is left blank by a
  // difference in wrapping.
  if (QTextLayout* layout = ensure_paint_layout(row.line); layout != nullptr && row.row < layout->lineCount()) {
    const QTextLine line = layout->lineAt(row.row);
    painter.setPen(palette().color(QPalette::Text));
    // QTextLine::draw adds the line's own position, so its y is taken off first: a line at 40 in
    // the layout, drawn for a row at 100, is given 60. The indent is added here because lines are
    // laid out at x 0.
    line.draw(&painter, QPointF(static_cast<double>(x_origin) + row.indent - static_cast<double>(h_scroll), y - line.y()));
    return;
  }
  draw_row_text_fallback(painter, row, spans, y, x_origin, h_scroll);
}

// Draws only the characters the viewport shows, each at the x the layout manager gives it.
// Neighbours of one class and of exact cell width are gathered into a run and drawn with one call.
void TextView::draw_row_text_fallback(QPainter& painter, const editor::layout::RowRef& row,
                                      const std::vector<EditorTokenSpan>* spans, int y, int x_origin,
                                      std::int64_t h_scroll) {
  if (document_ == nullptr || !layout_ || row.end <= row.start) return;
  const QPalette& colours = palette();
  QFont base_font = font();
  if (!ligatures_) disable_ligatures(base_font);
  painter.setFont(base_font);
  painter.setPen(colours.color(QPalette::Text));
  const double baseline = y + ascent_;
  const double cell = layout_->cell_width();
  // The screen x of the row's x 0, and the row's xs the viewport shows,
  // a cell more either side for glyphs an edge cuts.
  const double origin = static_cast<double>(x_origin) + row.indent - static_cast<double>(h_scroll);
  // With a scroll of 1000, no indent, a cell of 8 and a viewport of 800, the row is visited from
  // 992 to 1808.
  const double left = std::max(0.0, static_cast<double>(h_scroll) - row.indent - cell);
  const double right = static_cast<double>(h_scroll) - row.indent + viewport()->width() + cell;

  std::uint32_t in_use = EDITOR_TOKEN_PLAIN;
  bool bold = false;
  bool styled = false;
  const auto use_class = [&](std::uint32_t token_class) {
    // Skips the font and pen change while the class stays the same. That relies on the plain font
    // and pen set above matching the starting class.
    if (token_class == in_use) return;
    in_use = token_class;
    const SyntaxTheme::Style style = SyntaxTheme::style_for(token_class, colours);
    painter.setFont(styled_font(base_font, style));
    painter.setPen(token_class == EDITOR_TOKEN_PLAIN ? colours.color(QPalette::Text) : style.color);
    bold = style.bold;
    styled = true;
  };
  // The class of each byte, the bytes visited in order.
  std::size_t span = 0;
  // The index only moves forward, so bytes must come in rising order. The first lookup is a binary
  // search, as the visible part can start deep in the line, and it needs the spans sorted. A byte
  // between two spans is plain.
  const auto class_at = [&](std::uint64_t byte) -> std::uint32_t {
    if (spans == nullptr) return EDITOR_TOKEN_PLAIN;
    if (span == 0) {
      span = static_cast<std::size_t>(
          std::partition_point(spans->begin(), spans->end(),
                               [byte](const EditorTokenSpan& s) { return s.offset + s.length <= byte; }) -
          spans->begin());
    }
    while (span < spans->size() && (*spans)[span].offset + (*spans)[span].length <= byte) ++span;
    if (span < spans->size() && (*spans)[span].offset <= byte) return (*spans)[span].token_class;
    return EDITOR_TOKEN_PLAIN;
  };

  // Characters exactly a cell wide in the regular font are drawn in runs.
  QString run;
  double run_x = 0;
  double run_end = 0;
  std::uint32_t run_class = EDITOR_TOKEN_PLAIN;
  // The run's class is applied only now, so flush must come before the font changes for the next
  // character. An empty run leaves the painter untouched.
  const auto flush = [&] {
    if (run.isEmpty()) return;
    use_class(run_class);
    painter.drawText(QPointF(origin + run_x, baseline), run);
    run.clear();
  };
  layout_->visit_long_row(row.line, row.row, left, right, [&](const editor::layout::LayoutManager::RowChar& c) {
    const auto lead = static_cast<unsigned char>(c.bytes.front());
    // Tabs and other controls take their cells and show nothing.
    if (lead < 0x20 || lead == 0x7F) {
      // Ending the run here keeps the text behind a tab from being drawn straight after the text
      // before it.
      flush();
      return;
    }
    // A single byte of 0x80 or more is no complete UTF-8 character, so a replacement character is
    // shown for it.
    const bool stray = lead >= 0x80 && c.bytes.size() == 1;
    const QString glyph = stray ? QString(QChar(QChar::ReplacementCharacter))
                                : QString::fromUtf8(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()));
    if (c.cells == 0) {
      // A mark goes with the character before it.
      if (!run.isEmpty()) {
        run += glyph;
        return;
      }
      use_class(class_at(c.byte));
      painter.drawText(QPointF(origin + c.x, baseline), glyph);
      return;
    }
    const std::uint32_t token_class = class_at(c.byte);
    // The tolerance is tight because errors add up in a run: 100 characters each 0.1 off would end
    // 10 pixels away.
    const bool one_cell =
        c.cells == 1 && std::abs(measurer_->advance(stray ? std::string_view("?") : c.bytes) - cell) < 0.01;
    // The new character must also start where the run ends, within half a pixel. After a gap a new
    // run begins at its own x.
    if (one_cell && !run.isEmpty() && token_class == run_class && std::abs(c.x - run_end) < 0.5) {
      run += glyph;
      run_end += cell;
      return;
    }
    flush();
    use_class(token_class);
    // Bold characters don't start a run, as their advance can differ from the cell; each is placed
    // by itself. The flag is that of this character's class, since use_class has just run.
    if (one_cell && !bold) {
      run = glyph;
      run_x = c.x;
      run_end = c.x + cell;
      run_class = token_class;
      return;
    }
    painter.drawText(QPointF(origin + c.x, baseline), glyph);
  });
  // The last run has no following character to end it.
  flush();
  if (styled) {
    painter.setFont(font());
    painter.setPen(colours.color(QPalette::Text));
  }
}

void TextView::set_preedit(QString text, int cursor, std::vector<PreeditRun> runs) {
  preedit_ = std::move(text);
  preedit_cursor_ = cursor;
  preedit_segments_ = std::move(runs);
  repaint_viewport();
}

// The width of the first n UTF-16 units, rounded to whole pixels; an n past the end gives the
// whole text. The gap in the row, the caret and the bars all measure with it, so they line up.
int TextView::preedit_width(int n) const {
  if (n <= 0) return 0;
  const QString part = n < preedit_.size() ? preedit_.left(n) : preedit_;
  return static_cast<int>(std::lround(QFontMetricsF(font()).horizontalAdvance(part)));
}

// Draws the highlights first, then the text over them, then a bar under each run.
void TextView::draw_preedit(QPainter& painter, int x, int y, const ThemeTokens& tokens) {
  painter.save();
  for (const PreeditRun& run : preedit_segments_) {
    if (!run.highlighted) continue;
    painter.fillRect(QRect(QPoint(x + preedit_width(run.start), y),
                           QPoint(x + preedit_width(run.start + run.length) - 1, y + line_height_ - 1)),
                     tokens.sel);
  }
  const QColor text_colour = palette().color(QPalette::Text);
  painter.setFont(font());
  painter.setPen(text_colour);
  painter.drawText(x, y + ascent_, preedit_);
  // At least one pixel below the baseline, even for a font that reports an underline position of
  // 0.
  const int underline = y + ascent_ + std::max(1, QFontMetrics(font()).underlinePos());
  const auto bar = [&](const PreeditRun& run) {
    const int from = preedit_width(run.start);
    const int to = preedit_width(run.start + run.length);
    // A bar is 2 pixels high where its run overlaps a highlighted one, and 1 otherwise. Runs 0 to
    // 3 and 2 to 5 overlap; 0 to 3 and 3 to 5 only touch.
    const bool thick = std::any_of(preedit_segments_.begin(), preedit_segments_.end(), [&run](const PreeditRun& other) {
      return other.highlighted && other.start < run.start + run.length && run.start < other.start + other.length;
    });
    // A pixel is left free at each end so that neighbouring bars stay apart: a run 20 wide is
    // underlined from 1 to 18. The minimum of 3 leaves one pixel for a very narrow run.
    painter.fillRect(QRect(QPoint(x + from + 1, underline), QPoint(x + from + std::max(to - from, 3) - 2,
                                                                    underline + (thick ? 1 : 0))),
                     text_colour);
  };
  // Without runs from the input method, one thin bar covers the whole composition.
  if (preedit_segments_.empty()) {
    bar({0, static_cast<int>(preedit_.size()), false});
  } else {
    for (const PreeditRun& run : preedit_segments_) bar(run);
  }
  painter.restore();
}

}  // namespace kiv_app
