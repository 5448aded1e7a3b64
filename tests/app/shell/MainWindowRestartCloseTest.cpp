// Closing a window around a restart: the restart asks about unsaved changes
// first, and once it is armed a window closes without asking again. An armed
// restart stays armed for the run, so these cases have a program of their own.
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include "AppTest.h"
#include "app/editor/EditorWidget.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/AppRestart.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "editor/document/Document.h"

namespace kiv_app {

class MainWindowRestartCloseTest : public QObject {
  Q_OBJECT

 private slots:
  void armedRestartClosesWithoutAsking() {
    // Changes the recovery keeper held would need no question.
    SettingsStore::instance().setValue(settings::kSessionKeepUnsaved, false);
    MainWindow window;
    window.on_action_new();
    window.current_editor()->document()->insert(0, "unsaved", 1);
    QStringList asked;
    const auto previous = modal::set_answerer([&asked](QDialog& dialog) {
      asked << dialog.windowTitle();
      return int(QMessageBox::Cancel);
    });

    window.restart_application();
    QCOMPARE(asked, QStringList{QStringLiteral("Unsaved changes")});
    QVERIFY(!app_restart::armed());

    app_restart::arm();
    window.show();
    QVERIFY(window.close());
    QCOMPARE(asked.size(), 1);
    QVERIFY(window.is_closing());
    modal::set_answerer(previous);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowRestartCloseTest)
#include "MainWindowRestartCloseTest.moc"
