// Soft wrap of one paragraph with Qt's own line breaking and shaping, giving
// the core's ParagraphLayout directly: rows, their grapheme boundaries as x
// positions and byte offsets, and the continuation indent. Layout and
// row-count tasks build one per request from the request's font and use it
// for paragraphs of up to kMaxShapedParagraphBytes; longer ones go to the
// core's chunked wrap. With the cell grid on and a monospaced font, clusters
// are snapped to whole cells (CellSnapCache). Not shared between threads.
//
//   QtParagraphShaper shaper(font, 4, false);
//   ParagraphLayout rows = shaper.layout(line_text, 640.f, WrapIndentMode::Same);
#pragma once

#include <QFont>

#include <cstddef>
#include <string_view>

#include "app/layout/CellSnapCache.h"
#include "editor/layout/Columns.h"
#include "editor/layout/ParagraphLayout.h"

namespace kiv_app {

// The longest paragraph the shaper is used for: longer ones the layout
// manager lays out in cells.
inline constexpr std::size_t kMaxShapedParagraphBytes = editor::layout::kLongParagraphBytes;

class QtParagraphShaper {
 public:
  QtParagraphShaper(const QFont& font, int tab_width, bool cell_grid);

  // Rows of `text` (UTF-8, no line terminator) at `wrap_width` px; row 0
  // starts at x 0, later rows at the indent of `mode` (at most half the
  // width). Never empty: "" is one row 0-0 with boundaries [0]. The three
  // stamps are left 0. Bytes that form no character count one cluster each.
  editor::layout::ParagraphLayout layout(std::string_view text, float wrap_width, editor::layout::WrapIndentMode mode);
  // The number of rows layout would give (at least 1), without building them.
  int line_count(std::string_view text, float wrap_width, editor::layout::WrapIndentMode mode);

  double space_advance() const { return space_advance_; }
  // The space advance with the cell grid on a monospaced font, else 0.
  double cell_width() const { return cell_width_; }

 private:
  QFont font_;
  int tab_width_;
  double space_advance_;
  double cell_width_;
  CellSnapCache snap_;
};

}  // namespace kiv_app
