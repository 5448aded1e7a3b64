/*
 * Checks the path helpers that projects are built on: comparing two spellings, telling drive and
 * share paths from local ones, turning folders into the form stored in a file and back, and
 * resolving links. Most cases work on text alone with a made-up base folder /w/B; the last two
 * create real folders and links. Two rules run through them: drive and share paths are never made
 * relative to the base, and a stored path that goes down may not climb out past where it started.
 */
#include "AppTest.h"

#include "app/projects/ProjectPaths.h"

#include <QTemporaryDir>

using namespace kiv_app;
using namespace Qt::StringLiterals;

class ProjectPathsTest : public QObject {
  Q_OBJECT

 private slots:
  // "/p//x/./y/.." loses the doubled separator and the dot, and y cancels with "..", which leaves
  // /p/x. The two accented names differ in their characters but count as one after Unicode
  // normalisation.
  void samePath_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("trailing separator") << "/p/x" << "/p/x/" << true;
    QTest::newRow("backslashes") << "\\p\\x" << "/p/x" << true;
    QTest::newRow("dots and doubled separators") << "/p//x/./y/.." << "/p/x" << true;
    QTest::newRow("composed and decomposed") << u"/p/caf\u00e9"_s << u"/p/cafe\u0301"_s << true;
    QTest::newRow("drive path") << "C:\\a\\b" << "C:/a/b" << true;
    QTest::newRow("letter case tells folders apart") << "/p/X" << "/p/x" << false;
    QTest::newRow("longer name") << "/p/x" << "/p/xy" << false;
  }
  void samePath() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(same_path(a, b), same);
    // Swapping the arguments must not change the answer, so normalising just one side would show
    // here.
    QCOMPARE(same_path(b, a), same);
  }

  void pathForms_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<bool>("drive_or_unc");
    QTest::newRow("posix") << "/a" << true << false;
    // One leading backslash is a root like "/"; it takes two separators, in either style or mixed,
    // to make a share.
    QTest::newRow("backslash root") << "\\a" << true << false;
    QTest::newRow("drive") << "C:/a" << true << true;
    QTest::newRow("drive with backslash") << "c:\\a" << true << true;
    QTest::newRow("share") << "//srv/share" << true << true;
    QTest::newRow("share with backslashes") << "\\\\srv\\share" << true << true;
    QTest::newRow("mixed separators") << "\\/x" << true << true;
    QTest::newRow("two separators alone") << "//" << true << true;
    // Without a separator after the colon, Windows reads this relative to the current folder of
    // that drive, so it is not absolute.
    QTest::newRow("drive without separator") << "C:a" << false << false;
    QTest::newRow("bare drive") << "C:" << false << false;
    QTest::newRow("digit for a letter") << "1:/a" << false << false;
    QTest::newRow("non-ASCII letter") << u"\u00e9:/a"_s << false << false;
    QTest::newRow("relative") << "a/b" << false << false;
    QTest::newRow("empty") << "" << false << false;
  }
  void pathForms() {
    QFETCH(QString, path);
    QFETCH(bool, absolute);
    QFETCH(bool, drive_or_unc);
    QCOMPARE(is_absolute_form(path), absolute);
    QCOMPARE(is_drive_or_unc_form(path), drive_or_unc);
    // Everything that is not a drive or share path has reach 0 here, relative and empty text
    // included, so that value alone does not show that a path is usable.
    QCOMPARE(reach_of(QStringLiteral("/p/.kiv/.kivproject"), path), drive_or_unc ? kForeignReach : 0);
  }

  // Stored forms against the base folder /w/B, and what reading them gives.
  void portableForms_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("inside") << "/w/B/sub" << "sub" << "/w/B/sub";
    QTest::newRow("base itself") << "/w/B" << "." << "/w/B";
    QTest::newRow("sibling") << "/w/S" << "../S" << "/w/S";
    // From /w/B two steps up reach the root, then x/y leads down again. Local folders are stored
    // this way however far off they are.
    QTest::newRow("far away") << "/x/y" << "../../x/y" << "/x/y";
    QTest::newRow("uncleaned inside") << "/w/B//sub/./deep/" << "sub/deep" << "/w/B/sub/deep";
    QTest::newRow("backslashes") << "\\w\\B\\sub" << "sub" << "/w/B/sub";
    QTest::newRow("drive path") << "C:\\a\\b" << "C:/a/b" << "C:/a/b";
    QTest::newRow("share kept uncleaned") << "//srv/share/../x" << "//srv/share/../x" << "//srv/share/../x";
  }
  // Both directions run on the same row, so the stored form is tied to the folder it has to lead
  // back to.
  void portableForms() {
    QFETCH(QString, folder);
    QFETCH(QString, stored);
    QFETCH(QString, resolved);
    const QDir base(QStringLiteral("/w/B"));
    QCOMPARE(to_portable_path(base, folder), stored);
    QCOMPARE(from_portable_path(base, stored), resolved);
  }

  void storedFormsResolve_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("dot") << "." << "/w/B";
    QTest::newRow("dot slash") << "./" << "/w/B";
    // An absolute stored path is cleaned but not placed below the base folder.
    QTest::newRow("absolute stays itself") << "/elsewhere//x/" << "/elsewhere/x";
    QTest::newRow("backslashes") << "sub\\deep" << "/w/B/sub/deep";
    QTest::newRow("share with backslashes") << "\\\\srv\\share" << "//srv/share";
    // Forms no writer makes: each names a path below the base (or beside it
    // by leading ".." steps, as written forms do), or nothing (empty).
    QTest::newRow("climbing out through a name with a colon") << ":a/../../notes.txt" << QString();
    // One step down and two up ends above the starting point, so the answer is empty.
    // "../S/x/../y" is accepted: it climbs first, and its later \"..\" undoes just the step into
    // x, giving /w/S/y.
    QTest::newRow("climbing out through a folder") << "a/../../notes.txt" << QString();
    QTest::newRow("climbing out with backslashes") << "a\\..\\..\\x" << QString();
    // Qt takes a path starting with ":/" as an absolute one into its resources. Here the colon has
    // to count as a plain folder name below the base.
    QTest::newRow("a resource's name is a folder's") << ":/themes/dark.json" << "/w/B/:/themes/dark.json";
    QTest::newRow("a colon first") << ":x" << "/w/B/:x";
    QTest::newRow("a resource URL") << "qrc:/x" << "/w/B/qrc:/x";
    QTest::newRow("down and back up") << "a/../b" << "/w/B/b";
    QTest::newRow("beside, then down and back") << "../S/x/../y" << "/w/S/y";
  }
  void storedFormsResolve() {
    QFETCH(QString, stored);
    QFETCH(QString, resolved);
    QCOMPARE(from_portable_path(QDir(QStringLiteral("/w/B")), stored), resolved);
  }

  // A name on disk in decomposed Unicode is another name than its composed
  // form here: the stored form must lead back to the folder that exists.
  void decomposedNameRoundTrips() {
    QTemporaryDir temp;
    const QString base = temp.path();
    const QString folder = base + u"/cafe\u0301"_s;
    QVERIFY(QDir().mkpath(folder));
    // same_path may treat both forms of the name as equal, but a stored path must keep the
    // characters found on disk, or a file system that tells them apart would not find the folder.
    const QString resolved = from_portable_path(QDir(base), to_portable_path(QDir(base), folder));
    QCOMPARE(resolved, folder);
    QVERIFY(QFileInfo(resolved).isDir());
  }

  void canonicalPath() {
    QTemporaryDir temp;
    const QString root = temp.path();
    QVERIFY(QDir().mkpath(root + "/target/sub"));
    QVERIFY(QFile::link(root + "/target", root + "/link"));
    // A link to itself, which no amount of following can resolve.
    QVERIFY(QFile::link(root + "/loop", root + "/loop"));
    // The temporary folder may lie behind a link of its own, so expected results start from its
    // resolved path.
    const QString real_root = QFileInfo(root).canonicalFilePath();

    QCOMPARE(canonical_path(QString()), QString());
    QCOMPARE(canonical_path(root + "/link/sub"), real_root + "/target/sub");
    // "missing/x" does not exist, and a plain canonical lookup would give nothing. Here the part
    // that exists is resolved through the link and the rest is appended.
    QCOMPARE(canonical_path(root + "/link/./sub/../missing/x"), real_root + "/target/missing/x");
    // A link that never ends cannot be resolved: the path comes back lexically normal.
    QCOMPARE(canonical_path(root + "/loop/./x/.."), root + "/loop/");
  }
};

KIV_APP_TEST_MAIN(ProjectPathsTest)
#include "ProjectPathsTest.moc"
