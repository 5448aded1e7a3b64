#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include "app/shell/AppRestart.h"
#include "app/shell/MainWindow.h"

namespace kiv_app {

void MainWindow::closeEvent(QCloseEvent* event) { accept_close(event); }

void MainWindow::accept_close(QCloseEvent* event) {
  event->accept();
  closing = true;
}

void MainWindow::restart_application() {
  app_restart::arm();
  // Quit once the caller is done, from the event loop that start-up waits on.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

}  // namespace kiv_app
