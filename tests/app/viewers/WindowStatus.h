// The viewers' window tests read the status bar as the user does: the
// texts of its segments, left to right.
//
//   QVERIFY(window_status::texts(window).contains(QStringLiteral("Ln 1, Col 1")));
#pragma once

#include <QStringList>

#include "app/shell/MainWindow.h"
#include "app/widgets/EditorStatusBar.h"

namespace window_status {

inline QStringList texts(const kiv_app::MainWindow& window) {
  QStringList texts;
  for (const kiv_app::EditorStatusBar::Seg& segment : window.findChild<kiv_app::EditorStatusBar*>()->build_segments())
    texts << segment.text;
  return texts;
}

}  // namespace window_status
