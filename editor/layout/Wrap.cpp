#include "editor/layout/Wrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "editor/layout/Cells.h"

namespace editor::layout {
namespace {

// What one wrap call measures with. The space advance is read once: it only
// changes with the font, and a font change restamps every layout anyway.
struct Metrics {
  const IWidthMeasurer& measurer;
  int tab_width;
  bool cell_grid;
  float space;
};

float tab_advance(float space, int tab_width, float x) {
  const float stop = space * static_cast<float>(tab_width);
  if (!(stop > 0.f)) return space;
  return std::floor(x / stop) * stop + stop - x;
}

// The one rule every width of a row is summed with; x is the running width
// of the row's text before the cluster.
float cluster_advance(const Metrics& metrics, std::string_view cluster, float x) {
  if (cluster.size() == 1 && cluster[0] == '\t') return tab_advance(metrics.space, metrics.tab_width, x);
  if (metrics.cell_grid) return metrics.space * static_cast<float>(cells_for_cluster(cluster));
  return metrics.measurer.advance(cluster);
}

// The clusters segmented but not yet emitted: the live ones are
// clusters[head..]. Emitting a row only moves `head`; the emitted prefix is
// erased before the next chunk is appended, so the storage never holds more
// than the current row plus one chunk's clusters, and once it has grown to
// that size no further allocation happens.
struct Pending {
  std::vector<GraphemeInfo> clusters;
  std::size_t head = 0;

  std::size_t size() const { return clusters.size() - head; }
  const GraphemeInfo& operator[](std::size_t i) const { return clusters[head + i]; }
  void drop_front(std::size_t n) { head += n; }
};

std::string_view cluster_text(std::string_view text, const GraphemeInfo& cluster) {
  return text.substr(cluster.offset, cluster.length);
}

// Width of the first `count` pending clusters measured from x = 0.
float measure_run(std::string_view text, const Pending& pending, std::size_t count, const Metrics& metrics) {
  float x = 0.f;
  for (std::size_t i = 0; i < count; ++i) x += cluster_advance(metrics, cluster_text(text, pending[i]), x);
  return x;
}

// Breaks `text` into rows and hands each to `emit(pending, n, row_start,
// first_row)`, where the row is the first n pending clusters. Segments on
// demand and drops each emitted row's clusters from the front at once.
template <class Emit>
void wrap_core(std::string_view text, float width, const Metrics& metrics, const IGraphemeSegmenter& segmenter,
               std::size_t chunk_bytes, float indent_px, Emit&& emit) {
  const std::uint64_t length = text.size();
  const std::uint64_t chunk = std::max<std::size_t>(chunk_bytes, 1);
  Pending pending;
  std::uint64_t pos = 0;

  auto ensure = [&](std::size_t index) {
    while (pending.size() <= index && pos < length) {
      std::uint64_t end = std::min(pos + chunk, length);
      while (end < length && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      const std::string_view piece = text.substr(pos, end - pos);
      pending.clusters.erase(pending.clusters.begin(),
                             pending.clusters.begin() + static_cast<std::ptrdiff_t>(pending.head));
      pending.head = 0;
      const std::size_t first_new = pending.clusters.size();
      // A chunk has at most one cluster per byte. Room for that up front
      // keeps the storage from doubling past the row plus one chunk.
      const std::size_t needed = first_new + piece.size();
      if (pending.clusters.capacity() < needed) pending.clusters.reserve(needed + needed / 8);
      segmenter.segment(piece, pending.clusters);
      for (std::size_t i = first_new; i < pending.clusters.size(); ++i) {
        GraphemeInfo& info = pending.clusters[i];
        // A segmenter outside its contract must not make us read past the chunk.
        info.offset = std::min<std::uint64_t>(info.offset, piece.size());
        info.length = std::min<std::uint64_t>(info.length, piece.size() - info.offset);
        info.offset += pos;
      }
      pos = end;
    }
    return pending.size() > index;
  };

  std::size_t placed = 0;
  float x = 0.f;
  std::optional<std::size_t> last_break;
  std::uint64_t row_start = 0;
  bool first_row = true;
  while (ensure(placed)) {
    const GraphemeInfo& next = pending[placed];
    const float limit = first_row ? width : width - indent_px;
    const float new_x = x + cluster_advance(metrics, cluster_text(text, next), x);
    if (x > 0.f && new_x > limit) {
      const std::size_t n = last_break ? *last_break + 1 : placed;
      emit(pending, n, row_start, first_row);
      row_start = pending[n].offset;
      pending.drop_front(n);
      placed -= n;
      x = measure_run(text, pending, placed, metrics);
      first_row = false;
      last_break.reset();
      continue;
    }
    if (next.break_after) last_break = placed;
    x = new_x;
    ++placed;
  }
  emit(pending, pending.size(), row_start, first_row);
}

ParagraphLayout wrap_impl(std::string_view text, float width, const IWidthMeasurer& measurer,
                          const IGraphemeSegmenter& segmenter, int tab_width, std::size_t chunk_bytes,
                          WrapIndentMode indent_mode, bool cell_grid) {
  const Metrics metrics{measurer, tab_width, cell_grid, measurer.space_advance()};
  ParagraphLayout layout;
  layout.font_generation = measurer.generation();
  layout.width = width;
  layout.indent_px = wrap_indent_px(text, width, metrics.space, tab_width, indent_mode);
  const float indent_px = layout.indent_px;
  wrap_core(text, width, metrics, segmenter, chunk_bytes, indent_px,
            [&](const Pending& pending, std::size_t n, std::uint64_t row_start, bool first_row) {
              VisualLine row;
              row.start = row_start;
              row.indent = first_row ? 0.f : indent_px;
              row.xs.reserve(n + 1);
              row.offsets.reserve(n + 1);
              row.xs.push_back(0.f);
              row.offsets.push_back(row_start);
              float x = 0.f;
              for (std::size_t i = 0; i < n; ++i) {
                const GraphemeInfo& cluster = pending[i];
                x += cluster_advance(metrics, cluster_text(text, cluster), x);
                row.xs.push_back(x);
                row.offsets.push_back(cluster.offset + cluster.length);
              }
              row.end = row.offsets.back();
              row.width = x;
              layout.rows.push_back(std::move(row));
            });
  return layout;
}

}  // namespace

float wrap_indent_px(std::string_view text, float width, float space_advance, int tab_width, WrapIndentMode mode) {
  if (mode != WrapIndentMode::Same && mode != WrapIndentMode::Deep) return 0.f;
  float w = 0.f;
  for (char byte : text) {
    if (byte == ' ') {
      w += space_advance;
    } else if (byte == '\t') {
      w += tab_advance(space_advance, tab_width, w);
    } else {
      break;
    }
  }
  if (mode == WrapIndentMode::Deep) w += static_cast<float>(tab_width) * space_advance;
  const float capped = std::min(w, 0.5f * width);
  return capped < 0.f ? 0.f : capped;
}

namespace detail {

ParagraphLayout wrap_paragraph_chunked(std::string_view text, float width, const IWidthMeasurer& measurer,
                                       const IGraphemeSegmenter& segmenter, int tab_width,
                                       std::size_t chunk_bytes, WrapIndentMode indent_mode, bool cell_grid) {
  return wrap_impl(text, width, measurer, segmenter, tab_width, chunk_bytes, indent_mode, cell_grid);
}

}  // namespace detail

ParagraphLayout wrap_paragraph(std::string_view text, float width, const IWidthMeasurer& measurer,
                               const IGraphemeSegmenter& segmenter, int tab_width, WrapIndentMode indent_mode,
                               bool cell_grid) {
  return wrap_impl(text, width, measurer, segmenter, tab_width, kWrapChunkBytes, indent_mode, cell_grid);
}

int wrap_row_count(std::string_view text, float width, const IWidthMeasurer& measurer,
                   const IGraphemeSegmenter& segmenter, int tab_width, WrapIndentMode indent_mode,
                   bool cell_grid) {
  const Metrics metrics{measurer, tab_width, cell_grid, measurer.space_advance()};
  const float indent_px = wrap_indent_px(text, width, metrics.space, tab_width, indent_mode);
  std::uint64_t rows = 0;
  wrap_core(text, width, metrics, segmenter, kWrapChunkBytes, indent_px,
            [&](const Pending&, std::size_t, std::uint64_t, bool) { ++rows; });
  return static_cast<int>(std::min<std::uint64_t>(rows, std::numeric_limits<int>::max()));
}

}  // namespace editor::layout
