// Tabs that come back from recovery records: the changes applied to the
// file or to a new tab, the record file kept under its name or removed when
// nothing is left, every refusal logged with the file left on disk, a
// record the program crashed on offered back by Restore Anyway, and records
// no session names queued after the recorded tabs.
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

#include "AppTest.h"
#include "PlainTab.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/session/OpenJournal.h"
#include "app/session/RecoveryKeeper.h"
#include "app/session/RecoveryStore.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/widgets/QuarantineBanner.h"
#include "editor/recovery/RecoveryRecord.h"
#include "editor/recovery/TextPatch.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "tests/app/editor/RecoveryTestSupport.h"

namespace kiv_app {

namespace {

using editor_tab_test::fs;

// A tab of a kind the window cannot apply text records to.
class ViewerTab : public kiv_app_test::PlainTab {
 public:
  explicit ViewerTab(const QString& path) : path(path) {}
  // With a path of its own the tab can stand for the document, so the viewer row below expects
  // restore_recovered_tab to hand back this same tab.
  bool path_empty() const override { return false; }
  std::filesystem::path current_path() const override { return fs(path); }

  const QString path;
};

std::string utf8(const QString& text) { return text.toStdString(); }

// Without braces, because the id also becomes the name of the record file. A fresh id for each
// record keeps the cases from finding each other's files.
QString new_id() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The record of `original` edited into `edited`, made against the file at
// `path` as it is now.
editor::recovery::Record record_against(const QString& path, const std::string& original, const std::string& edited) {
  // The fingerprint is read from disk during this call, so the file has to exist here; a case that
  // wants it gone removes it afterwards. The patch holds the way from `original` to `edited`, and
  // passing the same text twice gives a record that changes nothing.
  editor::recovery::Record record{
      "text",
      editor::recovery::fingerprint_of(fs(path)),
      utf8(path),
      {},
      "utf-8",
      0,
      editor::patch::encode(editor::patch::diff(original, edited, EditorWidget::kRecoveryContextBytes))};
  return record;
}

// The text of an untitled tab called `title`.
editor::recovery::Record untitled_record(const QString& title, const std::string& text) {
  // The empty path marks the record as one of an untitled tab, so the title has to travel in
  // display_name.
  editor::recovery::Record record = recovery_test::whole_text_record({}, text);
  record.display_name = utf8(title);
  return record;
}

// An empty `path` stands for an untitled tab; `id` ties the queued tab to its record file.
session::QueuedTab queued(const QString& path, const QString& id, const QString& title = {}) {
  session::QueuedTab tab;
  tab.tab.path = path;
  tab.tab.recovery = id;
  tab.tab.title = title;
  return tab;
}

// The recovery file of `id` in `folder`, holding `record`; empty when it
// could not be written.
QString write_record(const QString& folder, const QString& id, const editor::recovery::Record& record) {
  // The folder has to be there before the record can be written into it, so a failure of either
  // step ends in the same empty result.
  const QString file = recovery_store::file_for(folder, id);
  if (!recovery_store::make_private_dir(folder) || !editor::recovery::write(fs(file), record)) return {};
  return file;
}

// The record file as the open journal leaves it after a crash while it was
// applied.
void crash_on(const QString& file) {
  // The pending entry is promoted while the attempt is still in scope, that is, while the file
  // still counts as being opened. Afterwards journal::is_quarantined(file) holds, which the crash
  // case checks before it goes on.
  journal::OpenAttempt attempt(file);
  attempt.held = true;
  journal::promote_pending();
}

// The record's changes applied to `base` where they were made.
std::string applied_to(const std::string& base, const editor::recovery::Record& record) {
  // A patch that does not decode counts as having no hunks, so the result is `base` unchanged and
  // the caller's comparison fails with readable texts.
  const std::vector<editor::patch::Hunk> hunks =
      editor::patch::decode(record.patch).value_or(std::vector<editor::patch::Hunk>{});
  std::vector<std::uint64_t> positions;
  // Each hunk goes to the offset it was recorded at, with no search for moved text, so `base` must
  // be exactly the text the record was made against.
  for (const editor::patch::Hunk& hunk : hunks) positions.push_back(hunk.offset);
  return editor::patch::apply(base, hunks, positions);
}

// What a refusal's log line names: %1 the document, %2 the record file.
QString with_names(const QString& text, const QString& path, const QString& file) {
  // Plain replacement, not QString::arg, because some messages name just one of the two. arg fills
  // the lowest marker left, so in a text with %2 alone the document's path would land where the
  // record file belongs.
  return QString(text).replace(QStringLiteral("%1"), path).replace(QStringLiteral("%2"), file);
}

// The fixed int type lets the rows carry the value in a test column of type int.
enum Refusal : int {
  Unreadable,
  Missing,
  RecordWithoutPathForAFile,
  RecordWithPathForAnUntitledTab,
  OpenWithChanges,
  PluginKindWithoutATab,
  PluginKindOpenAsText,
  NotAnEditor,
  ForeignFolder,
};

// What doc.txt holds at the start of each case, and so the base that the records below are diffed
// against.
constexpr char kOriginal[] = "alpha\nbeta\n";

}  // namespace

class MainWindowRecoveredTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    document = editor_tab_test::write_file(*dir, QStringLiteral("doc.txt"), kOriginal);
    QVERIFY(!document.isEmpty());
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    window->show();
    // A warning that starts with "recovery:" fails the case unless ignoreMessage announced it
    // first. Thus a case that expects no message also proves that none was logged. Qt Test drops
    // the pattern after each test function, so it is set here and not once for the run.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^recovery:")));
  }
  void cleanup() {
    // The window goes first, so that anything it still writes on its way out is removed together
    // with the folder.
    window.reset();
    QDir(recovery_store::app_dir()).removeRecursively();
    // The journal outlives the window. Without these two calls, a record quarantined or left
    // pending by one case would still be so in the next.
    journal::save_list({});
    journal::clear_pending_on_quit();
  }

  void aCleanApplyGivesADirtyTabThatKeepsItsRecordFile() {
    const QString id = new_id();
    const QString file =
        write_record(recovery_store::app_dir(), id, record_against(document, kOriginal, "alpha\nbeta gamma\n"));

    DocumentTab* tab = window->restore_recovered_tab(queued(document, id), file);
    auto* editor = qobject_cast<EditorWidget*>(tab);
    QVERIFY(editor != nullptr);
    QCOMPARE(window->tabs->currentWidget(), editor);
    QCOMPARE(editor_tab_test::text_of(*editor), std::string("alpha\nbeta gamma\n"));
    QVERIFY(editor->is_dirty());
    QVERIFY(!editor->recovery_decision_pending());
    QCOMPARE(window->tabs->tabText(window->tabs->currentIndex()), QStringLiteral("doc.txt*"));
    // A crash in the next moments blames the record, not the file.
    QCOMPARE(QSettings().value(journal::kPendingOpenKey).toString(), file);

    // The tab takes over the recorded id along with its file, and this is what makes the later
    // write replace the old record instead of adding a second one.
    QCOMPARE(editor->recovery_id, id);
    QCOMPARE(window->recovery_keeper->file_of(editor), file);
    recovery_test::insert(*editor, 0, "new ");
    QVERIFY(window->recovery_keeper->flush(editor));
    QCOMPARE(window->recovery_keeper->file_of(editor), file);
    // The rewritten record must hold both the restored and the new change, measured against the
    // file on disk. Applied to "alpha\nbeta\n" it gives "new alpha\nbeta gamma\n"; a record of the
    // last edit alone would lose " gamma".
    const editor::recovery::Record rewritten = recovery_test::read_record(file);
    QCOMPARE(rewritten.path, utf8(document));
    QCOMPARE(applied_to(kOriginal, rewritten), std::string("new alpha\nbeta gamma\n"));
  }

  void anUntitledRecordGivesATextTabWithItsTitle() {
    const QString id = new_id();
    const QString file = write_record(recovery_store::app_dir(), id, untitled_record(QStringLiteral("Notes"), "jot\n"));
    // The difference is what counts, so the case does not depend on how many tabs a new window
    // starts with.
    const int before = window->tabs->count();

    auto* editor = qobject_cast<EditorWidget*>(window->restore_recovered_tab(queued({}, id, "Notes"), file));
    QVERIFY(editor != nullptr);
    QCOMPARE(window->tabs->count(), before + 1);
    // The record names no file, so the tab must not gain a path; the title alone comes back, and
    // the star shows that the text is unsaved.
    QVERIFY(editor->path_empty());
    QCOMPARE(editor->title, QStringLiteral("Notes"));
    QCOMPARE(window->tabs->tabText(window->tabs->indexOf(editor)), QStringLiteral("Notes*"));
    QCOMPARE(editor_tab_test::text_of(*editor), std::string("jot\n"));
    QVERIFY(editor->is_dirty());
    QCOMPARE(window->recovery_keeper->file_of(editor), file);
  }

  void aDeletedFileGivesATabWithTheRecordsPathAndTheBaseMissingBanner_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("other_case_open");  // doc.txt open and dirty beside it
    QTest::newRow("alone") << QStringLiteral("doc.txt") << false;
    // Doc.txt is written and removed while doc.txt stays, so this row needs a file system that
    // tells the two names apart.
    QTest::newRow("beside a name in another case") << QStringLiteral("Doc.txt") << true;
  }
  void aDeletedFileGivesATabWithTheRecordsPathAndTheBaseMissingBanner() {
    QFETCH(QString, name);
    QFETCH(bool, other_case_open);
    const QString path = editor_tab_test::write_file(*dir, name, kOriginal);
    const QString id = new_id();
    const QString file =
        write_record(recovery_store::app_dir(), id, record_against(path, kOriginal, "alpha\nbeta gamma\n"));
    // Removed after the record is made, since the record takes its fingerprint from the file.
    QVERIFY(QFile::remove(path));
    EditorWidget* open = nullptr;
    if (other_case_open) {
      QVERIFY(window->open_file_in_tab(document));
      open = window->current_editor();
      // Makes the open doc.txt dirty with a text that can be recognised. If the record of Doc.txt
      // were applied to this tab, the last check would not find "typed alpha\nbeta\n".
      recovery_test::insert(*open, 0, "typed ");
    }

    auto* editor = qobject_cast<EditorWidget*>(window->restore_recovered_tab(queued(path, id), file));
    QVERIFY(editor != nullptr);
    QVERIFY(editor != open);
    QCOMPARE(to_qstring(editor->current_path()), path);
    QCOMPARE(window->tabs->tabToolTip(window->tabs->indexOf(editor)), path);
    // The base is gone, so the tab waits for the user to decide in the banner. Until then the
    // keeper must go on naming the record file, as the user's changes have no other copy on disk.
    QVERIFY(editor->recovery_decision_pending());
    QVERIFY2(recovery_test::banner_text(*editor).startsWith(name + QStringLiteral(" was deleted")),
             qPrintable(recovery_test::banner_text(*editor)));
    QCOMPARE(window->recovery_keeper->file_of(editor), file);
    if (open != nullptr) QCOMPARE(editor_tab_test::text_of(*open), std::string("typed alpha\nbeta\n"));
  }

  void aRecordThatLeavesNothingIsRemovedWithTheTabMadeForIt_data() {
    QTest::addColumn<bool>("untitled");
    QTest::newRow("untitled") << true;
    QTest::newRow("file on disk") << false;
  }
  void aRecordThatLeavesNothingIsRemovedWithTheTabMadeForIt() {
    QFETCH(bool, untitled);
    const QString id = new_id();
    // Both records leave nothing to restore: the untitled one holds an empty text, and the other
    // is a diff of the original with itself.
    const QString file = write_record(
        recovery_store::app_dir(), id,
        untitled ? untitled_record(QStringLiteral("Empty"), {}) : record_against(document, kOriginal, kOriginal));
    const int before = window->tabs->count();

    DocumentTab* tab = window->restore_recovered_tab(queued(untitled ? QString() : document, id), file);
    // Checked before the rows part, because the record goes in both cases; they differ in whether
    // a tab is left.
    QVERIFY(!QFileInfo::exists(file));
    // No file stands behind an untitled tab, so an empty one is of no use: the call returns null
    // and the strip is as long as before.
    if (untitled) {
      QCOMPARE(tab, nullptr);
      QCOMPARE(window->tabs->count(), before);
      return;
    }
    // The file's own tab stays as it opened.
    QVERIFY(tab != nullptr);
    QCOMPARE(window->tabs->count(), before + 1);
    QVERIFY(!tab->is_dirty());
    // The tab must not carry the id of the record that was just removed.
    QVERIFY(tab->recovery_id != id);
  }

  void aRecordTheAppCrashedOnIsOfferedBackByRestoreAnyway_data() {
    QTest::addColumn<bool>("with_path");
    QTest::addColumn<QString>("title");
    // How the banner names the document: by file name, by the recorded title, or by a fixed text
    // when it has neither.
    QTest::addColumn<QString>("named");
    QTest::newRow("file") << true << QString() << QStringLiteral("doc.txt");
    QTest::newRow("titled") << false << QStringLiteral("Draft") << QStringLiteral("Draft");
    QTest::newRow("untitled") << false << QString() << QStringLiteral("[Untitled]");
  }
  void aRecordTheAppCrashedOnIsOfferedBackByRestoreAnyway() {
    QFETCH(bool, with_path);
    QFETCH(QString, title);
    QFETCH(QString, named);
    const QString id = new_id();
    const QString path = with_path ? document : QString();
    // The two kinds end in different texts, "alpha\nbeta gamma\n" for the file and "draft\n"
    // without one, so the check after the click shows which record was applied.
    const QString file = write_record(
        recovery_store::app_dir(), id,
        with_path ? record_against(document, kOriginal, "alpha\nbeta gamma\n") : untitled_record(title, "draft\n"));
    crash_on(file);
    QVERIFY(journal::is_quarantined(file));

    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(with_names("recovery: %2 not restored: quarantined after a previous abnormal "
                                               "termination",
                                               path, file)));
    DocumentTab* shown = window->restore_recovered_tab(queued(path, id, title), file);
    // The file can still open without its unsaved changes, so its tab is returned clean. An
    // untitled tab has nothing but the record, so there is nothing to show yet.
    QCOMPARE(shown != nullptr, with_path);
    if (shown != nullptr) QVERIFY(!shown->is_dirty());
    QVERIFY(window->quarantine_banner->is_shown());
    QCOMPARE(window->quarantine_banner->findChild<QLabel*>()->text(),
             QStringLiteral("Unsaved changes to %1 not restored: the app crashed on them").arg(named));
    // The quarantine holds the record back but must not delete it, or the button below would have
    // nothing to restore.
    QVERIFY(QFileInfo::exists(file));

    // The click does the whole restore before it returns, so the checks follow without waiting.
    window->quarantine_banner->findChild<QPushButton*>(QString(QuarantineBanner::kRestoreName))->click();
    QVERIFY(!journal::is_quarantined(file));
    QVERIFY(window->skipped_recovery_path.isEmpty());
    auto* editor = window->current_editor();
    QVERIFY(editor != nullptr);
    // For a file, the changes go into the tab that is already open; a second tab of the same
    // document would be wrong.
    if (shown != nullptr) QCOMPARE(editor, shown);
    QVERIFY(editor->is_dirty());
    QCOMPARE(editor_tab_test::text_of(*editor), std::string(with_path ? "alpha\nbeta gamma\n" : "draft\n"));
    // From here on the tab is in the state an ordinary restore leaves: it has the recorded id and
    // keeps the same file.
    QCOMPARE(editor->recovery_id, id);
    QCOMPARE(window->recovery_keeper->file_of(editor), file);
  }

  void aRefusedRecordIsLoggedAndLeftOnDisk_data() {
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("logged");   // empty: nothing
    QTest::addColumn<bool>("file_shown");  // the document's tab is returned
    const QString unreadable = QStringLiteral("recovery: %2 cannot be read (error %3); left as it is");
    const QString foreign = QStringLiteral("recovery: %2 does not belong to its session record; left as it is");
    // The status number is known when the row is built and is filled in here. The names of the
    // document and of the record file exist only when the case runs, so %1 and %2 stay in the text
    // for with_names.
    QTest::newRow("not a record")
        << int(Refusal::Unreadable)
        << QString(unreadable).replace("%3", QString::number(int(editor::recovery::ReadStatus::BadHeader))) << false;
    QTest::newRow("no such record")
        << int(Refusal::Missing)
        << QString(unreadable).replace("%3", QString::number(int(editor::recovery::ReadStatus::NotFound))) << false;
    // The session's entry and the record have to agree on whether there is a file. This row and
    // the next break that rule in the two directions, and just this one has a document to show.
    QTest::newRow("untitled record for a file") << int(Refusal::RecordWithoutPathForAFile) << foreign << true;
    QTest::newRow("record of a file for an untitled tab")
        << int(Refusal::RecordWithPathForAnUntitledTab) << foreign << false;
    QTest::newRow("open and dirty") << int(Refusal::OpenWithChanges)
                                    << QStringLiteral("recovery: %1 is open with changes; %2 left for the next start")
                                    << true;
    QTest::newRow("plug-in record without a tab")
        << int(Refusal::PluginKindWithoutATab) << QStringLiteral("recovery: no plugin opens %1; %2 left as it is")
        << false;
    QTest::newRow("plug-in record for a text tab")
        << int(Refusal::PluginKindOpenAsText)
        << QStringLiteral("recovery: %1 is open in another kind of tab than %2 needs; left as it is") << true;
    QTest::newRow("open in a viewer") << int(Refusal::NotAnEditor)
                                      << QStringLiteral("recovery: %1 did not open in an editor; %2 left as it is")
                                      << true;
    // With an empty text no message is announced, so a "recovery:" warning would fail this row
    // through the pattern set in init.
    QTest::newRow("folder of another system") << int(Refusal::ForeignFolder) << QString() << false;
  }
  void aRefusedRecordIsLoggedAndLeftOnDisk() {
    QFETCH(int, refusal);
    QFETCH(QString, logged);
    QFETCH(bool, file_shown);
    const QString id = new_id();
    const QString folder = recovery_store::app_dir();
    QString path = document;
    // The starting point is a good record and a queued tab that match. Each case below changes
    // what makes its refusal, so the row fails for that reason and not for another.
    editor::recovery::Record record = record_against(document, kOriginal, "alpha\nbeta gamma\n");
    session::QueuedTab tab = queued(document, id);
    EditorWidget* open = nullptr;
    ViewerTab* viewer = nullptr;
    switch (refusal) {
      case Refusal::Unreadable:
      case Refusal::Missing:
        // The record itself is left good here; its file is removed or swapped for another after it
        // is written. The path is cleared to match the untitled tab in the queue.
        path.clear();
        tab = queued({}, id, "Lost");
        break;
      case Refusal::RecordWithoutPathForAFile:
        record = untitled_record(QStringLiteral("Other"), "x\n");
        break;
      case Refusal::RecordWithPathForAnUntitledTab:
        path.clear();
        tab = queued({}, id, "Other");
        break;
      case Refusal::OpenWithChanges:
        QVERIFY(window->open_file_in_tab(document));
        open = window->current_editor();
        // Typed text makes the open tab dirty. Applying the record now would mix two sets of
        // unsaved changes.
        recovery_test::insert(*open, 0, "typed ");
        break;
      case Refusal::PluginKindWithoutATab:
        // No sheet.grid is written and no plug-in is loaded for the kind, so no tab can be made.
        path = dir->filePath(QStringLiteral("sheet.grid"));
        record.kind = "plugin:test.grid";
        record.path = utf8(path);
        tab = queued(path, id);
        break;
      case Refusal::PluginKindOpenAsText:
        // Just the kind changes: doc.txt still opens as text, so its tab is returned, but a record
        // of another kind cannot be applied to it.
        record.kind = "plugin:test.grid";
        break;
      case Refusal::NotAnEditor:
        // Put into the strip by hand, because the window itself would open doc.txt in a text
        // editor.
        viewer = new ViewerTab(document);
        window->tabs->addTab(viewer, QStringLiteral("doc.txt"));
        break;
      case Refusal::ForeignFolder:
        // A path with a drive letter, owned by a project that lies in the test folder. The record
        // names the same path, so the mismatch of the rows above is not what refuses it.
        path = QStringLiteral("C:/work/notes.txt");
        record.path = utf8(path);
        tab = queued(path, id);
        tab.owner = dir->filePath(QStringLiteral(".kiv/game.kivproject"));
        break;
    }
    // Written after the switch, since the cases above still alter the record.
    QString file = write_record(folder, id, record);
    if (refusal == Refusal::Missing) QVERIFY(QFile::remove(file));
    if (refusal == Refusal::Unreadable)
      file = editor_tab_test::write_file(*dir, id + recovery_store::kSuffix, "not a record at all");
    QVERIFY(!file.isEmpty());
    const int before = window->tabs->count();

    if (!logged.isEmpty()) QTest::ignoreMessage(QtWarningMsg, qPrintable(with_names(logged, path, file)));
    DocumentTab* shown = window->restore_recovered_tab(tab, file);

    // A refusal deletes nothing: the file is there afterwards in every row but the one that
    // removed it beforehand.
    QCOMPARE(QFileInfo::exists(file), refusal != Refusal::Missing);
    QCOMPARE(shown != nullptr, file_shown);
    if (viewer != nullptr) QCOMPARE(shown, viewer);
    if (open != nullptr) QCOMPARE(shown, open);
    // A tab is added just when the document is shown and neither the editor nor the viewer had it
    // open before. With "open and dirty" file_shown is true but the count stays the same.
    const bool opened_now = file_shown && open == nullptr && viewer == nullptr;
    QCOMPARE(window->tabs->count(), before + (opened_now ? 1 : 0));
    // The tab opened beforehand is left out, because it is dirty from the text typed into it.
    if (shown != nullptr && open == nullptr) QVERIFY(!shown->is_dirty());
    // If the tab took the id of the refused record, its next write would replace the file that was
    // to be left alone.
    if (shown != nullptr) QVERIFY(shown->recovery_id != id);
  }

  void orphansAreQueuedOnceEachAfterTheQueueAndRefusedOnesLeft() {
    const QString app_folder = recovery_store::app_dir();
    const QString project_folder = dir->filePath(QStringLiteral(".kiv/recovery"));
    const QString project_file = dir->filePath(QStringLiteral(".kiv/game.kivproject"));

    const QString notes = new_id();
    // The same id lies in both folders, with the titles "Notes" and "Copy". The application's
    // folder is scanned first, so its file must win and the id be queued once.
    const QString notes_file = write_record(app_folder, notes, untitled_record(QStringLiteral("Notes"), "n\n"));
    QVERIFY(!write_record(project_folder, notes, untitled_record(QStringLiteral("Copy"), "c\n")).isEmpty());
    const QString draft = new_id();
    const QString draft_file = write_record(project_folder, draft, untitled_record(QStringLiteral("Draft"), "d\n"));
    const QString elsewhere = new_id();
    // The path is outside the project whose folder holds the record, so the project scan must
    // refuse it with a warning.
    const QString elsewhere_file =
        write_record(project_folder, elsewhere, recovery_test::whole_text_record("/elsewhere/x.txt", "x\n"));
    const QString named = new_id();
    // The record is there, but the scans below list its id as named by a session, so it must not
    // be queued a second time as an orphan.
    QVERIFY(!write_record(app_folder, named, untitled_record(QStringLiteral("Named"), "s\n")).isEmpty());
    const QString broken = new_id();
    QVERIFY(recovery_store::make_private_dir(app_folder));
    QFile broken_file(recovery_store::file_for(app_folder, broken));
    QVERIFY(broken_file.open(QIODevice::WriteOnly));
    // Six bytes and nothing after them. The reader reports this as Truncated, where the "not a
    // record at all" text of the refusal case gives BadHeader.
    broken_file.write("KIVREC");
    broken_file.close();

    // Another window's tab writes its record while this window restores.
    MainWindow other(nullptr, MainWindow::Folders::Empty);
    other.on_action_new();
    EditorWidget* live = other.current_editor();
    recovery_test::insert(*live, 0, "live");
    QVERIFY(other.recovery_keeper->flush(live));
    // Shows that the file really lies in the scanned folder. Its absence from the queue below then
    // comes from the tab being live, not from a record that was not written.
    QVERIFY(QFileInfo::exists(recovery_store::file_for(app_folder, live->recovery_id)));

    const session::QueuedTab recorded = queued(document, named);
    window->restore_queue = {recorded};
    // Each scan gives a folder, the ids that sessions already name, and the project file that owns
    // the folder. The owner is empty for the application's own folder.
    window->orphan_scans = {{app_folder, {named}, {}}, {project_folder, {named}, project_file}};
    // Qt Test fails the case if an announced message does not come, so both warnings are required
    // and not just tolerated.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("recovery: orphan %1 cannot be read (error %2); left as it is")
                                        .arg(broken_file.fileName())
                                        .arg(int(editor::recovery::ReadStatus::Truncated))));
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(
            QStringLiteral("recovery: orphan %1 names a path outside the project; left as it is").arg(elsewhere_file)));
    window->queue_orphans();

    QVERIFY(window->orphan_scans.isEmpty());
    QStringList queued_ids;
    for (const session::QueuedTab& tab : window->restore_queue) queued_ids << tab.tab.recovery;
    // The recorded tab keeps its place at the front, then come the orphans in the order of the
    // scans. Missing are the broken record, the one from elsewhere, the live one and the second
    // copy of `notes`.
    QCOMPARE(queued_ids, (QStringList{named, notes, draft}));
    const session::QueuedTab& orphan = window->restore_queue[1];
    QCOMPARE(orphan.tab.title, QStringLiteral("Notes"));
    QVERIFY(orphan.tab.path.isEmpty());
    QVERIFY(orphan.owner.isEmpty());
    QCOMPARE(window->orphan_files.size(), 2);
    // The file in the application's folder, not the copy with the same id in the project's.
    QCOMPARE(window->orphan_files.value(notes), notes_file);
    QCOMPARE(window->orphan_files.value(draft), draft_file);
    QVERIFY(QFileInfo::exists(elsewhere_file));
  }

 private:
  // Made anew for each case, so that doc.txt starts with its first text even after a case has
  // changed the folder.
  std::unique_ptr<QTemporaryDir> dir;
  QString document;
  std::unique_ptr<MainWindow> window;
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowRecoveredTest)
#include "MainWindowRecoveredTest.moc"
