// The row count of a soft-wrapped line of printable ASCII, without shaping
// it: from the advances of the font's ASCII glyphs, measured once, and Qt's
// own break opportunities, which are looked up only for a line that does
// not fit in one row. It follows Qt's line breaking as QtParagraphShaper
// uses it (words end at break opportunities and after white space; white
// space at a row's end hangs; a word wider than an empty row is broken
// between characters; tabs advance to the next stop from the row's start),
// so the counts equal QtParagraphShaper::line_count. Where the font does not
// lay ASCII out by its advances alone (a proportional font, kerning that
// shows), and where a row would end so close to the width that a glyph's
// ink past its advance could decide, it gives no answer and the caller
// shapes the line.
//
//   const AsciiWrapCounter counter(font, tab_width);
//   std::optional<int> rows = counter.rows(line, 640.f, indent);  // else shape it
//
// Made per row-count task from the task's own font; not shared between
// threads.
#pragma once

#include <QFont>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv_app {

class AsciiWrapCounter {
 public:
  AsciiWrapCounter(const QFont& font, int tab_width);

  // Whether the font passed its measurement: otherwise rows() never answers.
  bool usable() const { return usable_; }

  // The rows of `text` (no line terminator) at `wrap_width` px, rows after
  // the first `indent` px narrower; nothing when `text` holds anything but
  // printable ASCII and tabs, or when shaping must decide.
  std::optional<int> rows(std::string_view text, float wrap_width, float indent) const;

 private:
  struct Fill;
  // The next tab stop after `x`.
  std::int64_t tab_after(std::int64_t x) const;

  QFont font_;
  bool usable_ = false;
  std::array<std::int64_t, 128> advance_{};  // of each ASCII character, 1/64 px as Qt lays out
  std::int64_t tab_stop_ = 0;                // 1/64 px
  std::int64_t widest_ = 0;                  // the widest advance
  // A decision closer to the width than this is left to the shaper: the ink
  // of a glyph may reach past its advance by up to this much, and widths
  // convert to 1/64 px with rounding.
  std::int64_t margin_ = 1;
};

}  // namespace kiv_app
