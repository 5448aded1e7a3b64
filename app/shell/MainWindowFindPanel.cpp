// The find-in-files panel of the side stack and what the window does with
// its requests.
#include <QStackedWidget>

#include "app/search/FindInFilesDock.h"
#include "app/shell/MainWindow.h"

namespace kiv_app {

FindInFilesDock* MainWindow::build_find_panel() {
  find_dock = new FindInFilesDock(plugin_manager(), side_stack);
  connect(find_dock, &FindInFilesDock::openFileRequested, this, &MainWindow::open_search_result);
  return find_dock;
}

}  // namespace kiv_app
