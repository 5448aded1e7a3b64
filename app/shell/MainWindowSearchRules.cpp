#include "app/shell/MainWindow.h"

#include <QApplication>
#include <QStatusBar>
#include <QTimer>

#include "app/search/SearchRuleFiles.h"

namespace kiv_app {

void MainWindow::connect_search_rule_files() {
  SearchRuleFiles* files = SearchRuleFiles::instance();
  // Every window hears the signal; one of them is enough to tell the user.
  connect(files, &SearchRuleFiles::readFailed, this, [this](const RuleFileError& error) {
    if (rule_error_window() == this) report_rule_file_error(error);
  });
  // Faults of the first read happened before any window could listen. They
  // wait for the first turn of the event loop: until then "Ready" and the
  // start-up's plug-in count would replace them in the status bar before
  // the window is ever seen.
  QTimer::singleShot(0, this, [this, files] {
    for (const RuleFile file : {RuleFile::Excludes, RuleFile::Sets})
      if (const std::optional<RuleFileError> error = files->error(file)) report_rule_file_error(*error);
  });
}

MainWindow* MainWindow::rule_error_window() {
  auto* active = qobject_cast<MainWindow*>(QApplication::activeWindow());
  if (active != nullptr && !active->closing) return active;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<MainWindow*>(widget);
    if (window != nullptr && !window->closing) return window;
  }
  return nullptr;
}

void MainWindow::report_rule_file_error(const RuleFileError& error) {
  const QString text = error.line < 1
                           ? tr("Search rules could not be read: %1 — %2").arg(error.file, error.message)
                           : tr("Search rules could not be read: %1:%2").arg(error.file).arg(error.line);
  statusBar()->showMessage(text, kStatusReportMs);
}

}  // namespace kiv_app
