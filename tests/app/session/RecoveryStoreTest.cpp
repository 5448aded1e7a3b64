/*
 * Checks how recovery files and their folders are named, found, listed and created, using real
 * folders. Cases build files under chosen ids and compare what the store answers with paths built
 * by file_for, whose own format the first case pins down. The application folder is not removed
 * between cases, so the case that expects it to be absent has to stay ahead of those that create
 * it.
 */
#include "AppTest.h"

#include "app/projects/ProjectFile.h"
#include "app/session/RecoveryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace store = kiv_app::recovery_store;

namespace {

// The ids differ in their first digit, 0 to 3, so name order is the same as number order.
constexpr QLatin1StringView kId1{"0b0e7e1c-3a5e-4f7b-9b1a-2f6d1c9e8a01"};
constexpr QLatin1StringView kId2{"1b0e7e1c-3a5e-4f7b-9b1a-2f6d1c9e8a02"};
constexpr QLatin1StringView kId3{"2b0e7e1c-3a5e-4f7b-9b1a-2f6d1c9e8a03"};
constexpr QLatin1StringView kId4{"3b0e7e1c-3a5e-4f7b-9b1a-2f6d1c9e8a04"};

// One byte is enough, as these cases look at names and file types and not at content.
bool make_file(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Drops the flags QFileInfo adds for the current user, so the result can be compared for equality
// with kPrivateFolder.
QFile::Permissions mode_of(const QString& path) {
  return QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther);
}

constexpr QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

}  // namespace

class RecoveryStoreTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(dir.isValid()); }

  void namesFollowTheApplicationAndProjectFolders() {
    QCOMPARE(store::app_dir(),
             QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery"));
    QVERIFY(store::app_dir().endsWith(QStringLiteral("/Jexa/Kiv/recovery")));
    // Asking for the name must not create the folder.
    QVERIFY(!QFileInfo::exists(store::app_dir()));
    // The argument is the project file, not its folder: the recovery folder lies beside it, so
    // ".kivproject" is replaced by "recovery".
    QCOMPARE(store::project_dir(QStringLiteral("/p/.kiv/.kivproject")), QStringLiteral("/p/.kiv/recovery"));
    QCOMPARE(store::file_for(QStringLiteral("/f"), kId1), QStringLiteral("/f/") + kId1 + QStringLiteral(".kivrec"));
  }

  void findLooksInTheProjectFirstAndOnlyForUuids() {
    const QString project = project_file();
    QVERIFY(store::make_private_dir(store::app_dir()));
    QVERIFY(store::make_private_dir(store::project_dir(project)));
    // kId1 lies in both folders to show which one wins, kId2 only in the project's, and kId4 in
    // neither.
    QVERIFY(make_file(store::file_for(store::app_dir(), kId1)));
    QVERIFY(make_file(store::file_for(store::project_dir(project), kId1)));
    QVERIFY(make_file(store::file_for(store::project_dir(project), kId2)));
    // This file exists with the right suffix, so its name alone is the reason find answers an
    // empty string for it.
    QVERIFY(make_file(store::file_for(store::app_dir(), QStringLiteral("not-a-uuid"))));
    QVERIFY(QDir().mkdir(store::file_for(store::app_dir(), kId3)));  // a folder, not a file

    QCOMPARE(store::find(project, kId1), store::file_for(store::project_dir(project), kId1));
    QCOMPARE(store::find(QString(), kId1), store::file_for(store::app_dir(), kId1));
    // With no project the search covers the application folder alone, so the project's kId2 is not
    // found.
    QCOMPARE(store::find(QString(), kId2), QString());
    QCOMPARE(store::find(project, kId2), store::file_for(store::project_dir(project), kId2));
    QCOMPARE(store::find(QString(), QStringLiteral("not-a-uuid")), QString());
    QCOMPARE(store::find(QString(), kId3), QString());
    QCOMPARE(store::find(QString(), kId4), QString());
  }

  void orphansAreUnknownUnwatchedUuidFilesInNameOrder() {
    const QString folder = dir.filePath(QStringLiteral("orphans"));
    QVERIFY(QDir().mkdir(folder));
    // Created out of order, so a sorted answer cannot come from the order of creation.
    for (QLatin1StringView id : {kId4, kId2, kId1, kId3}) QVERIFY(make_file(store::file_for(folder, id)));
    // Two files that must not be listed: this one has the suffix but no uuid, the next one a uuid
    // but another suffix.
    QVERIFY(make_file(store::file_for(folder, QStringLiteral("junk"))));
    QVERIFY(make_file(folder + u'/' + kId1 + QStringLiteral(".txt")));

    store::mark_live(kId3);
    // Of the four ids, kId2 is passed as known and kId3 is live, which leaves kId1 and kId4.
    QCOMPARE(store::orphans(folder, {QString(kId2)}), QStringList({kId1, kId4}));
    // The mark is kept by the store and not by this fixture, so it would outlast the case.
    store::unmark_live(kId3);
    QVERIFY(!store::is_live(kId3));
    QCOMPARE(store::orphans(folder, {}), QStringList({kId1, kId2, kId3, kId4}));
  }

  void writableFoldersAreMadePrivateAndFallBackToTheApplication() {
    const QString project = project_file();
    const QString folder = store::writable_dir_for(project);
    QCOMPARE(folder, store::project_dir(project));
    QCOMPARE(mode_of(folder), kPrivateFolder);
    // The call also puts a .gitignore into the folder that holds the project file.
    QVERIFY(QFileInfo(QFileInfo(project).absolutePath() + QStringLiteral("/.gitignore")).isFile());

    // A project whose recovery folder cannot be made writes to the application folder.
    const QString blocked = dir.filePath(QStringLiteral("blocked/.kiv/.kivproject"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("blocked/.kiv"))));
    // A plain file under the recovery folder's name makes its creation fail while the project
    // folder itself is fine.
    QVERIFY(make_file(store::project_dir(blocked)));
    QCOMPARE(store::writable_dir_for(blocked), store::app_dir());
    QCOMPARE(mode_of(store::app_dir()), kPrivateFolder);
    QCOMPARE(store::writable_dir_for(QString()), store::app_dir());
  }

  void makePrivateDirMakesEveryMissingLevelPrivate() {
    const QString deep = dir.filePath(QStringLiteral("one/two/three"));
    QVERIFY(store::make_private_dir(deep));
    // The levels on the way are checked as well as the last one, since a plain mkpath would give
    // them default rights.
    QCOMPARE(mode_of(dir.filePath(QStringLiteral("one"))), kPrivateFolder);
    QCOMPARE(mode_of(deep), kPrivateFolder);
    QVERIFY(make_file(dir.filePath(QStringLiteral("plain"))));
    // A file in the middle of the path cannot become a folder, so the call has to report false.
    QVERIFY(!store::make_private_dir(dir.filePath(QStringLiteral("plain/below"))));
  }

 private:
  // Creates the folder for the project file but not the file, which the store calls here do not
  // need. Returns an empty string if that fails.
  QString project_file() {
    const QString base = dir.filePath(QStringLiteral("project"));
    const QString file = kiv_app::project::project_file_in(base);
    return QDir().mkpath(QFileInfo(file).absolutePath()) ? file : QString();
  }

  // Lives through all cases, so a "project" folder made by one is still there for the next.
  QTemporaryDir dir;
};

KIV_APP_TEST_MAIN(RecoveryStoreTest)
#include "RecoveryStoreTest.moc"
