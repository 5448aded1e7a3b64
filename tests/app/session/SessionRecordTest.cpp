/*
 * Checks how the list of open tabs is saved, loaded, trimmed and planned for a restore. A record
 * has two homes: the global one is text in the settings, addressed by a default Target, and a
 * project's is a file of its own. Cases store raw bytes or save a state, then look at the stored
 * form and the loaded state separately, because loading drops entries and keys that storage may
 * keep. init empties the settings and moves to a new project folder, so no case meets another's
 * record. The last cases cover the cache that skips unchanged states, failed writes and the marker
 * of a clean end.
 */
#include "AppTest.h"

#include "SessionTestSupport.h"
#include "../projects/ProjectTestFiles.h"

#include "app/projects/ProjectFile.h"
#include "app/session/RecordCache.h"
#include "app/session/SessionPlan.h"
#include "app/session/SessionRecord.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kiv_app;
using namespace session_test;
using project_test::read_bytes;
using project_test::read_object;
using project_test::write_bytes;

namespace {

// A record of one tab "/x/a.txt", active, with `version` spliced in as
// written (empty: no "version" key).
QByteArray record_with_version(const QByteArray& version) {
  // The version goes in as raw text, so a row can store a number, a fraction or a quoted string:
  // "1" gives {"version":1,"tabs":... and "\"7\"" gives {"version":"7","tabs":...
  const QByteArray head = version.isEmpty() ? QByteArray("{") : "{\"version\":" + version + ",";
  return head + R"("tabs":[{"path":"/x/a.txt"}],"activeIndex":0})";
}

QByteArray record_of(const QStringList& stored_paths, int active) {
  QJsonArray tabs;
  for (const QString& path : stored_paths)
    tabs.append(QJsonObject{{"path", path}, {"title", "t"}});
  // "extra" is a key the session code has no field for; dropTabs uses it to see that unknown keys
  // survive.
  return QJsonDocument(QJsonObject{{"version", 1}, {"tabs", tabs}, {"activeIndex", active}, {"extra", 7}})
      .toJson(QJsonDocument::Compact);
}

// Reads the raw JSON. A tab without a path yields an empty string, so positions still match the
// stored list.
QStringList stored_paths_of(const QJsonObject& record) {
  QStringList paths;
  for (const QJsonValue& tab : record.value("tabs").toArray())
    paths << tab.toObject().value("path").toString();
  return paths;
}

QStringList paths_of(const session::SessionState& state) {
  QStringList paths;
  for (const session::TabRecord& tab : state.tabs)
    paths << tab.path;
  return paths;
}

// "owner|key" of each queued tab.
QStringList order_of(const session::RestorePlan& plan) {
  // The key is the tab's path, or "recovery:" and its id when it has no path. A tab "/f/a" without
  // an owner reads "|/f/a".
  QStringList order;
  for (const session::QueuedTab& queued : plan.queue)
    order << queued.owner + u'|' + session::tab_key(queued.tab);
  return order;
}

// The fields are path, encoding, resolved, recovery id and title, in that order.
session::TabRecord tab_at(const QString& path) { return {path, {}, false, {}, {}}; }

}  // namespace

class SessionRecordTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;
  QString base_;  // a fresh project base folder for each case
  // The project's session file. init sets the path but creates no file, so a project starts
  // without a record.
  session::Target project_;
  int case_count_ = 0;

  // Stores `bytes` as the record of the global or the project target.
  void store_record(bool project, const QByteArray& bytes) {
    // A failed check in here returns from this helper and not from the case, which then runs on
    // although it is already marked as failed.
    if (project)
      QVERIFY(write_bytes(project_.path, bytes));
    else
      store_text(session::kTabsKey, QString::fromUtf8(bytes));
  }

  QByteArray stored_record(bool project) const {
    // The settings text is turned into UTF-8 so that both kinds of record compare as bytes.
    return project ? read_bytes(project_.path) : stored_text(session::kTabsKey).toUtf8();
  }

  session::Target target(bool project) const { return project ? project_ : session::Target{}; }

 private slots:
  void init() {
    empty_settings();
    // init runs for each data row too, so each row gets its own number: the first base is
    // "<temp>/1/Game". The extra level leaves room for paths outside the base.
    base_ = temp_.path() + "/" + QString::number(++case_count_) + "/Game";
    const QString project_file = project::project_file_in(base_);
    QVERIFY(QDir().mkpath(QFileInfo(project_file).absolutePath()));
    project_ = {project::session_file_for(project_file)};
  }

  void readsOnlyRecordsItKnows_data() {
    QTest::addColumn<bool>("project");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("loads");
    QTest::newRow("global without version") << false << record_with_version("") << true;
    // A missing version is accepted for both kinds, as is version 1; a higher one is refused.
    QTest::newRow("global version 1") << false << record_with_version("1") << true;
    QTest::newRow("global version 2") << false << record_with_version("2") << false;
    // The two kinds differ on a quoted version. The global record takes it as 0 and loads, while a
    // project record with "1" in quotes is refused.
    QTest::newRow("global version not an integer reads as 0") << false << record_with_version("\"7\"") << true;
    QTest::newRow("project without version") << true << record_with_version("") << true;
    // A project's version is compared as a number and not cut to an integer: 0.5 loads, and 1.5
    // does not pass as 1.
    QTest::newRow("project version 0.5") << true << record_with_version("0.5") << true;
    QTest::newRow("project version \"1\"") << true << record_with_version("\"1\"") << false;
    QTest::newRow("project version 1.5") << true << record_with_version("1.5") << false;
    // The mark is tolerated in front of the JSON when reading, though saving writes none.
    QTest::newRow("project led by a byte-order mark") << true << "\xEF\xBB\xBF" + record_with_version("1") << true;
    QTest::newRow("global not JSON") << false << QByteArray("{\"tabs\":") << false;
    QTest::newRow("project an array") << true << QByteArray("[]") << false;
  }
  void readsOnlyRecordsItKnows() {
    QFETCH(bool, project);
    QFETCH(QByteArray, stored);
    QFETCH(bool, loads);
    store_record(project, stored);
    const session::SessionState state = session::load(target(project));
    QCOMPARE(paths_of(state), loads ? QStringList{"/x/a.txt"} : QStringList{});
    // A refused record looks just like an empty session: no tabs and -1, with no separate error
    // result.
    QCOMPARE(state.activeIndex, loads ? 0 : -1);
  }

  void skippedTabsShiftTheActiveIndex_data() {
    QTest::addColumn<int>("stored_active");
    QTest::addColumn<int>("active");
    // Four entries are stored and those at 0 and 3 survive. A stored index of 3 loses the two
    // skipped before it and becomes 1.
    QTest::newRow("after a skipped tab") << 3 << 1;
    QTest::newRow("before it") << 0 << 0;
    // When the active entry itself is skipped, no neighbour takes its place. The index becomes -1,
    // as it does for 4, one past the last entry.
    QTest::newRow("the skipped tab itself") << 1 << -1;
    QTest::newRow("outside the list") << 4 << -1;
  }
  void skippedTabsShiftTheActiveIndex() {
    QFETCH(int, stored_active);
    QFETCH(int, active);
    // Positions 1 (a title only) and 2 (not an object) have neither path
    // nor recovery id.
    store_text(session::kTabsKey, QString(R"({"tabs":[{"path":"/x/a"},{"title":"t"},5,{"path":"/x/b"}],)"
                                          R"("activeIndex":%1})")
                                      .arg(stored_active));
    const session::SessionState state = session::load();
    QCOMPARE(paths_of(state), (QStringList{"/x/a", "/x/b"}));
    QCOMPARE(state.activeIndex, active);
  }

  // A record that names one of the program's resources, or a file a
  // project's record could not have written, loses that path.
  void pathsThatNameNoFileAreDropped_data() {
    QTest::addColumn<bool>("project");
    QTest::addColumn<QString>("stored");
    // Qt reads a path with a leading colon as a resource name, and each path in these rows starts
    // with one.
    QTest::newRow("project, climbing out of its base") << true << ":a/../../notes.txt";
    QTest::newRow("global, a resource") << false << ":/themes/dark.json";
    QTest::newRow("global, a resource's relative path") << false << ":a/../../notes.txt";
  }
  void pathsThatNameNoFileAreDropped() {
    QFETCH(bool, project);
    QFETCH(QString, stored);
    // The bad path is stored twice, without and with a recovery id. The first entry has nothing
    // left and disappears; the second stays with an empty path and is known by "recovery:r1".
    store_record(project, QStringLiteral(R"({"tabs":[{"path":"%1"},{"path":"%1","recovery":"r1"},{"path":"/x/a"}]})")
                              .arg(stored)
                              .toUtf8());
    // Each call accounts for one warning, and the bad path occurs in two entries, hence two calls.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("session: dropped the tab path"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("session: dropped the tab path"));
    const session::SessionState state = session::load(target(project));
    QCOMPARE(paths_of(state), (QStringList{"", "/x/a"}));
    QCOMPARE(session::tab_key(state.tabs.at(0)), QString("recovery:r1"));
  }

  void projectRecordStoresPathsRelativeToItsBase() {
    session::SessionState state;
    // One tab of each kind: a file inside the base, an unsaved tab with a recovery id, a path that
    // is already relative, and a file outside the base.
    state.tabs = {{base_ + "/src/a.c", "utf-8", true, {}, {}},
                  {{}, {}, true, "r1", "Notes"},
                  {"rel/x.txt", {}, false, {}, {}},
                  {temp_.path() + "/Other/b.txt", {}, false, {}, {}}};
    state.activeIndex = 1;
    state.activeRoot = base_ + "/src";
    QVERIFY(session::save(project_, state));

    const QByteArray bytes = read_bytes(project_.path);
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "written without a byte-order mark");
    QVERIFY2(bytes.contains("\n    "), "written indented");
    const QJsonObject record = read_object(project_.path);
    QCOMPARE(record.value("version").toInt(), session::kRecordVersion);
    // The base is "<temp>/N/Game", so two steps up reach "<temp>" and the outside file becomes
    // "../../Other/b.txt". The relative path has no place under the base and is stored empty.
    QCOMPARE(stored_paths_of(record), (QStringList{"src/a.c", "", "", "../../Other/b.txt"}));
    const QJsonArray tabs = record.value("tabs").toArray();
    // Whole objects are compared to show what is left out: an empty encoding, recovery id or title
    // gets no key, whereas an empty path is still written.
    QCOMPARE(tabs.at(0).toObject(), (QJsonObject{{"path", "src/a.c"}, {"encoding", "utf-8"}, {"resolved", true}}));
    QCOMPARE(tabs.at(1).toObject(), (QJsonObject{{"path", ""}, {"resolved", true}, {"recovery", "r1"}, {"title", "Notes"}}));
    QCOMPARE(record.value("activeRoot").toString(), QString("src"));

    // The relative path was stored as "" with no recovery id, so it is gone.
    const session::SessionState loaded = session::load(project_);
    QCOMPARE(paths_of(loaded), (QStringList{base_ + "/src/a.c", "", temp_.path() + "/Other/b.txt"}));
    QCOMPARE(loaded.tabs.at(0), state.tabs.at(0));
    QCOMPARE(loaded.tabs.at(1), state.tabs.at(1));
    QCOMPARE(session::tab_key(loaded.tabs.at(1)), QString("recovery:r1"));
    // The lost tab stood at position 2, behind the active one, so the index needs no shift.
    QCOMPARE(loaded.activeIndex, 1);
    QCOMPARE(loaded.activeRoot, base_ + "/src");
  }

  void globalRecordIsRebuiltCompactWithPathsAsGiven() {
    // An older record with an unknown key. The global save replaces the whole text, so "extra"
    // must be gone afterwards, unlike in a project's file.
    store_text(session::kTabsKey, R"({"version":1,"extra":1,"tabs":[]})");
    session::SessionState state;
    state.tabs = {{"rel/x.txt", {}, true, {}, {}}, {{}, {}, false, "r2", {}}};
    state.activeIndex = 0;
    // Set to show that the global record does not store it: the root is empty after loading.
    state.activeRoot = "/somewhere";
    QVERIFY(session::save(state));

    const QString text = stored_text(session::kTabsKey);
    // QJsonObject keeps its keys sorted, so the text has a fixed order and can be compared as a
    // whole.
    QCOMPARE(text, QString(R"({"activeIndex":0,"tabs":[{"path":"rel/x.txt"},{"path":"","recovery":"r2"}],"version":1})"));
    // The settings object could answer from memory, so the stored value is also checked on disk.
    QCOMPARE(on_disk(session::kTabsKey).toString(), text);
    const session::SessionState loaded = session::load();
    QCOMPARE(loaded.tabs.at(0).path, QString("rel/x.txt"));
    QVERIFY2(!loaded.tabs.at(0).resolved, "only project records keep resolved");
    QCOMPARE(session::tab_key(loaded.tabs.at(1)), QString("recovery:r2"));
    QCOMPARE(loaded.activeRoot, QString());
  }

  void projectSaveKeepsOtherKeysAndDropsAnEmptyRoot() {
    // The old file has a key to keep and a root to lose. Were the old root left in place, the next
    // load would bring back "src" for a session that has none.
    QVERIFY(write_bytes(project_.path, R"({"version":1,"extra":{"k":5},"activeRoot":"src","tabs":[]})"));
    session::SessionState state;
    state.tabs = {tab_at(base_ + "/a.txt")};
    state.activeIndex = 0;
    QVERIFY(session::save(project_, state));
    const QJsonObject record = read_object(project_.path);
    QCOMPARE(record.value("extra").toObject(), (QJsonObject{{"k", 5}}));
    QVERIFY2(!record.contains("activeRoot"), "an empty root is removed");
    QCOMPARE(stored_paths_of(record), QStringList{"a.txt"});
  }

  void dropTabs_data() {
    QTest::addColumn<bool>("project");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("active");
    QTest::addColumn<QStringList>("drop");  // "@" stands for the project's base folder
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("new_active");
    const QStringList abc{"/x/a", "/x/b", "/x/c"};
    // Dropping the active tab at the end: "/x/c" at 2 goes, nothing follows it, and the index
    // falls back to 1, "/x/b".
    QTest::newRow("active last tab: the new last") << false << abc << 2 << QStringList{"/x/c"} << true
                                                  << QStringList{"/x/a", "/x/b"} << 1;
    // The index stays 1 but now means "/x/c", the tab that moved up into the gap.
    QTest::newRow("active tab: the one after it") << false << abc << 1 << QStringList{"/x/b"} << true
                                                  << QStringList{"/x/a", "/x/c"} << 1;
    // One tab in front of the active one goes, so 2 becomes 1 and still means "/x/c".
    QTest::newRow("a tab before the active one") << false << abc << 2 << QStringList{"/x/a"} << true
                                                 << QStringList{"/x/b", "/x/c"} << 1;
    QTest::newRow("every tab") << false << abc << 0 << abc << true << QStringList{} << -1;
    // "/x/./a" names the same file as "/x/a", but global paths are compared as text, so nothing
    // matches.
    QTest::newRow("global compares exactly") << false << abc << 0 << QStringList{"/x/./a", "/x/A"} << false
                                             << abc << 0;
    // An empty string in the drop list matches no tab, or every unsaved tab would be lost with it.
    // Only "/x/a" goes, and the index moves from 1 to 0.
    QTest::newRow("a tab without path stays") << false << QStringList{"", "/x/a"} << 1 << QStringList{"", "/x/a"}
                                              << true << QStringList{""} << 0;
    // A project's stored "a.txt" is matched against a full path, and "sub/.." cancels out. The
    // active "b.txt" then moves from 1 to 0.
    QTest::newRow("project through same_path") << true << QStringList{"a.txt", "b.txt"} << 1
                                               << QStringList{"@/sub/../a.txt"} << true << QStringList{"b.txt"} << 0;
    QTest::newRow("project tells letter case apart") << true << QStringList{"a.txt"} << 0 << QStringList{"@/A.txt"}
                                                     << false << QStringList{"a.txt"} << 0;
    QTest::newRow("no paths") << false << abc << 0 << QStringList{} << false << abc << 0;
  }
  void dropTabs() {
    QFETCH(bool, project);
    QFETCH(QStringList, stored);
    QFETCH(int, active);
    QFETCH(QStringList, drop);
    QFETCH(bool, dropped);
    QFETCH(QStringList, kept);
    QFETCH(int, new_active);
    store_record(project, record_of(stored, active));
    // Kept as raw bytes, because a call that drops nothing must not even rewrite the record in
    // another layout.
    const QByteArray before = stored_record(project);
    // The data function runs before init has chosen the row's base folder, so the real path can be
    // filled in only here.
    drop.replaceInStrings("@", base_);

    QCOMPARE(session::drop_tabs(target(project), drop), dropped);
    if (!dropped) {
      QCOMPARE(stored_record(project), before);
      return;
    }
    // Parsed directly and not through load, which would leave out the tab without a path and the
    // unknown key.
    const QJsonObject record = QJsonDocument::fromJson(stored_record(project)).object();
    QCOMPARE(stored_paths_of(record), kept);
    QCOMPARE(record.value("activeIndex").toInt(), new_active);
    // Dropping tabs edits the record in place, so the unknown key survives even in the global
    // record, which a full save rebuilds.
    QCOMPARE(record.value("extra").toInt(), 7);
  }

  void dropTabsWithoutRecordWritesNothing() {
    QVERIFY(!session::drop_tabs(project_, {"/x/a"}));
    // A call with nothing to drop must not leave an empty record behind, neither as a file nor as
    // a settings key.
    QVERIFY(!QFile::exists(project_.path));
    QVERIFY(!session::drop_tabs({"/x/a"}));
    QVERIFY(!QSettings().contains(session::kTabsKey));
  }

  void splitsTheStripByOwner() {
    // The strip mixes the owners: the tabs without an owner stand first and last, around one of
    // "P" and one of "Q".
    const QList<session::StripTab> strip = {{tab_at("/f/1"), ""},
                                            {tab_at("/p/1"), "P"},
                                            {tab_at("/q/1"), "Q"},
                                            {{{}, {}, false, "r", {}}, ""}};
    const QList<session::OwnedState> owned =
        session::split_by_owner(strip, {{"P", "/p/1"}, {"", "recovery:r"}, {"R", ""}});
    QCOMPARE(owned.size(), 3);
    QCOMPARE(owned.at(0).owner, QString("P"));
    QCOMPARE(paths_of(owned.at(0).state), QStringList{"/p/1"});
    QCOMPARE(owned.at(0).state.activeIndex, 0);
    QCOMPARE(owned.at(1).owner, QString(""));
    QCOMPARE(paths_of(owned.at(1).state), (QStringList{"/f/1", ""}));
    // The index counts within the owner's own tabs: the recovery tab is fourth in the strip but
    // second here.
    QCOMPARE(owned.at(1).state.activeIndex, 1);
    QCOMPARE(owned.at(2).owner, QString("R"));
    // "R" has no tab in the strip and still gets an empty state with index -1, so a listed owner
    // is never missing from the result.
    QVERIFY(owned.at(2).state.tabs.isEmpty());
    QCOMPARE(owned.at(2).state.activeIndex, -1);
  }

  void plansTheRestoreActiveTabFirst() {
    // Builds a state from paths and an index without checking the index, so a case can pass one
    // outside the list.
    const auto state = [](QStringList paths, int active) {
      session::SessionState made;
      for (const QString& path : paths)
        made.tabs.append(tab_at(path));
      made.activeIndex = active;
      return made;
    };
    // The order with no active tab: owners as given, and each owner's tabs as stored.
    const QStringList in_owner_order{"|/f/a", "|/f/b", "P|/p/c", "P|/p/d"};

    // Neither index names a tab: -1 stands for none, and 2 lies past the end of two tabs. The plan
    // keeps the plain order and has an empty key.
    session::RestorePlan plan = session::restore_plan({{"", state({"/f/a", "/f/b"}, -1)},
                                                       {"P", state({"/p/c", "/p/d"}, 2)}},
                                                      "P");
    QCOMPARE(order_of(plan), in_owner_order);
    QCOMPARE(plan.activeKey, QString());

    // Both owners have an active tab, and the last argument decides for "P". Its tab "/p/d" moves
    // to the front while the others keep their order.
    plan = session::restore_plan({{"", state({"/f/a", "/f/b"}, 1)}, {"P", state({"/p/c", "/p/d"}, 1)}}, "P");
    QCOMPARE(order_of(plan), (QStringList{"P|/p/d", "|/f/a", "|/f/b", "P|/p/c"}));
    QCOMPARE(plan.activeKey, QString("/p/d"));

    // "P" has no active tab now, so the one without an owner is used instead and "/f/b" comes
    // first.
    plan = session::restore_plan({{"", state({"/f/a", "/f/b"}, 1)}, {"P", state({"/p/c", "/p/d"}, -1)}}, "P");
    QCOMPARE(order_of(plan), (QStringList{"|/f/b", "|/f/a", "P|/p/c", "P|/p/d"}));
    QCOMPARE(plan.activeKey, QString("/f/b"));
  }

  void cacheWritesOnlyAChangedState() {
    session::RecordCache cache;
    session::SessionState state;
    state.tabs = {tab_at(base_ + "/a.txt")};
    QVERIFY(cache.save(project_, state));
    // Taken after the first write, so an equal identity later shows that the file was left alone
    // and not rewritten with the same bytes.
    const auto written = project_test::FileIdentity::of(project_.path);
    QVERIFY(!cache.save(project_, state));
    QVERIFY2(project_test::FileIdentity::of(project_.path) == written, "the same state is not written again");

    state.activeIndex = 0;
    QVERIFY(cache.save(project_, state));
    cache.forget(project_);
    // The state is the one just saved; it is written again because forget dropped the cache's
    // memory of this target.
    QVERIFY(cache.save(project_, state));
    // note records a state as already stored without writing it. The next save of that state is
    // therefore skipped, although the file still holds the previous one.
    cache.note(project_, session::SessionState{});
    QVERIFY(!cache.save(project_, session::SessionState{}));
  }

  void cacheWritesAgainAfterAFailedWrite() {
    // The folder for this file does not exist, which makes the first write fail.
    const session::Target unplaced{temp_.path() + "/missing/.kiv/.kivsession"};
    session::RecordCache cache;
    session::SessionState state;
    state.tabs = {tab_at(temp_.path() + "/missing/a.txt")};
    QTest::ignoreMessage(QtWarningMsg, qPrintable("session: could not write the session record " + unplaced.path));
    // false has two meanings here: nothing had changed, or, as in this case, the write failed.
    QVERIFY(!cache.save(unplaced, state));

    QVERIFY(QDir().mkpath(QFileInfo(unplaced.path).absolutePath()));
    // The state is the same as in the failed call. Had the cache remembered it then, this save
    // would be skipped and the tabs would never reach the disk.
    QVERIFY2(cache.save(unplaced, state), "a state that never reached the disk is written");
    QCOMPARE(paths_of(session::load(unplaced)), paths_of(state));
  }

  void globalRecordReportsAFailedWrite() {
    // A folder where the settings file belongs makes every write fail.
    const QString settings_file = QSettings().fileName();
    // The file has to go before a folder can take its name.
    QFile::remove(settings_file);
    QVERIFY(QDir().mkdir(settings_file));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^session: could not write \"session/tabs\" in "));
    session::SessionState state;
    state.tabs = {tab_at("/x/a")};
    // The result is held back until the folder is removed, since a failed check returns at once
    // and would leave the folder in the way of later cases.
    const bool saved = session::save(state);
    QVERIFY(QDir().rmdir(settings_file));
    QVERIFY(!saved);
  }

  void marksTheRunAsRunningOnDisk() {
    // init has emptied the settings, so there is no marker yet, and that counts as a clean end.
    QVERIFY(session::was_clean_shutdown());
    // The return value tells how the previous run ended, while the call itself marks the current
    // one as running.
    QVERIFY2(session::mark_running(), "no marker reads as a clean end");
    // The marker must be on disk right away: a run that crashes gets no later chance to write it.
    QCOMPARE(on_disk(session::kCleanShutdownKey).toString(), QString("false"));
    // A second call with no clean end between the two acts as the start after a crash.
    QVERIFY2(!session::mark_running(), "a run that was not marked clean");
    session::mark_clean_shutdown();
    QVERIFY(session::was_clean_shutdown());
    QVERIFY(session::mark_running());
  }
};

KIV_APP_TEST_MAIN(SessionRecordTest)
#include "SessionRecordTest.moc"
