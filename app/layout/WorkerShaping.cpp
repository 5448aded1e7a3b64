/*
 * Sets up the font and measuring tools for one request's settings, then picks a route for each
 * line by its byte length. Lines above kLongParagraphBytes are counted by cell arithmetic and get
 * only a placeholder layout; a line of exactly that length still goes to the shaper.
 */
#include "app/layout/WorkerShaping.h"

#include <algorithm>
#include <limits>

#include "app/layout/FontTraits.h"
#include "editor/layout/Columns.h"
#include "editor/layout/Wrap.h"

namespace kiv_app {

QFont WorkerShaping::task_font(const ShapingSettings& settings) {
  QFont font;
  font.fromString(settings.font);
  if (!settings.ligatures) disable_ligatures(font);
  return font;
}

// The measurer, shaper and counter are built from font_, so it has to be declared before them.
WorkerShaping::WorkerShaping(const ShapingSettings& settings)
    : font_(task_font(settings)),
      tab_width_(settings.tab_width),
      indent_mode_(settings.indent_mode),
      measurer_(font_),
      shaper_(font_, settings.tab_width, settings.cell_grid),
      counter_(font_, settings.tab_width) {}

editor::layout::ParagraphLayout WorkerShaping::layout(std::string_view line, float wrap_width) {
  if (line.size() > editor::layout::kLongParagraphBytes) {
    // The layout manager lays long paragraphs out in cells itself and takes
    // no layout for them.
    editor::layout::ParagraphLayout placeholder;
    placeholder.rows.emplace_back();
    return placeholder;
  }
  return shaper_.layout(line, wrap_width, indent_mode_);
}

int WorkerShaping::row_count(std::string_view line, float wrap_width) {
  if (line.size() > editor::layout::kLongParagraphBytes) {
    // The rows the layout manager gives the paragraph in cells.
    const std::uint64_t cells = editor::layout::tally_bytes(line, 0, line.size()).cells_with_tabs(tab_width_);
    const float indent = editor::layout::wrap_indent_px(line, wrap_width, measurer_.space_advance(), tab_width_,
                                                        indent_mode_);
    const std::uint64_t rows =
        editor::layout::cell_rows(wrap_width, editor::layout::long_paragraph_cell_width(measurer_), indent)
            .rows_for(cells);
    // Clamped before the cast, as a 64-bit row count may exceed what int holds.
    return static_cast<int>(std::min<std::uint64_t>(rows, std::numeric_limits<int>::max()));
  }
  // The same inputs the shaper uses for its own indent, so both ways of counting below wrap
  // continuation rows at the same width.
  const float indent = editor::layout::wrap_indent_px(line, wrap_width, static_cast<float>(shaper_.space_advance()),
                                                     tab_width_, indent_mode_);
  // An empty optional means the counter gave no answer for this line; the shaper then breaks it
  // with Qt to count the rows.
  if (const std::optional<int> rows = counter_.rows(line, wrap_width, indent)) return *rows;
  return shaper_.line_count(line, wrap_width, indent_mode_);
}

}  // namespace kiv_app
