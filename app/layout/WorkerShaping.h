// What a layout or row-count task shapes with, copied out of the text view
// on the GUI thread, and the shaping objects a task builds from it on its
// pool thread. Every task makes its own QFont, measurer, segmenter and
// shaper, so no font object is ever shared between threads.
//
//   WorkerShaping shaping(request.shaping);          // on the pool thread
//   ParagraphLayout rows = shaping.layout(line, request.stamps.wrap_width);
//
// Paragraphs of up to kMaxShapedParagraphBytes go through Qt's shaper;
// longer ones are counted in cells as the layout manager lays them out
// (editor/layout/Columns.h), so one huge line costs a worker one pass.
// Row counts of printable ASCII come from cached advances where they can
// (AsciiWrapCounter), shaping only the lines it leaves.
#pragma once

#include <QFont>
#include <QString>

#include <cstdint>
#include <string_view>

#include "app/layout/AsciiWrapCounter.h"
#include "app/layout/QtParagraphShaper.h"
#include "app/layout/QtWidthMeasurer.h"
#include "editor/layout/ParagraphLayout.h"

namespace kiv_app {

// The layout manager's stamps a request is made under; its result carries
// them back, and the manager refuses it when any differs from its own.
struct LayoutStamps {
  std::uint64_t text_version = 0;
  std::uint64_t measurer_generation = 0;  // of the view's width measurer
  float wrap_width = 0.f;                 // the effective wrap width, px
  std::uint64_t indent_stamp = 0;         // of the wrap indent mode
};

// The view's font and layout settings.
struct ShapingSettings {
  QString font;  // QFont::toString of the view's font
  int tab_width = 4;
  bool ligatures = true;
  bool cell_grid = false;
  editor::layout::WrapIndentMode indent_mode = editor::layout::WrapIndentMode::None;
};

class WorkerShaping {
 public:
  explicit WorkerShaping(const ShapingSettings& settings);
  WorkerShaping(const WorkerShaping&) = delete;
  WorkerShaping& operator=(const WorkerShaping&) = delete;

  // Rows of one line (no terminator) at `wrap_width`.
  editor::layout::ParagraphLayout layout(std::string_view line, float wrap_width);
  // The number of rows layout would give, at least 1.
  int row_count(std::string_view line, float wrap_width);

 private:
  static QFont task_font(const ShapingSettings& settings);

  QFont font_;
  int tab_width_;
  editor::layout::WrapIndentMode indent_mode_;
  QtWidthMeasurer measurer_;
  QtParagraphShaper shaper_;
  AsciiWrapCounter counter_;
};

}  // namespace kiv_app
