#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include "app/shell/AppRestart.h"
#include "app/search/FindInFilesDock.h"
#include "app/session/RecoveryKeeper.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/DocumentTab.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/updates/UpdateService.h"

namespace kiv_app {

void MainWindow::closeEvent(QCloseEvent* event) {
  // An armed restart asked every window before it was armed; so did an
  // update whose installer now waits for the program to end.
  if (!app_restart::armed() && !updates::installing() && !save_or_discard_dirty_tabs()) {
    event->ignore();
    return;
  }
  accept_close(event);
}

void MainWindow::accept_close(QCloseEvent* event) {
  event->accept();
  closing = true;
  find_dock->cancel_search();
  // Unsaved changes stay in their recovery records for the next start.
  for (int index = 0; index < tabs->count(); ++index) {
    if (auto* tab = qobject_cast<DocumentTab*>(tabs->widget(index)))
      recovery_keeper->release(tab, RecoveryKeeper::KeepFile);
  }
  release_search_roots();
}

void MainWindow::restart_application() {
  if (!save_or_discard_dirty_tabs_everywhere()) return;
  app_restart::arm();
  // Quit once the caller is done, from the event loop that start-up waits on.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

}  // namespace kiv_app
