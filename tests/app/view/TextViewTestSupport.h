// A text view the view tests share: offscreen, no frame, no horizontal
// scroll bar (so the viewport is exactly the rows asked for), a fixed
// monospace font, and documents of numbered lines.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QtTest>

#include <string>

#include "app/view/TextView.h"

namespace view_test {

inline QFont fixed_font() {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(14);
  return font;
}

// "line 0\nline 1\n..." without a final line break.
inline std::string numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i > 0 ? "\n" : "") + std::string("line ") + std::to_string(i);
  return text;
}

// Shows the view with a viewport of `rows` whole rows and `width` px.
inline bool show_with_rows(kiv_app::TextView& view, int rows, int width = 600) {
  view.setFrameShape(QFrame::NoFrame);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.set_font_override(fixed_font());
  view.resize(width, rows * view.line_height());
  view.show();
  return QTest::qWaitForWindowExposed(&view) && view.viewport()->height() == rows * view.line_height();
}

}  // namespace view_test
