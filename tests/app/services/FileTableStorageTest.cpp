/*
 * Checks what the file table service puts on disk and what it takes away: table files, index
 * folders and the .gitignore beside them. A root with a project file stores its data in that
 * project's .kiv folder, while a free root's table goes to a shared folder in the application's
 * local data. The static functions are called directly for names and .gitignore content; saving,
 * loading and deleting go through a Rig with its worker thread. Many cases put links or folders
 * where a file belongs, to see that nothing outside the service's own files is changed.
 */
#include "AppTest.h"

#include "FileTableTestSupport.h"
#include "app/services/FileTableConstants.h"

#include <git2.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <mutex>

using namespace file_table_test;

namespace {

// What a fresh ".kiv/.gitignore" holds.
constexpr char kFreshGitignore[] =
    "*.kivftab*\n.kivsession\n*.kivcidx*\n*index-report.txt*\n*search-report.txt*\nrecovery/\n";

// ExistingOnly makes a missing file fail and not appear as a new empty one. The file is opened for
// writing because setFileTime needs an open handle.
bool set_mtime(const QString& path, const QDateTime& when) {
  QFile file(path);
  return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) &&
         file.setFileTime(when, QFileDevice::FileModificationTime);
}

}  // namespace

class FileTableStorageTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;

  QString path(const QString& name) const { return temp_.path() + QLatin1Char('/') + name; }

  // A project folder holding a file and its project file, as a root.
  Service::Root project_root(const QString& name) {
    // If either write fails the root comes back empty, with no path and no project file.
    const QString folder = path(name);
    if (!make_tree(folder, {"a.txt"}) || !write_file(folder + "/.kiv/.kivproject", "{}"))
      return {};
    return {folder, folder + "/.kiv/.kivproject", nullptr};
  }

 private slots:
  void namesFollowTheProjectFolderOrTheAbsolutePath() {
    const QString p = path("names/p");
    const QString project_file = p + "/.kiv/.kivproject";
    const Service::Root at_project{p, project_file, nullptr};
    // The key is the root's path relative to the project folder, so the project folder itself is a
    // single dot. Table and index share the name made from that key and differ in the suffix.
    QCOMPARE(Service::table_key_for(at_project), QStringLiteral("."));
    QCOMPARE(Service::table_file_for(at_project), p + "/.kiv/af63a34c86018bb1.kivftab");
    QCOMPARE(Service::index_dir_for(at_project), p + "/.kiv/af63a34c86018bb1.kivcidx");

    // This root has rules of its own, yet the moved root below gets the same file name without
    // them. The rules play no part in the name.
    const Service::Root below{p + "/d0", project_file, excluding({"*.o"})};
    QCOMPARE(Service::table_key_for(below), QStringLiteral("d0"));
    QCOMPARE(Service::table_file_for(below), p + "/.kiv/08918007b53bf6d9.kivftab");

    // Moving the whole project keeps the names; a free root's follows its path.
    const QString moved = path("names/moved");
    QCOMPARE(QFileInfo(Service::table_file_for({moved + "/d0", moved + "/.kiv/.kivproject", nullptr})).fileName(),
             QStringLiteral("08918007b53bf6d9.kivftab"));
    const Service::Root free_root{p + "/d0/", {}, nullptr};
    // The trailing slash is dropped, so both spellings of a folder lead to one table.
    QCOMPARE(Service::table_key_for(free_root), p + "/d0");
    QCOMPARE(QFileInfo(Service::table_file_for(free_root)).absolutePath(), Service::free_tables_dir());
    QVERIFY(Service::table_file_for(free_root) != Service::table_file_for({moved + "/d0", {}, nullptr}));
    // An index folder exists only for a root in a project, so callers have to expect an empty path
    // here.
    QVERIFY(Service::index_dir_for(free_root).isEmpty());
    QCOMPARE(Service::table_file_for({QString(), {}, nullptr}),
             Service::free_tables_dir() + "/cbf29ce484222325.kivftab");
    QCOMPARE(Service::free_tables_dir(),
             QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/file-tables");

    // Two projects listing one outside folder keep a table each.
    const QString outside = path("names/outside");
    const Service::Root first{outside, path("names/one/.kiv/.kivproject"), nullptr};
    const Service::Root second{outside, path("names/two/.kiv/.kivproject"), nullptr};
    // Seen from names/one and from names/two, the folder is ../outside both times. The file names
    // are therefore equal, and only the .kiv folder keeps the two tables apart.
    QCOMPARE(Service::table_key_for(first), QStringLiteral("../outside"));
    QCOMPARE(Service::table_file_for(first), path("names/one/.kiv/") + QFileInfo(Service::table_file_for(second)).fileName());
    QVERIFY(Service::table_file_for(first) != Service::table_file_for(second));
  }

  void gitignoreGainsOnlyTheMissingEntries_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray fresh(kFreshGitignore);
    // Everything after the first line of the fresh content, which is what must be added when
    // *.kivftab* is already there.
    const QByteArray rest = fresh.mid(fresh.indexOf('\n') + 1);
    QTest::newRow("missing file") << QByteArray() << fresh;
    QTest::newRow("trailing spaces count") << QByteArray("*.kivftab*   \n") << QByteArray("*.kivftab*   \n") + rest;
    QTest::newRow("other letter case does not") << QByteArray("*.KIVFTAB*\n") << QByteArray("*.KIVFTAB*\n") + fresh;
    // A newline has to go in first, or the last line and the first new entry would join into one
    // pattern that matches neither.
    QTest::newRow("no final newline") << QByteArray("mine") << QByteArray("mine\n") + fresh;
    // Nothing is missing, so the file is not touched, and even the unfinished last line y gets no
    // newline.
    QTest::newRow("complete") << QByteArray("x\n") + fresh + "y" << QByteArray("x\n") + fresh + "y";
  }
  void gitignoreGainsOnlyTheMissingEntries() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // The row's name becomes a folder name, so no row sees the .gitignore of another.
    const QString kiv = path(QStringLiteral("gitignore/%1/.kiv").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(kiv));
    // The row for a missing file has an empty before value and relies on no file being made here.
    if (!before.isEmpty())
      QVERIFY(write_file(kiv + "/.gitignore", before));
    QVERIFY(Service::ensure_kiv_gitignore(kiv));
    QCOMPARE(read_file(kiv + "/.gitignore"), after);
  }

  void gitignoreThatCannotBeWrittenFails() {
    // A folder with the name .gitignore cannot be opened as a file, so the call has to report
    // failure.
    const QString folder_in_place = path("refused/.kiv");
    QVERIFY(QDir().mkpath(folder_in_place + "/.gitignore"));
    QVERIFY(!Service::ensure_kiv_gitignore(folder_in_place));

    // A link is read through, but never appended through.
    const QString kiv = path("linked/.kiv");
    const QString target = path("linked-target");
    QVERIFY(QDir().mkpath(kiv));
    QVERIFY(write_file(target, "theirs\n"));
    QVERIFY(QFile::link(target, kiv + "/.gitignore"));
    QVERIFY(!Service::ensure_kiv_gitignore(kiv));
    QCOMPARE(read_file(target), QByteArray("theirs\n"));
    // Once the target holds every entry there is nothing to append, so the same link is now
    // accepted and stays a link.
    QVERIFY(write_file(target, kFreshGitignore));
    QVERIFY(Service::ensure_kiv_gitignore(kiv));
    QVERIFY(is_link(kiv + "/.gitignore"));
  }

  void gitignoreKeepsTheProgramsFilesOutOfTheRepository() {
    const QString repo_dir = path("repo");
    const Service::Root root{repo_dir + "/src", repo_dir + "/.kiv/.kivproject", nullptr};
    QVERIFY(QDir().mkpath(repo_dir + "/.kiv"));
    QVERIFY(Service::ensure_kiv_gitignore(repo_dir + "/.kiv"));

    // libgit2 counts its initialisations, so this call is paired with the shutdown at the end of
    // the test.
    git_libgit2_init();
    git_repository* repo = nullptr;
    QCOMPARE(git_repository_init(&repo, QFile::encodeName(repo_dir).constData(), 0), 0);
    // The ignore check takes paths relative to the repository's working folder, so the absolute
    // names are converted first.
    const QString index_dir = QDir(repo_dir).relativeFilePath(Service::index_dir_for(root));
    // The cases reach both ways: what the service and its reports produce has to be ignored, while
    // the project file and search.json must remain visible to Git. The trailing slash on the index
    // entry marks it as a folder.
    const struct {
      QString path;
      bool ignored;
    } cases[] = {
        {QDir(repo_dir).relativeFilePath(Service::table_file_for(root)), true},
        {".kiv/.kivsession", true},
        {index_dir + "/", true},
        {index_dir + "/manifest", true},
        {".kiv/index-report.txt", true},
        {".kiv/search-report.txt", true},
        {".kiv/recovery/x", true},
        {".kiv/.kivproject", false},
        {".kiv/search.json", false},
    };
    for (const auto& c : cases) {
      // The start value -1 equals neither answer, so a result that was never filled in would fail
      // the comparison.
      int ignored = -1;
      QCOMPARE(git_ignore_path_is_ignored(&ignored, repo, c.path.toUtf8().constData()), 0);
      QVERIFY2(ignored == int(c.ignored), qPrintable(c.path));
    }
    git_repository_free(repo);
    git_libgit2_shutdown();
  }

  void savesNeverWriteThroughALink() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    QSignalSpy failed(&service, &Service::saveFailed);

    // A link at the table file is replaced; what it named stays as it was.
    const Service::Root table_root = project_root("link-table");
    const QString victim = path("victim.bin");
    QVERIFY(write_file(victim, "precious"));
    // The link is in place before the first save, so the save meets it where the table belongs.
    QVERIFY(QFile::link(victim, Service::table_file_for(table_root)));

    // A link at the .gitignore that lacks entries refuses the save.
    const Service::Root gitignore_root = project_root("link-gitignore");
    const QString theirs = path("theirs.gitignore");
    QVERIFY(write_file(theirs, "*.o\n"));
    QVERIFY(QFile::link(theirs, gitignore_root.path + "/.kiv/.gitignore"));

    QVERIFY(registered(service, window, {table_root, gitignore_root}));
    QCOMPARE(read_file(victim), QByteArray("precious"));
    // The name now holds a real file with content. Writing through the link would have left the
    // link in place and changed victim.bin.
    QVERIFY(!is_link(Service::table_file_for(table_root)));
    QVERIFY(QFileInfo(Service::table_file_for(table_root)).size() > 0);
    QCOMPARE(read_file(theirs), QByteArray("*.o\n"));
    // The .gitignore comes before the table: if it cannot be completed no table is written, so the
    // project never holds one that Git would pick up.
    QVERIFY(!QFileInfo::exists(Service::table_file_for(gitignore_root)));
    QTRY_COMPARE(count_of(failed, gitignore_root.path), 1);
    QCOMPARE(failed.count(), 1);
  }

  void failedSavesAreReportedOncePerRoot() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    QSignalSpy finished(&service, &Service::reconcileFinished);
    QSignalSpy failed(&service, &Service::saveFailed);
    const Service::Root root = project_root("refusing");
    // A folder in the place of .gitignore makes each save of this root fail.
    QVERIFY(QDir().mkpath(root.path + "/.kiv/.gitignore"));

    service.set_roots(&window, {root});
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, root.path), 1, kScanTimeoutMs);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), root.path);

    // The next check finds the table file missing and tries again.
    editor::DirWatcher::Batch rescan;
    rescan.rescan = true;
    service.deliver_batch(root.path, rescan);
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, root.path), 2, kScanTimeoutMs);
    // A second failure signal could still be waiting in the event queue. Delivering it first makes
    // the unchanged count mean something.
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 1);
    QVERIFY(!QFileInfo::exists(Service::table_file_for(root)));
  }

  void freeTablesAreSweptMeasuredAndClearedAlone() {
    const QString dir = Service::free_tables_dir();
    const QDateTime now = QDateTime::currentDateTime();
    // The two ages lie on either side of the sweep's limit, which is somewhere between 29 and 31
    // days.
    const QDateTime old = now.addDays(-31), young = now.addDays(-29);
    // Age alone is not enough: old.txt is just as old but has another suffix, so it stays. Hidden
    // tables and leftover temporary files are swept like the rest.
    const struct {
      QString name;
      QDateTime modified;
      bool swept;
    } files[] = {
        {"old.kivftab", old, true},
        {".hidden.kivftab", old, true},
        {"old.kivftab.12.tmp", old, true},
        {"young.kivftab", young, false},
        {"old.txt", old, false},
    };
    for (const auto& file : files) {
      QVERIFY(write_file(dir + "/" + file.name, "12345"));
      QVERIFY(set_mtime(dir + "/" + file.name, file.modified));
    }
    QVERIFY(QDir().mkpath(dir + "/folder.kivftab"));
    // This table is as old as the swept ones but lies in a project, where neither the sweep nor
    // the clearing may reach.
    const QString project_table = project_root("kept-project").path + "/.kiv/x.kivftab";
    QVERIFY(write_file(project_table, "12345"));
    QVERIFY(set_mtime(project_table, old));

    // Saving a free root's table sweeps.
    const QString root = path("free-root");
    QVERIFY(make_tree(root, {"a.txt"}));
    {
      Rig rig;
      QObject window;
      QVERIFY(registered(rig.service, window, {free_root(root)}));
    }
    // The table just saved is new, so it survives the sweep that its own saving set off.
    const QString table = Service::table_file_for(free_root(root));
    QVERIFY(QFileInfo::exists(table));
    for (const auto& file : files)
      QVERIFY2(QFileInfo::exists(dir + "/" + file.name) != file.swept, qPrintable(file.name));
    QVERIFY(QFileInfo(dir + "/folder.kivftab").isDir());
    QVERIFY(QFileInfo::exists(project_table));

    // Two files count: the new table and young.kivftab with its 5 bytes. The text file and the
    // folder add nothing.
    QCOMPARE(Service::free_tables_size(), QFileInfo(table).size() + 5);
    // Clearing ignores age, so the young table goes as well, but the text file and the folder with
    // a table's name stay.
    Service::clear_free_tables();
    QCOMPARE(Service::free_tables_size(), 0);
    QVERIFY(!QFileInfo::exists(table));
    QVERIFY(!QFileInfo::exists(dir + "/young.kivftab"));
    QVERIFY(QFileInfo::exists(dir + "/old.txt"));
    QVERIFY(QFileInfo(dir + "/folder.kivftab").isDir());
    QVERIFY(QFileInfo::exists(project_table));
  }

  void loadingATableTouchesIt() {
    const QString root = path("touched");
    QVERIFY(make_tree(root, {"a.txt"}));
    const QString table = Service::table_file_for(free_root(root));
    {
      Rig rig;
      QObject window;
      QVERIFY(registered(rig.service, window, {free_root(root)}));
    }
    // Forty days is past the sweep's limit, so a table that is still read but never rewritten
    // would be lost if loading did not renew its time.
    const QDateTime long_ago = QDateTime::currentDateTime().addDays(-40);
    QVERIFY(set_mtime(table, long_ago));

    Rig rig;
    QObject window;
    // Stopping before the scan rules out a later save as the cause: both the table and its new
    // time have to come from the load.
    const int scan = rig.stops.add(JobKind::Reconcile, root, SeamPoint::ScanStarting);
    rig.service.set_roots(&window, {free_root(root)});
    QTRY_VERIFY_WITH_TIMEOUT(rig.stops.reached(scan), kScanTimeoutMs);
    QVERIFY(rig.service.snapshot(root).table);
    // The margin of a minute allows for slow machines and coarse file times, and is still far from
    // forty days.
    QVERIFY(QFileInfo(table).lastModified() > QDateTime::currentDateTime().addSecs(-60));
  }

  void aRemovedProjectIsNotWrittenAgain() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const Service::Root released = project_root("gone-released"), shut = project_root("gone-at-shutdown");
    QObject other;
    QVERIFY(registered(service, window, {released}));
    // Each root has its own requester, so one can be released while the other stays registered
    // until shutdown. The two ways of saving are then tested apart.
    QVERIFY(registered(service, other, {shut}));
    for (const auto& root : {released, shut}) {
      QVERIFY(QFileInfo::exists(Service::table_file_for(root)));
      // Without this change neither table would owe a write, and the test would pass without
      // trying one.
      service.snapshot(root.path).table->set_verdict(0, editor::FileVerdict::Text);
    }

    // The clock stands still, so the watched deletions never come due.
    rig.clock.freeze();
    service.hold_jobs(true);
    for (const auto& root : {released, shut})
      QVERIFY(QDir(root.path + "/.kiv").removeRecursively());
    service.release(&window);
    // The job is queued although the folder is gone, so it is the save itself that must notice
    // this and not create .kiv again.
    QCOMPARE(describe(service.queued_jobs()), QStringList({"SaveReleased:" + released.path}));
    service.hold_jobs(false);
    QVERIFY(settled(service));
    QVERIFY(!QFileInfo::exists(released.path + "/.kiv"));

    service.shutdown();
    QVERIFY(!QFileInfo::exists(shut.path + "/.kiv"));
    // The count of learned verdicts on disk stays 0, so the skipped save is not recorded as done.
    QCOMPARE(service.state_of(shut.path).saved_learned, 0u);
  }

  void forgettingDeletesOnlyTheProjectsOwnFiles() {
    Rig rig;
    Service& service = rig.service;
    const QString project_file = project_root("forget").project_file;
    const QString folder = path("forget/sub");
    const Service::Root root{folder, project_file, nullptr};
    const QString table = Service::table_file_for(root), index = Service::index_dir_for(root);

    // Without a hook: a link at the index folder goes as a link, and a real
    // index folder goes without entering the links inside it.
    const QString full = path("full");
    QVERIFY(make_tree(full, {"keep.txt", "deep/keep.txt"}));
    QVERIFY(write_file(table, "table"));
    // The index name leads to a folder with files of its own. Deleting by following the link would
    // empty that folder.
    QVERIFY(QFile::link(full, index));
    service.forget_project_folder(project_file, folder);
    QTRY_VERIFY(!QFileInfo::exists(table) && !is_link(index));
    QVERIFY(QFileInfo::exists(full + "/keep.txt") && QFileInfo::exists(full + "/deep/keep.txt"));

    QVERIFY(make_tree(index, {"manifest"}));
    // Now the index is a real folder and the link sits inside it, so the recursive deletion has to
    // remove the link without descending into it.
    QVERIFY(QFile::link(full, index + "/inside"));
    service.forget_project_folder(project_file, folder);
    QTRY_VERIFY(!QFileInfo::exists(index));
    QVERIFY(QFileInfo::exists(full + "/keep.txt") && QFileInfo::exists(full + "/deep/keep.txt"));

    // With a hook, the hook alone deletes index folders.
    std::mutex mutex;
    QStringList hooked;
    // The hook can run on the worker's thread while the test reads the list, so both sides take
    // the lock.
    service.set_forget_index_hook([&](const QString& doomed) {
      std::lock_guard lock(mutex);
      hooked << doomed;
    });
    QVERIFY(write_file(table, "table"));
    QVERIFY(make_tree(index, {"manifest"}));
    service.forget_project_folder(project_file, folder);
    QTRY_VERIFY(!QFileInfo::exists(table));
    // The table's deletion alone does not show that the job is over. Settling first means that a
    // second call of the hook would be seen.
    QVERIFY(settled(service));
    {
      std::lock_guard lock(mutex);
      QCOMPARE(hooked, QStringList({index}));
    }
    // The hook here only notes the path, so the index still being there proves that the service
    // left the deletion to it.
    QVERIFY(QFileInfo::exists(index + "/manifest"));

    // After shutdown, forgetting happens before the call returns.
    service.set_forget_index_hook({});
    QVERIFY(write_file(table, "table"));
    service.shutdown();
    service.forget_project_folder(project_file, folder);
    // These checks do not wait: with the worker gone, the deletion has to be complete when the
    // call returns.
    QVERIFY(!QFileInfo::exists(table));
    QVERIFY(!QFileInfo::exists(index));
  }
};

KIV_APP_TEST_MAIN(FileTableStorageTest)
#include "FileTableStorageTest.moc"
