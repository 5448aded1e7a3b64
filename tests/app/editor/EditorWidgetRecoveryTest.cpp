/*
 * Takes unsaved changes through a full recovery: an edited tab is captured into a record, a patch
 * against a fingerprint of its file, and a fresh tab restores that record. The fingerprint is
 * computed on Qt's global thread pool after a load, so most captures wait for it first, while two
 * tests block the pool to see what happens before it arrives. A restore either applies the record
 * at once or shows a banner that says why not and offers buttons for the decision. The tests share
 * one temporary directory and the global settings store, so file names must stay distinct and
 * changed settings must be put back.
 */
#include "AppTest.h"
#include "EditorTabTestSupport.h"
#include "Gate.h"
#include "RecoveryTestSupport.h"

#include "app/editor/EditorWidget.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/view/TextView.h"
#include "app/widgets/RecoveryBanner.h"
#include "editor/recovery/RecoveryRecord.h"
#include "editor/recovery/TextPatch.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <sys/stat.h>
#include <utime.h>

#include <functional>
#include <memory>

using editor::encoding::TextEncoding;
using editor_tab_test::fs;
using editor_tab_test::no_plugins;
using editor_tab_test::numbered_lines;
using editor_tab_test::write_file;
using kiv_app::EditorWidget;
using kiv_app::RecoveryBanner;
using kiv_app::RecoveryCapture;
using recovery_test::banner_button;
using recovery_test::banner_text;
using recovery_test::offered;
using recovery_test::text_of;
using Status = kiv_app::RecoveryCapture::Status;

namespace {

// Keeps every thread of Qt's global pool busy until released, so a
// fingerprint job started meanwhile waits in the queue.
class GlobalPoolHold {
 public:
  // Starts as many blocking jobs as the pool has threads. Each job reports that it runs and then
  // waits at the gate, so the pool has no thread left for later work.
  GlobalPoolHold() {
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore started;
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
      pool->start([this, &started] {
        started.release();
        gate_.wait();
      });
    }
    // Returns only once all the jobs are running. Without this wait a fingerprint job could still
    // find a free thread, and the tests that expect Busy would pass or fail by chance.
    started.acquire(pool->maxThreadCount());
  }
  // Also opens the gate when a failed check leaves the test early; otherwise the pool's threads
  // would stay blocked for the tests that follow.
  ~GlobalPoolHold() { release(); }
  void release() { gate_.open(); }

 private:
  kiv_app_test::Gate gate_;
};

// Gives null when the load fails, for the caller to check. A loaded tab may still lack its
// fingerprint, which arrives later.
std::unique_ptr<EditorWidget> loaded_tab(const QString& path) {
  auto tab = std::make_unique<EditorWidget>(no_plugins(), nullptr);
  if (!tab->load_file(fs(path))) return nullptr;
  return tab;
}

// Polled by the tests, since the value appears only after the pool's job has finished and the
// event loop has run.
bool has_base(const EditorWidget& tab) { return tab.base_fingerprint().has_value(); }

// The record a tab of `path` captures once its fingerprint is in and `edit`
// ran; none when it captures no record. The tab is gone afterwards.
std::optional<editor::recovery::Record> record_after(const QString& path,
                                                     const std::function<void(EditorWidget&)>& edit) {
  auto tab = loaded_tab(path);
  // Capturing an edit before the fingerprint is in gives Busy and no record, so the edit is made
  // only after the wait. A timeout ends in nullopt, like a failed load.
  if (!tab || !QTest::qWaitFor([&] { return has_base(*tab); })) return std::nullopt;
  edit(*tab);
  RecoveryCapture capture = tab->capture_recovery();
  if (capture.status != Status::Ready) return std::nullopt;
  // A member of a local object is not moved implicitly on return, so the move is spelled out to
  // avoid copying the patch.
  return std::move(capture.record);
}

// A patch that does not decode gives the same empty list as a patch without hunks.
std::vector<editor::patch::Hunk> hunks_of(const editor::recovery::Record& record) {
  return editor::patch::decode(record.patch).value_or(std::vector<editor::patch::Hunk>{});
}

// Moves only the modification time and keeps the access time and the content. Whole seconds make
// the change visible even where the file system stores coarse times.
bool touch(const QString& path, std::int64_t seconds_later) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (::stat(native.constData(), &st) != 0) return false;
  const utimbuf times{st.st_atime, static_cast<time_t>(st.st_mtime + seconds_later)};
  return ::utime(native.constData(), &times) == 0;
}

}  // namespace

class EditorWidgetRecoveryTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(dir.isValid()); }

  void anEditIsCapturedAgainstTheFingerprintedFile() {
    const QString path = write_file(dir, "a.txt", numbered_lines(4096));
    auto tab = loaded_tab(path);
    QVERIFY(tab);
    QTRY_VERIFY(has_base(*tab));
    // The value from the background job must equal one computed directly from the file, since a
    // later restore compares the record with the file on disk.
    QCOMPARE(tab->base_fingerprint(), editor::recovery::fingerprint_of(fs(path)));
    // Offset 2000 lies far enough from both ends of the text for the hunk to get its full context
    // before and after.
    recovery_test::insert(*tab, 2000, "EDIT");

    const RecoveryCapture capture = tab->capture_recovery();
    QCOMPARE(capture.status, Status::Ready);
    QCOMPARE(capture.record.kind, std::string("text"));
    QCOMPARE(capture.record.base, tab->base_fingerprint());
    QCOMPARE(capture.record.path, fs(path).string());
    // The path already names this record, so the display name stays empty.
    QVERIFY(capture.record.display_name.empty());
    const auto hunks = hunks_of(capture.record);
    QCOMPARE(hunks.size(), std::size_t{1});
    QCOMPARE(hunks[0].offset, std::uint64_t{2000});
    QCOMPARE(hunks[0].inserted, std::string("EDIT"));
    QCOMPARE(hunks[0].before.size(), std::size_t{EditorWidget::kRecoveryContextBytes});
    QCOMPARE(hunks[0].after.size(), std::size_t{EditorWidget::kRecoveryContextBytes});
  }

  void editsUndoneOrEmptyAreClean() {
    const QString path = write_file(dir, "b.txt", numbered_lines(1000));
    auto tab = loaded_tab(path);
    QVERIFY(tab);
    QTRY_VERIFY(has_base(*tab));
    recovery_test::insert(*tab, 10, "x");
    QCOMPARE(tab->capture_recovery().status, Status::Ready);
    // Undo leads back to the saved state, so there is nothing left to recover.
    tab->undo();
    QCOMPARE(tab->capture_recovery().status, Status::Clean);
    // Typed and deleted again: a new tree with the saved bytes.
    recovery_test::insert(*tab, 10, "y");
    recovery_test::erase(*tab, 10, 1);
    // The document still counts as dirty although its bytes match the file. Clean must therefore
    // come from comparing the text, not from the dirty flag.
    QVERIFY(tab->document()->dirty());
    QCOMPARE(tab->capture_recovery().status, Status::Clean);

    // A tab without a file is compared with an empty text: untouched, or typed into and emptied
    // again, it has nothing to record.
    EditorWidget untitled(no_plugins(), nullptr);
    QCOMPARE(untitled.capture_recovery().status, Status::Clean);
    recovery_test::insert(untitled, 0, "z");
    recovery_test::erase(untitled, 0, 1);
    QCOMPARE(untitled.capture_recovery().status, Status::Clean);
  }

  void aPendingFingerprintMakesTheCaptureWaitUnlessTheBaseIsNotWanted() {
    const QString path = write_file(dir, "c.txt", "hello\n");
    // Must be in place before the load, or the fingerprint could arrive before the first capture.
    GlobalPoolHold hold;
    auto tab = loaded_tab(path);
    QVERIFY(tab);
    recovery_test::insert(*tab, 0, ">");
    // The edit cannot be expressed against a file whose fingerprint is still unknown, so the
    // caller is told to come back later.
    QCOMPARE(tab->capture_recovery().status, Status::Busy);
    const RecoveryCapture whole = tab->capture_recovery_without_base();
    QCOMPARE(whole.status, Status::Ready);
    QVERIFY(!whole.record.base);
    // Without a base the patch builds the whole text from nothing: applied to an empty string at
    // position 0 it gives the file's "hello" line with the typed ">" in front.
    QCOMPARE(editor::patch::apply({}, hunks_of(whole.record), {0}), std::string(">hello\n"));
    // The base arrives and a dirty tab asks for a capture again.
    QSignalSpy content(tab.get(), &EditorWidget::contentChanged);
    hold.release();
    QTRY_VERIFY(has_base(*tab));
    QCOMPARE(content.count(), 1);
    QCOMPARE(tab->capture_recovery().status, Status::Ready);
  }

  void aFileChangedWhileHashedGivesNoBase() {
    // A watched clean file would reload at the change and fingerprint anew.
    kiv_app::SettingsStore::instance().setValue(kiv_app::settings::kFileWatchExternalChanges, false);
    const QString path = write_file(dir, "d.txt", "first\n");
    GlobalPoolHold hold;
    auto tab = loaded_tab(path);
    QVERIFY(tab);
    // The tab holds the old text while the file now has other content and another length. A
    // fingerprint taken from here on would describe bytes that the tab never loaded.
    QVERIFY(!write_file(dir, "d.txt", "second, longer\n").isEmpty());
    // The tab needs an edit of its own, or the capture would have nothing to report as Ready.
    recovery_test::insert(*tab, 0, "!");
    hold.release();
    // The capture stays Busy while the job is pending. It turns Ready once the job's result has
    // been rejected, and then stores the whole text without a base.
    QTRY_COMPARE(tab->capture_recovery().status, Status::Ready);
    QVERIFY(!has_base(*tab));
    QVERIFY(!tab->capture_recovery().record.base);
    kiv_app::SettingsStore::instance().setValue(kiv_app::settings::kFileWatchExternalChanges, true);
  }

  void aLineEndingChangeAloneIsRecordedAndRestored() {
    const QString path = write_file(dir, "e.txt", "one\ntwo\n");
    auto tab = loaded_tab(path);
    QVERIFY(tab);
    QTRY_VERIFY(has_base(*tab));
    // Changes how lines are written on saving, not the text in the document, so the patch has no
    // hunks and the record's eol field alone carries the change.
    tab->set_eol(editor::EolKind::Crlf);
    const RecoveryCapture capture = tab->capture_recovery();
    QCOMPARE(capture.status, Status::Ready);
    QVERIFY(hunks_of(capture.record).empty());
    QCOMPARE(capture.record.eol, static_cast<std::uint8_t>(editor::EolKind::Crlf));

    EditorWidget restored(no_plugins(), nullptr);
    QCOMPARE(restored.restore_recovery(capture.record, std::nullopt), EditorWidget::kRecoveryApplied);
    // The restored tab has to be dirty even though no text changed, or the line ending would be
    // lost on closing.
    QVERIFY(restored.is_dirty());
    QCOMPARE(restored.current_eol(), editor::EolKind::Crlf);
  }

  void moreThanTheChangeLimitRecordsNothing() {
    EditorWidget tab(no_plugins(), nullptr);
    // One byte over the limit is enough. The result is Nothing, not Busy, because waiting would
    // not make the change smaller.
    recovery_test::insert(tab, 0, std::string(EditorWidget::kRecoveryMaxChangeBytes + 1, 'a'));
    QCOMPARE(tab.capture_recovery().status, Status::Nothing);
  }

  void aDamagedMappingOrAHugeFileRecordsNothingNew() {
    kiv_app::SettingsStore::instance().setValue(kiv_app::settings::kFileWatchExternalChanges, false);
    // Twice the large-text size, so that the tab reads the file through a mapping, which the check
    // after the load confirms.
    const QString path = write_file(dir, "mapped.log", numbered_lines(2 * editor::kLargeTextBytes));
    EditorWidget tab(no_plugins(), nullptr);
    editor_tab_test::SchedulerHold hold(tab.scheduler());
    QVERIFY(tab.load_file(fs(path)));
    QVERIFY(tab.document()->table().has_mapping());
    QTRY_VERIFY(has_base(tab));
    recovery_test::insert(tab, 0, "x");
    QCOMPARE(tab.capture_recovery().status, Status::Ready);
    // Cut short by another program: the lost part reads as zeros.
    QVERIFY(QFile::resize(path, 1'048'576));
    // Reads from the part that was cut off. The damage flag is checked after this read, so keep
    // the order.
    QCOMPARE(tab.document()->table().substr(editor::kLargeTextBytes, 16), std::string(16, '\0'));
    QVERIFY(tab.document()->table().mapping_damaged());
    // Both kinds of capture refuse, since either could store zeros as if they were the user's
    // text.
    QCOMPARE(tab.capture_recovery().status, Status::Busy);
    QCOMPARE(tab.capture_recovery_without_base().status, Status::Busy);
    kiv_app::SettingsStore::instance().setValue(kiv_app::settings::kFileWatchExternalChanges, true);

    // A sparse file reaches the huge size without filling the disk. It goes into the same tab, so
    // the load also has to replace the damaged document.
    const QString huge = editor_tab_test::sparse_file(dir, "huge.log", editor::kHugeSliceBytes + 4096, "start\n");
    QVERIFY(tab.load_file(fs(huge)));
    QVERIFY(!tab.can_recover());
    // A file of this size gets neither a fingerprint nor a record, even without an edit to judge.
    QCOMPARE(tab.capture_recovery().status, Status::Nothing);
    QVERIFY(!has_base(tab));
  }

  void changesToAnUnchangedFileApplySilentlyAsOneUndoStep() {
    const QByteArray original = numbered_lines(3000);
    const QString path = write_file(dir, "f.txt", original);
    const auto record = record_after(path, [](EditorWidget& tab) {
      // The later offset goes first, so that both offsets refer to the original text. In the other
      // order "early" would push the text by five bytes, and 2500 would hit another place.
      recovery_test::insert(tab, 2500, "late");
      recovery_test::insert(tab, 100, "early");
    });
    QVERIFY(record);
    const std::string expected = [&] {
      std::string text = original.toStdString();
      text.insert(2500, "late");
      // insert() returns a reference to the local string, but the lambda's deduced return type is
      // a plain std::string, so the text is copied out before the local is gone.
      return text.insert(100, "early");
    }();

    EditorWidget tab(no_plugins(), nullptr);
    // The file still matches the record's fingerprint, so the changes go in without a question and
    // the banner stays hidden.
    QCOMPARE(tab.restore_recovery(*record, std::nullopt), EditorWidget::kRecoveryApplied);
    QCOMPARE(text_of(tab), expected);
    QVERIFY(tab.is_dirty());
    QVERIFY(tab.recovery_banner()->isHidden());
    // One undo has to take back both insertions, although they are separate hunks in the patch.
    tab.undo();
    QCOMPARE(text_of(tab), original.toStdString());
  }

  void aTouchedFileAsksThroughTheConflictBanner() {
    const QString path = write_file(dir, "g.txt", numbered_lines(500));
    const auto record = record_after(path, [](EditorWidget& tab) { recovery_test::insert(tab, 0, "top "); });
    QVERIFY(record);
    // The content stays the same and only the time moves by ten seconds. That alone is enough to
    // make the restore ask first.
    QVERIFY(touch(path, 10));

    EditorWidget tab(no_plugins(), nullptr);
    QCOMPARE(tab.restore_recovery(*record, std::nullopt), EditorWidget::kRecoveryFileChanged);
    QVERIFY(tab.is_dirty());
    // Read-only until the user decides, so that no typing mixes with changes that are not applied
    // yet.
    QVERIFY(tab.is_read_only());
    QVERIFY(tab.recovery_decision_pending());
    QVERIFY(offered(tab, RecoveryBanner::kApplyName));
    QVERIFY(offered(tab, RecoveryBanner::kBesideName));
    // Saving now would settle the open question behind the user's back. It is refused and reported
    // as cancelled, not as an error.
    QVERIFY(!tab.save());
    QVERIFY(tab.last_save_cancelled());

    banner_button(tab, RecoveryBanner::kApplyName)->click();
    QVERIFY(!tab.recovery_decision_pending());
    QVERIFY(!tab.is_read_only());
    QVERIFY(tab.is_dirty());
    QVERIFY(tab.recovery_banner()->isHidden());
    QCOMPARE(text_of(tab).substr(0, 10), std::string("top line 1"));
  }

  void changesThatNoLongerFitAreCountedAndNothingIsApplied() {
    // Five lines far enough apart that each edit is its own hunk.
    QByteArray original;
    // A block is 200 letters and a line break, 201 bytes, so block n starts at n * 201.
    for (int block = 0; block < 5; ++block) original += QByteArray(200, char('a' + block)) + '\n';
    const QString path = write_file(dir, "h.txt", original);
    const auto record = record_after(path, [](EditorWidget& tab) {
      // Runs from the last block to the first, so that an inserted "#" does not shift the offsets
      // still to come. Block 3, for example, gets its mark at 3 * 201 + 100 = 703.
      for (int block = 4; block >= 0; --block) recovery_test::insert(tab, block * 201 + 100, "#");
    });
    QVERIFY(record);
    QCOMPARE(hunks_of(*record).size(), std::size_t{5});
    // Two of the blocks are rewritten on disk: their changes have no place.
    QByteArray changed = original;
    // The replacements are as long as what they replace, so blocks 0, 2 and 4 keep both their
    // content and their offsets. Only the hunks of blocks 1 and 3 lose the text around them.
    changed.replace(1 * 201, 200, QByteArray(200, 'x'));
    changed.replace(3 * 201, 200, QByteArray(200, 'y'));
    QVERIFY(!write_file(dir, "h.txt", changed).isEmpty());

    EditorWidget tab(no_plugins(), nullptr);
    QCOMPARE(tab.restore_recovery(*record, std::nullopt), EditorWidget::kRecoveryNotFitting);
    QVERIFY(banner_text(tab).endsWith(QStringLiteral(": 2 of 5 unsaved changes from the last session no longer fit it.")));
    // Three hunks would still fit, but a partial restore is not offered, and the tab shows the
    // file exactly as it is on disk.
    QVERIFY(!offered(tab, RecoveryBanner::kApplyName));
    QVERIFY(offered(tab, RecoveryBanner::kDiscardName));
    QCOMPARE(text_of(tab), changed.toStdString());
  }

  void aDeletedBaseLeavesAnEmptyReadOnlyTabOfferingOnlyDiscard() {
    const QString path = write_file(dir, "i.txt", "gone soon\n");
    const auto record = record_after(path, [](EditorWidget& tab) { recovery_test::insert(tab, 0, "x"); });
    QVERIFY(record);
    QVERIFY(QFile::remove(path));

    EditorWidget tab(no_plugins(), nullptr);
    // The record has a fingerprint, so the file did exist once and its absence means deletion. A
    // record with a path but no fingerprint gives kRecoveryFileMissing instead.
    QCOMPARE(tab.restore_recovery(*record, std::nullopt), EditorWidget::kRecoveryBaseDeleted);
    QCOMPARE(tab.current_path(), fs(path));
    QVERIFY(text_of(tab).empty());
    QVERIFY(tab.is_read_only());
    QVERIFY(tab.is_dirty());
    // The patch holds only the changes, and the text they belong to is gone, so neither applying
    // them nor opening them beside can produce a document.
    QVERIFY(!offered(tab, RecoveryBanner::kApplyName));
    QVERIFY(!offered(tab, RecoveryBanner::kBesideName));
    QSignalSpy discarded(&tab, &EditorWidget::recoveryDiscarded);
    // Discarding turns the tab back into an ordinary clean and editable one, and the signal tells
    // its listeners that the record is no longer needed.
    banner_button(tab, RecoveryBanner::kDiscardName)->click();
    QCOMPARE(discarded.count(), 1);
    QVERIFY(!tab.is_dirty());
    QVERIFY(!tab.is_read_only());
  }

  void aNeverSavedPathIsAppliedAndSavedOrOpenedBeside() {
    const QString path = dir.filePath("new.txt");
    // The record has a path but no fingerprint, as for a tab that was given a name but never
    // written. Its patch holds the complete text, so it can be applied without a file.
    const auto record = recovery_test::whole_text_record(fs(path).string(), "fresh text\n");

    EditorWidget tab(no_plugins(), nullptr);
    QCOMPARE(tab.restore_recovery(record, std::nullopt), EditorWidget::kRecoveryFileMissing);
    QVERIFY(offered(tab, RecoveryBanner::kApplyName));
    banner_button(tab, RecoveryBanner::kApplyName)->click();
    QCOMPARE(text_of(tab), std::string("fresh text\n"));
    // The restored tab keeps the recorded path, so a plain save creates the file there.
    QVERIFY(tab.save());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("fresh text\n"));

    EditorWidget beside(no_plugins(), nullptr);
    const auto other = recovery_test::whole_text_record(dir.filePath("other.txt").toStdString(), "beside\n");
    QCOMPARE(beside.restore_recovery(other, std::nullopt), EditorWidget::kRecoveryFileMissing);
    QSignalSpy opened(&beside, &EditorWidget::openBesideRequested);
    QSignalSpy discarded(&beside, &EditorWidget::recoveryDiscarded);
    // The text leaves through the signal together with a title made from the file name. This tab
    // stays empty and gives up the record, so the changes do not end up in two places.
    banner_button(beside, RecoveryBanner::kBesideName)->click();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("beside\n"));
    QCOMPARE(opened.at(0).at(1).toString(), QStringLiteral("other.txt (recovered)"));
    QCOMPARE(discarded.count(), 1);
    QVERIFY(text_of(beside).empty());
    QVERIFY(!beside.recovery_decision_pending());
  }

  void anUntitledRecordIsAppliedAtOnceInItsEncoding() {
    // Without a path there is no file to conflict with, so the text is applied at once. These
    // letters are the same bytes in many encodings, so the encoding needs its own check below.
    const auto record = recovery_test::whole_text_record({}, "privet\n", TextEncoding::Windows1251);
    EditorWidget tab(no_plugins(), nullptr);
    QCOMPARE(tab.restore_recovery(record, std::nullopt), EditorWidget::kRecoveryApplied);
    QCOMPARE(text_of(tab), std::string("privet\n"));
    QCOMPARE(tab.current_encoding(), TextEncoding::Windows1251);
    QVERIFY(tab.is_dirty());
    QVERIFY(tab.path_empty());
  }

  void unusableRecordsFailUntilDiscarded_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("corrupt_patch");
    QTest::addColumn<bool>("fingerprint_without_path");
    // Each row spoils one property of an otherwise usable record, and all three must end in the
    // same failure state.
    QTest::newRow("corrupt patch") << "text" << true << false;
    QTest::newRow("another kind") << "plugin:x" << false << false;
    QTest::newRow("fingerprint without path") << "text" << false << true;
  }

  void unusableRecordsFailUntilDiscarded() {
    QFETCH(QString, kind);
    QFETCH(bool, corrupt_patch);
    QFETCH(bool, fingerprint_without_path);
    auto record = recovery_test::whole_text_record({}, "text\n");
    record.kind = kind.toStdString();
    if (corrupt_patch) record.patch = "KPH1 and then nonsense";
    // A fingerprint describes a file, so together with an empty path the record contradicts
    // itself.
    if (fingerprint_without_path) record.base = editor::recovery::Fingerprint{5, 1, 2};

    EditorWidget tab(no_plugins(), nullptr);
    QCOMPARE(tab.restore_recovery(record, std::nullopt), EditorWidget::kRecoveryFailed);
    QCOMPARE(banner_text(tab), QStringLiteral("The unsaved changes from the last session could not be restored."));
    QVERIFY(!offered(tab, RecoveryBanner::kApplyName));
    QVERIFY(tab.is_read_only());
    QVERIFY(tab.is_dirty());
    // The key presses reach the view but must change nothing while the tab is read-only.
    QTest::keyClicks(tab.view(), "typed");
    QVERIFY(text_of(tab).empty());
    // The empty tab must not pass for Clean here, because the unsaved changes are still undecided.
    QCOMPARE(tab.capture_recovery().status, Status::Busy);
    // A new file name is no way around the decision either: the save is cancelled before any file
    // appears.
    QVERIFY(!tab.save_as(fs(dir.filePath("refused.txt"))));
    QVERIFY(tab.last_save_cancelled());
    QVERIFY(!QFile::exists(dir.filePath("refused.txt")));

    banner_button(tab, RecoveryBanner::kDiscardName)->click();
    QVERIFY(!tab.is_read_only());
    QVERIFY(!tab.is_dirty());
    // The same keys and the same save as before now succeed, which shows that the banner's
    // decision was the only thing in their way.
    QTest::keyClicks(tab.view(), "typed");
    QCOMPARE(text_of(tab), std::string("typed"));
    QVERIFY(tab.save_as(fs(dir.filePath("refused.txt"))));
    // The rows share this file name, and the next one checks that the file does not exist before
    // its own save.
    QVERIFY(QFile::remove(dir.filePath("refused.txt")));
  }

 private:
  QTemporaryDir dir;
};

KIV_APP_TEST_MAIN(EditorWidgetRecoveryTest)
#include "EditorWidgetRecoveryTest.moc"
