// The find-in-files history: pushing, the file's reading and writing rules,
// and the store following the persistence setting.
#include "AppTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include "../projects/ProjectTestFiles.h"
#include "app/search/SearchHistory.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

using namespace kiv_app;
using search_history::Entry;
using project_test::read_bytes;
using project_test::write_bytes;

using Entries = QList<Entry>;
using MaybeEntries = std::optional<Entries>;

namespace {

// Serves as both the group and the user id of the child process that gives up root.
constexpr uid_t kNobody = 65534;

Entry plain(const QString& query) { return {query, false, false, false}; }

// `count` distinct entries "q0", "q1", ...
Entries numbered(int count) {
  // Histories are ordered newest first, so "q0" counts as the newest entry and the last one as the
  // oldest.
  Entries list;
  for (int index = 0; index < count; ++index) list.append(plain(QStringLiteral("q%1").arg(index)));
  return list;
}

// Uses Qt's default indented format, the same one the store writes.
QByteArray file_of(const QJsonObject& object) { return QJsonDocument(object).toJson(); }

// A file of one entry "a", padded with trailing blanks to `size` bytes.
QByteArray padded(qsizetype size) {
  // Blanks after a JSON document are allowed, so the padding changes the size and nothing else.
  // `size` must not be below the length of the unpadded document.
  QByteArray bytes = QJsonDocument(search_history::to_json({plain("a")})).toJson();
  return bytes + QByteArray(size - bytes.size(), ' ');
}

// The history store is not told directly; it reacts to the settings change. The cases rely on that
// reaction being finished when this returns.
void set_persistent(bool on) { SettingsStore::instance().setValue(settings::kSearchPersistHistory, on); }

}  // namespace

// Failure messages name the entries.
namespace kiv_app::search_history {
// Stands in the namespace of `Entry` because QCOMPARE finds it by argument-dependent lookup. All
// four parts go into a single `arg` call, so a "%2" inside a query is not taken for a placeholder.
// A regex entry "x" reads as "x +regex".
char* toString(const Entry& entry) {
  return QTest::toString(QStringLiteral("%1%2%3%4").arg(entry.query, entry.matchCase ? " +case" : "",
                                                        entry.wholeWord ? " +word" : "", entry.regex ? " +regex" : ""));
}
}  // namespace kiv_app::search_history

// Lets the optional list be a test data column, which is stored as a QVariant.
Q_DECLARE_METATYPE(MaybeEntries)

class SearchHistoryTest : public QObject {
  Q_OBJECT

  SearchHistoryStore& store_ = SearchHistoryStore::instance();
  // The store is one object for the whole process, so what a case leaves in memory or in this file
  // would reach the next one without `init`.
  const QString path_ = search_history::file_path();

 private slots:
  // Each case starts with persistence off, an empty memory and no file.
  void init() {
    // Persistence goes off first, since `clear` would otherwise write an empty history to the
    // file.
    set_persistent(false);
    store_.clear();
    // Still needed after switching off, because a file of a newer version is kept then and would
    // leak into the next case.
    QFile::remove(path_);
  }

  void pushesKeepOneOfEachNewestFirst_data() {
    QTest::addColumn<Entries>("start");
    QTest::addColumn<Entries>("pushes");
    QTest::addColumn<Entries>("expected");
    QTest::newRow("a present entry moves to the front")
        << Entries{plain("a"), plain("b"), plain("c")} << Entries{plain("b")}
        << Entries{plain("b"), plain("a"), plain("c")};
    Entries kept = numbered(64);
    // The expected list is "new" followed by q0 to q62: 64 entries again, with q63 gone from the
    // end.
    kept.removeLast();
    kept.prepend(plain("new"));
    QTest::newRow("the 65th distinct entry drops the oldest") << numbered(64) << Entries{plain("new")} << kept;
    const Entry regex{QStringLiteral("x"), false, false, true};
    // The options are part of an entry's identity, so the same text with regex on does not replace
    // the plain one.
    QTest::newRow("one text with regex off, then on") << Entries{} << Entries{plain("x"), regex}
                                                      << Entries{regex, plain("x")};
    QTest::newRow("letter case makes another entry") << Entries{plain("X")} << Entries{plain("x")}
                                                     << Entries{plain("x"), plain("X")};
  }
  void pushesKeepOneOfEachNewestFirst() {
    QFETCH(Entries, start);
    QFETCH(Entries, pushes);
    QFETCH(Entries, expected);
    // Each push works on the result of the one before, as it does in the store.
    for (const Entry& entry : pushes) start = search_history::pushed(start, entry);
    QCOMPARE(start, expected);
  }

  void livesInTheLocalDataFolder() {
    QCOMPARE(path_, qEnvironmentVariable("XDG_DATA_HOME") + "/Jexa/Kiv/search-history.json");
  }

  // `loaded` is what the file reads as (nothing: the file is left alone);
  // then persistence goes on, one entry is pushed, persistence goes off.
  void readsTheFileAndKeepsANewerOne_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<MaybeEntries>("loaded");
    // 70 is above the limit of 64. Reading keeps them all, and only the next push cuts the list.
    QTest::newRow("70 entries, not cut on reading") << file_of(search_history::to_json(numbered(70)))
                                                    << MaybeEntries(numbered(70));
    // Holds a usable entry, so an empty result below can only come from the version.
    const QJsonArray one{QJsonObject{{"query", "a"}}};
    QTest::newRow("version as a string") << file_of({{"version", "1"}, {"history", one}}) << MaybeEntries(Entries{});
    QTest::newRow("no version") << file_of({{"history", one}}) << MaybeEntries(Entries{});
    // A higher version number reads as nothing instead of as an empty list. That difference is
    // what keeps the file from being overwritten.
    QTest::newRow("version 2") << file_of({{"version", 2}, {"history", QJsonArray{}}}) << MaybeEntries();
    // A fraction above 1 also counts as newer; rounding it down to 1 would let the file be
    // replaced.
    QTest::newRow("version 1.5") << file_of({{"version", 1.5}, {"history", QJsonArray{}}}) << MaybeEntries();
    // A bad element is skipped without spoiling the rest. In the kept one, the text "yes" is no
    // boolean, so regex is off, and the missing whole-word option is off too.
    const QJsonArray mixed{QJsonObject{{"query", ""}}, QJsonObject{{"query", 7}}, QJsonObject{{"regex", true}},
                           QJsonObject{{"query", "kept"}, {"matchCase", true}, {"regex", "yes"}}, 3};
    QTest::newRow("empty, numeric and missing queries skipped")
        << file_of({{"version", 1}, {"history", mixed}}) << MaybeEntries(Entries{{"kept", true, false, false}});
    // 1048576 is 1024 times 1024, and the limit itself is still accepted.
    QTest::newRow("valid at exactly 1 MiB") << padded(1048576) << MaybeEntries(Entries{plain("a")});
    QTest::newRow("valid but one byte over") << padded(1048577) << MaybeEntries(Entries{});
    // Broken JSON gives an empty list and not nothing, so the next push may replace the file.
    QTest::newRow("not JSON") << QByteArray("{\"version\": 1,") << MaybeEntries(Entries{});
    QTest::newRow("an array") << QByteArray("[{\"version\": 1}]") << MaybeEntries(Entries{});
  }
  void readsTheFileAndKeepsANewerOne() {
    QFETCH(QByteArray, content);
    QFETCH(MaybeEntries, loaded);
    QVERIFY(QDir().mkpath(QFileInfo(path_).path()));
    QVERIFY(write_bytes(path_, content));
    QCOMPARE(search_history::load(path_), loaded);

    const Entry pushed_entry = plain(QStringLiteral("pushed"));
    QSignalSpy changed(&store_, &SearchHistoryStore::changed);
    set_persistent(true);
    store_.push(pushed_entry);
    // One signal comes from switching persistence on and one from the push, even when the file was
    // empty or could not be used.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(store_.entries().first(), pushed_entry);
    if (loaded) {
      // Memory was empty when persistence went on, so the store's list is the file's list plus
      // this push.
      const Entries written = search_history::pushed(*loaded, pushed_entry);
      // For the file of 70 this is the smaller of 71 and 64; for an empty history it is 1.
      QCOMPARE(written.size(), std::min<qsizetype>(loaded->size() + 1, search_history::kMaxEntries));
      QCOMPARE(search_history::load(path_), MaybeEntries(written));
    } else {
      // The push lives in memory only, and the newer file keeps every byte.
      QCOMPARE(read_bytes(path_), content);
    }
    set_persistent(false);
    // Switching off deletes the file unless it is a newer one.
    QCOMPARE(QFile::exists(path_), !loaded);
    if (!loaded) QCOMPARE(read_bytes(path_), content);
  }

  // Root reads every file, so the save runs in a child that gives up root.
  // The folder lets anyone replace the file: only the reading rule keeps it.
  void neverReplacesAFileItCannotRead() {
    // A temporary folder is normally open to its owner alone, so rights for others are added below
    // to let the child reach it.
    QTemporaryDir open_dir;
    QVERIFY(QFile::setPermissions(open_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    const QString path = open_dir.filePath("search-history.json");
    const QByteArray content = file_of(search_history::to_json({plain("mine")}));
    QVERIFY(write_bytes(path, content));
    QVERIFY(QFile::setPermissions(path, {}));
    // The child leaves through `_exit` on every path, so it does not run the exit handlers copied
    // from the test process.
    const pid_t child = ::fork();
    if (child == 0) {
      // The group has to change first, because after `setuid` the process may no longer change it.
      // Code 100 tells a failure to give up root from code 1, a file that was read after all.
      if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
      if (search_history::load(path)) ::_exit(1);
      // Neither call's outcome is looked at here; the parent compares the bytes afterwards.
      search_history::save(path, {plain("theirs")});
      search_history::erase(path);
      ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended normally and not by a signal.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // Gives the read right back for a parent that is not root.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(read_bytes(path), content);
  }

  void writesQtsIndentedJson() {
    set_persistent(true);
    store_.push({QStringLiteral("needle"), true, false, false});
    // Compares whole bytes, which also fixes the four-blank indent and the order of the keys:
    // QJsonObject keeps them sorted, so "history" stands before "version".
    QCOMPARE(read_bytes(path_), QByteArray("{\n"
                                           "    \"history\": [\n"
                                           "        {\n"
                                           "            \"matchCase\": true,\n"
                                           "            \"query\": \"needle\",\n"
                                           "            \"regex\": false,\n"
                                           "            \"wholeWord\": false\n"
                                           "        }\n"
                                           "    ],\n"
                                           "    \"version\": 1\n"
                                           "}\n"));
  }

  void removesAndClears() {
    set_persistent(true);
    store_.push(plain("a"));
    QSignalSpy changed(&store_, &SearchHistoryStore::changed);
    // Removing an entry that is not there changes nothing and must stay silent.
    store_.remove(plain("absent"));
    QCOMPARE(changed.count(), 0);
    store_.remove(plain("a"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(store_.entries(), Entries{});

    // Entries another run wrote since the last read are cleared as well.
    QVERIFY(write_bytes(path_, file_of(search_history::to_json({plain("outside")}))));
    store_.clear();
    QCOMPARE(changed.count(), 2);
    const QJsonObject written = project_test::read_object(path_);
    // A missing key would also give an empty array below, so its presence is checked separately:
    // clearing empties the history and leaves the file in place.
    QVERIFY(written.contains("history"));
    QCOMPARE(written.value("history").toArray(), QJsonArray());
  }

  void followsThePersistenceSetting() {
    store_.push(plain("B"));
    store_.push(plain("A"));
    QVERIFY(!QFile::exists(path_));
    QVERIFY(QDir().mkpath(QFileInfo(path_).path()));
    QVERIFY(write_bytes(path_, file_of(search_history::to_json({plain("B"), plain("C")}))));

    // Memory comes first and the file adds what is missing: A and B from memory, then C. B is in
    // both and appears once.
    const Entries merged{plain("A"), plain("B"), plain("C")};
    QSignalSpy changed(&store_, &SearchHistoryStore::changed);
    set_persistent(true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(store_.entries(), merged);
    QCOMPARE(search_history::load(path_), MaybeEntries(merged));

    set_persistent(false);
    // Switching off deletes the file but keeps the list in memory, so there is nothing to
    // announce.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!QFile::exists(path_));
    QCOMPARE(store_.entries(), merged);

    set_persistent(true);
    QVERIFY(QFile::remove(path_));
    // With persistence on, the entries follow the file, so a file removed from outside empties the
    // list although memory held three.
    QCOMPARE(store_.entries(), Entries{});
  }

  void ignoresOtherSettings() {
    set_persistent(true);
    store_.push(plain("a"));
    QSignalSpy changed(&store_, &SearchHistoryStore::changed);
    // Flips the present value so that the setting surely changes, whatever its default is.
    SettingsStore::instance().setValue(settings::kSearchUseGitignore,
                                       !SettingsStore::instance().value(settings::kSearchUseGitignore).toBool());
    QCOMPARE(changed.count(), 0);
    QVERIFY(QFile::exists(path_));
  }
};

KIV_APP_TEST_MAIN(SearchHistoryTest)
#include "SearchHistoryTest.moc"
