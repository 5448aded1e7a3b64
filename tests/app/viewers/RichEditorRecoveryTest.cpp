// The rich-text tab's unsaved changes as recovery records, through the RTF
// plug-in's recovery channel: what a capture answers, a restore that applies
// at once, and the ones the recovery banner holds back (the file changed,
// was deleted, the changes no longer fit, another plug-in's record) with the
// tab read-only until the user answers.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>

#include "AppTest.h"
#include "RichTabTestSupport.h"
#include "app/editor/EditorWidget.h"
#include "app/find/FindBar.h"
#include "app/help/HelpTarget.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "app/widgets/RecoveryBanner.h"
#include "editor/encoding/PathUtf8.h"
#include "editor/recovery/RecoveryRecord.h"

namespace kiv_app {

using rich_tab_test::read_file;
using rich_tab_test::write_file;
using Status = RecoveryCapture::Status;

namespace {

// Long paragraphs, so that an edit of the first and a change of the last
// lie far apart in the file.
const QByteArray kMarkdown =
    "First paragraph of the letter, which goes on for a while so that the next one starts well after it.\n\n"
    "Middle paragraph that keeps the two ends of the letter apart by more than a patch's context holds.\n\n"
    "Last paragraph here.\n";

// Finds the button by its object name anywhere under the banner. A name that matches no child
// gives null, and offered() and the click calls dereference the result, so pass only the names the
// banner really uses.
QPushButton* button(RichEditorWidget& tab, QLatin1StringView name) {
  return tab.recovery_banner()->findChild<QPushButton*>(QString(name));
}

// Asks isHidden() rather than isVisible(): the tabs here are never shown, so isVisible() would be
// false for every child, whatever the banner had chosen to offer.
bool offered(RichEditorWidget& tab, QLatin1StringView name) {
  return !tab.recovery_banner()->isHidden() && !button(tab, name)->isHidden();
}

// Takes the first label found under the banner, so the message has to stay the first one the
// search meets.
QString banner_text(RichEditorWidget& tab) { return tab.recovery_banner()->findChild<QLabel*>()->text(); }

// A new cursor on a document stands at position 0, so the text lands before the first paragraph.
// It edits the document itself, not the view, and this marks the document modified.
void type_at_start(RichEditorWidget& tab, const QString& text) {
  QTextCursor cursor(tab.document());
  cursor.insertText(text);
}

}  // namespace

// Most tests take the same path: make a record from an edited tab, change or remove the file under
// it, hand the record to a second, empty tab through restore_recovery(), then check the banner and
// the state of that tab. The plug-ins are loaded once for the run; the folder and the letter are
// new for each test and each data row.
class RichEditorRecoveryTest : public QObject {
  Q_OBJECT

  std::unique_ptr<rich_tab_test::Plugins> plugins;
  // Replaced in init(), which deletes the former folder, so a file that one test changed or
  // removed never reaches the next.
  std::unique_ptr<QTemporaryDir> dir;
  QString path;

  // Gives an empty tab with nothing loaded. restore_recovery() is called on such a tab, since it
  // opens the file named in the record by itself.
  std::unique_ptr<RichEditorWidget> tab_for(const std::string& extension = "rtf") {
    return std::make_unique<RichEditorWidget>(plugins->codec(extension), plugins->manager());
  }
  // A tab on the letter as its own writer wrote it (so the base and the
  // writer's bytes of a small edit differ by little).
  std::unique_ptr<RichEditorWidget> letter() {
    // The save rewrites the file at path, so later reads of it see the writer's bytes and not
    // those that init() put there. A failed load or save gives null, which callers have to check.
    auto tab = tab_for();
    if (!tab->load_file(to_fs_path(path)) || !tab->save()) return nullptr;
    return tab;
  }
  // The record of the letter with "Edited " typed at its start.
  editor::recovery::Record edited_record() {
    // The tab is gone when this returns, and the typed text was never saved: the file holds the
    // letter without "Edited ", and only the record has the edit. If letter() fails the record is
    // empty, which the check for a non-empty patch would catch.
    auto tab = letter();
    if (!tab) return {};
    type_at_start(*tab, QStringLiteral("Edited "));
    return tab->capture_recovery().record;
  }
  // Puts the tab straight into the waiting state without a restore. The bytes are no real patch,
  // which is enough as long as the test only asks for the status and never applies it.
  static void hold_back(RichEditorWidget& tab) { tab.begin_recovery({QByteArray("patch"), QStringLiteral("x.rtf")}); }

 private slots:
  void initTestCase() { plugins = std::make_unique<rich_tab_test::Plugins>(); }
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    // An empty path is how write_file reports failure, so the check below stops a test that would
    // otherwise run without its letter.
    path = write_file(*dir, "letter.rtf", rich_tab_test::pandoc(kMarkdown, "rtf"));
    QVERIFY(!path.isEmpty());
  }

  void aCaptureSaysWhatItHolds_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("status");
    QTest::newRow("unmodified") << "unmodified" << int(Status::Clean);
    // Loading wins over modified: the document is marked changed, but a page that is still filling
    // must not be captured.
    QTest::newRow("modified while a book loads") << "loading" << int(Status::Nothing);
    QTest::newRow("modified") << "modified" << int(Status::Ready);
    QTest::newRow("on the banner") << "held" << int(Status::Busy);
    // A waiting decision wins over modified too, so a change made meanwhile does not turn the
    // answer into Ready.
    QTest::newRow("modified on the banner") << "held, modified" << int(Status::Busy);
  }
  void aCaptureSaysWhatItHolds() {
    QFETCH(QString, state);
    QFETCH(int, status);
    std::unique_ptr<RichEditorWidget> tab;
    if (state == "loading") {
      tab = tab_for("book");
      QVERIFY(tab->load_file(to_fs_path(write_file(*dir, "long.book", "chapters:11"))));
      // The row means something only while the load is still running, so this is checked before
      // the capture.
      QVERIFY(tab->is_loading());
      tab->document()->setModified(true);
    } else {
      tab = tab_for();
      QVERIFY(tab->load_file(to_fs_path(path)));
      // Splitting gives whole words to compare. A plain substring search for "modified" would also
      // match "unmodified" and mark the clean row as changed.
      const QStringList steps = state.split(QStringLiteral(", "));
      if (steps.contains("held")) hold_back(*tab);
      if (steps.contains("modified")) tab->document()->setModified(true);
    }
    // Holds in all five rows, so whether a tab can recover at all is a separate question from what
    // a capture has to give now.
    QVERIFY(tab->can_recover());
    const RecoveryCapture capture = tab->capture_recovery();
    QCOMPARE(int(capture.status), status);
    // Only a Ready capture carries a record; with the other statuses it must equal a default one,
    // so no half-filled record can be stored by mistake.
    if (capture.status != Status::Ready) {
      QCOMPARE(capture.record, editor::recovery::Record{});
      return;
    }
    QCOMPARE(capture.record.kind, std::string("plugin:com.editor.format.rtf"));
    // The base is the fingerprint of the file as it lies on disk, which is what a later restore
    // needs to tell whether the file has changed.
    QCOMPARE(capture.record.base, editor::recovery::fingerprint_of(to_fs_path(path)));
    QCOMPARE(capture.record.path, editor::path_to_utf8(to_fs_path(path)));
    QVERIFY(!capture.record.patch.empty());
  }

  void aRecordOfTheSameFileAppliesAtOnce() {
    // This tab is kept alive, unlike the one in edited_record(), because its text is what the
    // restored tab is compared with at the end.
    auto edited = letter();
    QVERIFY(edited);
    type_at_start(*edited, QStringLiteral("Edited "));
    const editor::recovery::Record record = edited->capture_recovery().record;

    auto tab = tab_for();
    // Connected before the restore, or a signal sent during it would be missed. Only the last
    // value is checked, so earlier ones may differ.
    QSignalSpy dirty(tab.get(), &RichEditorWidget::dirtyChanged);
    QCOMPARE(tab->restore_recovery(record), EditorWidget::kRecoveryApplied);
    QVERIFY(tab->recovery_banner()->isHidden());
    QVERIFY(tab->is_dirty());
    QCOMPARE(dirty.last().first().toBool(), true);
    QVERIFY(!tab->recovery_decision_pending());
    QVERIFY(!tab->paper_view()->isReadOnly());
    QCOMPARE(tab->document()->toPlainText(), edited->document()->toPlainText());
    QCOMPARE(tab->current_path(), to_fs_path(path));
  }

  void aFileChangedSinceAsksAndApplyPutsTheChangesOnTheNewVersion() {
    const editor::recovery::Record record = edited_record();
    QVERIFY(!record.patch.empty());
    QByteArray changed = read_file(path);
    // The change is at the far end from the typed "Edited ", so the two do not overlap. If the
    // replacement matched nothing, the file would still equal the base and the outcome below would
    // be kRecoveryApplied, failing the test.
    changed.replace("Last paragraph here.", "Last paragraph changed elsewhere.");
    QVERIFY(!write_file(*dir, "letter.rtf", changed).isEmpty());

    auto tab = tab_for();
    QCOMPARE(tab->restore_recovery(record), EditorWidget::kRecoveryFileChanged);
    QCOMPARE(banner_text(*tab), QStringLiteral("letter.rtf changed on disk since the last session. Apply its unsaved "
                                               "changes to the new version?"));
    QVERIFY(offered(*tab, RecoveryBanner::kApplyName));
    QVERIFY(!offered(*tab, RecoveryBanner::kBesideName));
    QVERIFY(offered(*tab, RecoveryBanner::kDiscardName));
    QVERIFY(offered(*tab, RecoveryBanner::kHelpName));
    QVERIFY(tab->recovery_decision_pending());
    // The tab counts as dirty while the decision is pending, although the changes are not on the
    // page yet; otherwise it could look as if nothing would be lost by closing it.
    QVERIFY(tab->is_dirty());
    QVERIFY(tab->paper_view()->isReadOnly());
    QVERIFY(!tab->toolbar()->isEnabled());

    button(*tab, RecoveryBanner::kApplyName)->click();
    QVERIFY(tab->recovery_banner()->isHidden());
    QVERIFY(!tab->recovery_decision_pending());
    QVERIFY(tab->is_dirty());
    QVERIFY(!tab->paper_view()->isReadOnly());
    QVERIFY(tab->toolbar()->isEnabled());
    const QString text = tab->document()->toPlainText();
    // Both sides must survive: the start comes from the record, the end from the new version on
    // disk.
    QVERIFY2(text.startsWith(QStringLiteral("Edited First paragraph")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Last paragraph changed elsewhere.")), qPrintable(text));
  }

  void aDeletedFileLeavesAnEmptyPageThatSavingMakesAgain() {
    const editor::recovery::Record record = edited_record();
    QVERIFY(QFile::remove(path));

    auto tab = tab_for();
    QSignalSpy paths(tab.get(), &RichEditorWidget::pathChanged);
    QSignalSpy discarded(tab.get(), &RichEditorWidget::recoveryDiscarded);
    QCOMPARE(tab->restore_recovery(record), EditorWidget::kRecoveryBaseDeleted);
    QVERIFY(tab->document()->isEmpty());
    // The path is taken from the record although no file is there, which gives the later save()
    // its target.
    QCOMPARE(tab->current_path(), to_fs_path(path));
    QCOMPARE(paths.count(), 1);
    QCOMPARE(banner_text(*tab),
             QStringLiteral("letter.rtf was deleted: the unsaved changes from the last session have nothing to apply to."));
    QVERIFY(!offered(*tab, RecoveryBanner::kApplyName));
    QVERIFY(tab->paper_view()->isReadOnly());

    // Discarding ends the waiting state: the tab becomes clean and can be edited, still on the
    // empty page.
    button(*tab, RecoveryBanner::kDiscardName)->click();
    QCOMPARE(discarded.count(), 1);
    QVERIFY(!tab->recovery_decision_pending());
    QVERIFY(!tab->paper_view()->isReadOnly());
    QVERIFY(!tab->is_dirty());
    // Typed through the view, which would ignore the keys if it were still read-only.
    QTest::keyClicks(tab->paper_view(), QStringLiteral("Written again"));
    QVERIFY(tab->is_dirty());
    QVERIFY(tab->save());
    QVERIFY(QFileInfo::exists(path));
    // Reads the new file back through the plug-in, so the test proves a readable document and not
    // just that some file exists.
    const rich_test::RichRead read(plugins->info("rtf"), read_file(path));
    QVERIFY(QString::fromUtf8(read.text()).contains(QStringLiteral("Written again")));
  }

  void aRecordThatCannotComeBackIsHeldWithItsReason_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");
    const QString failed = QStringLiteral("The unsaved changes from the last session could not be restored.");
    QTest::newRow("another plug-in's record") << "kind" << EditorWidget::kRecoveryFailed << failed;
    QTest::newRow("no patch") << "patch" << EditorWidget::kRecoveryFailed << failed;
    QTest::newRow("a folder") << "folder" << EditorWidget::kRecoveryFailed << failed;
    // The only row whose record is sound. The file has changed at the very place of the edit, so
    // the single change finds no room and is counted in the message.
    QTest::newRow("changed where the edit was")
        << "overwritten" << EditorWidget::kRecoveryNotFitting
        << QStringLiteral("letter.rtf changed on disk: the unsaved changes from the last session no longer fit it "
                          "(not fitting: 1).");
  }
  void aRecordThatCannotComeBackIsHeldWithItsReason() {
    QFETCH(QString, fault);
    QFETCH(int, outcome);
    QFETCH(QString, text);
    // Each fault spoils one thing in an otherwise good record, or in the file under it, so the
    // outcome can be traced to that one cause.
    editor::recovery::Record record = edited_record();
    if (fault == "kind") record.kind = "plugin:com.editor.format.fb2";
    if (fault == "patch") record.patch.clear();
    if (fault == "folder") record.path = editor::path_to_utf8(to_fs_path(dir->path()));
    if (fault == "overwritten") {
      QByteArray changed = read_file(path);
      // Rewrites the words right after the point where "Edited " was inserted, unlike the other
      // tests, which change the last paragraph.
      changed.replace("First paragraph of the letter", "Opening words of the note");
      QVERIFY(!write_file(*dir, "letter.rtf", changed).isEmpty());
    }
    auto tab = tab_for();
    QCOMPARE(tab->restore_recovery(record), outcome);
    QCOMPARE(banner_text(*tab), text);
    QVERIFY(!offered(*tab, RecoveryBanner::kApplyName));
    QVERIFY(offered(*tab, RecoveryBanner::kDiscardName));
    QVERIFY(tab->recovery_decision_pending());
    QVERIFY(tab->is_dirty());
    // The record on disk stays: a tab that got as far as a path answers
    // that a decision is pending, one that did not has nothing to say.
    QCOMPARE(int(tab->capture_recovery().status), int(tab->can_recover() ? Status::Busy : Status::Nothing));
  }

  void theBannerAsksForHelpAndDiscardOnce() {
    const editor::recovery::Record record = edited_record();
    QVERIFY(QFile::remove(path));
    auto tab = tab_for();
    QSignalSpy help(tab.get(), &RichEditorWidget::helpRequested);
    QSignalSpy discarded(tab.get(), &RichEditorWidget::recoveryDiscarded);
    tab->restore_recovery(record);
    button(*tab, RecoveryBanner::kHelpName)->click();
    QCOMPARE(help.count(), 1);
    QCOMPARE(help.first().first().value<help::HelpTarget>(), help::kRecoveryLink);
    button(*tab, RecoveryBanner::kDiscardName)->click();
    // Sends the banner's signal by hand, as a second request after the first was answered. The
    // count must stay at one, so the tab reports a discard only while a decision is pending.
    tab->recovery_banner()->discardRequested();
    QCOMPARE(discarded.count(), 1);
  }

  void changesOnTheBannerAreNeitherSavedNorEdited() {
    const editor::recovery::Record record = edited_record();
    QByteArray changed = read_file(path);
    changed.replace("Last paragraph here.", "Last paragraph changed elsewhere.");
    QVERIFY(!write_file(*dir, "letter.rtf", changed).isEmpty());
    auto tab = tab_for();
    QCOMPARE(tab->restore_recovery(record), EditorWidget::kRecoveryFileChanged);
    const QString text = tab->document()->toPlainText();

    QSignalSpy messages(tab.get(), &RichEditorWidget::statusMessage);
    // A refused save returns false and also counts as cancelled, so a caller can tell it from a
    // failed write. The file must keep its bytes.
    QVERIFY(!tab->save());
    QVERIFY(tab->last_save_cancelled());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().first().toString(), QStringLiteral("Answer the recovery banner before saving"));
    QCOMPARE(read_file(path), changed);

    QTest::keyClicks(tab->paper_view(), QStringLiteral("typed"));
    tab->show_replace();
    tab->find_bar()->setNeedle(QStringLiteral("paragraph"));
    // One match in each of the three paragraphs. Searching still works on the held page, so the
    // replace calls below have real targets and their lack of effect means something.
    QCOMPARE(tab->matches().size(), std::size_t(3));
    tab->rich_replace_one();
    tab->rich_replace_one();
    tab->rich_replace_all();
    QCOMPARE(tab->document()->toPlainText(), text);
  }
};

}  // namespace kiv_app

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included after it.
KIV_APP_TEST_MAIN(kiv_app::RichEditorRecoveryTest)
#include "RichEditorRecoveryTest.moc"
