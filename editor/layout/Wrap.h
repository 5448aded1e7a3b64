// Soft wrap of one paragraph into visual rows at a pixel width, with no GUI
// dependency: the caller passes the width measurer and grapheme segmenter.
// The layout manager wraps paragraphs it needs at once; the text view's
// workers wrap long paragraphs and count rows off the GUI thread.
//
// Text is segmented on demand in chunks of kWrapChunkBytes (extended to the
// next character start), so the working state is one chunk plus the clusters
// of the row being built however long the paragraph is; only the finished
// rows grow with it. Stateless; safe on any thread as far as the measurer and
// segmenter are.
#pragma once

#include <cstddef>
#include <string_view>

#include "editor/layout/GraphemeSegmenter.h"
#include "editor/layout/ParagraphLayout.h"
#include "editor/layout/WidthMeasurer.h"

namespace editor::layout {

inline constexpr std::size_t kWrapChunkBytes = 262144;

// Rows of `text` (a paragraph without "\n" and without a trailing "\r") at
// `width` px. A row's first cluster is always placed however wide, so a
// width of 0 gives one row per cluster of positive width. Rows break after
// the last break opportunity that fits, else between clusters. Tabs advance
// to the next multiple of tab_width spaces measured from the row's text
// start; with `cell_grid` every other cluster takes whole space advances
// (cells_for_cluster). Never returns an empty `rows`.
ParagraphLayout wrap_paragraph(std::string_view text, float width, const IWidthMeasurer& measurer,
                               const IGraphemeSegmenter& segmenter, int tab_width,
                               WrapIndentMode indent_mode, bool cell_grid);

// The number of rows wrap_paragraph makes (at least 1), without building them.
int wrap_row_count(std::string_view text, float width, const IWidthMeasurer& measurer,
                   const IGraphemeSegmenter& segmenter, int tab_width, WrapIndentMode indent_mode,
                   bool cell_grid);

// The x at which continuation rows start: with Same the width of the
// paragraph's leading spaces and tabs (tabs to the next multiple of
// tab_width spaces), with Deep that plus tab_width spaces, with None 0;
// never more than half of `width` and never below 0. The Qt paragraph
// shaper indents by the same rule.
float wrap_indent_px(std::string_view text, float width, float space_advance, int tab_width, WrapIndentMode mode);

namespace detail {

// wrap_paragraph with the segmentation chunk as a parameter (values below 1
// count as 1). A cluster the segmenter sees cut by a chunk end comes out as
// two clusters with no break opportunity between them.
ParagraphLayout wrap_paragraph_chunked(std::string_view text, float width, const IWidthMeasurer& measurer,
                                       const IGraphemeSegmenter& segmenter, int tab_width,
                                       std::size_t chunk_bytes, WrapIndentMode indent_mode, bool cell_grid);

}  // namespace detail
}  // namespace editor::layout
