// The main window's report of search-rule files that cannot be read: one
// window tells, and faults from before the window existed are told too.
#include <QCloseEvent>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>

#include <memory>

#include "../projects/ProjectTestFiles.h"
#include "AppTest.h"
#include "app/io/FsPath.h"
#include "app/search/SearchRuleFiles.h"
#include "app/shell/MainWindow.h"

namespace kiv_app {

namespace {

using project_test::write_bytes;

SearchRuleFiles& files() { return *SearchRuleFiles::instance(); }

QString message_of(const MainWindow& window) { return window.statusBar()->currentMessage(); }

const QString kSetsLine2 = QStringLiteral("Search rules could not be read: file-sets.json:2");
const QString kExcludesTooLarge =
    QStringLiteral("Search rules could not be read: search-excludes.gitignore — The file is larger than 1 MB");

}  // namespace

class MainWindowSearchRulesTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    QFile::remove(files().path(RuleFile::Excludes));
    QFile::remove(files().path(RuleFile::Sets));
    files().reload();
  }

  void reportsAFaultStoredBeforeTheWindow() {
    QVERIFY(write_bytes(files().path(RuleFile::Sets), "{\n  \"a\" []\n}\n"));
    files().reload();
    QVERIFY(files().error(RuleFile::Sets));
    MainWindow window;
    // Start-up loads the plug-ins right after building the window, and says
    // how many in the status bar.
    QTemporaryDir no_plugins;
    window.load_plugins(to_fs_path(no_plugins.path()));
    QTRY_COMPARE(message_of(window), kSetsLine2);
  }

  void oneWindowReportsAReadFault() {
    MainWindow first;
    MainWindow second;
    first.show();
    second.show();
    second.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &second);

    QVERIFY(write_bytes(files().path(RuleFile::Sets), "{\n  ]\n"));
    files().reload();
    QCOMPARE(message_of(second), kSetsLine2);
    QCOMPARE(message_of(first), QStringLiteral("Ready"));

    // A closing window leaves the report to another.
    QCloseEvent close;
    second.accept_close(&close);
    QVERIFY(write_bytes(files().path(RuleFile::Excludes), QByteArray(1048577, '#')));
    files().reload();
    QCOMPARE(message_of(first), kExcludesTooLarge);
    QCOMPARE(message_of(second), kSetsLine2);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowSearchRulesTest)
#include "MainWindowSearchRulesTest.moc"
