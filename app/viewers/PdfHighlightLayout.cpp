/*
 * Computes page rectangles and highlight bands from plain values. layout_pages sizes each page
 * with size_page, then places the pages in a second pass, since centring needs the widest of them.
 * merge_into_lines joins rectangles that one_line puts on the same text line until no two bands
 * qualify. Neither keeps state between calls, so a changed zoom, viewport or margin needs a new
 * layout.
 */
#include "app/viewers/PdfHighlightLayout.h"

#include <algorithm>
#include <cmath>

namespace kiv_app::pdf_highlight {

namespace {

int rounded(double value) { return static_cast<int>(std::lround(value)); }

// The size of a page of `points` and the pixels per point on it.
PageSlot size_page(const QSizeF& points, const LayoutInput& input) {
  const double s = input.screen_scale;
  const int available_width = input.viewport.width() - input.margins.left() - input.margins.right();
  PageSlot slot;
  switch (input.zoom_mode) {
    case QPdfView::ZoomMode::FitInView: {
      // The page is rounded to whole pixels before it is fitted. A 600 x 800 base in a space of
      // 300 x 500 becomes 300 x 400, which gives a factor of 0.5.
      const QSize base(rounded(points.width() * s), rounded(points.height() * s));
      const QSize fitted =
          base.scaled(QSize(available_width, input.viewport.height() - input.page_spacing), Qt::KeepAspectRatio);
      const double factor = base.width() > 0 ? double(fitted.width()) / base.width() : 0;
      slot.rect = QRect(QPoint(0, 0), fitted);
      slot.scale = factor * s;
      break;
    }
    case QPdfView::ZoomMode::FitToWidth: {
      const int base_width = rounded(points.width() * s);
      const double factor = base_width > 0 ? double(available_width) / base_width : 0;
      // The height is rounded at zoom 1 and again after scaling; dropping the inner rounding could
      // shift a page by a pixel, and with it every page below.
      slot.rect = QRect(0, 0, rounded(factor * base_width), rounded(factor * rounded(points.height() * s)));
      slot.scale = factor * s;
      break;
    }
    default: {
      const double z = input.zoom_factor;
      slot.rect = QRect(0, 0, rounded(points.width() * s * z), rounded(points.height() * s * z));
      slot.scale = z * s;
      break;
    }
  }
  return slot;
}

bool one_line(const QRectF& a, const QRectF& b) {
  // Negative when the two are apart vertically. For heights 10 and 4 the overlap must exceed 2, so
  // a small raised glyph can still join its line.
  const double overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
  return overlap > 0.5 * std::min(a.height(), b.height());
}

}  // namespace

QHash<int, PageSlot> layout_pages(const LayoutInput& input) {
  const int count = static_cast<int>(input.page_sizes.size());
  int first = 0;
  int last = count - 1;
  if (input.page_mode == QPdfView::PageMode::SinglePage) {
    if (input.current_page < 0) return {};
    first = last = input.current_page;
  }
  // An empty document in MultiPage mode gets past this with last = -1; the loop then does not run
  // and the result is empty.
  if (last >= count) return {};

  QList<QPair<int, PageSlot>> sized;
  int widest = 0;
  for (int page = first; page <= last; ++page) {
    sized.append({page, size_page(input.page_sizes[page], input)});
    widest = std::max(widest, sized.back().second.rect.width());
  }

  const int content_width = widest + input.margins.left() + input.margins.right();
  const int span = std::max(input.viewport.width(), content_width);
  QHash<int, PageSlot> places;
  int top = input.margins.top();
  for (auto& [page, slot] : sized) {
    // In a viewport 1000 wide with a widest page of 600 and side margins of 10, the span is 1000:
    // the 600 page starts at x = 200, a 400 page at x = 300.
    slot.rect.moveTo((span - slot.rect.width()) / 2, top);
    top += slot.rect.height() + input.page_spacing;
    places.insert(page, slot);
  }
  return places;
}

QList<QRectF> merge_into_lines(const QList<QRectF>& rectangles) {
  // Most results are one run of glyphs: shared, not copied.
  if (rectangles.size() < 2) return rectangles;
  QList<QRectF> bands;
  bands.reserve(rectangles.size());
  for (const QRectF& rect : rectangles) {
    auto band = std::find_if(bands.begin(), bands.end(), [&](const QRectF& b) { return one_line(b, rect); });
    if (band != bands.end())
      *band = band->united(rect);
    else
      bands.append(rect);
  }
  // A band that grew may now share a line with one it did not before.
  for (bool merged = true; merged;) {
    // The search starts afresh after each union, as the indexes and the grown band are no longer
    // those it began with. Each union removes one band, so the loop ends.
    merged = false;
    for (qsizetype i = 0; i < bands.size() && !merged; ++i)
      for (qsizetype j = i + 1; j < bands.size() && !merged; ++j)
        if (one_line(bands[i], bands[j])) {
          bands[i] = bands[i].united(bands[j]);
          bands.removeAt(j);
          merged = true;
        }
  }
  std::sort(bands.begin(), bands.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
  return bands;
}

}  // namespace kiv_app::pdf_highlight
