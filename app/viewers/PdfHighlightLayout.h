// Where the PDF view's pages lie and how search results become line bands,
// so that highlights can be painted over the pages Qt PDF's QPdfView draws.
// layout_pages follows the view's own layout rules for its zoom and page
// modes; merge_into_lines turns the many rectangles of one result (one per
// glyph run) into one band per text line. Pure functions, no widgets.
//
//   const QHash<int, PageSlot> places = layout_pages(input);
//   const PageSlot& slot = places[page];
//   QRectF on_screen(slot.rect.topLeft() + r.topLeft() * slot.scale, r.size() * slot.scale);
//
// Rounding is half away from zero throughout, as std::lround does.
#pragma once

#include <QHash>
#include <QList>
#include <QMargins>
#include <QPdfView>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace kiv_app::pdf_highlight {

// What layout_pages needs of the view, copied before the call.
struct LayoutInput {
  QList<QSizeF> page_sizes;  // in points, index = 0-based page
  double screen_scale = 1.0;  // pixels per point at zoom 1
  QPdfView::ZoomMode zoom_mode = QPdfView::ZoomMode::Custom;
  double zoom_factor = 1.0;  // used in Custom mode
  QSize viewport;
  QMargins margins;
  int page_spacing = 0;
  QPdfView::PageMode page_mode = QPdfView::PageMode::MultiPage;
  int current_page = 0;  // used in SinglePage mode

  friend bool operator==(const LayoutInput&, const LayoutInput&) = default;
};

// The place of one page: its rectangle in content pixels (before
// scrolling) and the pixels one point takes on it.
struct PageSlot {
  QRect rect;
  double scale = 0;

  friend bool operator==(const PageSlot&, const PageSlot&) = default;
};

// One slot per laid-out page: every page in MultiPage mode, the current one
// in SinglePage mode. Empty for a current page below 0 in SinglePage mode
// and for a range that ends past the page sizes.
QHash<int, PageSlot> layout_pages(const LayoutInput& input);

// The bands of one result's rectangles (in points), sorted by top. Two
// rectangles share a band when they overlap vertically by more than half
// the smaller height.
QList<QRectF> merge_into_lines(const QList<QRectF>& rectangles);

}  // namespace kiv_app::pdf_highlight
