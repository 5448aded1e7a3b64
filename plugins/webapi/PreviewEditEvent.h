// One edit made inside a Markdown preview page, as the preview provider hands
// it to the editor: the page opened or closed its block editor, or replaced a
// run of source lines.
//
//   provider->set_edit_handler(view, [](const PreviewEditEvent& event) {
//     if (event.kind == PreviewEditEvent::Edit) replace_lines(event.line_start, event.line_end, event.text);
//   });
//
// Qt values only; shared by the application and the web plug-ins.
#pragma once

#include <QString>

struct PreviewEditEvent {
  enum Kind : int { Begin = 0, End = 1, Edit = 2 };

  Kind kind = Begin;
  // The first replaced source line, 0-based.
  int line_start = 0;
  // The line after the last replaced one.
  int line_end = 0;
  // The new source of those lines; empty for Begin and End.
  QString text;
};
