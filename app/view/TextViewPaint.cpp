// The text view's paint pipeline: the text area's bands, fills, bracket
// outlines, text, whitespace and line-break markers, carets, squiggles and
// fold lines, then the gutter. Every x inside a row comes from the layout
// manager, so what is painted lines up with the carets and hit testing.
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <limits>

#include "app/settings/EditorSettings.h"
#include "app/theme/ThemeManager.h"
#include "app/view/TextView.h"

namespace kiv_app {
namespace {

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;

// A viewport x: the pixel x of a row's byte can lie billions of pixels off
// screen in a long line, which no painter coordinate holds.
int viewport_x(std::int64_t x) {
  // Clamping to ±268,435,456 leaves room in an int for the widths and offsets added later: an x of
  // 3,000,000,000 comes back as 268,435,456 and not as a wrapped negative number.
  constexpr std::int64_t kFar = 1 << 28;
  return static_cast<int>(std::clamp<std::int64_t>(x, -kFar, kFar));
}

// A fill over bytes [first, second) of the document.
struct Fill {
  ByteRange range;
  QColor colour;
};

}  // namespace

// What one paint computes once and every step reads.
struct TextView::PaintFrame {
  QRect rect;
  const ThemeTokens* tokens = nullptr;
  QColor base;
  QColor text;
  int gutter = 0;
  int text_width = 0;
  std::int64_t h = 0;
  std::int64_t v = 0;
  std::int64_t end = 0;  // rows [v, end) are painted
  editor::FoldView folds;
  // Set only when there is a layout and at least one row to paint. Otherwise the lines and the
  // byte range below stay 0, and no occurrence, match or selection counts as visible.
  editor::LineNumber first_line = 0;  // of the painted rows
  editor::LineNumber last_line = 0;
  std::uint64_t painted_from = 0;     // bytes of the painted lines
  std::uint64_t painted_to = 0;
  std::vector<ByteRange> selections;  // every non-empty selection, caret order
  std::vector<Fill> fills;            // the painted lines' fills, in painting order
  // Two separate byte offsets, one for each bracket, not the ends of a range.
  std::optional<ByteRange> bracket;
  CaretSpot composition;              // valid while a composition is shown
  int composition_width = 0;
  // Marker metrics.
  int sp = 0;
  qreal fh = 0;
  QColor marker_colour;
  QPen marker_pen;
  bool whitespace = false;            // markers are drawn at all
  bool whitespace_in_selection_only = false;
  // Set by paint_row when a row is wider than any before it; paintEvent reads it once after the
  // last row.
  bool widest_grew = false;
  // The line of the row being painted: its start S, the next line's start
  // T and its content length C.
  editor::LineNumber line = std::numeric_limits<editor::LineNumber>::max();
  std::uint64_t line_start = 0;
  std::uint64_t next_start = 0;
  std::uint64_t content = 0;

  int y_of(std::int64_t row, int line_height) const { return static_cast<int>((row - v) * line_height); }
  // QRect's bottom is its last pixel, hence >=. A 20 pixel row at y 40 covers 40 to 59: a rect
  // ending at 40 touches it, one starting at 60 does not.
  bool exposed(int y, int line_height) const { return rect.top() < y + line_height && rect.bottom() >= y; }
};

// Turns the content position into a viewport one by adding the gutter and taking off the
// horizontal scroll. Callers must test valid first: without a document or layout, or on a folded
// line, there is no spot.
TextView::CaretSpot TextView::caret_spot(const Caret& caret, const editor::FoldView& folds) const {
  const std::optional<ContentSpot> spot = caret_content_spot(caret, folds);
  if (!spot) return {};
  return {spot->row, viewport_x(gutter_width_ + spot->x - h_offset_), true};
}

// Finds the visual row of a caret and its x within the text, before gutter and scroll are applied.
// At a wrap point one byte offset belongs to two rows, and the caret's affinity decides. If a line
// wraps at byte 80, a caret there stands at the end of the upper row with affinity 1, and at the
// start of the lower row otherwise.
std::optional<TextView::ContentSpot> TextView::caret_content_spot(const Caret& caret,
                                                                 const editor::FoldView& folds) const {
  if (document_ == nullptr || !layout_) return std::nullopt;
  const editor::PieceTable& table = document_->table();
  const editor::LineNumber line = table.line_at(caret.position);
  if (folds.is_hidden(line)) return std::nullopt;
  // The min keeps the unsigned subtraction from wrapping if the line start lies past the caret.
  const std::uint64_t in_line = caret.position - std::min(caret.position, table.offset_of_line(line));
  std::int64_t row = layout_->visual_row_of(line, in_line);
  editor::layout::RowRef ref = layout_->row_at(row);
  if (caret.row_end_affinity == 1) {
    if (row > 0 && ref.line == line && ref.start == in_line && !ref.first_row) ref = layout_->row_at(--row);
  } else if (ref.line == line && ref.end == in_line && row + 1 < layout_->total_rows()) {
    // The layout manager puts a wrap point on the upper row; a caret that
    // does not keep to the row's end stands at the start of the next one.
    const editor::layout::RowRef next = layout_->row_at(row + 1);
    // The line test matters on an empty line: its row ends at byte 0 and the next line's first row
    // starts at byte 0, so offsets alone would move the caret down a line.
    if (next.line == line && next.start == in_line) {
      ++row;
      ref = next;
    }
  }
  // x_at counts from the row's text start, so the continuation indent is added here.
  return ContentSpot{row, static_cast<std::int64_t>(layout_->x_at(ref.line, ref.row, in_line) + ref.indent)};
}

// Reads the line break from the bytes before the next line's start. The last line is measured to
// the end of the table and has no marker unless those bytes are a break.
std::optional<editor::EolKind> TextView::eol_marker_kind(editor::LineNumber line) const {
  if (document_ == nullptr) return std::nullopt;
  const editor::PieceTable& table = document_->table();
  if (line >= table.line_count()) return std::nullopt;
  const std::uint64_t next = std::uint64_t{line} + 1 < table.line_count() ? table.offset_of_line(line + 1) : table.size();
  const std::uint64_t start = table.offset_of_line(line);
  // The length test comes first, so an empty last line never reads the byte before its own start.
  if (next < start + 1 || table.at(next - 1) != '\n') return std::nullopt;
  if (next >= start + 2 && table.at(next - 2) == '\r') return editor::EolKind::Crlf;
  // A lone '\n' is reported as the document's own kind unless the document holds raw bytes, so the
  // marker can differ from the stored byte.
  return document_->raw_bytes() ? editor::EolKind::Lf : document_->eol();
}

// Fills one PaintFrame and passes it to the steps, of which only paint_row changes it. Later steps
// paint over earlier ones, so bands and fills come before text, and carets after it. Without a
// document or a line height only the background is painted.
void TextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  PaintFrame frame;
  frame.rect = event->rect();
  frame.base = palette().color(QPalette::Base);
  frame.text = palette().color(QPalette::Text);
  painter.fillRect(frame.rect, frame.base);
  if (document_ == nullptr || line_height_ < 1) return;

  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  frame.tokens = &tokens;
  painter.setFont(font());
  frame.gutter = gutter_width_;
  frame.text_width = text_area_width();
  frame.v = verticalScrollBar()->value();
  frame.h = h_offset_;
  frame.folds = current_fold_view();
  const editor::PieceTable& table = document_->table();
  const std::int64_t rows = layout_ ? layout_->total_rows() : 1;
  const int height = viewport()->height();
  // The height is rounded up to whole rows and one more is added for good measure: 105 pixels at
  // 20 a row give 6 + 1 = 7 rows from v, cut to the rows that exist.
  frame.end = std::min<std::int64_t>(rows, frame.v + (height + line_height_ - 1) / line_height_ + 1);

  painter.save();
  // Keeps horizontally scrolled text and fills out of the gutter. The clip holds until the restore
  // before paint_gutter, and steps that clip further must intersect with it.
  painter.setClipRect(QRect(frame.gutter, 0, frame.text_width, height));
  painter.setPen(frame.text);

  // With v at or past the last row there is no row to ask for, and row_at(end - 1) would be the
  // wrong one.
  if (layout_ && frame.v < frame.end) {
    frame.first_line = layout_->row_at(frame.v).line;
    frame.last_line = layout_->row_at(frame.end - 1).line;
    frame.painted_from = table.offset_of_line(frame.first_line);
    frame.painted_to = std::uint64_t{frame.last_line} + 1 < table.line_count() ? table.offset_of_line(frame.last_line + 1)
                                                                               : table.size();
    // Calls paint with the y of each painted row of a line. A line that starts above the view
    // begins at v, and the walk stops at the first row of another line, so a line wholly above or
    // below the view paints nothing.
    const auto band = [&](editor::LineNumber line, bool test_exposed, const auto& paint) {
      if (line >= table.line_count() || frame.folds.is_hidden(line)) return;
      std::int64_t row = std::max<std::int64_t>(layout_->first_visual_row_of(line), frame.v);
      for (; row < frame.end && layout_->row_at(row).line == line; ++row) {
        const int y = frame.y_of(row, line_height_);
        if (!test_exposed || frame.exposed(y, line_height_)) paint(y);
      }
    };
    // The marked line: a band with a bar at its left edge.
    if (marked_line_ >= 0) {
      band(static_cast<editor::LineNumber>(marked_line_), false, [&](int y) {
        painter.fillRect(QRect(frame.gutter, y, frame.text_width, line_height_), tokens.activeLine);
        painter.fillRect(QRect(frame.gutter, y, 3, line_height_), tokens.accent);
      });
    }
    if (current_line_visible_) {
      std::vector<editor::LineNumber> lines;
      for (const Caret& caret : carets_.carets) {
        // The upper bound is inclusive so that a caret at the very end of the document counts. A
        // caret at the start of the line just below also passes, but band then finds no row for
        // it.
        if (caret.position >= frame.painted_from && caret.position <= frame.painted_to) {
          lines.push_back(table.line_at(caret.position));
        }
      }
      std::sort(lines.begin(), lines.end());
      // Several carets on one line must give one band: a translucent colour painted twice would
      // come out stronger.
      lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
      for (const editor::LineNumber line : lines) {
        band(line, true, [&](int y) {
          painter.fillRect(QRect(frame.gutter, y, frame.text_width, line_height_), tokens.activeLine);
        });
      }
    }
  }

  for (const Caret& caret : carets_.carets) {
    if (caret.has_selection()) frame.selections.emplace_back(caret.selection_start(), caret.selection_end());
  }
  // Only what meets the painted lines takes part in the rows' loop.
  const auto visible = [&frame](std::uint64_t start, std::uint64_t end) {
    // Both ranges are half-open. With painted bytes 100 to 200, a match 90 to 100 or 200 to 210
    // stays out, while 199 to 201 is kept.
    return end > frame.painted_from && start < frame.painted_to;
  };
  // Pushed first, so search matches and then selections are painted over the occurrences.
  for (const editor::SearchMatch& occurrence : word_occurrences_) {
    if (visible(occurrence.start, occurrence.end)) {
      frame.fills.push_back({{occurrence.start, occurrence.end}, QColor::fromRgba(kOccurrenceFill)});
    }
  }
  for (std::size_t i = 0; i < search_matches_.size(); ++i) {
    const editor::SearchMatch& match = search_matches_[i];
    if (visible(match.start, match.end)) {
      frame.fills.push_back({{match.start, match.end}, match_fill(current_match_ && *current_match_ == i)});
    }
  }
  for (const ByteRange& selection : frame.selections) {
    if (visible(selection.first, selection.second)) frame.fills.push_back({selection, palette().color(QPalette::Highlight)});
  }
  frame.bracket = bracket_match_at_caret();
  if (!preedit_.isEmpty()) {
    // The composition is shown at the primary caret. Its width is the gap that paint_row opens in
    // that row's text.
    frame.composition = caret_spot(carets_.primary(), frame.folds);
    frame.composition_width = preedit_width(static_cast<int>(preedit_.size()));
  }

  const double space = measurer_ ? measurer_->space_advance() : char_width_;
  // Cut to whole pixels, so 8.4 becomes 8. It scales the marker shapes and is the extra width of a
  // fill that goes on past its row.
  frame.sp = measurer_ ? static_cast<int>(space) : char_width_;
  frame.fh = QFontMetricsF(font()).height();
  frame.marker_colour = tokens.gutter;
  frame.marker_colour.setAlpha(kMarkerAlpha);
  // A twentieth of the font size but at least 1.5: a 40 pixel font gives 2, a 14 pixel font 0.7
  // and so 1.5.
  const qreal marker_width = std::max(0.05 * QFontInfo(font()).pixelSize(), 1.5);
  frame.marker_pen = QPen(frame.marker_colour, marker_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // In the selection mode, having no selection turns the markers off here and spares each row the
  // scan of its bytes.
  frame.whitespace = whitespace_mode_ == EditorSettings::kWhitespaceEverywhere ||
                     (whitespace_mode_ == EditorSettings::kWhitespaceInSelection && !frame.selections.empty());
  frame.whitespace_in_selection_only = whitespace_mode_ == EditorSettings::kWhitespaceInSelection;

  if (layout_) {
    for (std::int64_t row = frame.v; row < frame.end; ++row) paint_row(painter, frame, row);
    // Runs after the rows, which add layouts to the cache, and drops those of lines further than
    // the margin from the painted ones. The test before the subtraction stops the unsigned line
    // number from wrapping near the top of the document.
    if (!paint_layouts_.empty() && frame.v < frame.end) {
      const editor::LineNumber low =
          frame.first_line > kPaintCacheMarginLines ? frame.first_line - kPaintCacheMarginLines : 0;
      const std::uint64_t high = std::uint64_t{frame.last_line} + kPaintCacheMarginLines;
      std::erase_if(paint_layouts_, [low, high](const auto& entry) { return entry.first < low || entry.first > high; });
    }
    paint_carets(painter, frame);
    paint_squiggles(painter, frame);
    paint_fold_lines(painter, frame);
  }
  painter.restore();
  paint_gutter(painter, frame);
  // The scroll range is worked out once per paint instead of once for each wider row, and not at
  // all under word wrap.
  if (frame.widest_grew && !word_wrap_) recompute_horizontal_range();
  // A long line was laid out from estimated cells: the next tick counts them.
  if (layout_ && layout_->original_columns_wanted() && !column_worker_.counting(layout_->original_key())) {
    request_tick();
  }
}

// Paints one row from back to front: fills, bracket outlines, text, whitespace, line-break marker.
// It also keeps the current line's offsets in the frame and records the widest row seen.
void TextView::paint_row(QPainter& painter, PaintFrame& frame, std::int64_t row_index) {
  const int y = frame.y_of(row_index, line_height_);
  if (!frame.exposed(y, line_height_)) return;
  const editor::PieceTable& table = document_->table();
  const editor::layout::RowRef row = layout_->row_at(row_index);
  // The rows of a wrapped line follow each other and share these offsets, so they are looked up
  // once per line.
  if (row.line != frame.line) {
    frame.line = row.line;
    frame.line_start = table.offset_of_line(row.line);
    frame.next_start =
        std::uint64_t{row.line} + 1 < table.line_count() ? table.offset_of_line(row.line + 1) : table.size();
    // The break is taken off the length: "ab\r\n" has 4 bytes and a content of 2. A '\r' is
    // dropped only when a '\n' follows it.
    std::uint64_t content = frame.next_start - std::min(frame.next_start, frame.line_start);
    if (content > 0 && table.at(frame.next_start - 1) == '\n') {
      --content;
      if (content > 0 && table.at(frame.next_start - 2) == '\r') --content;
    }
    frame.content = content;
  }
  const std::uint64_t S = frame.line_start;
  const std::uint64_t A = S + row.start;
  const std::uint64_t B = S + row.end;
  // The offset a fill must go past to count as going on after this row. On a line's last row it
  // lies behind the line break: for "abc\n" at 100, B is 103 and J is 104. On a row that wraps it
  // equals B.
  const std::uint64_t J = row.end >= frame.content ? frame.next_start : B;
  // Takes a byte offset within the line. The sum stays in 64 bits until viewport_x clamps it,
  // since both the scroll and the x can be huge in a long line.
  const auto pixel_x = [&](std::uint64_t byte_in_line) {
    return viewport_x(frame.gutter - frame.h +
                      static_cast<std::int64_t>(layout_->x_at(row.line, row.row, byte_in_line) + row.indent));
  };
  // A long row is filled only where the viewport shows it (a cell more
  // either side): a fill across the rest of it would be measured in vain.
  std::uint64_t shown_a = A;
  std::uint64_t shown_b = B;
  if (layout_->is_long(row.line)) {
    // The viewport's left edge in the row's own xs, less one cell. Below, two cells are added on
    // the right: one to undo this one, one for the margin there.
    const double left = static_cast<double>(frame.h) - row.indent - layout_->cell_width();
    shown_a = std::max(A, S + layout_->byte_at_x(row.line, row.row, left));
    shown_b = std::min(B, S + layout_->byte_at_x(row.line, row.row, left + frame.text_width + 2 * layout_->cell_width()));
  }
  const auto clamp_in_row = [&](std::uint64_t offset) {
    // std::clamp needs its low bound not above its high one, hence the max. The result is an
    // offset within the line, as pixel_x expects.
    return std::clamp(offset, shown_a, std::max(shown_a, shown_b)) - S;
  };

  for (const Fill& fill : frame.fills) {
    const auto [start, end] = fill.range;
    if (end <= A || start >= B) continue;
    if (end < shown_a || start > shown_b) continue;
    const int x1 = pixel_x(clamp_in_row(start));
    // The 1 is taken off because the rectangle's corners are inclusive. Over an empty line at 100,
    // a selection from 50 to 200 clamps at both ends to 100, and the space width alone makes the
    // fill visible.
    const int x2 = pixel_x(clamp_in_row(end)) - 1 + (end > J ? frame.sp : 0);
    painter.fillRect(QRect(QPoint(x1, y), QPoint(x2, y + line_height_ - 1)), fill.colour);
  }

  if (frame.bracket) {
    // At most the pair, kept on the stack: this runs for every painted row.
    std::array<QRect, 2> outlines;
    int outline_count = 0;
    for (const std::uint64_t bracket : {frame.bracket->first, frame.bracket->second}) {
      // Each bracket is tested by itself, as the two can stand on different rows.
      if (bracket < A || bracket >= B) continue;
      // drawRects strokes one pixel beyond the rectangle's right and bottom, so the corners are
      // pulled in by 2. A bracket from x 10 to 18 gets a right corner of 16 and a stroke on 17,
      // inside its own cell.
      outlines[outline_count++] =
          QRect(QPoint(pixel_x(bracket - S), y), QPoint(pixel_x(bracket - S + 1) - 2, y + line_height_ - 2));
    }
    if (outline_count > 0) {
      painter.save();
      painter.setPen(frame.tokens->accent);
      painter.drawRects(outlines.data(), outline_count);
      painter.restore();
    }
  }

  const std::vector<EditorTokenSpan>* spans = spans_of_line(row.line);
  const bool composition_row = frame.composition.valid && frame.composition.row == row_index;
  const int w = composition_row ? frame.composition_width : 0;
  // The row's text is drawn twice under different clips to open a gap at the caret. With the caret
  // at x 200 and a composition 30 wide, the first pass shows what lies left of 200, and the second
  // shows the rest from 230 on, moved right by 30.
  if (composition_row) {
    const int spot = frame.composition.x;
    const int viewport_width = viewport()->width();
    painter.save();
    // With the caret left of the text area, this rectangle has no width and the first pass draws
    // nothing.
    painter.setClipRect(QRect(QPoint(frame.gutter, y), QPoint(std::max(frame.gutter, spot) - 1, y + line_height_ - 1)),
                        Qt::IntersectClip);
    draw_row_text(painter, row, spans, y, frame.gutter, frame.h);
    painter.restore();
    painter.save();
    // Set before the translate, so the clip is in viewport coordinates. After it, the clip would
    // move by w as well.
    painter.setClipRect(QRect(QPoint(spot + w, y), QPoint(spot + w + viewport_width - 1, y + line_height_ - 1)),
                        Qt::IntersectClip);
    painter.translate(w, 0);
    draw_row_text(painter, row, spans, y, frame.gutter, frame.h);
    painter.restore();
    draw_preedit(painter, spot, y, *frame.tokens);
  } else {
    draw_row_text(painter, row, spans, y, frame.gutter, frame.h);
  }

  const std::uint64_t caret_in_line = carets_.primary().position - std::min(carets_.primary().position, S);
  // Markers at or after the caret move with the text behind the composition; those before it, and
  // those on other rows, stay.
  const auto shifted = [&](std::uint64_t byte_in_line) { return composition_row && byte_in_line >= caret_in_line ? w : 0; };
  const qreal mid = y + frame.fh / 2;
  const qreal sp = frame.sp;
  if (frame.whitespace) {
    const double h_in_row = static_cast<double>(frame.h) - row.indent;
    const std::uint64_t b1 = layout_->byte_at_x(row.line, row.row, h_in_row);
    const std::uint64_t b2 = layout_->byte_at_x(row.line, row.row, h_in_row + frame.text_width);
    // One byte more on either side covers characters cut by the viewport's edges. The test for 0
    // keeps the unsigned subtraction from wrapping.
    const std::uint64_t from = std::max(row.start, b1 > 0 ? b1 - 1 : 0);
    const std::uint64_t to = std::min(row.end, b2 + 1);
    QPainterPath dots;
    QPainterPath arrows;
    if (to > from) {
      // Clipped when the row is older than the estimated line starts.
      const std::string bytes = table.substr(S + from, to - from);
      // Runs over the bytes received, which can be fewer than were asked for.
      for (std::uint64_t b = from; b < from + bytes.size(); ++b) {
        const char c = bytes[b - from];
        if (c != ' ' && c != '\t') continue;
        if (frame.whitespace_in_selection_only &&
            std::none_of(frame.selections.begin(), frame.selections.end(),
                         [&](const ByteRange& selection) { return S + b >= selection.first && S + b < selection.second; })) {
          continue;
        }
        const qreal xl = pixel_x(b) + shifted(b);
        // Both edges use the shift of byte b. With that of b + 1, the space just before the caret
        // would be stretched across the composition.
        const qreal xr = pixel_x(b + 1) + shifted(b);
        if (c == ' ') {
          const qreal radius = frame.marker_pen.widthF();
          dots.addEllipse(QPointF((xl + xr) / 2, mid), radius, radius);
        } else {
          // The arrow's tip, measured from the tab's left edge. With sp 8, a tab 32 wide gives
          // max(30, 4.4) = 30; one only 4 wide gives 4.4, so the arrow keeps a readable length and
          // runs past the cell.
          const qreal a = std::max(xr - xl - 0.25 * sp, 0.55 * sp);
          arrows.moveTo(xl + 0.25 * sp, mid);
          arrows.lineTo(xl + a, mid);
          arrows.moveTo(xl + a - 0.3 * sp, mid - 0.3 * sp);
          arrows.lineTo(xl + a, mid);
          arrows.lineTo(xl + a - 0.3 * sp, mid + 0.3 * sp);
        }
      }
    }
    if (!dots.isEmpty() || !arrows.isEmpty()) {
      painter.save();
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.fillPath(dots, frame.marker_colour);
      painter.strokePath(arrows, frame.marker_pen);
      painter.restore();
    }
  }

  // Only a line's last row reaches the content's end, so a wrapped line shows one marker.
  if (eol_markers_visible_ && row.end >= frame.content) {
    if (const std::optional<editor::EolKind> kind = eol_marker_kind(row.line)) {
      const std::uint64_t content_end = std::clamp(frame.content, row.start, row.end);
      // Half a space behind the text. The full w is added because the end of the line can't lie
      // before the caret.
      const qreal ox = pixel_x(content_end) + w + sp / 2;
      QPainterPath mark;
      const auto move = [&](qreal dx, qreal dy) { mark.moveTo(ox + dx * sp, mid + dy * sp); };
      const auto line = [&](qreal dx, qreal dy) { mark.lineTo(ox + dx * sp, mid + dy * sp); };
      // Offsets are in space widths, with y growing downwards: an arrow down for Lf, an arrow
      // going down and then left for Crlf, an arrow left for Cr.
      switch (*kind) {
        case editor::EolKind::Lf:
          move(0, -0.4), line(0, 0.4), line(-0.35, 0.05);
          move(0, 0.4), line(0.35, 0.05);
          break;
        case editor::EolKind::Crlf:
          move(0.3, -0.5), line(0.3, 0.15), line(-0.3, 0.15), line(0.05, -0.2);
          move(-0.3, 0.15), line(0.05, 0.5);
          break;
        case editor::EolKind::Cr:
          move(0.3, 0), line(-0.3, 0), line(0.05, -0.35);
          move(-0.3, 0), line(0.05, 0.35);
          break;
      }
      painter.save();
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.strokePath(mark, frame.marker_pen);
      painter.restore();
    }
  }

  const auto row_width = static_cast<std::int64_t>(layout_->x_at(row.line, row.row, row.end));
  // The widest row only grows here, as wider rows come into view; the indent isn't part of it.
  if (row_width > widest_row_) {
    widest_row_ = row_width;
    frame.widest_grew = true;
  }
}

// Runs after the rows, so carets lie over the text. The cheap byte tests come first, and a
// position is measured only for carets that pass them.
void TextView::paint_carets(QPainter& painter, const PaintFrame& frame) {
  if (!caret_visible_) return;
  // Carets in a long line's columns off the viewport are not measured.
  const auto [shown_from, shown_to] = visible_byte_range();
  for (std::size_t i = 0; i < carets_.carets.size(); ++i) {
    const Caret& caret = carets_.carets[i];
    if (caret.position < frame.painted_from || caret.position > frame.painted_to) continue;
    if (caret.position < shown_from || caret.position > shown_to) continue;
    const CaretSpot spot = caret_spot(caret, frame.folds);
    // A painted line can have wrapped rows above or below the view, so the row needs its own test.
    if (!spot.valid || spot.row < frame.v || spot.row >= frame.end) continue;
    const int y = frame.y_of(spot.row, line_height_);
    if (!frame.exposed(y, line_height_)) continue;
    int x = spot.x;
    // During a composition this caret moves into it, by the width of the text before the
    // composition's cursor. A negative cursor hides it.
    if (i == 0 && !preedit_.isEmpty()) {
      if (preedit_cursor_ < 0) continue;
      x += preedit_width(preedit_cursor_);
    }
    painter.fillRect(QRect(x, y, caret_width_, line_height_), frame.tokens->accent);
  }
}

void TextView::paint_squiggles(QPainter& painter, const PaintFrame& frame) {
  if (diagnostics_.empty()) return;
  const editor::PieceTable& table = document_->table();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const EditorDiagnostic& diagnostic : diagnostics_) {
    if (diagnostic.length == 0 || diagnostic.line < frame.first_line || diagnostic.line > frame.last_line) continue;
    // Severity 0 is drawn in the error colour and 1 in the warning colour; higher values get no
    // squiggle.
    if (diagnostic.severity > 1) continue;
    const auto line = static_cast<editor::LineNumber>(diagnostic.line);
    if (line >= table.line_count() || frame.folds.is_hidden(line)) continue;
    const std::int64_t row_index = layout_->visual_row_of(line, diagnostic.column);
    if (row_index < frame.v || row_index >= frame.end) continue;
    const int y = frame.y_of(row_index, line_height_);
    if (!frame.exposed(y, line_height_)) continue;
    const editor::layout::RowRef row = layout_->row_at(row_index);
    const std::uint64_t from = std::max(diagnostic.column, row.start);
    // The squiggle is cut at the end of the row it starts in: column 70 with length 20, in a row
    // that ends at 80, is drawn from 70 to 80.
    const std::uint64_t to = std::min(diagnostic.column + diagnostic.length, row.end);
    if (to <= from) continue;
    const auto pixel_x = [&](std::uint64_t byte) {
      return viewport_x(frame.gutter - frame.h + static_cast<std::int64_t>(layout_->x_at(line, row.row, byte) + row.indent));
    };
    const int x1 = pixel_x(from);
    const int x2 = pixel_x(to);
    // Also drops a piece whose two ends were clamped to the same far x.
    if (x1 >= x2) continue;
    const int baseline = y + ascent_ + kSquiggleGap;
    QPainterPath path;
    path.moveTo(x1, baseline);
    bool up = true;
    // The peaks alternate, starting upwards, and the last point returns to the baseline at x2
    // whatever is left of a step.
    for (int x = x1 + kSquiggleStep; x < x2; x += kSquiggleStep, up = !up) {
      path.lineTo(x, baseline + (up ? -kSquiggleAmplitude : kSquiggleAmplitude));
    }
    path.lineTo(x2, baseline);
    painter.setPen(QPen(QColor::fromRgb(diagnostic.severity == 0 ? kErrorSquiggle : kWarningSquiggle), 1));
    painter.drawPath(path);
  }
  painter.restore();
}

void TextView::paint_fold_lines(QPainter& painter, const PaintFrame& frame) {
  if (!folding_active() || collapsed_folds_.empty()) return;
  QColor colour = frame.text;
  colour.setAlpha(kFoldLineAlpha);
  for (const editor::FoldRange& fold : collapsed_folds_) {
    // A collapsed fold can itself lie inside another collapsed fold; its header then has no row to
    // underline.
    if (frame.folds.is_hidden(fold.first)) continue;
    const std::int64_t row = layout_->first_visual_row_of(fold.first);
    if (row < frame.v || row >= frame.end) continue;
    const int y = frame.y_of(row, line_height_);
    if (!frame.exposed(y, line_height_)) continue;
    painter.fillRect(QRect(frame.gutter, y + line_height_ - 1, frame.text_width, 1), colour);
  }
}

// Runs after the text area's clip is lifted. A gutter of width 0 paints nothing, not even the
// border.
void TextView::paint_gutter(QPainter& painter, const PaintFrame& frame) {
  const int G = frame.gutter;
  if (G <= 0) return;
  const ThemeTokens& tokens = *frame.tokens;
  painter.fillRect(QRect(0, frame.rect.top(), G, frame.rect.height()), frame.base);
  if (layout_) {
    const editor::PieceTable& table = document_->table();
    const editor::LineNumber primary_line = table.line_at(carets_.primary().position);
    const int breakpoint_column = breakpoint_col_width();
    const int fold_column = fold_marker_width();
    const QFontMetrics metrics(font());
    for (std::int64_t row_index = frame.v; row_index < frame.end; ++row_index) {
      const int y = frame.y_of(row_index, line_height_);
      if (!frame.exposed(y, line_height_)) continue;
      const editor::layout::RowRef row = layout_->row_at(row_index);
      const bool caret_line = row.line == primary_line;
      // Comes before the test for the first row, so the band covers the continuation rows too, as
      // it does in the text area.
      if (caret_line && current_line_visible_) painter.fillRect(QRect(0, y, G, line_height_), tokens.activeLine);
      // The number, dot, triangle, hover fill and diff bars belong to a line's first row; its
      // continuation rows have none.
      if (!row.first_row) continue;
      painter.setPen(caret_line ? tokens.text : tokens.gutter);
      if (line_numbers_visible_) {
        // Lines are counted from 0 and shown from 1. The number's own width is taken off, so
        // numbers of any length end at the same x.
        const QString number = QString::number(std::uint64_t{row.line} + 1);
        painter.drawText(G - kGutterNumberGap - metrics.horizontalAdvance(number), y + ascent_, number);
      }
      if (breakpoint_column != 0 &&
          std::find(breakpoint_lines_.begin(), breakpoint_lines_.end(), row.line) != breakpoint_lines_.end()) {
        // A third of a character but at least 2: a width of 9 gives 3, a width of 5 gives 2.
        const int r = char_width_ / 3 > 2 ? char_width_ / 3 : 2;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(kBreakpointDot));
        painter.drawEllipse(QRect(kGutterLeftMargin + breakpoint_column / 2 - r, y + line_height_ / 2 - r, 2 * r, 2 * r));
        painter.restore();
      }
      if (fold_column != 0 && fold_source_.is_header(table, row.line, kFoldTabWidth)) {
        // The fold column starts where the breakpoint column ends, so a breakpoint column of width
        // 0 moves the triangles left.
        const int cx = kGutterLeftMargin + breakpoint_column + fold_column / 2;
        const int cy = y + line_height_ / 2;
        const int s = std::max(char_width_ / 2, 3) - 1;
        const bool collapsed = std::any_of(collapsed_folds_.begin(), collapsed_folds_.end(),
                                           [&row](const editor::FoldRange& fold) { return fold.first == row.line; });
        // The triangle points right when the fold is collapsed and down when it is open.
        const QPolygon triangle =
            collapsed ? QPolygon({QPoint(cx - s / 2, cy - s), QPoint(cx - s / 2, cy + s), QPoint(cx + s, cy)})
                      : QPolygon({QPoint(cx - s, cy - s / 2), QPoint(cx + s, cy - s / 2), QPoint(cx, cy + s)});
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.gutter);
        painter.drawPolygon(triangle);
        painter.restore();
      }
      // Painted after the number, dot and triangle and so over them, but under the diff bars.
      if (hovered_diff_line_ >= 0 && row.line == static_cast<editor::LineNumber>(hovered_diff_line_)) {
        painter.fillRect(QRect(0, y, G, line_height_), tokens.accentDim);
      }
      // Where several markers cover a line, the later one is painted over the earlier.
      for (const DiffMarker& marker : diff_markers_) {
        if (!marker.covers(row.line)) continue;
        const QColor& colour = marker.kind == DiffMarker::kAdded      ? tokens.add
                               : marker.kind == DiffMarker::kModified ? tokens.warn
                                                                      : tokens.del;
        painter.fillRect(QRect(QPoint(G - kDiffBarLeftInset, y), QPoint(G - kDiffBarRightInset, y + line_height_ - 1)),
                         colour);
      }
    }
  }
  // The border is drawn after the rows because their bands fill the gutter's whole width,
  // including its last pixel column.
  painter.setPen(QPen(tokens.border, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter.drawLine(G - 1, frame.rect.top(), G - 1, frame.rect.bottom() + 1);
}

}  // namespace kiv_app
