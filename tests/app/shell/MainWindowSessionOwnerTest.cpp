// The process's one session owner: only the first window that claims the
// session records it. A program of its own, since the claim is made once
// per process.
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include "AppTest.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "tests/app/editor/RecoveryTestSupport.h"
#include "app/session/SessionRecord.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"

namespace kiv_app {

class MainWindowSessionOwnerTest : public QObject {
  Q_OBJECT

 private slots:
  void onlyTheFirstWindowThatClaimsTheSessionRecordsIt() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first_file = editor_tab_test::write_file(dir, QStringLiteral("first.txt"), "first\n");
    const QString second_file = editor_tab_test::write_file(dir, QStringLiteral("second.txt"), "second\n");
    MainWindow first(nullptr, MainWindow::Folders::FromSettings);
    MainWindow second(nullptr, MainWindow::Folders::Empty);
    first.set_session_owner();
    second.set_session_owner();
    const auto recorded = [] {
      return QSettings().allKeys().filter(QRegularExpression(QStringLiteral("^(session/(tabs|activeOwner)|workspace/)")));
    };
    // Claiming the session records the owner's folders, and only that.
    QCOMPARE(recorded(), QStringList{"workspace/folders"});

    restore(second);
    QVERIFY(second.open_path(second_file));
    recovery_test::insert(*second.current_editor(), 0, "unsaved ");
    QCOMPARE(recorded(), QStringList{"workspace/folders"});

    restore(first);
    QVERIFY(first.open_path(first_file));
    recovery_test::insert(*first.current_editor(), 0, "unsaved ");
    QCOMPARE(session::load().tabs.size(), 1);
    QCOMPARE(session::load().tabs.first().path, first_file);

    // Both windows hear the setting; the record the owner writes again stays.
    SettingsStore::instance().setValue(settings::kSessionRestoreTabs, false);
    QCOMPARE(session::load().tabs.size(), 1);
    QCOMPARE(session::load().tabs.first().path, first_file);
  }

 private:
  static void restore(MainWindow& window) {
    QSignalSpy finished(&window, &MainWindow::sessionRestoreFinished);
    window.restore_session_tabs();
    QTRY_COMPARE(finished.count(), 1);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowSessionOwnerTest)
#include "MainWindowSessionOwnerTest.moc"
