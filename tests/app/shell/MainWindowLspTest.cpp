// The main window's language-server rules over the test plug-ins: when a
// session runs and with which folders, what the tabs send, where the
// diagnostics go, the project configuration and root changes.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "AppTest.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/plugins/LspManager.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/view/TextView.h"
#include "tests/app/plugins/LspFixture.h"

namespace kiv_app {

namespace {

// Makes the parent folders first. False when the file does not open or not all bytes are taken.
bool write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// The test plug-in records each call it gets as a line of text, such as "open path|cpp|text", so
// the tests can compare what was sent and in which order. init() leaves the setting off over a
// fresh repository, make_window() opens the tabs, and turning the setting on starts the session.
// Diagnostics go the other way, published by the fixture and delivered through the event loop. The
// last test runs a real clangd instead.
class MainWindowLspTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(fixture.load(MainWindow::plugin_manager(), KIV_TEST_PLUGIN_DIR, true));
    // An executable the PATH lookup finds by its absolute name; the test
    // plug-in only records it.
    server = home.filePath(QStringLiteral("bin/test-clangd"));
    QVERIFY(write_file(server, "#!/bin/sh\n"));
    // After the write, because these permissions take away the right to write.
    QVERIFY(QFile::setPermissions(server, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  }

  void init() {
    fixture.reset_all();
    // Off before a window exists, so a test decides itself when the session starts.
    store().setValue(settings::kLspEnabled, false);
    store().setValue(settings::kLspClangdPath, server);
    project = std::make_unique<QTemporaryDir>();
    // The sources lie in src, so a root equal to the project path shows that the folder with .git
    // was found above them.
    QVERIFY(QDir().mkpath(project->filePath(QStringLiteral(".git"))));
    QVERIFY(write_file(path_of("src/a.cpp"), "int a;\n"));
    QVERIFY(write_file(path_of("src/notes.txt"), "notes\n"));
  }

  void cleanup() {
    // The window goes first, so that switching the setting off has no window left to react.
    window.reset();
    store().setValue(settings::kLspEnabled, false);
  }

  void theSettingStartsWithTheRepositoryRootAndEveryTabAnnouncesItself() {
    QVERIFY(write_file(path_of("compile_commands.json"), "[]"));
    QVERIFY(write_file(path_of("build/compile_commands.json"), "[]"));
    // The text file is opened first but never shows up in the calls: only the C++ tab is
    // announced.
    make_window({"src/notes.txt", "src/a.cpp"});
    QVERIFY(fixture.calls().isEmpty());  // nothing is sent without a session

    store().setValue(settings::kLspEnabled, true);
    QVERIFY(window->lsp->running());
    QCOMPARE(window->lsp_root, project->path());
    // The fields of a start are the server, the folder of the database and the root. With a
    // database in both the root and build, the one in the root is taken.
    QCOMPARE(fixture.calls(), (QStringList{"start " + server + "|" + project->path() + "|" + project->path(),
                                           "open " + path_of("src/a.cpp") + "|cpp|int a;\\n"}));
    QVERIFY(fixture.config_requests().isEmpty());  // a database was found

    // Off and on again: every tab announces itself to the new session.
    store().setValue(settings::kLspEnabled, false);
    store().setValue(settings::kLspEnabled, true);
    // mid(2) skips the first start and open; the new start must equal the first one word for word.
    QCOMPARE(fixture.calls().mid(2), (QStringList{"stop", fixture.calls().at(0),
                                                  "open " + path_of("src/a.cpp") + "|cpp|int a;\\n"}));
  }

  void withoutADatabaseTheConfigurationIsAskedAndFallbackModeReported() {
    make_window({"src/a.cpp"});
    store().setValue(settings::kLspEnabled, true);
    // The empty middle field means that no database was found; the session starts all the same.
    QCOMPARE(fixture.calls().at(0), "start " + server + "||" + project->path());
    // The last field is the force flag, 0 for a request the window makes by itself.
    QCOMPARE(fixture.config_requests(),
             QStringList{project->path() + "|" + path_of("src/a.cpp") + "|0"});
    QVERIFY(window->statusBar()->currentMessage().startsWith(
        QStringLiteral("LSP: compile_commands.json not found — diagnostics running in fallback mode")));

    // A tab opened during the session looks again and announces itself.
    QVERIFY(write_file(path_of("src/b.cpp"), "int b;\n"));
    QVERIFY(window->open_file_in_tab(path_of("src/b.cpp")));
    QCOMPARE(fixture.calls().last(), "open " + path_of("src/b.cpp") + "|cpp|int b;\\n");
    // One request from the session's start and one from the new tab.
    QCOMPARE(fixture.config_requests().size(), 2);
  }

  void aServerNotInPathIsReportedAndStillTried() {
    store().setValue(settings::kLspClangdPath, QStringLiteral("no-such-server"));
    make_window({"src/a.cpp"});
    store().setValue(settings::kLspEnabled, true);
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("LSP: clangd not found in PATH (\"no-such-server\") — diagnostics unavailable"));
    // The name goes to the plug-in as it was typed, since the failed lookup gave no absolute path.
    QCOMPARE(fixture.calls().at(0), "start no-such-server||" + project->path());
  }

  void aFailedStartRemembersNoRootAndTabsSendNothing() {
    fixture.set_start_fails(1);
    make_window({"src/a.cpp"});
    store().setValue(settings::kLspEnabled, true);
    QVERIFY(!window->lsp->running());
    // lsp_root belongs to a running session, so a failed start leaves it empty.
    QVERIFY(window->lsp_root.isEmpty());
    QSignalSpy sync(editor(0), &EditorWidget::lspSync);
    editor(0)->resync_lsp();
    QCOMPARE(sync.count(), 0);  // the filter: no session takes it
  }

  void tabsBuildTextOnlyForDocumentsTheSessionTakes() {
    make_window({"src/notes.txt", "src/a.cpp"});
    store().setValue(settings::kLspEnabled, true);
    // Tab numbers follow the order given to make_window(): 0 is the text file, 1 the source.
    QSignalSpy notes(editor(0), &EditorWidget::lspSync);
    QSignalSpy source(editor(1), &EditorWidget::lspSync);
    editor(0)->resync_lsp();
    editor(1)->resync_lsp();
    QCOMPARE(notes.count(), 0);
    QCOMPARE(source.count(), 1);
  }

  void lspSyncReachesTheBridgeByKindOnlyWhileASessionRuns() {
    make_window({"src/a.cpp"});
    const QString path = path_of("src/a.cpp");
    emit editor(0)->lspSync(EditorWidget::kLspChanged, path, QStringLiteral("x"));
    // A signal sent without a session is dropped.
    QVERIFY(fixture.calls().isEmpty());

    store().setValue(settings::kLspEnabled, true);
    // Clears the start and open that switching on has just recorded, so the list below holds only
    // the signals sent here.
    fixture.reset();
    emit editor(0)->lspSync(EditorWidget::kLspChanged, path, QStringLiteral("int c;"));
    // 7 is none of the three kinds and leaves no record.
    emit editor(0)->lspSync(7, path, QStringLiteral("ignored"));
    emit editor(0)->lspSync(EditorWidget::kLspClosed, path, QString());
    emit editor(0)->lspSync(EditorWidget::kLspOpened, path, QStringLiteral("int d;"));
    QCOMPARE(fixture.calls(), (QStringList{"change " + path + "|int c;", "close " + path,
                                           "open " + path + "|cpp|int d;"}));
  }

  void diagnosticsReachTheFirstTabOfTheFileAndTurningOffClearsThem() {
    make_window({"src/a.cpp", "src/notes.txt"});
    // The tabs are now a.cpp, notes.txt and a.cpp again, so the same file is open as 0 and 2.
    QVERIFY(window->open_file_in_tab(path_of("src/a.cpp"), true));  // a second tab of the same file
    store().setValue(settings::kLspEnabled, true);
    // The second value is the column: 4 is the a in "int a;".
    const std::vector<EditorDiagnostic> items{{0, 4, 1, 0, 0}};
    // A detour through "x/..", so the path must be normalised before it can match the tab's.
    const QByteArray spelled = (project->path() + "/src/x/../a.cpp").toUtf8();
    QVERIFY(fixture.publish(spelled.constData(), items.data(), items.size()));
    QTRY_COMPARE(editor(0)->diagnostics().size(), std::size_t{1});
    QCOMPARE(editor(0)->diagnostics()[0].column, std::uint64_t{4});
    QVERIFY(editor(2)->diagnostics().empty());

    // Queued when the setting goes off: it never arrives, and the tabs are clear.
    QVERIFY(fixture.publish(spelled.constData(), items.data(), items.size()));
    store().setValue(settings::kLspEnabled, false);
    QCOMPARE(fixture.calls().last(), QStringLiteral("stop"));
    QVERIFY(editor(0)->diagnostics().empty());
    // Gives a delivery still in the queue its chance to arrive; without this the last check would
    // prove nothing.
    QCoreApplication::processEvents();
    QVERIFY(editor(0)->diagnostics().empty());
  }

  // Result 1 is reported only when forced, so an automatic check that finds nothing to do stays
  // quiet. Result 0 says nothing even when forced.
  void projectConfigurationReportsItsResult_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("message");
    QTest::newRow("current, forced") << 1 << true << "UE: .clangd is already up to date";
    QTest::newRow("current, automatic") << 1 << false << "";
    QTest::newRow("written") << 2 << false << "UE: .clangd generated from the UBT project — clangd is now accurate";
    QTest::newRow("no project files")
        << 3 << true
        << "UE project without VS project files — generate them (right-click the .uproject → Generate…), then retry";
    QTest::newRow("failed") << 4 << false << "UE: failed to generate .clangd (parse/write error)";
    QTest::newRow("not applicable") << 0 << true << "";
  }
  void projectConfigurationReportsItsResult() {
    QFETCH(int, result);
    QFETCH(bool, force);
    QFETCH(QString, message);
    make_window({"src/a.cpp"});
    // Clears what opening the file may have shown, so the rows with an empty message compare
    // against an empty bar.
    window->statusBar()->clearMessage();
    fixture.set_config_result(result);
    QCOMPARE(window->ensure_project_config(force), result);
    QCOMPARE(window->statusBar()->currentMessage(), message);
    QCOMPARE(fixture.config_requests(),
             QStringList{project->path() + "|" + path_of("src/a.cpp") + "|" + (force ? "1" : "0")});
  }

  void projectConfigurationWithoutARootAsksNothing() {
    make_window({});
    fixture.set_config_result(2);
    // With no tab and no folder there is no root: the answer is 0 although the fixture would have
    // given 2.
    QCOMPARE(window->ensure_project_config(true), 0);
    QVERIFY(fixture.config_requests().isEmpty());
  }

  void theViewMenuRows() {
    make_window({"src/a.cpp"});
    QAction* refresh = nullptr;
    for (QAction* action : window->findChildren<QAction*>())
      if (action->text() == QStringLiteral("Refresh UE clangd Config")) refresh = action;
    QVERIFY(refresh != nullptr && refresh->isEnabled());

    // The action changes the stored setting, and the session follows that.
    window->lsp_action->trigger();
    QVERIFY(store().value(settings::kLspEnabled).toBool());
    QVERIFY(window->lsp->running());

    fixture.set_config_result(1);
    refresh->trigger();
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("UE: .clangd is already up to date"));
    // The menu row forces the request, hence the final 1. An unchanged configuration leaves the
    // session running.
    QCOMPARE(fixture.config_requests().last(), project->path() + "|" + path_of("src/a.cpp") + "|1");
    QVERIFY(!fixture.calls().contains(QStringLiteral("stop")));

    // A configuration written while the session runs restarts it.
    fixture.set_config_result(2);
    fixture.reset();
    refresh->trigger();
    // Only the first two calls are compared; the tabs' announcements to the new session come after
    // them.
    QCOMPARE(fixture.calls().mid(0, 2), (QStringList{"stop", "start " + server + "||" + project->path()}));
    QVERIFY(window->lsp->running());

    window->lsp_action->trigger();
    QVERIFY(!window->lsp->running());
  }

  void aRootChangeRestartsOnceAndAMoveInsideTheRepositoryNone() {
    // This folder has no .git, so its root is the folder itself and differs from the project's.
    QTemporaryDir other;
    QVERIFY(write_file(other.filePath(QStringLiteral("c.cpp")), "int c;\n"));
    QVERIFY(write_file(path_of("lib/d.cpp"), "int d;\n"));
    make_window({"src/a.cpp", "lib/d.cpp"});
    window->schedule_lsp_root_check();
    QVERIFY(window->lsp_root_timer == nullptr);  // no session, no check

    // Starts the session from src, so that the next tab is a real move to another folder, lib.
    window->tabs->setCurrentIndex(0);
    store().setValue(settings::kLspEnabled, true);
    window->tabs->setCurrentIndex(1);  // another folder of the same repository
    window->schedule_lsp_root_check();
    // Waits until the check has run; before that, a missing "stop" would mean nothing.
    QTRY_VERIFY(!window->lsp_root_timer->isActive());
    QVERIFY(!fixture.calls().contains(QStringLiteral("stop")));

    QVERIFY(window->open_file_in_tab(other.filePath(QStringLiteral("c.cpp"))));
    window->schedule_lsp_root_check();
    QTimer* const timer = window->lsp_root_timer;
    // A second request while the first is pending uses the same timer, so the two end in one check
    // and one restart.
    window->schedule_lsp_root_check();
    QCOMPARE(window->lsp_root_timer, timer);
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), MainWindow::kLspRootCheckMs);
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(fixture.calls().count(QStringLiteral("stop")), 1);
    QCOMPARE(window->lsp_root, other.path());
  }

  // Over the real server: the test plug-in speaks the protocol to it.
  void theRealServerUnderlinesAnUndeclaredNameUntilItIsDeclared() {
    if (QStandardPaths::findExecutable(QStringLiteral("clangd")).isEmpty())
      QSKIP("clangd is not installed");
    // Has the plug-in start a real process. The path init() stored points to a script that does
    // nothing, so the key goes back to its default.
    fixture.set_spawn(1);
    store().reset_key(settings::kLspClangdPath);
    // The database lies in build but names the project folder as its directory, and main.cpp is
    // resolved from there.
    const QByteArray database = "[{\"directory\": \"" + project->path().toUtf8() +
                                "\", \"command\": \"c++ -std=c++17 -c main.cpp\", \"file\": \"main.cpp\"}]";
    QVERIFY(write_file(path_of("build/compile_commands.json"), database));
    QVERIFY(write_file(path_of("main.cpp"), "int main() {\n  return undeclared_name;\n}\n"));
    make_window({"main.cpp"});
    store().setValue(settings::kLspEnabled, true);
    QVERIFY(window->lsp->running());
    // Kept now, because the fixture reports 0 once the server has been stopped.
    const long pid = fixture.server_pid();
    QVERIFY(pid > 0);

    // Ten seconds instead of Qt's usual five, as a real server has to start and parse first.
    QTRY_COMPARE_WITH_TIMEOUT(editor(0)->diagnostics().size(), std::size_t{1}, 10000);
    const EditorDiagnostic error = editor(0)->diagnostics()[0];
    QCOMPARE(error.line, std::uint64_t{1});
    QCOMPARE(error.column, std::uint64_t{9});
    QCOMPARE(error.severity, 0u);

    // Declared in front of main: the change goes out after the pause.
    QTest::keyClicks(editor(0)->view(), QStringLiteral("int undeclared_name; "));
    QTRY_VERIFY_WITH_TIMEOUT(editor(0)->diagnostics().empty(), 10000);

    store().setValue(settings::kLspEnabled, false);
    QVERIFY(editor(0)->diagnostics().empty());
    QCOMPARE(fixture.server_pid(), 0L);
    // Signal 0 sends nothing and only asks whether the process exists. A process that ended but
    // was not waited for would still be found, so ESRCH proves both.
    QCOMPARE(::kill(static_cast<pid_t>(pid), 0), -1);  // ended and reaped
    QCOMPARE(errno, ESRCH);
  }

 private:
  static SettingsStore& store() { return SettingsStore::instance(); }
  QString path_of(const QString& relative) const { return project->filePath(relative); }
  // Null when the tab does not hold an editor.
  EditorWidget* editor(int index) const { return qobject_cast<EditorWidget*>(window->tabs->widget(index)); }

  // A window with the project's files open in this order; the last is current.
  void make_window(const QStringList& files) {
    // A failing QVERIFY leaves only this helper: the test is marked as failed, but its caller runs
    // on.
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    for (const QString& file : files) QVERIFY(window->open_file_in_tab(path_of(file)));
  }

  // Members are destroyed from the last to the first, so the window goes before the project folder
  // and the fixture it works with.
  LspFixture fixture;
  QTemporaryDir home;
  QString server;
  std::unique_ptr<QTemporaryDir> project;
  std::unique_ptr<MainWindow> window;
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowLspTest)
#include "MainWindowLspTest.moc"
