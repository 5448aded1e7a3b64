// The records of soft wrap: one grapheme cluster as the segmenter reports it,
// one visual row, and the rows of one paragraph (a document line without its
// line terminator). The wrapper produces them; the layout cache, the layout
// manager and the text view's workers store and pass them around.
//
//   ParagraphLayout layout = wrap_paragraph(text, 640.f, measurer, segmenter, 4,
//                                           WrapIndentMode::Same, false);
//   for (const VisualLine& row : layout.rows) draw(text.substr(row.start, row.end - row.start));
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace editor::layout {

// Where continuation rows of a paragraph start.
enum class WrapIndentMode : std::int32_t {
  None = 0,  // at x = 0
  Same = 1,  // aligned with the paragraph's leading whitespace
  Deep = 2,  // leading whitespace plus one tab width
};

// The settings store keeps the mode as "none", "same" or "deep".
inline WrapIndentMode wrap_indent_mode_from_setting(std::string_view value) {
  if (value == "same") return WrapIndentMode::Same;
  if (value == "deep") return WrapIndentMode::Deep;
  return WrapIndentMode::None;
}

inline const char* wrap_indent_mode_setting(WrapIndentMode mode) {
  switch (mode) {
    case WrapIndentMode::Same: return "same";
    case WrapIndentMode::Deep: return "deep";
    case WrapIndentMode::None: break;
  }
  return "none";
}

// One grapheme cluster of the text handed to a segmenter.
struct GraphemeInfo {
  std::uint64_t offset = 0;  // byte offset in the segmented text
  std::uint64_t length = 0;  // byte length
  bool break_after = false;  // a line-break opportunity follows the cluster
};

// One visual row. `xs` and `offsets` always have the same size, one more than
// the row's clusters: xs[0] = 0 and xs.back() = width; offsets[0] = start and
// offsets.back() = end. x values are measured from the row's text start.
struct VisualLine {
  std::uint64_t start = 0;  // paragraph byte offset of the row's first byte
  std::uint64_t end = 0;    // just past the row's last cluster; start for an empty row
  float width = 0.f;        // sum of the row's cluster advances
  float indent = 0.f;       // x of the row's text: 0 on row 0, indent_px after
  std::vector<float> xs;
  std::vector<std::uint64_t> offsets;
};

// The rows of one paragraph, never empty, with the stamps it was made under.
struct ParagraphLayout {
  std::uint64_t layout_epoch = 0;     // the layout manager's epoch; 0 from the wrapper
  std::uint64_t font_generation = 0;  // the measurer's generation() when wrapping began
  std::uint64_t indent_stamp = 0;     // the manager's indent stamp; 0 from the wrapper
  float width = 0.f;                  // the wrap width the rows were made for
  float indent_px = 0.f;              // indent of continuation rows
  std::vector<VisualLine> rows;

  // All four stamps equal the given ones, the width compared exactly.
  bool made_under(std::uint64_t epoch, float wrap_width, std::uint64_t generation, std::uint64_t stamp) const {
    return layout_epoch == epoch && width == wrap_width && font_generation == generation && indent_stamp == stamp;
  }
};

}  // namespace editor::layout
