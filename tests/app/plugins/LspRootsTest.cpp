/*
 * Checks how a repository root and a compile-commands folder are found from a path, and when a
 * changed root calls for a restart. Each test that needs files builds its own temporary tree, and
 * the files in it are empty, so the lookups can only go by which entries exist. The restart cases
 * come from a table: the _data slot supplies the rows and the slot of the same name runs once for
 * each.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include "AppTest.h"
#include "app/io/FsPath.h"
#include "app/plugins/LspRoots.h"

namespace fs = std::filesystem;

namespace {

// Opening a file for writing creates it but not its parent folders, so they are made first. An
// existing file is emptied.
bool touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly);
}

}  // namespace

class LspRootsTest : public QObject {
  Q_OBJECT

 private slots:
  void theRepositoryIsTheNearestFolderWithAGitEntryOfAnyKind() {
    QTemporaryDir dir;
    const fs::path top = kiv_app::to_fs_path(dir.path());
    fs::create_directories(top / "repo/.git");
    fs::create_directories(top / "repo/sub/deeper");
    QVERIFY(touch(dir.filePath(QStringLiteral("repo/sub/worktree/.git"))));  // a linked work tree's file
    QCOMPARE(kiv_app::find_repo_workdir_root(top / "repo/sub/deeper"), top / "repo");
    QCOMPARE(kiv_app::find_repo_workdir_root(top / "repo"), top / "repo");
    QCOMPARE(kiv_app::find_repo_workdir_root(top / "repo/sub/worktree"), top / "repo/sub/worktree");
    // This folder is never created. A search without a match gives an empty path, not the folder
    // it started from.
    QCOMPARE(kiv_app::find_repo_workdir_root(top / "elsewhere"), fs::path());
    QCOMPARE(kiv_app::find_repo_workdir_root(fs::path()), fs::path());
  }

  void theDatabaseIsLookedForInOrder() {
    QTemporaryDir dir;
    const fs::path root = kiv_app::to_fs_path(dir.path());
    QCOMPARE(kiv_app::find_compile_commands_dir(root), fs::path());
    QCOMPARE(kiv_app::find_compile_commands_dir(fs::path()), fs::path());
    // Each added place is found only while no earlier one has a database.
    const char* places[] = {".vscode", "build/core-only", "build/default", "build", ""};
    // The files stay in place from round to round, so each new one must win over all those before
    // it. The list therefore runs from the weakest place to the strongest: .vscode first, the root
    // itself last.
    for (const char* place : places) {
      // Joining an empty part would add a trailing separator, and the path would no longer compare
      // equal to root.
      const fs::path folder = *place ? root / place : root;
      QVERIFY(touch(kiv_app::to_qstring(folder / kiv_app::kCompileCommandsFile)));
      QCOMPARE(kiv_app::find_compile_commands_dir(root), folder);
    }
  }

  void restartIsNeededOnlyForAnotherFolder_data() {
    QTest::addColumn<QString>("old_root");
    QTest::addColumn<QString>("new_root");
    QTest::addColumn<bool>("needed");
    // The check is not symmetric: going to an empty root needs no restart, coming from one does.
    QTest::newRow("new root empty") << "/a/c" << "" << false;
    QTest::newRow("old root empty") << "" << "/a/c" << true;
    QTest::newRow("lexically equal") << "/a/b/../c" << "/a/c" << false;
    QTest::newRow("symlink to the same folder") << "@real" << "@link" << false;
    QTest::newRow("two folders") << "@real" << "@other" << true;
    // Neither folder exists, so the file system cannot tell whether they are the same; different
    // paths must still count as a change.
    QTest::newRow("missing folders") << "/no/such/x" << "/no/such/y" << true;
  }
  void restartIsNeededOnlyForAnotherFolder() {
    QFETCH(QString, old_root);
    QFETCH(QString, new_root);
    QFETCH(bool, needed);
    QTemporaryDir dir;
    const fs::path top = kiv_app::to_fs_path(dir.path());
    fs::create_directories(top / "real");
    fs::create_directories(top / "other");
    fs::create_directory_symlink(top / "real", top / "link");
    // The rows are made before the temporary folder exists, so "@link" stands for top / "link" and
    // is resolved here.
    const auto resolve = [&](const QString& root) {
      return root.startsWith(QLatin1Char('@')) ? top / root.mid(1).toStdString() : kiv_app::to_fs_path(root);
    };
    QCOMPARE(kiv_app::lsp_restart_needed(resolve(old_root), resolve(new_root)), needed);
  }
};

KIV_APP_TEST_MAIN(LspRootsTest)
#include "LspRootsTest.moc"
