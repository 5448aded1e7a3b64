// The Source Control panel's refresh in a real window: the debounce and the
// epochs over the scripted provider, and the messages and path lists over
// real repositories through the git provider.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

#include "AppTest.h"
#include "GitRepo.h"
#include "app/editor/EditorWidget.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/io/FsPath.h"
#include "app/shell/ActivityBar.h"
#include "app/shell/MainWindow.h"
#include "app/vcs/ChangeListModel.h"
#include "app/vcs/SourceControlPanel.h"
#include "app/vcs/SourceControlWorker.h"
#include "tests/app/vcs/VcsWindowSteps.h"
#include "tests/app/vcs/VcsWindowSupport.h"


namespace kiv_app {

namespace {

using kiv_app_test::GitRepo;
using vcs_test::write;

// An item that is missing from the bar gives false as well, so callers cannot tell it from a
// disabled one.
bool git_item_enabled(const ActivityBar& bar) {
  for (const ActivityBar::Item& item : bar.item_list())
    if (item.id == ActivityBar::kGit) return item.enabled;
  return false;
}

}  // namespace

// Each test gets a new window from init, while the plug-in manager and the Providers instance
// outlive it. Qt Test runs the slots in the order they are declared, and the tests after the first
// rely on the plug-in that the first one loads.
class MainWindowSourceControlTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MainWindow> window;

  SourceControlPanel* panel() const { return window->source_control_panel; }
  // The message shown instead of the list; empty while the list shows.
  QString message() const { return panel()->empty_label()->isHidden() ? QString() : panel()->empty_label()->text(); }
  // Flattens the model into strings so that one compare checks grouping, order, counts and status
  // together. A header becomes "[staged 1]" and a file becomes "a.txt 1", its name followed by its
  // status.
  QStringList rows() const {
    QStringList rows;
    for (const PanelRow& row : panel()->model()->rows())
      rows << (row.header ? QStringLiteral("[%1 %2]").arg(row.staged ? "staged" : "changes").arg(row.count)
                          : QStringLiteral("%1 %2").arg(row.file_name).arg(row.status));
    return rows;
  }
  bool open(const QString& path) { return window->open_file_in_tab(path); }

  bool refresh_and_wait() {
    // The worker is handed over only when a request is pending, and the debounce timer is stopped
    // first, so the answer waited for is not followed by one that the timer asked for.
    return vcs_test::refresh_and_wait(*window, [this]() -> SourceControlWorker* {
      if (window->pending_vcs_info == nullptr) return nullptr;
      window->vcs_refresh_timer->stop();
      return window->vcs_worker;
    });
  }

 private slots:
  void init() {
    // No workspace folders: the window works in its current tab's folder.
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    window->show();
  }
  // The window goes before the next test chooses its provider, so no window of an earlier test
  // reacts to the switch.
  void cleanup() { window.reset(); }

  // First: no provider is loaded until the window loads the plug-ins.
  void loadingThePluginsAfterTheWindowEnablesSourceControl() {
    // The manager is static and keeps what it has loaded, so this can hold only before any other
    // test has loaded the plug-in.
    QVERIFY(!MainWindow::plugin_manager().find_vcs_provider());
    QVERIFY(!git_item_enabled(*window->activity_bar));
    QVERIFY(!window->source_control_action->isEnabled());
    QTemporaryDir folder;
    // The link puts this one plug-in in an otherwise empty folder, so load_plugins finds nothing
    // else there.
    QVERIFY(QFile::link(KIV_GIT_PROVIDER_PLUGIN, folder.filePath(QStringLiteral("git_provider.so"))));
    window->load_plugins(to_fs_path(folder.path()));
    QVERIFY(git_item_enabled(*window->activity_bar));
    QVERIFY(window->source_control_action->isEnabled());

    window->show_panel(QString(ActivityBar::kGit));
    QCOMPARE(window->side_stack->currentWidget(), panel());
    // Turning the provider off while its panel is open must also close the side area and clear the
    // active activity, or the window would go on showing a panel whose button is disabled.
    window->on_plugin_toggled(QString::fromLatin1(vcs_test::kGitId.data()), false);
    QVERIFY(window->side_stack->isHidden());
    QVERIFY(window->active_activity.isEmpty());
    // Turned on again because the later tests share this plug-in.
    window->on_plugin_toggled(QString::fromLatin1(vcs_test::kGitId.data()), true);
    QVERIFY(vcs_test::Providers::instance().loaded());
  }

  void aBurstOfRefreshesSendsOneRequestAfterTheLast() {
    vcs_test::Providers::instance().use_script();
    QTemporaryDir dir;
    QVERIFY(open(write(dir.filePath(QStringLiteral("a.txt")), "a\n")));
    QSignalSpy requests(window.get(), &MainWindow::requestSourceControlRefresh);
    const quint64 epoch = window->vcs_epoch;
    QElapsedTimer clock;
    for (int call = 0; call < 3; ++call) {
      // The pause is meant to be shorter than the debounce delay, so each call comes while the
      // delay of the one before still runs and starts it again. The clock restarts with each call
      // and so measures from the last.
      if (call > 0) QTest::qWait(50);
      window->refresh_source_control();
      clock.start();
    }
    QVERIFY(requests.isEmpty());
    QTRY_COMPARE(requests.count(), 1);
    // The 5 ms allow for a timer that fires slightly early.
    QVERIFY2(clock.elapsed() >= MainWindow::kVcsRefreshDelayMs - 5, qPrintable(QString::number(clock.elapsed())));
    // The epoch counts requests sent and not calls made: three calls move it by one.
    QCOMPARE(window->vcs_epoch, epoch + 1);
    // Taking the request out empties the spy, so the count of 0 at the end means that no second
    // request followed.
    const QList<QVariant> request = requests.takeFirst();
    // The arguments are the provider's record passed as an integer, the folder, the root and the
    // epoch.
    QCOMPARE(request[0].value<quintptr>(), reinterpret_cast<quintptr>(vcs_test::Providers::instance().scripted.record));
    QCOMPARE(request[1].toString(), dir.path());
    QCOMPARE(request[2].toString(), dir.path());  // no repository above: the folder is the root
    QCOMPARE(request[3].toULongLong(), epoch + 1);
    QTRY_COMPARE(message(), QStringLiteral("No changes"));
    QTest::qWait(2 * MainWindow::kVcsRefreshDelayMs);
    QCOMPARE(requests.count(), 0);
  }

  void anAnswerOfAnOlderEpochChangesNothing() {
    vcs_test::Providers::instance().use_script();
    QTemporaryDir dir;
    QVERIFY(open(write(dir.filePath(QStringLiteral("a.txt")), "a\n")));
    // Status 1 on the staged side and 4 on the unstaged side: one file gives two rows and stands
    // in both path lists. Status 4 cannot be discarded, so the third list stays empty.
    vcs_test::Providers::instance().scripted.add_change("a.txt", 1, 4);
    QVERIFY(refresh_and_wait());
    QCOMPARE(rows(), (QStringList{"[staged 1]", "a.txt 1", "[changes 1]", "a.txt 4"}));
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QCOMPARE(window->staged_paths, QStringList{path});
    QCOMPARE(window->unstaged_paths, QStringList{path});
    QVERIFY(window->discardable_paths.isEmpty());

    const QList<ChangeItem> other{{"/x/b", "b", "b", "", 0, 1}};
    // The answer differs in its list, its branch name and its epoch, so if it were taken, any of
    // the checks below would show it. The refresh above has raised the epoch to at least 1, so the
    // subtraction cannot wrap.
    window->on_source_control_refreshed(other, QStringLiteral("other"), true, window->vcs_epoch - 1);
    QCOMPARE(rows(), (QStringList{"[staged 1]", "a.txt 1", "[changes 1]", "a.txt 4"}));
    QCOMPARE(window->staged_paths, QStringList{path});
    QCOMPARE(window->unstaged_paths, QStringList{path});
    QCOMPARE(panel()->branch(), QStringLiteral("main"));
  }

  void aLateAnswerIsDroppedOnceTheProviderIsGone() {
    vcs_test::Providers& providers = vcs_test::Providers::instance();
    providers.use_script();
    providers.scripted.add_change("a.txt", 0, 1);
    QTemporaryDir dir;
    QVERIFY(open(write(dir.filePath(QStringLiteral("a.txt")), "a\n")));
    int answers = 0;
    // As the connection's context it makes the lambda run in the test's thread. It is declared
    // after the counter and so destroyed before it, which ends the connection while the counter
    // still exists.
    QObject context;
    connect(window->vcs_worker, &SourceControlWorker::refreshed, &context, [&] { ++answers; });
    window->refresh_source_control();
    // Stopping the timer and dispatching by hand sends the request at once, so it is certainly on
    // its way when the provider is taken away.
    window->vcs_refresh_timer->stop();
    window->dispatch_source_control_refresh();  // in flight
    providers.use_none();
    window->refresh_source_control();
    QCOMPARE(message(), QStringLiteral("No version control provider"));
    // Without waiting for the answer to arrive, the checks after it would pass even if a late
    // answer did overwrite the message.
    QTRY_COMPARE(answers, 1);
    QCOMPARE(message(), QStringLiteral("No version control provider"));
    QVERIFY(window->unstaged_paths.isEmpty());
  }

  void thePanelSaysWhyItListsNothing() {
    vcs_test::Providers& providers = vcs_test::Providers::instance();
    providers.use_git();
    // No tab is open and there are no workspace folders, so the window has no folder to ask about.
    QVERIFY(refresh_and_wait());
    QCOMPARE(message(), QStringLiteral("No folder open"));

    GitRepo repo;
    QVERIFY(repo.init());
    const QString committed = repo.commit(QStringLiteral("a.txt"), "a\n");
    QVERIFY(open(committed));
    QVERIFY(refresh_and_wait());
    QCOMPARE(message(), QStringLiteral("No changes"));
    QCOMPARE(window->vcs_root, repo.root());

    // HEAD now points at a commit and no longer at a branch, yet the panel is expected to go on
    // showing "main".
    QVERIFY(repo.git({"checkout", "-q", "--detach"}));
    QVERIFY(refresh_and_wait());
    QCOMPARE(message(), QStringLiteral("No changes"));
    QCOMPARE(panel()->branch(), QStringLiteral("main"));

    QTemporaryDir plain;
    // The new tab becomes the current one, and with it the window's folder moves out of the
    // repository.
    QVERIFY(open(write(plain.filePath(QStringLiteral("b.txt")), "b\n")));
    QVERIFY(refresh_and_wait());
    QCOMPARE(message(), QStringLiteral("Not a git repository"));

    // A provider that offers none of the entries is still the provider.
    providers.use_script();
    // A reference, so clearing the entries changes the very record that the window finds, not a
    // copy.
    EditorPluginInfo& record = *providers.scripted.record;
    record.vcs_line_hunks = nullptr;
    record.vcs_current_branch = nullptr;
    record.vcs_list_changes = nullptr;
    record.vcs_free_changes = nullptr;
    window->sync_vcs_nav();
    QVERIFY(refresh_and_wait());
    QCOMPARE(message(), QStringLiteral("No version control provider"));
    // The button depends on whether a provider exists, not on what it offers, so it stays enabled
    // while the panel says there is none.
    QVERIFY(git_item_enabled(*window->activity_bar));
  }

  void theListsFollowTheRepositoryAroundTheFolder() {
    vcs_test::Providers::instance().use_git();
    GitRepo repo;
    QVERIFY(repo.init());
    const QString staged = repo.commit(QStringLiteral("sub/s.txt"), "one\n");
    // The three writes leave "one" in HEAD, "two" in the index and "three" on disk, so s.txt
    // differs on both sides and is listed as staged and as unstaged.
    QVERIFY(!repo.write(QStringLiteral("sub/s.txt"), "two\n").isEmpty());
    QVERIFY(repo.git({"add", "sub/s.txt"}));
    QVERIFY(!repo.write(QStringLiteral("sub/s.txt"), "three\n").isEmpty());
    const QString untracked = repo.write(QStringLiteral("new.txt"), "new\n");
    // The window's folder is now sub, one level below the root. The root must be found above it,
    // and new.txt, which lies outside sub, must still be listed.
    QVERIFY(open(staged));
    QVERIFY(refresh_and_wait());
    QCOMPARE(window->vcs_root, repo.root());
    QCOMPARE(window->staged_paths, QStringList{staged});
    QCOMPARE(window->unstaged_paths, (QStringList{untracked, staged}));
    // The untracked new.txt is left out, as it has no committed content to go back to.
    QCOMPARE(window->discardable_paths, QStringList{staged});
    QCOMPARE(rows(), (QStringList{"[staged 1]", "s.txt 1", "[changes 2]", "new.txt 4", "s.txt 1"}));
  }

  void anotherActiveFolderRefreshes() {
    vcs_test::Providers::instance().use_script();
    QTemporaryDir dir;
    QSignalSpy requests(window.get(), &MainWindow::requestSourceControlRefresh);
    window->project_tree->add_root(dir.path());
    // The test never asks for a refresh itself: the change of root has to cause it, and adding and
    // activating the folder must end in a single request.
    window->project_tree->set_active_root(dir.path());
    QTRY_COMPARE(requests.count(), 1);
    QCOMPARE(requests.first().at(1).toString(), dir.path());
  }

  void savingOrShowingThePanelRefreshesWhileItIsShown() {
    vcs_test::Providers::instance().use_script();
    QTemporaryDir dir;
    QVERIFY(open(write(dir.filePath(QStringLiteral("a.txt")), "a\n")));
    QSignalSpy requests(window.get(), &MainWindow::requestSourceControlRefresh);
    EditorWidget* editor = window->current_editor();
    QTest::keyClicks(editor->view(), QStringLiteral("x"));
    QVERIFY(editor->save());
    // The panel is hidden, so the save must lead to no request even after twice the delay. Waiting
    // a shorter time could miss one still held by the timer.
    QTest::qWait(2 * MainWindow::kVcsRefreshDelayMs);
    QCOMPARE(requests.count(), 0);

    window->show_panel(QString(ActivityBar::kGit));
    QTRY_COMPARE(requests.count(), 1);
    QTest::keyClicks(editor->view(), QStringLiteral("y"));
    QTest::qWait(2 * MainWindow::kVcsRefreshDelayMs);
    QCOMPARE(requests.count(), 1);  // becoming dirty is no reason
    // The panel is open now, so the same save that did nothing before brings the second request.
    QVERIFY(editor->save());
    QTRY_COMPARE(requests.count(), 2);
  }
};

}  // namespace kiv_app

// The last argument makes setenv replace a value already set, so the outcome does not depend on
// the shell that starts the test.
KIV_APP_TEST_MAIN_WITH(kiv_app::MainWindowSourceControlTest, ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1))
#include "MainWindowSourceControlTest.moc"
