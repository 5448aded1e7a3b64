// The first run of the kill test: a main window opens the file named on the
// command line through open_path, edits it and a new untitled tab, prints
// "ready" once both recovery files exist, and then waits to be killed.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

#include "AppTestEnvironment.h"
#include "tests/app/editor/RecoveryTestSupport.h"
#include "app/editor/EditorWidget.h"
#include "app/session/RecoveryStore.h"
#include "app/shell/MainWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kiv_app_test::name_application();
  if (argc != 2) return 2;

  kiv_app::MainWindow window(nullptr, kiv_app::MainWindow::Folders::Empty);
  window.show();
  if (!window.open_path(QString::fromLocal8Bit(argv[1]))) return 3;
  kiv_app::EditorWidget* file_tab = window.current_editor();
  recovery_test::insert(*file_tab, 0, "edited ");
  window.on_action_new();
  kiv_app::EditorWidget* untitled = window.current_editor();
  recovery_test::insert(*untitled, 0, "untitled text\n");

  const QStringList files{kiv_app::recovery_store::file_for(kiv_app::recovery_store::app_dir(), file_tab->recovery_id),
                          kiv_app::recovery_store::file_for(kiv_app::recovery_store::app_dir(), untitled->recovery_id)};
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (const QString& file : files)
      if (!QFileInfo::exists(file)) return;
    poll.stop();
    std::puts("ready");
    std::fflush(stdout);
  });
  poll.start(20);
  return app.exec();
}
