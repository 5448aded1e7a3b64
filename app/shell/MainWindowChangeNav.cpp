// Edit > Go to Next Change and Go to Previous Change.
#include <QStatusBar>

#include "app/editor/EditorWidget.h"
#include "app/shell/MainWindow.h"
#include "app/vcs/VcsHostCalls.h"

namespace kiv_app {

void MainWindow::on_action_next_change() { report_change_navigation(true); }

void MainWindow::on_action_prev_change() { report_change_navigation(false); }

void MainWindow::report_change_navigation(bool forward) {
  QString text;
  if (EditorWidget* editor = current_editor()) {
    ChangeNavResult result{};
    if (forward)
      editor->goto_next_change(result);
    else
      editor->goto_prev_change(result);
    text = result.moved ? tr("Change %1 of %2").arg(result.index).arg(result.count) : tr("No changes in the file");
  } else {
    text = tr("Change navigation is available in the text editor");
  }
  statusBar()->showMessage(text, kStatusMessageMs);
}

}  // namespace kiv_app
