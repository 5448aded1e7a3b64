/*
 * Runs the Defender path helpers over tables of paths and compares each answer with the expected
 * one. Each slot ending in _data fills rows, and Qt Test calls the slot of the matching name once
 * per row, where QFETCH reads the columns by name. The rows vary letter case, slash direction and
 * dot segments, because one folder can be written in many ways. No folder is created: the paths
 * are plain strings, and only the home folder is asked of the system.
 */
#include "AppTest.h"

#include "app/services/Defender.h"

#include <QDir>

namespace defender = kiv_app::defender;

class DefenderTest : public QObject {
  Q_OBJECT

 private slots:
  void isCovered_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("exclusions");
    QTest::addColumn<bool>("covered");
    const QString src = R"(C:\Users\Me\Src)";
    QTest::newRow("parent, other case and separators") << src << QStringList{"c:/users/me"} << true;
    QTest::newRow("the folder itself") << src << QStringList{"C:/USERS/ME/SRC/"} << true;
    // The text c:/users/m does begin C:\Users\Me\Src, but a match has to end at a separator, so it
    // covers nothing under Me.
    QTest::newRow("a name prefix is no parent") << src << QStringList{"c:/users/m"} << false;
    QTest::newRow("drive root") << src << QStringList{R"(C:\)"} << true;
    // A path holding a wildcard or a percent sign counts as uncovered even when the list repeats
    // it letter for letter.
    QTest::newRow("asterisk, not even itself") << R"(C:\Src\*)" << QStringList{R"(C:\Src\*)"} << false;
    QTest::newRow("question mark") << R"(C:\Src\a?)" << QStringList{R"(C:\Src\a?)"} << false;
    QTest::newRow("percent") << R"(C:\%TEMP%\x)" << QStringList{R"(C:\%TEMP%)"} << false;
    QTest::newRow("a later entry still counts") << src << QStringList{"C:/*", "", "c:/users"} << true;
    // The path becomes C:\Users\You before the comparison, so its literal start under Me does not
    // count.
    QTest::newRow("dot-dot is resolved") << R"(C:\Users\Me\..\You)" << QStringList{"c:/users/me"} << false;
    QTest::newRow("dot-dot into the folder") << R"(C:\Users\Me\..\You)" << QStringList{"c:/users/you"} << true;
    QTest::newRow("network share") << R"(\\server\share\x)" << QStringList{"//SERVER/share"} << true;
    QTest::newRow("other network share") << R"(\\server\share2)" << QStringList{R"(\\server\share)"} << false;
    QTest::newRow("posix root") << "/home/me" << QStringList{"/"} << true;
    QTest::newRow("empty path") << "" << QStringList{"/"} << false;
  }
  void isCovered() {
    QFETCH(QString, path);
    QFETCH(QStringList, exclusions);
    QFETCH(bool, covered);
    QCOMPARE(defender::is_covered(path, exclusions), covered);
  }

  void uncoveredKeepsInputOrder() {
    // Both C:/x/y and C:/x fall under c:/x and drop out; D:/b stays ahead of A:/c, which a sorted
    // result would reverse.
    const QStringList paths{"D:/b", "C:/x/y", "A:/c", "C:/x"};
    QCOMPARE(defender::uncovered(paths, {"c:/x"}), (QStringList{"D:/b", "A:/c"}));
  }

  void isTooBroad_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("broad");
    const QString home = QDir::homePath();
    QTest::newRow("bare drive") << "C:" << home << true;
    QTest::newRow("drive root") << R"(d:\)" << home << true;
    QTest::newRow("home") << home << home << true;
    QTest::newRow("home with a slash") << home + "/" << home << true;
    QTest::newRow("home's parent") << QFileInfo(home).path() << home << true;
    QTest::newRow("root") << "/" << home << true;
    QTest::newRow("inside home") << home + "/src" << home << false;
    QTest::newRow("beside home") << home + "-other" << home << false;
    QTest::newRow("windows home's parent") << R"(C:\Users)" << R"(C:\Users\Me)" << true;
    QTest::newRow("inside windows home") << "C:/Users/Me/Src" << R"(C:\Users\Me)" << false;
    // With an empty home there is nothing to compare with, and even the root is then not called
    // broad.
    QTest::newRow("no home known") << "/" << "" << false;
  }
  void isTooBroad() {
    QFETCH(QString, path);
    QFETCH(QString, home);
    QFETCH(bool, broad);
    QCOMPARE(defender::is_too_broad(path, home), broad);
  }

  void nativeForm_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("native");
    // On Windows a bare C: means the current folder of that drive, so the root's separator has to
    // be added.
    QTest::newRow("bare drive gets its root") << "C:" << R"(C:\)";
    QTest::newRow("drive root") << "c:/" << R"(c:\)";
    QTest::newRow("trailing slash") << "C:/Users/Me/" << R"(C:\Users\Me)";
    QTest::newRow("dots") << R"(C:\a\.\b\..\c)" << R"(C:\a\c)";
    QTest::newRow("network share") << "//server/share//x" << R"(\\server\share\x)";
  }
  void nativeForm() {
    QFETCH(QString, path);
    QFETCH(QString, native);
    QCOMPARE(defender::native_form(path), native);
  }
};

KIV_APP_TEST_MAIN(DefenderTest)
#include "DefenderTest.moc"
