#include "app/layout/WorkerShaping.h"

#include "app/layout/FontTraits.h"
#include "editor/layout/Wrap.h"

namespace kiv_app {

QFont WorkerShaping::task_font(const ShapingSettings& settings) {
  QFont font;
  font.fromString(settings.font);
  if (!settings.ligatures) disable_ligatures(font);
  return font;
}

WorkerShaping::WorkerShaping(const ShapingSettings& settings)
    : font_(task_font(settings)),
      tab_width_(settings.tab_width),
      indent_mode_(settings.indent_mode),
      mono_(settings.cell_grid && is_monospace(font_)),
      measurer_(font_),
      shaper_(font_, settings.tab_width, settings.cell_grid) {}

editor::layout::ParagraphLayout WorkerShaping::layout(std::string_view line, float wrap_width) {
  if (line.size() > kMaxShapedParagraphBytes) {
    return editor::layout::wrap_paragraph(line, wrap_width, measurer_, segmenter_, tab_width_, indent_mode_, mono_);
  }
  return shaper_.layout(line, wrap_width, indent_mode_);
}

int WorkerShaping::row_count(std::string_view line, float wrap_width) {
  if (line.size() > kMaxShapedParagraphBytes) {
    return editor::layout::wrap_row_count(line, wrap_width, measurer_, segmenter_, tab_width_, indent_mode_, mono_);
  }
  return shaper_.line_count(line, wrap_width, indent_mode_);
}

}  // namespace kiv_app
