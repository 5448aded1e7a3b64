/*
 * Checks against real files when a RecoveryKeeper writes, moves, keeps and deletes a tab's
 * recovery record. A case watches a tab, sets off a write by an edit, pause_now or flush, then
 * compares file_of and the record on disk with the tab's own capture. Writes after a pause are
 * queued, so wait_for_writes, or the end of the keeper, has to come before a look at the disk.
 * Timing and dirty changes run on a real EditorWidget; ScriptedTab stands in where the result of a
 * capture has to be chosen.
 */
#include "AppTest.h"
#include "PlainTab.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "tests/app/editor/RecoveryTestSupport.h"

#include "app/editor/EditorWidget.h"
#include "app/projects/ProjectFile.h"
#include "app/session/RecoveryKeeper.h"
#include "app/session/RecoveryStore.h"
#include "app/tabs/DocumentTab.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using editor_tab_test::fs;
using editor_tab_test::no_plugins;
using editor_tab_test::write_file;
using kiv_app::DocumentTab;
using kiv_app::EditorWidget;
using kiv_app::RecoveryCapture;
using kiv_app::RecoveryKeeper;
using Status = kiv_app::RecoveryCapture::Status;
namespace store = kiv_app::recovery_store;

namespace {

// A tab whose captures are scripted: `capture` answers capture_recovery,
// `without_base` capture_recovery_without_base; wait_for_recovery_base
// records its limit and turns `capture` into `after_wait`.
class ScriptedTab : public kiv_app_test::PlainTab {
 public:
  RecoveryCapture capture{Status::Ready, record("scripted\n")};
  std::optional<RecoveryCapture> after_wait;
  RecoveryCapture without_base{Status::Ready, record("without base\n")};
  // Stays -1 until the keeper asks for a wait, so a recorded limit can be told from no call.
  int waited_ms = -1;

  // Static, because the member initializers above use it and a case needs records without a tab.
  static editor::recovery::Record record(const std::string& text) {
    return recovery_test::whole_text_record({}, text);
  }

  bool can_recover() const override { return true; }
  RecoveryCapture capture_recovery() const override { return capture; }
  void wait_for_recovery_base(int timeout_ms) override {
    waited_ms = timeout_ms;
    // The new capture appears only through the wait. With no after_wait a Busy tab stays Busy,
    // which forces the caller to its fallback.
    if (after_wait) capture = *after_wait;
  }
  RecoveryCapture capture_recovery_without_base() const override { return without_base; }
  // Still true while pause_now announces a clean tab, so the signal ends the pause without making
  // the record needless.
  bool is_dirty() const override { return true; }

  // The keeper's pause, at once: the signal of a tab turning clean.
  void pause_now() { emit dirtyChanged(false); }
};

// QFileInfo also reports the rights of the current user as separate flags. Masking them off leaves
// the nine owner, group and other bits, so a plain equality check works.
QFile::Permissions mode_of(const QString& path) {
  return QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther);
}

}  // namespace

class RecoveryKeeperTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir.isValid());
    owner.clear();
    keeps_unsaved = true;
    // Both callbacks read the fixture's fields when called, not now, so a case can change owner or
    // keeps_unsaved after the keeper exists.
    keeper = std::make_unique<RecoveryKeeper>([this](const DocumentTab*) { return owner; },
                                              [this](const QString&) { return keeps_unsaved; });
  }
  void cleanup() {
    // The keeper goes first because its destructor finishes queued writes. With the folder removed
    // before that, a late write could leave a file for the next case.
    keeper.reset();
    QDir(store::app_dir()).removeRecursively();
  }

  void editsWriteOnlyAfterAPauseOfTheirOwn() {
    EditorWidget tab(no_plugins(), nullptr);
    keeper->watch(&tab);
    QVERIFY(store::is_live(tab.recovery_id));
    const QString file = store::file_for(store::app_dir(), tab.recovery_id);
    // Three edits half a pause apart span one and a half pauses in total. A timer that ran from
    // the first edit would have fired by the end; one that starts again at each edit has not.
    for (int burst = 0; burst < 3; ++burst) {
      recovery_test::insert(tab, 0, "x");
      QTest::qWait(RecoveryKeeper::kPauseMs / 2);
      // Finishes whatever is queued, so a missing file means no write was started and not that one
      // is late.
      keeper->wait_for_writes();
      QVERIFY2(!QFileInfo::exists(file), "written while the edits kept coming");
    }
    QElapsedTimer since_last;
    // Started before the edit, so the measured time covers the whole pause.
    since_last.start();
    recovery_test::insert(tab, 0, "y");
    // file_of names the file once a record is written. The macro keeps the event loop running
    // meanwhile, which the pause timer needs in order to fire.
    QTRY_VERIFY_WITH_TIMEOUT(keeper->file_of(&tab) == file, 3 * RecoveryKeeper::kPauseMs);
    // A coarse timer may fire up to 5 % early.
    QVERIFY(since_last.elapsed() >= RecoveryKeeper::kPauseMs * 95 / 100);
    QCOMPARE(recovery_test::read_record(file), tab.capture_recovery().record);
    QCOMPARE(mode_of(file), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(mode_of(store::app_dir()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // Keys typed into a tab already dirty flip no flag: the pause still comes
  // from the content, and a save removes the record at once.
  void typingOnADirtyTabWritesAgainAfterThePause() {
    const QString path = write_file(dir, QStringLiteral("typed.txt"), "saved\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    keeper->watch(&tab);
    const QString file = store::file_for(store::app_dir(), tab.recovery_id);
    QTest::keyClicks(tab.view(), "a");
    QTRY_VERIFY_WITH_TIMEOUT(keeper->file_of(&tab) == file, 3 * RecoveryKeeper::kPauseMs);
    // The first key made the tab dirty, so this one changes the content alone. The record must
    // still catch up with "absaved\n".
    QTest::keyClicks(tab.view(), "b");
    QCOMPARE(recovery_test::text_of(tab), std::string("absaved\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recovery_test::read_record(file), tab.capture_recovery().record,
                              3 * RecoveryKeeper::kPauseMs);
    QVERIFY(tab.save());
    keeper->wait_for_writes();
    QVERIFY(!QFileInfo::exists(file));
  }

  void undoingBackToTheSavedTextRemovesTheFileAtOnce() {
    const QString path = write_file(dir, QStringLiteral("a.txt"), "saved\n");
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(path)));
    keeper->watch(&tab);
    recovery_test::insert(tab, 0, "x");
    // flush has written the file by the time it returns, so no wait_for_writes is needed before
    // the check below.
    QVERIFY(keeper->flush(&tab));
    // Taken before the undo, since file_of answers an empty string once the record is gone.
    const QString file = keeper->file_of(&tab);
    QVERIFY(QFileInfo::exists(file));
    tab.undo();
    keeper->wait_for_writes();
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(keeper->file_of(&tab), QString());
  }

  void anOwnerThatKeepsNothingGetsNothingWritten() {
    keeps_unsaved = false;
    ScriptedTab tab;
    keeper->watch(&tab);
    tab.pause_now();
    // The refusal holds for both ways to a write: the pause above queues nothing that leaves a
    // file, and flush reports false.
    QVERIFY(!keeper->flush(&tab));
    keeper->wait_for_writes();
    QVERIFY(!QFileInfo::exists(store::file_for(store::app_dir(), tab.recovery_id)));
  }

  void aTabMovingIntoAProjectWritesThereBeforeTheOldFileGoes() {
    ScriptedTab tab;
    keeper->watch(&tab);
    QVERIFY(keeper->flush(&tab));
    const QString old_file = store::file_for(store::app_dir(), tab.recovery_id);
    QCOMPARE(keeper->file_of(&tab), old_file);

    // A new owner moves nothing by itself; the next flush picks the project's folder. The id, and
    // with it the file name, stays the same.
    owner = kiv_app::project::project_file_in(dir.filePath(QStringLiteral("project")));
    // A different text shows that the new file holds a fresh capture and is not the old file
    // moved.
    tab.capture.record = ScriptedTab::record("in the project\n");
    QVERIFY(keeper->flush(&tab));
    const QString new_file = store::file_for(store::project_dir(owner), tab.recovery_id);
    // Spelled out here so that the folder layout is checked apart from the store functions that
    // build new_file.
    QVERIFY(new_file.contains(QStringLiteral("/project/.kiv/recovery/")));
    QCOMPARE(keeper->file_of(&tab), new_file);
    QCOMPARE(recovery_test::read_record(new_file), tab.capture.record);
    QVERIFY(!QFileInfo::exists(old_file));
    QCOMPARE(mode_of(store::project_dir(owner)), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void releaseKeepsOrRemovesAfterTheQueuedWrite() {
    ScriptedTab kept;
    ScriptedTab removed;
    keeper->watch(&kept);
    keeper->watch(&removed);
    // Both writes are queued before either release. The removal has to come after its tab's write,
    // or that write would bring the file back.
    kept.pause_now();
    removed.pause_now();
    keeper->release(&removed, RecoveryKeeper::DeleteFile);
    keeper->release(&kept, RecoveryKeeper::KeepFile);
    QVERIFY(!store::is_live(removed.recovery_id));
    QVERIFY(!store::is_live(kept.recovery_id));
    keeper->wait_for_writes();
    QVERIFY(QFileInfo::exists(store::file_for(store::app_dir(), kept.recovery_id)));
    QVERIFY(!QFileInfo::exists(store::file_for(store::app_dir(), removed.recovery_id)));
  }

  void flushWaitsForTheBaseThenRecordsWithoutIt() {
    ScriptedTab tab;
    // after_wait is unset, so the tab is still Busy after the wait and flush has to take
    // capture_recovery_without_base. It counts as a success.
    tab.capture = {Status::Busy, {}};
    keeper->watch(&tab);
    QVERIFY(keeper->flush(&tab));
    QCOMPARE(tab.waited_ms, RecoveryKeeper::kFlushBaseWaitMs);
    QCOMPARE(recovery_test::read_record(keeper->file_of(&tab)), tab.without_base.record);

    // The base arrived within the wait: the capture with it is written.
    ScriptedTab arrived;
    arrived.capture = {Status::Busy, {}};
    arrived.after_wait = RecoveryCapture{Status::Ready, ScriptedTab::record("with base\n")};
    keeper->watch(&arrived);
    QVERIFY(keeper->flush(&arrived));
    QCOMPARE(recovery_test::read_record(keeper->file_of(&arrived)), arrived.after_wait->record);
  }

  void noFolderToWriteToWarnsAndFlushFails() {
    // A plain file where the application's recovery folder belongs.
    QVERIFY(QDir().mkpath(QFileInfo(store::app_dir()).absolutePath()));
    // The parent folder exists and the folder's own name is taken by a file, so creating the
    // folder must fail.
    QFile blocker(store::app_dir());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScriptedTab tab;
    keeper->watch(&tab);
    // Set up before the pause because it matches later messages; the case also fails if the
    // warning never comes.
    QTest::ignoreMessage(QtWarningMsg, "RecoveryKeeper: could not write a recovery file");
    tab.pause_now();
    keeper->wait_for_writes();
    QVERIFY(!keeper->flush(&tab));
    QCOMPARE(keeper->file_of(&tab), QString());
    // cleanup removes a folder, not a plain file, so a blocker left here would break the cases
    // that follow.
    QVERIFY(blocker.remove());
  }

  void nothingOrBusyLeavesTheLastRecord() {
    ScriptedTab tab;
    keeper->watch(&tab);
    QVERIFY(keeper->flush(&tab));
    const QString file = keeper->file_of(&tab);
    for (Status status : {Status::Nothing, Status::Busy}) {
      tab.capture = {status, {}};
      // Scripted too, because flush falls back to this capture when the tab stays Busy and would
      // otherwise write it.
      tab.without_base = {status, {}};
      tab.pause_now();
      QVERIFY(!keeper->flush(&tab));
      QVERIFY(QFileInfo::exists(file));
    }
    // Unlike release, discard deletes the record but goes on watching the tab.
    keeper->discard(&tab);
    keeper->wait_for_writes();
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(keeper->is_watched(&tab));
  }

  void aDestroyedTabIsForgottenAndTheKeeperWaitsForItsWrites() {
    auto tab = std::make_unique<ScriptedTab>();
    keeper->watch(tab.get());
    // Copied, since the tab that holds it is gone when the id is checked.
    const QString id = tab->recovery_id;
    QVERIFY(keeper->flush(tab.get()));
    tab.reset();
    QVERIFY(!store::is_live(id));
    QVERIFY(QFileInfo::exists(store::file_for(store::app_dir(), id)));

    ScriptedTab queued;
    keeper->watch(&queued);
    queued.pause_now();
    // No wait_for_writes on purpose: ending the keeper alone must finish the queued write and take
    // back the live mark of a tab that still exists.
    keeper.reset();
    QVERIFY(QFileInfo::exists(store::file_for(store::app_dir(), queued.recovery_id)));
    QVERIFY(!store::is_live(queued.recovery_id));
  }

  void adoptTakesOverARestoredFile() {
    const QString adopted = store::file_for(store::app_dir(), QStringLiteral("4b0e7e1c-3a5e-4f7b-9b1a-2f6d1c9e8a05"));
    QVERIFY(store::make_private_dir(store::app_dir()));
    QVERIFY(editor::recovery::write(fs(adopted), ScriptedTab::record("old\n")));
    ScriptedTab tab;
    keeper->watch(&tab);
    const QString first_id = tab.recovery_id;
    // The id must match the file's name without ".kivrec" before adopt is called. adopt then moves
    // the live mark from first_id to this id.
    tab.recovery_id = QFileInfo(adopted).completeBaseName();
    keeper->adopt(&tab, adopted);
    QVERIFY(!store::is_live(first_id));
    QVERIFY(store::is_live(tab.recovery_id));
    QCOMPARE(keeper->file_of(&tab), adopted);
    // Later writes go to the adopted file and replace "old\n", so no second file appears under the
    // first id.
    QVERIFY(keeper->flush(&tab));
    QCOMPARE(recovery_test::read_record(adopted), tab.capture.record);
  }

 private:
  // Shared by all cases, so files in it carry names of their own.
  QTemporaryDir dir;
  // Path of the project file that owns the tabs; empty sends records to the application folder.
  QString owner;
  bool keeps_unsaved = true;
  std::unique_ptr<RecoveryKeeper> keeper;
};

KIV_APP_TEST_MAIN(RecoveryKeeperTest)
#include "RecoveryKeeperTest.moc"
