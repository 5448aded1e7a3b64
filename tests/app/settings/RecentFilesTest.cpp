// The recent lists: most recent first, exact paths, the cap from the
// settings, and which changes write the settings and announce themselves.
#include <QSettings>
#include <QSignalSpy>

#include <functional>

#include "AppTest.h"
#include "app/settings/RecentFiles.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

namespace kiv_app {

namespace {

constexpr char kKey[] = "recent/test";

// Reads the settings themselves, so a test can tell what was written apart from what the list
// holds in memory.
QStringList stored() { return QSettings().value(QLatin1StringView(kKey)).toStringList(); }

// What the settings hold when nothing was written since the case began.
const QStringList kUntouched = {QStringLiteral("untouched")};

}  // namespace

class RecentFilesTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once per slot, not once per case of the table below, which therefore clears the settings
  // again in its own loop.
  void init() {
    QSettings().clear();
    SettingsStore::instance().reset_key(settings::kFileRecentFilesMax);
  }

  // Each case compares three things after one change: the paths in memory, the stored value and
  // the number of signals. They can differ: raising the cap from 2 to 5 emits once but writes
  // nothing.
  void operationsKeepTheListAndTellWhenTheyWrite() {
    struct Case {
      const char* name;
      QStringList before;  // stored before the list loads
      QVariant cap;        // stored cap; invalid for the default
      std::function<void(RecentFiles&)> change;
      QStringList paths;
      QStringList stored;  // kUntouched when nothing may be written
      int signals_emitted;
    };
    // With no stored cap the limit is 5: pushing "/6" onto five paths drops "/5", and set_max(5)
    // changes nothing. A cap of 0 is a valid QVariant and so gets stored, unlike the empty one.
    const QList<Case> cases = {
        {"a listed path moves to the front once", {"/a", "/b", "/c"}, {},
         [](RecentFiles& list) { list.push("/b"); }, {"/b", "/a", "/c"}, {"/b", "/a", "/c"}, 1},
        {"letter case tells paths apart", {}, {},
         [](RecentFiles& list) { list.push("/a/B"); list.push("/a/b"); }, {"/a/b", "/a/B"}, {"/a/b", "/a/B"}, 2},
        {"a trailing slash tells paths apart", {}, {},
         [](RecentFiles& list) { list.push("/a"); list.push("/a/"); }, {"/a/", "/a"}, {"/a/", "/a"}, 2},
        {"an empty path is no entry", {}, {}, [](RecentFiles& list) { list.push(""); }, {}, kUntouched, 0},
        {"pushing past the cap drops the oldest", {"/1", "/2", "/3", "/4", "/5"}, {},
         [](RecentFiles& list) { list.push("/6"); }, {"/6", "/1", "/2", "/3", "/4"}, {"/6", "/1", "/2", "/3", "/4"}, 1},
        {"cap 0 keeps nothing new", {}, 0, [](RecentFiles& list) { list.push("/a"); }, {}, kUntouched, 0},
        {"cap 0 loads an empty list and leaves the stored one", {"/a", "/b"}, 0, [](RecentFiles&) {}, {},
         kUntouched, 0},
        {"a negative cap is 0", {"/a"}, -3, [](RecentFiles& list) { QCOMPARE(list.max(), 0); }, {}, kUntouched, 0},
        {"lowering the cap drops, writes and tells once", {"/1", "/2", "/3", "/4"}, {},
         [](RecentFiles& list) { list.set_max(2); }, {"/1", "/2"}, {"/1", "/2"}, 1},
        {"raising the cap tells without writing", {"/1", "/2"}, 2, [](RecentFiles& list) { list.set_max(5); },
         {"/1", "/2"}, kUntouched, 1},
        {"the same cap again does nothing", {"/1"}, {}, [](RecentFiles& list) { list.set_max(5); }, {"/1"},
         kUntouched, 0},
        {"clearing an empty list is silent", {}, {}, [](RecentFiles& list) { list.clear(); }, {}, kUntouched, 0},
        {"clearing empties and writes", {"/a"}, {}, [](RecentFiles& list) { list.clear(); }, {}, {}, 1},
        {"removing an absent path is silent", {"/a"}, {}, [](RecentFiles& list) { list.remove("/b"); }, {"/a"},
         kUntouched, 0},
        {"removing takes the entry out", {"/a", "/b"}, {}, [](RecentFiles& list) { list.remove("/a"); }, {"/b"},
         {"/b"}, 1},
    };
    for (const Case& test : cases) {
      QSettings().clear();
      // The cap and the paths must be stored before the list is built, as its constructor loads
      // them.
      if (test.cap.isValid()) QSettings().setValue(settings::kFileRecentFilesMax, test.cap);
      if (!test.before.isEmpty()) QSettings().setValue(QLatin1StringView(kKey), test.before);
      RecentFiles list(kKey);
      // A write from here on replaces the marker.
      QSettings().setValue(QLatin1StringView(kKey), kUntouched);
      // Created after loading, so only signals caused by the change are counted.
      QSignalSpy changed(&list, &RecentFiles::changed);
      // A QCOMPARE inside a change, as in the negative cap case, leaves only that lambda when it
      // fails; the failure is recorded and the checks below still run.
      test.change(list);
      QVERIFY2(list.paths() == test.paths, test.name);
      // Clearing expects an empty list here, not the marker, which proves that the empty state was
      // really written.
      QVERIFY2(stored() == test.stored, test.name);
      QVERIFY2(changed.count() == test.signals_emitted, test.name);
    }
  }

  // Covers both directions for a single entry: what a push stores can be read as a list, and a
  // stored plain string loads as a list of one.
  void aListOfOneSurvivesTheSettingsFile() {
    {
      RecentFiles list(kKey);
      list.push("/only/one.txt");
    }
    QSettings().sync();
    // A later run reads the settings file afresh: a list of one comes back
    // from it as a plain string.
    QSettings file(QSettings().fileName(), QSettings::IniFormat);
    QCOMPARE(file.value(QLatin1StringView(kKey)).toStringList(), QStringList{"/only/one.txt"});
    // Puts the plain string form in place directly, so that loading it is tested whatever form the
    // push above has left.
    QSettings().setValue(QLatin1StringView(kKey), QStringLiteral("/only/one.txt"));
    // QVariant turns a single string into a list of one, so the path must come back whole and not
    // be lost or split.
    QCOMPARE(RecentFiles(kKey).paths(), QStringList{"/only/one.txt"});
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::RecentFilesTest)
#include "RecentFilesTest.moc"
