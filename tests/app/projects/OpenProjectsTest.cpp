/*
 * Checks the in-memory list of open projects: which project owns a path, how a path changes
 * between its recorded and its opened spelling, and how the list and the project files stay in
 * step when writes succeed or fail. A case adds projects to its own OpenProjects, with folders
 * given literally or read by project::load, changes them through the list, then compares memory
 * with what the file holds. Pointers from add or find are held across later edits, so the cases
 * also rely on an open entry being updated where it is. The cases share just the temporary folder
 * and a counter that gives every run of init a new root_.
 */
#include "AppTest.h"

#include "ProjectTestFiles.h"

#include "app/projects/OpenProjects.h"
#include "app/projects/ProjectPaths.h"

#include <QTemporaryDir>

using namespace kiv_app;
using namespace project_test;
using project::Error;

namespace {

// Keeps the order of the list, so comparisons with it check the order of folders as well as their
// presence.
QStringList recorded_of(const OpenProject& project) {
  QStringList paths;
  for (const OpenProject::Folder& folder : project.folders)
    paths << folder.recorded;
  return paths;
}

// Reads the mark on the single folders, which is separate from project.unsaved: after a failed
// removal the project is marked while this list is empty, because the folder that differs is gone.
QStringList unsaved_of(const OpenProject& project) {
  QStringList paths;
  for (const OpenProject::Folder& folder : project.folders)
    if (folder.unsaved)
      paths << folder.recorded;
  return paths;
}

}  // namespace

class OpenProjectsTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;
  QString root_;  // a fresh, canonical folder for each case
  // Raised before use, so the first folder is "1" and no case or data row meets files left by an
  // earlier one.
  int case_count_ = 0;

  // A project in root_/<name> whose file lists `folders_json`.
  QString project_in(const QString& name, const QByteArray& folders_json) {
    // The name goes into the JSON unescaped and also becomes a folder name, so it must hold no
    // quotes, backslashes or separators.
    return write_project(root_ + "/" + name, R"({"name":")" + name.toUtf8() + R"(","folders":)" + folders_json + "}");
  }

 private slots:
  // Qt Test calls this before every test function and again before every data row. The canonical
  // path matters because the temporary folder may itself lie behind a link; opened paths are
  // compared as text with root_ and would then differ.
  void init() {
    root_ = QFileInfo(temp_.path()).canonicalFilePath() + "/" + QString::number(++case_count_);
    QVERIFY(QDir().mkpath(root_));
  }

  void deeperFolderOwnsPaths_data() {
    QTest::addColumn<QString>("path");  // below root_
    QTest::addColumn<QString>("owner");  // "first", "second" or "" (free folders)
    QTest::newRow("in the nested folder") << "/a/b/c.txt" << "second";
    QTest::newRow("the nested folder itself") << "/a/b" << "second";
    // "/a/bc.txt" starts with the text "/a/b" but is not below that folder: a match has to end at
    // a separator. The "/ab/c.txt" row checks the same rule for the outer folder.
    QTest::newRow("beside it, same prefix") << "/a/bc.txt" << "first";
    QTest::newRow("the outer folder") << "/a/" << "first";
    QTest::newRow("uncleaned spelling") << "/a//b/./c.txt" << "second";
    QTest::newRow("backslashes") << "\\a\\b\\c.txt" << "second";
    QTest::newRow("outside") << "/ab/c.txt" << "";
    QTest::newRow("other letter case, other folder") << "/A/c.txt" << "";
  }
  // The outer folder belongs to the project opened first, so a path in /a/b going to the second
  // project shows that depth outranks opening order.
  void deeperFolderOwnsPaths() {
    QFETCH(QString, path);
    QFETCH(QString, owner);
    OpenProjects projects;
    const QString first = projects.add(root_ + "/first/.kiv/.kivproject", {root_ + "/a"}, "first")->file;
    const QString second = projects.add(root_ + "/second/.kiv/.kivproject", {root_ + "/a/b"}, "second")->file;
    // The backslash row turns the separators of root_ as well, so that the whole path is spelled
    // in one style.
    const QString full = path.startsWith('\\') ? QString(root_).replace('/', '\\') + path : root_ + path;
    const QString expected = owner == "first" ? first : owner == "second" ? second : QString();
    QCOMPARE(projects.owner_of(full), expected);
    // holder_of must agree with owner_of: for an owned path it gives both the project and the
    // folder, and for a free path both are null.
    const auto [project, folder] = projects.holder_of(full);
    QCOMPARE(project ? project->file : QString(), expected);
    QCOMPARE(folder != nullptr, !expected.isEmpty());
  }

  // With case-sensitive paths /A and /a are two folders, each owning its
  // files; the same folder in two projects goes to the project opened first.
  void ownersFollowLetterCaseAndOpeningOrder() {
    OpenProjects projects;
    const QString upper = projects.add(root_ + "/one/.kiv/.kivproject", {root_ + "/A"}, "one")->file;
    // /s is listed by the second and the third project, so opening order alone decides its owner.
    const QString lower = projects.add(root_ + "/two/.kiv/.kivproject", {root_ + "/a", root_ + "/s"}, "two")->file;
    const QString third = projects.add(root_ + "/three/.kiv/.kivproject", {root_ + "/s"}, "three")->file;
    QCOMPARE(projects.owner_of(root_ + "/A/f.txt"), upper);
    QCOMPARE(projects.owner_of(root_ + "/a/f.txt"), lower);
    QCOMPARE(projects.owner_of(root_ + "/s/f.txt"), lower);
    // Ownership must pass on when a project closes: /s/f.txt belonged to the second project and
    // now falls to the third, which listed the same folder all along.
    projects.close(lower);
    QCOMPARE(projects.owner_of(root_ + "/s/f.txt"), third);
  }

  void linkedFolderOwnsItsTargetAndSpellingsRoundTrip() {
    QVERIFY(QDir().mkpath(root_ + "/target/sub"));
    QVERIFY(QDir().mkpath(root_ + "/B"));
    QVERIFY(QFile::link(root_ + "/target", root_ + "/B/link"));
    OpenProjects projects;
    const QString file = projects.add(root_ + "/B/.kiv/.kivproject", {root_ + "/B/link"}, "B")->file;
    // Held by reference because folder_of is later compared by address: it has to return this very
    // entry, not an equal copy.
    const OpenProject::Folder& folder = projects.find(file)->folders[0];
    QCOMPARE(folder.opened, root_ + "/target");
    QVERIFY(!folder.foreign);

    // The same file seen both ways: through the link as the project records it, and at the link's
    // target, where it is opened.
    const QString recorded = root_ + "/B/link/sub/f.txt";
    const QString opened = root_ + "/target/sub/f.txt";
    QCOMPARE(projects.owner_of(opened), file);
    QCOMPARE(projects.owner_of(recorded), file);
    QCOMPARE(projects.as_opened(recorded), opened);
    QCOMPARE(projects.as_recorded(opened), recorded);
    // Going to the opened form and back must give the exact text again, otherwise a path would
    // change its spelling just by passing through.
    QCOMPARE(projects.as_recorded(projects.as_opened(recorded)), recorded);
    QCOMPARE(projects.as_opened(root_ + "/B/link"), root_ + "/target");
    QCOMPARE(projects.as_recorded(root_ + "/target"), root_ + "/B/link");
    QCOMPARE(projects.folder_of(file, root_ + "/target/"), &folder);
    QCOMPARE(projects.folder_of(file, root_ + "/B/link"), &folder);

    // Spellings that would not come back exactly stay as they are.
    QCOMPARE(projects.as_recorded(recorded), recorded);
    // Mapping this would give /B/link/sub/f.txt, which maps back to /target/sub/f.txt with a
    // single separator. As the doubled one would be lost, the path is left alone.
    QCOMPARE(projects.as_recorded(root_ + "/target//sub/f.txt"), root_ + "/target//sub/f.txt");
    QCOMPARE(projects.as_opened(opened), opened);
    QCOMPARE(projects.as_recorded(root_ + "/elsewhere/f.txt"), root_ + "/elsewhere/f.txt");
    QCOMPARE(projects.as_opened(root_ + "/elsewhere/f.txt"), root_ + "/elsewhere/f.txt");
  }

  // A share or drive folder only ever came from a file: it is never resolved
  // (a POSIX "//" path to a link here would resolve) and owns nothing.
  void foreignFoldersAreNeverResolved() {
    QVERIFY(QDir().mkpath(root_ + "/target"));
    QVERIFY(QFile::link(root_ + "/target", root_ + "/link"));
    // root_ already begins with a slash, so one more gives the "//" form of a share while the text
    // still names a real link on a POSIX system.
    const QString share = "/" + root_ + "/link";
    OpenProjects projects;
    const OpenProject* project =
        projects.add(root_ + "/B/.kiv/.kivproject", {share, "C:/a", "//srv/share/x"}, "B");
    for (const OpenProject::Folder& folder : project->folders) {
      QVERIFY2(folder.foreign, qPrintable(folder.recorded));
      QCOMPARE(folder.opened, folder.recorded);
    }
    QCOMPARE(projects.owner_of(share + "/f.txt"), QString());
    // Had the link been followed, the project would own its target. The empty owner shows that it
    // was not.
    QCOMPARE(projects.owner_of(root_ + "/target/f.txt"), QString());
    QCOMPARE(projects.owner_of("//srv/share/x/f.txt"), QString());
    QCOMPARE(projects.as_opened("//srv/share/x/f.txt"), QString("//srv/share/x/f.txt"));
  }

  // Folders kept only in memory while the file could not be written stay,
  // marked, through later changes until the project is read again.
  void memoryOnlyFoldersSurviveLaterChanges() {
    const QString file = project_in("B", R"([{"path":"."}])");
    const QString base = root_ + "/B";
    OpenProjects projects;
    projects.add(file, project::load(file).folders, "B");
    const QByteArray written = read_bytes(file);
    {
      // Writes fail for as long as this guard lives. The braces end it before the edits below,
      // which have to reach the disk.
      const FailingWrites failing;
      QCOMPARE(projects.add_folder(file, root_ + "/x"), Error::WriteFailed);
      QCOMPARE(projects.add_folder(file, root_ + "/y"), Error::WriteFailed);
    }
    const OpenProject* project = projects.find(file);
    QCOMPARE(recorded_of(*project), (QStringList{base, root_ + "/x", root_ + "/y"}));
    QCOMPARE(unsaved_of(*project), (QStringList{root_ + "/x", root_ + "/y"}));
    QVERIFY(project->unsaved);
    QCOMPARE(read_bytes(file), written);
    // A folder held only in memory is listed but owns nothing yet. The folder not existing on disk
    // is not the reason: other cases own paths in folders that were never created.
    QCOMPARE(projects.owner_of(root_ + "/x/f.txt"), QString());

    // A later successful edit writes its own folder and does not carry x and y along. In memory
    // the folders of the file come first, then the unwritten ones in the order they were added,
    // which gives base, z, x, y.
    QCOMPARE(projects.add_folder(file, root_ + "/z"), Error::None);
    QCOMPARE(project::load(file).folders, (QStringList{base, root_ + "/z"}));
    QCOMPARE(recorded_of(*project), (QStringList{base, root_ + "/z", root_ + "/x", root_ + "/y"}));
    QCOMPARE(unsaved_of(*project), (QStringList{root_ + "/x", root_ + "/y"}));
    QVERIFY(project->unsaved);

    // x was never in the file, so removing it needs no write. An unchanged identity shows that the
    // file was not even rewritten with equal bytes.
    const FileIdentity identity = FileIdentity::of(file);
    QCOMPARE(projects.remove_folder(file, root_ + "/x/"), Error::None);
    QCOMPARE(FileIdentity::of(file), identity);
    QCOMPARE(recorded_of(*project), (QStringList{base, root_ + "/z", root_ + "/y"}));
    // The project stays marked while y is still unwritten; removing y, the last such folder,
    // clears the mark.
    QVERIFY(project->unsaved);
    QCOMPARE(projects.remove_folder(file, root_ + "/y"), Error::None);
    QCOMPARE(recorded_of(*project), (QStringList{base, root_ + "/z"}));
    QVERIFY(!project->unsaved);

    {
      const FailingWrites failing;
      QCOMPARE(projects.add_folder(file, root_ + "/w"), Error::WriteFailed);
    }
    QVERIFY(project->unsaved);
    // Adding an open project again with the folders just read replaces its list, which drops w and
    // clears the mark.
    projects.add(file, project::load(file).folders, "B");
    QCOMPARE(recorded_of(*project), (QStringList{base, root_ + "/z"}));
    QVERIFY(unsaved_of(*project).isEmpty());
    QVERIFY(!project->unsaved);
  }

  // A removal that cannot be written still takes effect in memory, so the file goes on listing a
  // folder that the open project no longer has.
  void failedRemoveDropsTheFolderInMemory() {
    const QString file = project_in("B", R"([{"path":"."},{"path":"sub"},{"path":"SUB"}])");
    const QString base = root_ + "/B";
    OpenProjects projects;
    projects.add(file, project::load(file).folders, "B");
    {
      const FailingWrites failing;
      QCOMPARE(projects.remove_folder(file, base + "/sub"), Error::WriteFailed);
    }
    const OpenProject* project = projects.find(file);
    QCOMPARE(recorded_of(*project), (QStringList{base, base + "/SUB"}));
    // No folder is left to carry a mark, so the project's own flag is the one sign that memory and
    // file differ.
    QVERIFY(unsaved_of(*project).isEmpty());
    QVERIFY(project->unsaved);
    QCOMPARE(project::load(file).folders, (QStringList{base, base + "/sub", base + "/SUB"}));
  }

  void renameFollowsTheFile() {
    const QString file = project_in("B", R"([{"path":"."}])");
    OpenProjects projects;
    const OpenProject* project = projects.add(file, project::load(file).folders, "B");
    QCOMPARE(projects.rename(file, " Game "), Error::None);
    QCOMPARE(project->name, QString("Game"));
    QCOMPARE(project::load(file).name, QString("Game"));
    {
      // Unlike a folder change, a new name is not kept when the write fails: the old name stays
      // and the project is not marked unsaved.
      const FailingWrites failing;
      QCOMPARE(projects.rename(file, "Other"), Error::WriteFailed);
    }
    QCOMPARE(project->name, QString("Game"));
    QVERIFY(!project->unsaved);
  }

  void changesOfProjectsNotOpenOrBrokenChangeNothing() {
    const QString file = project_in("B", R"([{"path":"."}])");
    OpenProjects projects;
    const QString missing = root_ + "/none/.kiv/.kivproject";
    QCOMPARE(projects.add_folder(missing, root_), Error::NotFound);
    QCOMPARE(projects.remove_folder(missing, root_), Error::NotFound);
    QCOMPARE(projects.rename(missing, "x"), Error::NotFound);
    QCOMPARE(projects.folder_of(missing, root_), nullptr);

    const OpenProject* project = projects.add(file, project::load(file).folders, "B");
    // The file becomes too new after the project was opened. Edits have to read it again to
    // notice, and must then leave both the file's folders and the entry in memory as they are.
    QVERIFY(write_bytes(file, R"({"version":9})"));
    QCOMPARE(projects.add_folder(file, root_ + "/x"), Error::TooNew);
    QCOMPARE(projects.remove_folder(file, root_ + "/B"), Error::TooNew);
    QCOMPARE(recorded_of(*project), QStringList{root_ + "/B"});
    QCOMPARE(project->name, QString("B"));
    QVERIFY(!project->unsaved);
  }

  void addRebuildsAnOpenProjectInPlace() {
    OpenProjects projects;
    projects.add(root_ + "/one/.kiv/.kivproject", {root_ + "/one"}, "one");
    projects.add(root_ + "/two/.kiv/.kivproject", {root_ + "/two"}, "two");
    // This spelling cleans to the path of the first project, so the entry is found and refilled
    // instead of a third one being added.
    const OpenProject* again = projects.add(root_ + "/one//.kiv/./.kivproject", {root_ + "/x"}, "One");
    QCOMPARE(projects.projects().size(), 2);
    // Comparing addresses shows that the project kept its place at the front, which matters
    // because opening order decides who owns a shared folder.
    QCOMPARE(again, &projects.projects().first());
    QCOMPARE(again->file, root_ + "/one/.kiv/.kivproject");
    QCOMPARE(again->name, QString("One"));
    QCOMPARE(recorded_of(*again), QStringList{root_ + "/x"});
  }

  void closeMatchesSpellingsOfTheFile_data() {
    QTest::addColumn<QString>("spelling");  // of root_/P/.kiv/.kivproject
    QTest::addColumn<bool>("closes");
    QTest::newRow("as opened") << "/P/.kiv/.kivproject" << true;
    QTest::newRow("backslashes") << "\\P\\.kiv\\.kivproject" << true;
    // root_ stands in front of this text, so the doubled separator falls inside the path and does
    // not make it a share.
    QTest::newRow("doubled separators") << "//P//.kiv/./.kivproject" << true;
    QTest::newRow("other letter case") << "/p/.kiv/.kivproject" << false;
  }
  void closeMatchesSpellingsOfTheFile() {
    QFETCH(QString, spelling);
    QFETCH(bool, closes);
    OpenProjects projects;
    // The project to close sits between two others, so a wrong match or a changed order shows in
    // the remaining names.
    projects.add(root_ + "/first/.kiv/.kivproject", {root_ + "/first"}, "first");
    projects.add(root_ + "/P/.kiv/.kivproject", {root_ + "/P"}, "P");
    projects.add(root_ + "/last/.kiv/.kivproject", {root_ + "/last"}, "last");
    const QString full = spelling.startsWith('\\') ? QString(root_).replace('/', '\\') + spelling : root_ + spelling;
    projects.close(full);
    QStringList names;
    for (const OpenProject& project : projects.projects())
      names << project.name;
    QCOMPARE(names, closes ? QStringList({"first", "last"}) : QStringList({"first", "P", "last"}));
  }
};

KIV_APP_TEST_MAIN(OpenProjectsTest)
#include "OpenProjectsTest.moc"
