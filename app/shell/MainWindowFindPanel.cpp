// The find-in-files panel of the side stack and what the window does with
// its requests; sync_search_roots (MainWindowSearchRoots.cpp) feeds it the
// folders, their rules and the file sets.
#include <QStackedWidget>
#include <QStatusBar>

#include "app/search/FindInFilesDock.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/ScanStatusSegment.h"

namespace kiv_app {

FindInFilesDock* MainWindow::build_find_panel() {
  find_dock = new FindInFilesDock(plugin_manager(), side_stack);
  connect(find_dock, &FindInFilesDock::openFileRequested, this, &MainWindow::open_search_result);
  connect(find_dock, &FindInFilesDock::configureRulesRequested, this, &MainWindow::open_search_settings);
  connect(find_dock, &FindInFilesDock::foldersRequested, this, [this] { scan_status->show_folders(statusBar()); });
  return find_dock;
}

}  // namespace kiv_app
