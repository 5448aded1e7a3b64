/*
 * Checks the record by which a new start learns that the last run ended while opening a file. An
 * OpenAttempt puts the path into the settings as a marker and clears it when it goes out of scope,
 * unless it was held. A marker that is still there when promote_pending() runs becomes a
 * quarantine entry, tied to the path, size and modification time of the file. The cases imitate a
 * crash with a held attempt, and use on_disk() where it matters that a value has really been
 * written.
 */
#include "AppTest.h"

#include "SessionTestSupport.h"

#include "app/session/OpenJournal.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

using namespace kiv_app;
using namespace session_test;

namespace {

// QSettings also answers with values that have not reached the disk yet, so this alone does not
// prove that a marker would survive a crash.
bool marker_set() { return QSettings().contains(journal::kPendingOpenKey); }
QString marker() { return stored_text(journal::kPendingOpenKey); }

bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Size 1, modification time 2 and one strike are fillers; cases that use this look at the path and
// at when.
editor::QuarantineEntry entry_at(const std::string& path, std::int64_t when) { return {path, 1, 2, when, 1}; }

// Leaves the marker of `path` behind as a crash would, then lets the next
// start promote it.
QString crash_while_opening(const QString& path) {
  journal::OpenAttempt attempt(path);
  // Held, the attempt leaves the marker alone when it is destroyed, which happens after
  // promote_pending() has run.
  attempt.held = true;
  return journal::promote_pending();
}

}  // namespace

class OpenJournalTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;
  QString folder_;  // fresh for each case
  QString file_;    // a file in it
  int case_count_ = 0;

 private slots:
  // Runs before each case and each data row, so every one starts with empty settings and a folder
  // of its own. The file's five bytes are the size that later checks expect.
  void init() {
    empty_settings();
    folder_ = temp_.filePath(QString::number(++case_count_));
    QVERIFY(QDir().mkpath(folder_));
    file_ = folder_ + "/doc.txt";
    QVERIFY(write_file(file_, "hello"));
  }

  void attemptPutsTheMarkerOnDiskAtOnce() {
    {
      journal::OpenAttempt attempt(file_);
      // Read while the attempt is still open: a crash at this point must find the marker on disk.
      QCOMPARE(on_disk(journal::kPendingOpenKey).toString(), file_);
    }
    QVERIFY2(!marker_set(), "an attempt that was not held clears its marker");
    QVERIFY(!on_disk(journal::kPendingOpenKey).isValid());
    {
      journal::OpenAttempt attempt(file_);
      attempt.held = true;
    }
    QCOMPARE(marker(), file_);
  }

  void nestedAttemptsClearOnlyTheirOwnMarker() {
    const QString inner_path = folder_ + "/inner.txt";
    {
      journal::OpenAttempt outer(file_);
      {
        journal::OpenAttempt inner(inner_path);
        QCOMPARE(marker(), inner_path);
        // Puts the outer path back while the inner attempt is still alive. When that one ends, it
        // finds a marker that is not its own and leaves it.
        outer.rearm();
        QCOMPARE(marker(), file_);
      }
      QVERIFY2(marker_set(), "the inner attempt left the outer marker alone");
      QCOMPARE(marker(), file_);
      // The path has to match exactly; the same text in capitals clears nothing.
      journal::clear_pending(file_.toUpper());
      QCOMPARE(marker(), file_);
    }
    QVERIFY(!marker_set());

    journal::OpenAttempt held(file_);
    held.held = true;
    // On an orderly quit even a held marker goes, or the next start would take it for a crash.
    journal::clear_pending_on_quit();
    QVERIFY(!marker_set());
  }

  void heldMarkerIsClearedAfterTheHoldTime() {
    QElapsedTimer shown;
    {
      journal::OpenAttempt attempt(file_);
      // The marker outlives the attempt and is then cleared by a timer. The clock starts after
      // this call, so the measured time can't include any wait before it.
      journal::hold(attempt);
      shown.start();
    }
    QCOMPARE(marker(), file_);
    QTRY_VERIFY_WITH_TIMEOUT(!marker_set(), journal::kHoldMs + 3000);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(shown.elapsed() >= journal::kHoldMs * 95 / 100, qPrintable(QString::number(shown.elapsed())));
  }

  void aMarkerWrittenLaterIsOnDiskWhenItsCallbackRuns() {
    const QString other = folder_ + "/other.txt";
    QString on_disk_then;
    auto context = std::make_unique<QObject>();
    // The callback itself reads the disk, which shows that the marker was already there when it
    // ran and not merely soon after.
    journal::mark_later(file_, context.get(), [&] { on_disk_then = on_disk(journal::kPendingOpenKey).toString(); });
    QTRY_COMPARE(on_disk_then, file_);
    QVERIFY(journal::marks(file_));
    {
      // The attempt finds its marker in place and, unheld, clears it.
      journal::OpenAttempt attempt(file_);
      QCOMPARE(marker(), file_);
    }
    QVERIFY(!marker_set());

    // A context gone before the marker is written hears nothing of it.
    bool called = false;
    journal::mark_later(other, context.get(), [&called] { called = true; });
    // Destroying the context cancels the callback but not the marker, which is still written.
    context.reset();
    QTRY_VERIFY(journal::marks(other));
    // Delivers a callback that might still be queued, so that the next check doesn't pass too
    // early.
    QCoreApplication::processEvents();
    QVERIFY(!called);
  }

  void promotesALeftoverMarkerToAQuarantineEntry() {
    QCOMPARE(journal::promote_pending(), QString());
    QVERIFY2(!QSettings().contains(journal::kQuarantineKey), "no marker changes nothing");

    // Entries count whole seconds, so the time of the crash must lie between this reading and one
    // taken afterwards, both included.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(crash_while_opening(file_), file_);
    QVERIFY(!on_disk(journal::kPendingOpenKey).isValid());
    // The entry is on disk as soon as the marker is gone, so a crash right after this start would
    // not lose it.
    QCOMPARE(on_disk(journal::kQuarantineKey).toString(), stored_text(journal::kQuarantineKey));
    const auto list = journal::load_list();
    QCOMPARE(list.size(), size_t(1));
    const editor::FileIdentity identity = journal::identity_of(file_);
    QCOMPARE(list[0].path, identity.path);
    QCOMPARE(list[0].size, std::int64_t(5));
    QCOMPARE(list[0].mtime, identity.mtime);
    QCOMPARE(list[0].strikes, 1);
    QVERIFY(list[0].when >= before && list[0].when <= QDateTime::currentSecsSinceEpoch());
    QVERIFY(journal::is_quarantined(file_));
  }

  void aSecondCrashStrikesTheSameEntry() {
    const editor::FileIdentity identity = journal::identity_of(file_);
    // The entry has the file's present identity, so the crash raises its strikes from 1 to 2
    // instead of adding a second entry.
    journal::save_list({{identity.path, identity.size, identity.mtime, 1000, 1}});
    crash_while_opening(file_);
    const auto list = journal::load_list();
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list[0].strikes, 2);
    QVERIFY2(list[0].when > 1000, "when is the latest crash");
  }

  void aChangedFileOpensAgain_data() {
    QTest::addColumn<bool>("grow");  // else only the modification time moves
    QTest::newRow("new size") << true;
    QTest::newRow("new modification time") << false;
  }
  // Any difference in identity lifts the quarantine: growing from 5 to 6 bytes does, and so does a
  // modification time one minute earlier, not just a later one.
  void aChangedFileOpensAgain() {
    QFETCH(bool, grow);
    crash_while_opening(file_);
    QVERIFY(journal::is_quarantined(file_));
    QFile file(file_);
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (grow)
      QVERIFY(file.seek(file.size()) && file.write("!") == 1);
    else
      QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(-60),
                               QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(!journal::is_quarantined(file_));
    QVERIFY2(!journal::forget(file_), "the stale entry is not the changed file's");
  }

  void forgetLiftsTheQuarantine() {
    crash_while_opening(file_);
    QVERIFY(journal::forget(file_));
    QVERIFY(!journal::is_quarantined(file_));
    QVERIFY(journal::load_list().empty());
    // The entry is already gone, so a second call has nothing to remove and says so.
    QVERIFY(!journal::forget(file_));
  }

  // A missing file gets size 0 and modification time 0. That identity matches as long as the file
  // is absent; once it exists, its real size and time differ and it may be opened.
  void aMissingFileIsQuarantinedWhileMissing() {
    const QString missing = folder_ + "/gone.txt";
    crash_while_opening(missing);
    const auto list = journal::load_list();
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list[0].size, std::int64_t(0));
    QCOMPARE(list[0].mtime, std::int64_t(0));
    QVERIFY(journal::is_quarantined(missing));
    QVERIFY(write_file(missing, "back"));
    QVERIFY(!journal::is_quarantined(missing));
  }

  void readsTheNewestEntriesOfAnOverfullList() {
    std::vector<editor::QuarantineEntry> stored;
    // Makes 33 entries, one more than fit. As 7 and 33 share no factor, each time from 0 to 32
    // occurs once: 0, 7, 14, 21, 28, 2 and so on.
    for (int index = 0; index <= int(editor::kQuarantineCapacity); ++index)
      stored.push_back(entry_at("/x/" + std::to_string(index), (index * 7) % 33));  // when 0 to 32, shuffled
    journal::save_list(stored);
    const auto list = journal::load_list();
    QCOMPARE(list.size(), editor::kQuarantineCapacity);
    // Sorted from newest to oldest, the times run from 32 down to 1, and the entry with time 0 is
    // the one left out.
    for (std::size_t index = 0; index < list.size(); ++index)
      QCOMPARE(list[index].when, std::int64_t(32 - index));

    stored.pop_back();  // 32 entries keep their stored order
    journal::save_list(stored);
    const auto full = journal::load_list();
    QCOMPARE(full.size(), editor::kQuarantineCapacity);
    QCOMPARE(full.front().path, stored.front().path);
    QCOMPARE(full.back().path, stored.back().path);
  }

  void aCrashIntoAFullListDropsTheOldest() {
    std::vector<editor::QuarantineEntry> stored;
    // The oldest entry stands at position 5 with time 50 while the others have 100 to 131, so
    // dropping simply the first or last entry would fail the test.
    for (int index = 0; index < int(editor::kQuarantineCapacity); ++index)
      stored.push_back(entry_at("/x/" + std::to_string(index), index == 5 ? 50 : 100 + index));
    journal::save_list(stored);
    crash_while_opening(file_);
    const auto list = journal::load_list();
    QCOMPARE(list.size(), editor::kQuarantineCapacity);
    QVERIFY(std::none_of(list.begin(), list.end(), [](const auto& entry) { return entry.path == "/x/5"; }));
    // The new entry goes to the end, and the list stays at its capacity.
    QCOMPARE(list.back().path, journal::identity_of(file_).path);
  }

  void readsUnknownRecordsAsEmpty_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("warning");  // a pattern; empty: none
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("not JSON") << R"({"v":1,)"
                              << R"(^Quarantine record does not parse \(.+\); treating it as empty$)" << QStringList{};
    QTest::newRow("not an object") << "[1]" << "^Quarantine record is not an object; treating it as empty$"
                                   << QStringList{};
    QTest::newRow("newer version") << R"({"v":2,"items":[{"path":"/x/a"}]})"
                                   << "^Quarantine record is version 2, newer than 1; ignoring it$" << QStringList{};
    QTest::newRow("no version reads as 0") << R"({"items":[{"path":"/x/a"}]})" << "" << QStringList{"/x/a"};
    // Skips an object without a path and an item that is no object, yet still reads the good entry
    // after them.
    QTest::newRow("entries without path skipped") << R"({"v":1,"items":[{"size":3},7,{"path":"/x/b"}]})" << ""
                                                  << QStringList{"/x/b"};
  }
  void readsUnknownRecordsAsEmpty() {
    QFETCH(QString, stored);
    QFETCH(QString, warning);
    QFETCH(QStringList, paths);
    store_text(journal::kQuarantineKey, stored);
    // Either way the warning is pinned down: without a pattern any warning fails the row, and with
    // one the row fails if the message never comes.
    if (warning.isEmpty())
      QTest::failOnWarning(QRegularExpression(".*"));
    else
      QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QStringList read;
    for (const editor::QuarantineEntry& entry : journal::load_list()) {
      read << QString::fromStdString(entry.path);
      QCOMPARE(entry.strikes, 1);  // absent strikes count as one
    }
    QCOMPARE(read, paths);
  }

  void identityFollowsTheAbsolutePathNotLinks() {
    const QString link = folder_ + "/link.txt";
    QVERIFY(QFile::link(file_, link));
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder_));
    const editor::FileIdentity relative = journal::identity_of("doc.txt");
    // Restored before the first comparison, because a failing QCOMPARE returns at once and would
    // leave later cases in the wrong folder.
    QVERIFY(QDir::setCurrent(current));
    QCOMPARE(relative.path, file_.toStdString());

    // The path is that of the link itself, while size and time come from the file it points to.
    const editor::FileIdentity linked = journal::identity_of(link);
    QCOMPARE(linked.path, link.toStdString());
    QCOMPARE(linked.size, std::int64_t(5));
    const qint64 modified_ms = QFileInfo(file_).lastModified().toMSecsSinceEpoch();
    // The identity holds nanoseconds, but with millisecond precision: 1,700,000,000,123 ms becomes
    // 1,700,000,000,123,000,000.
    QCOMPARE(linked.mtime, modified_ms * 1'000'000);

    crash_while_opening(link);
    QVERIFY(journal::is_quarantined(link));
    QVERIFY2(!journal::is_quarantined(file_), "another absolute text is another identity");
  }
};

KIV_APP_TEST_MAIN(OpenJournalTest)
#include "OpenJournalTest.moc"
