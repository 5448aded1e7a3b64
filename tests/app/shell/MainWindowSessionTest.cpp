// The main window's session: which tabs it records and when, and how it
// brings a record back one tab per event-loop turn.
#include <QDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>

#include "AppTest.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "tests/app/editor/RecoveryTestSupport.h"
#include "tests/app/projects/ProjectTestFiles.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/session/OpenJournal.h"
#include "app/session/RecoveryKeeper.h"
#include "app/session/RecoveryStore.h"
#include "app/session/SessionRecord.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/tabs/EditorTabWidget.h"

namespace kiv_app {

namespace {

// A recovery id no file on disk belongs to.
const QString kUnwrittenId = QStringLiteral("1b4e28ba-2fa1-41d2-883f-0016d3cca427");

// Leaves the recovery id empty: the record of a tab with nothing unsaved. An empty `encoding`
// means none was chosen, so the file's encoding is detected.
session::TabRecord file_tab(const QString& path, const QString& encoding = {}) {
  session::TabRecord tab;
  tab.path = path;
  tab.encoding = encoding;
  return tab;
}

// Writes a record as an earlier run would have left it. QVERIFY returns from this helper only, so
// after a failed save the test is marked failed but its remaining lines still run.
void store(const QList<session::TabRecord>& tabs, int active) {
  session::SessionState state;
  state.tabs = tabs;
  state.activeIndex = active;
  QVERIFY(session::save(state));
}

// Quarantines `path` the way the next start does after a crash while it opened.
void quarantine(const QString& path) {
  // The attempt is still in scope when promote_pending runs, so it is found unfinished, as it
  // would be after a crash in the middle of opening.
  journal::OpenAttempt crashed(path);
  crashed.held = true;
  journal::promote_pending();
}

}  // namespace

// Each test gets a fresh window and folder from init, and cleanup wipes the settings and the
// application folder, so no record or recovery file passes from one test to the next. Restoring
// runs over several event-loop turns; tests therefore wait for sessionRestoreFinished before they
// look at the tabs or the record.
class MainWindowSessionTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    asked = 0;
    // Every modal dialog is answered with Rejected and counted. Without this a dialog would block
    // the run; with it, a test can check that `asked` stayed 0 and the restore was silent.
    previous_answerer = modal::set_answerer([this](QDialog&) {
      ++asked;
      return int(QDialog::Rejected);
    });
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    // The claim is the process's once; every window here records as its owner.
    window->session_owner = true;
    window->show();
  }
  void cleanup() {
    // The window goes first: whatever it writes or asks while being destroyed still meets the
    // test's answerer, and is wiped by the two lines that clear the settings and the application
    // folder.
    window.reset();
    modal::set_answerer(previous_answerer);
    QSettings().clear();
    QDir(recovery_store::app_dir()).removeRecursively();
  }

  void recordsTheStripWithItsActiveTabOnceRestored() {
    const QString a = write("a.txt"), b = write("b.txt");
    QVERIFY(window->open_path(a));
    QVERIFY(window->open_path(b));
    QVERIFY(!QSettings().contains(session::kTabsKey));  // nothing before the record was read

    // No record exists yet, but the restore still has to run: until it has, the window records
    // nothing. When it ends, the two tabs already open are recorded.
    restore();
    window->on_action_new();  // clean and without a path: nothing to bring back
    window->tabs->setCurrentIndex(0);
    const session::SessionState state = session::load();
    // The strip holds three tabs and the record two. The untitled tab is left out, and activeIndex
    // counts within the recorded tabs.
    QCOMPARE(paths_of(state), (QStringList{a, b}));
    QCOMPARE(state.activeIndex, 0);
    QCOMPARE(QSettings().value(session::kActiveOwnerKey), QVariant(QString()));

    // Moving alone rewrites the record, with no call to persist_session_tabs. The strip a, b,
    // untitled becomes b, a, untitled; a stays current, so the active index goes from 0 to 1.
    window->tabs->tabBar()->moveTab(0, 1);
    QCOMPARE(paths_of(session::load()), (QStringList{b, a}));
    QCOMPARE(session::load().activeIndex, 1);
  }

  void turningRestoreTabsOffRecordsOnlyHeldTabsAtOnce() {
    restore();
    QVERIFY(window->open_path(write("dirty.txt")));
    EditorWidget* dirty = window->current_editor();
    recovery_test::insert(*dirty, 0, "unsaved ");
    // The record as expected for a dirty file tab: its path, no forced encoding, the recovery id
    // its unsaved text is kept under, and no title, since the path names it.
    const session::TabRecord held{to_qstring(dirty->current_path()), {}, false, dirty->recovery_id, {}};
    QCOMPARE(session::load().tabs, QList<session::TabRecord>{held});

    // The record is rewritten even though it holds the same tabs as before.
    SettingsStore::instance().setValue(settings::kSessionRestoreTabs, false);
    QCOMPARE(session::load().tabs, QList<session::TabRecord>{held});

    // With the setting off, a clean file has nothing to recover, so opening it leaves the record
    // with the held tab alone.
    QVERIFY(window->open_path(write("clean.txt")));
    QCOMPARE(session::load().tabs, QList<session::TabRecord>{held});
  }

  void aTabWithoutPathIsRecordedOnlyWhileARecoveryRecordHoldsIt() {
    restore();
    window->on_action_new();
    EditorWidget* tab = window->current_editor();
    tab->title = QStringLiteral("Notes");
    // Without a path, the recovery id is what ties this record to its contents; the title is kept
    // because there is no file name to show.
    const session::TabRecord held{{}, {}, false, tab->recovery_id, QStringLiteral("Notes")};
    QVERIFY(session::load().tabs.isEmpty());

    // Clean, but its record is on disk (a restored record waiting for an answer).
    write_record(tab->recovery_id, "kept\n");
    const QString file = recovery_store::file_for(recovery_store::app_dir(), tab->recovery_id);
    // The file must be on disk before the keeper adopts it. From here the tab counts as held
    // although it has no unsaved edits.
    window->recovery_keeper->adopt(tab, file);
    window->persist_session_tabs();
    QCOMPARE(session::load().tabs, QList<session::TabRecord>{held});
    QCOMPARE(session::load().activeIndex, 0);

    window->recovery_keeper->discard(tab);
    // The keeper's file work may still be running after discard returns, so the test waits before
    // it records again.
    window->recovery_keeper->wait_for_writes();
    window->persist_session_tabs();
    QVERIFY(session::load().tabs.isEmpty());

    // Dirty: held before the keeper's pause has written anything.
    recovery_test::insert(*tab, 0, "draft");
    // No recovery file exists yet, so the tab can be in the record only because it is dirty.
    QVERIFY(window->recovery_keeper->file_of(tab).isEmpty());
    QCOMPARE(session::load().tabs, QList<session::TabRecord>{held});

    // Once unsaved text is no longer kept, a tab without a path has nothing to come back from, and
    // even a dirty one leaves the record.
    SettingsStore::instance().setValue(settings::kSessionKeepUnsaved, false);
    window->persist_session_tabs();
    QVERIFY(session::load().tabs.isEmpty());
  }

  void restoresOneTabPerEventLoopTurnAndFinishesOnce() {
    const QString a = write("a.txt"), b = write("b.txt"), c = write("c.txt");
    store({file_tab(a), file_tab(b), file_tab(c)}, 1);
    // -1 means the timer has not fired yet; it also keeps the handler below from taking a second
    // sample.
    int tabs_when_timer_fired = -1;
    connect(window->tabs, &EditorTabWidget::tabsChanged, this, [&] {
      // The zero timer is queued while the first tab opens, so it fires on the next turn and
      // counts the tabs there are by then. One tab per turn gives 1; opening all three in one go
      // would give 3.
      if (window->tabs->count() == 1 && tabs_when_timer_fired < 0)
        QTimer::singleShot(0, this, [&] { tabs_when_timer_fired = window->tabs->count(); });
    });
    QSignalSpy finished(window.get(), &MainWindow::sessionRestoreFinished);

    window->restore_session_tabs();
    // The message must be announced before the call that logs it, and Qt Test fails the test if it
    // never comes. The second call has to return without starting another restore, or tabs and
    // signals would double.
    QTest::ignoreMessage(QtWarningMsg, "Session restore already in progress; ignoring re-entry");
    window->restore_session_tabs();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(tabs_when_timer_fired, 1);
    QCOMPARE(window->tabs->count(), 3);

    // Gives the event loop one more turn, in which a second sessionRestoreFinished would have time
    // to arrive.
    bool turned = false;
    QTimer::singleShot(0, this, [&] { turned = true; });
    QTRY_VERIFY(turned);
    QCOMPARE(finished.count(), 1);
  }

  void thePlannedActiveTabEndsCurrent_data() {
    QTest::addColumn<bool>("active_exists");
    QTest::addColumn<QString>("expected_current");
    QTest::addColumn<QStringList>("current_between_turns");
    // The planned tab opens first and stays in front while the others open.
    QTest::newRow("planned tab opened") << true << QStringLiteral("b.txt") << QStringList{"b.txt"};
    // Each open makes its tab current; nothing is brought to the front.
    QTest::newRow("planned tab missing on disk") << false << QStringLiteral("c.txt")
                                                 << QStringList{"a.txt", "c.txt"};
  }
  void thePlannedActiveTabEndsCurrent() {
    QFETCH(bool, active_exists);
    QFETCH(QString, expected_current);
    QFETCH(QStringList, current_between_turns);
    const QString a = write("a.txt"), c = write("c.txt");
    // When the planned tab is to be missing, only its path is formed and no file is written.
    const QString b = active_exists ? write("b.txt") : dir->filePath(QStringLiteral("b.txt"));
    store({file_tab(a), file_tab(b), file_tab(c)}, 1);
    // Sampled on the turn after each open, before the next tab opens.
    QStringList seen;
    // The handler only queues the sample; by the time it runs, the open that raised the signal has
    // finished, including any change of the current tab.
    connect(window->tabs, &EditorTabWidget::tabsChanged, this, [&] {
      QTimer::singleShot(0, this, [&] { seen << QFileInfo(current_path()).fileName(); });
    });

    restore();
    QCOMPARE(window->tabs->count(), active_exists ? 3 : 2);
    QCOMPARE(current_path(), dir->filePath(expected_current));
    // Several samples may see the same tab. With b.txt present, every sample is b.txt and the list
    // shrinks to one entry; with it missing, a.txt and then c.txt remain.
    seen.removeDuplicates();
    QCOMPARE(seen, current_between_turns);
    QCOMPARE(asked, 0);
  }

  void restoredTabsKeepTheirRecordOrderInTheStripAndTheNextRecord_data() {
    // Record entries: a file name, "-name" for a file gone from disk, "*Title"
    // for an untitled tab whose changes a recovery record holds.
    QTest::addColumn<QStringList>("opened_before");
    QTest::addColumn<QStringList>("record");
    QTest::addColumn<int>("active");
    QTest::addColumn<QStringList>("strip");
    const QStringList abc{"a.txt", "b.txt", "c.txt"};
    QTest::newRow("active in the middle") << QStringList() << abc << 1 << abc;
    QTest::newRow("active last") << QStringList() << abc << 2 << abc;
    // The active index counts the record's entries, the missing file included: 2 means b.txt,
    // which ends up at index 1 of the strip.
    QTest::newRow("a missing file in between")
        << QStringList() << QStringList{"a.txt", "-gone.txt", "b.txt", "c.txt"} << 2 << abc;
    QTest::newRow("a recovered tab in between")
        << QStringList() << QStringList{"a.txt", "*Draft", "c.txt"} << 2 << QStringList{"a.txt", "Draft", "c.txt"};
    QTest::newRow("after a tab open before") << QStringList{"x.txt"} << abc << 1
                                             << QStringList{"x.txt", "a.txt", "b.txt", "c.txt"};
    // Only tabs the restore opens move; one already open keeps its place.
    QTest::newRow("a recorded tab already open") << QStringList{"c.txt"} << abc << 1
                                                 << QStringList{"c.txt", "a.txt", "b.txt"};
  }
  void restoredTabsKeepTheirRecordOrderInTheStripAndTheNextRecord() {
    QFETCH(QStringList, opened_before);
    QFETCH(QStringList, record);
    QFETCH(int, active);
    QFETCH(QStringList, strip);
    QList<session::TabRecord> tabs;
    for (const QString& entry : record) {
      if (entry.startsWith(u'*')) {
        session::TabRecord draft;
        // Each draft gets an id of its own and a recovery file under it, since an untitled tab can
        // be brought back only from such a file.
        draft.recovery = QUuid::createUuid().toString(QUuid::WithoutBraces);
        draft.title = entry.mid(1);
        write_record(draft.recovery, "draft\n");
        tabs.append(draft);
      } else {
        tabs.append(file_tab(entry.startsWith(u'-') ? dir->filePath(entry.mid(1)) : write(entry)));
      }
    }
    // These tabs open before the record is stored and before any restore, so the record the
    // restore reads is exactly the test's.
    for (const QString& name : opened_before) QVERIFY(window->open_path(write(name)));
    store(tabs, active);

    restore();
    // A tab open before the restore stays current.
    const QString current = opened_before.isEmpty() ? record.at(active).mid(record.at(active).startsWith(u'*') ? 1 : 0)
                                                    : opened_before.last();
    QCOMPARE(strip_labels(), strip);
    QCOMPARE(window->tabs->currentIndex(), strip.indexOf(current));

    // Recording again must give the same order as the strip, or the tabs would drift a little with
    // every restart.
    window->persist_session_tabs();
    const session::SessionState state = session::load();
    QStringList recorded;
    for (const session::TabRecord& tab : state.tabs) recorded << label_of(tab.path, tab.title);
    QCOMPARE(recorded, strip);
    QCOMPARE(state.activeIndex, strip.indexOf(current));
  }

  void recoveredTabsTakeTheirRecordPlacesWithOrphansLastAndJoinTheRecord() {
    const QString a = write("a.txt");
    const QString draft_id = QStringLiteral("6f1c2a9e-8d3b-4c7a-9e2f-1a5b3c7d9e01");
    // No tab in the stored record names this id. The restore can find it only through its file in
    // the application folder, and puts it after the recorded tabs.
    const QString orphan_id = QStringLiteral("0a9b8c7d-6e5f-4a3b-8c1d-2e3f4a5b6c7d");
    write_record(draft_id, "draft text\n");
    write_record(orphan_id, "orphan text\n");
    session::TabRecord draft;
    draft.recovery = draft_id;
    draft.title = QStringLiteral("Draft");
    store({file_tab(a), draft}, 1);

    restore();
    QCOMPARE(window->tabs->count(), 3);
    QCOMPARE(to_qstring(qobject_cast<DocumentTab*>(window->tabs->widget(0))->current_path()), a);
    auto* second = qobject_cast<EditorWidget*>(window->tabs->widget(1));
    QCOMPARE(second->title, QStringLiteral("Draft"));
    QCOMPARE(recovery_test::text_of(*second), std::string("draft text\n"));
    QCOMPARE(recovery_test::text_of(*qobject_cast<EditorWidget*>(window->tabs->widget(2))), std::string("orphan text\n"));
    QCOMPARE(window->tabs->currentWidget(), second);

    // tab_key gives the path for a tab with a file, and the recovery prefix plus the id for one
    // without. The orphan's key shows that it has joined the record, with no explicit recording in
    // the test.
    QStringList keys;
    for (const session::TabRecord& tab : session::load().tabs) keys << session::tab_key(tab);
    QCOMPARE(keys, (QStringList{a, session::kRecoveryKeyPrefix + draft_id, session::kRecoveryKeyPrefix + orphan_id}));
  }

  void aTabTheUserHasOrOpensDuringTheRestoreStaysCurrentAndJoinsTheRecord_data() {
    QTest::addColumn<bool>("open_before");
    QTest::newRow("open before the restore") << true;
    QTest::newRow("opened while it runs") << false;
  }
  void aTabTheUserHasOrOpensDuringTheRestoreStaysCurrentAndJoinsTheRecord() {
    QFETCH(bool, open_before);
    const QString a = write("a.txt"), b = write("b.txt"), user = write("user.txt");
    store({file_tab(a), file_tab(b)}, 0);
    // The restore helper can't be used here: it waits for the end, while this test must act
    // between the start and the first turn.
    QSignalSpy finished(window.get(), &MainWindow::sessionRestoreFinished);

    if (open_before) QVERIFY(window->open_path(user));
    window->restore_session_tabs();
    if (!open_before) {
      // Before the first turn: the plan's active tab still opens after it.
      window->open_paths({user});
    }
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(window->tabs->count(), 3);
    QCOMPARE(strip_labels(), (QStringList{"user.txt", "a.txt", "b.txt"}));
    QCOMPARE(current_path(), user);
    const session::SessionState state = session::load();
    // Strip and record differ here. The user's tab stands first in the strip, but in the record it
    // follows the restored ones, so the active index is 2 and not 0.
    QCOMPARE(paths_of(state), (QStringList{a, b, user}));
    QCOMPARE(state.activeIndex, 2);
  }

  void tabsOpenedDuringTheRestoreJoinTheRecordUnderTheirOwnSpelling() {
    // Two files on this system, however alike their names.
    const QString upper = write("Notes.txt"), lower = write("notes.txt");
    store({file_tab(upper)}, 0);
    QVERIFY(window->open_path(lower));

    restore();
    // Tabs are matched by their exact path. If case were ignored, notes.txt would be taken for the
    // recorded Notes.txt, and the record would hold one entry instead of two.
    QCOMPARE(paths_of(session::load()), (QStringList{upper, lower}));
    QCOMPARE(session::load().activeIndex, 1);
  }

  void aRecordThatCouldNotBeWrittenIsWrittenAtTheNextRecording() {
    const QString kept = write("kept.txt"), opened = write("opened.txt");
    restore();
    QVERIFY(window->open_path(opened));
    // Stored behind the window's back: session_records does not learn of this write, and the merge
    // below has to start from the record on disk.
    store({file_tab(kept)}, 0);
    QString active_key;
    // Also fills active_key with the key of the current tab, which the merge needs to set the
    // active index.
    const QList<session::StripTab> strip = window->recordable_strip(active_key, false);
    {
      // Writes fail only until the closing brace, so the save after the block can succeed.
      project_test::FailingWrites failing;
      QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^session: could not write")));
      window->add_open_tabs_to_record(QString(), strip, active_key);
    }
    session::SessionState merged;
    // Exactly what the failed merge tried to write: the stored tab, then the open one, which is
    // active. Had the failed state been remembered as written, saving it again would be skipped as
    // unchanged and return false.
    merged.tabs = {file_tab(kept), file_tab(opened)};
    merged.activeIndex = 1;
    QVERIFY2(window->session_records.save(session::Target{}, merged), "the failed write was taken as written");
  }

  void restoresTheRecordedEncoding_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("known");
    QTest::newRow("known id") << QStringLiteral("windows-1251") << true;
    QTest::newRow("unknown id") << QStringLiteral("x-martian") << false;
  }
  void restoresTheRecordedEncoding() {
    QFETCH(QString, id);
    QFETCH(bool, known);
    // "Привет" in Windows-1251, which detection does not take for it.
    const QString path = write("cyrillic.txt", QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2"));
    store({file_tab(path, id)}, 0);
    // An unknown id must be reported, not silently dropped; the file still opens, with its
    // encoding detected.
    if (!known)
      QTest::ignoreMessage(QtWarningMsg,
                           qPrintable(QStringLiteral("session: unknown encoding id %1 for %2 - detecting").arg(id, path)));

    restore();
    EditorWidget* tab = window->current_editor();
    QVERIFY(tab != nullptr);
    QCOMPARE(to_qstring(tab->current_path()), path);
    if (known) {
      QVERIFY(tab->forced_encoding() == editor::encoding::TextEncoding::Windows1251);
      QCOMPARE(QString::fromStdString(recovery_test::text_of(*tab)), QStringLiteral("Привет"));
    } else {
      QVERIFY(!tab->forced_encoding());
    }
    window->persist_session_tabs();
    // Only a forced encoding is recorded, so the unknown id is gone from the next record. value(0)
    // gives an empty TabRecord, not a crash, if nothing was recorded.
    QCOMPARE(session::load().tabs.value(0).encoding, known ? id : QString());
  }

  void aQuarantinedFileIsSkippedSilentlyAndLeavesTheRecord() {
    const QString a = write("a.txt"), crashed = write("crashed.txt");
    quarantine(crashed);
    // The quarantined file is also the planned active tab, so the restore must manage without the
    // tab it would open first.
    store({file_tab(crashed), file_tab(a)}, 0);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Skipping %1 during session restore: quarantined after "
                                                                 "a previous abnormal termination")
                                                      .arg(crashed)));
    restore();
    QCOMPARE(asked, 0);
    QCOMPARE(window->tabs->count(), 1);
    // The test does not ask for a recording; the restore itself leaves the skipped file out, so
    // the next start won't try it again.
    QCOMPARE(paths_of(session::load()), QStringList{a});
  }

  void withRestoreTabsOffOnlyTabsWithRecoveryComeBack() {
    const QString plain = write("plain.txt"), held = write("held.txt");
    session::TabRecord recovered = file_tab(held);
    // No recovery file exists for this id. Naming one in the record is enough to bring the tab
    // back, with the file's text from disk.
    recovered.recovery = kUnwrittenId;
    SettingsStore::instance().setValue(settings::kSessionRestoreTabs, false);
    store({file_tab(plain), recovered}, 0);

    restore();
    QCOMPARE(window->tabs->count(), 1);
    QCOMPARE(current_path(), held);
  }

  void aRecoveryFileOfATabLiveInThisProcessIsNotApplied() {
    const QString path = write("shared.txt");
    const QByteArray before = editor_tab_test::read_file(path);
    write_record(kUnwrittenId, "another window's\n", path);
    const QString file = recovery_store::file_for(recovery_store::app_dir(), kUnwrittenId);
    session::TabRecord tab = file_tab(path);
    tab.recovery = kUnwrittenId;
    store({tab}, 0);
    // Stands in for a tab in another window that is still using this recovery file.
    recovery_store::mark_live(kUnwrittenId);

    restore();
    // The mark holds for the whole process and the id is shared between tests, so it is removed
    // before any check can end the test early.
    recovery_store::unmark_live(kUnwrittenId);
    QCOMPARE(window->tabs->count(), 1);
    QVERIFY(!window->current_tab()->is_dirty());
    // The text comes from the file on disk, not from the recovery record, and the recovery file
    // stays because it still belongs to the other tab.
    QCOMPARE(QByteArray::fromStdString(recovery_test::text_of(*window->current_editor())), before);
    QVERIFY(QFileInfo::exists(file));
  }

 private:
  QString write(const QString& name, const QByteArray& bytes = QByteArrayLiteral("text\n")) {
    return editor_tab_test::write_file(*dir, name, bytes);
  }

  // A text tab's recovery record holding `text` for `path` (untitled when
  // empty), in the application folder.
  static void write_record(const QString& id, const std::string& text, const QString& path = {}) {
    // cleanup removes the application folder after each test, so it has to be made again before a
    // record can be written.
    QVERIFY(recovery_store::make_private_dir(recovery_store::app_dir()));
    QVERIFY(editor::recovery::write(editor_tab_test::fs(recovery_store::file_for(recovery_store::app_dir(), id)),
                                    recovery_test::whole_text_record(path.toStdString(), text)));
  }

  void restore() {
    // The spy has to exist before the restore starts, or an early signal would be missed. If the
    // wait fails, only this helper returns and the test goes on, marked as failed.
    QSignalSpy finished(window.get(), &MainWindow::sessionRestoreFinished);
    window->restore_session_tabs();
    QTRY_COMPARE(finished.count(), 1);
  }

  // Empty both when no tab is open and when the current tab has no file.
  QString current_path() const {
    const DocumentTab* tab = window->current_tab();
    return tab == nullptr ? QString() : to_qstring(tab->current_path());
  }

  // A tab's file name, or its title without a file.
  static QString label_of(const QString& path, const QString& title) {
    return path.isEmpty() ? title : QFileInfo(path).fileName();
  }

  QStringList strip_labels() const {
    QStringList labels;
    for (int index = 0; index < window->tabs->count(); ++index) {
      const auto* tab = qobject_cast<const DocumentTab*>(window->tabs->widget(index));
      // path_empty is asked first, so that an untitled tab passes an empty path and is labelled by
      // its title.
      labels << label_of(tab->path_empty() ? QString() : to_qstring(tab->current_path()), tab->title);
    }
    return labels;
  }

  static QStringList paths_of(const session::SessionState& state) {
    QStringList paths;
    for (const session::TabRecord& tab : state.tabs) paths << tab.path;
    return paths;
  }

  // Kept until init replaces it, so the files outlive the window, which cleanup destroys first.
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<MainWindow> window;
  modal::Answerer previous_answerer;
  int asked = 0;
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowSessionTest)
#include "MainWindowSessionTest.moc"
