// The main window's use of the recovery keeper: which dirty tabs a close
// asks about, what Discard and closing a tab remove, and Open beside.
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

#include <memory>

#include "AppTest.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "tests/app/editor/RecoveryTestSupport.h"
#include "app/editor/EditorWidget.h"
#include "app/session/RecoveryKeeper.h"
#include "app/session/RecoveryStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/widgets/RecoveryBanner.h"

namespace kiv_app {

namespace {

// Answers every message box with `reply` and counts them.
class User {
 public:
  explicit User(int reply) : reply(reply) {
    // The answerer holds `this`, so the object must stay where it is until the destructor puts the
    // earlier answerer back. `reply` is read at each dialog, not once here.
    previous = modal::set_answerer([this](QDialog& dialog) {
      // Counts dialogs of any kind, so `asked` can exceed the number of texts, which come from
      // message boxes alone.
      ++asked;
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) texts << box->text();
      return this->reply;
    });
  }
  ~User() { modal::set_answerer(previous); }

  int reply;
  int asked = 0;
  QStringList texts;

 private:
  modal::Answerer previous;
};

}  // namespace

class MainWindowRecoveryTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir.isValid());
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    window->show();
  }
  void cleanup() {
    // The window has to be gone before the folder is emptied, or a record it writes while closing
    // would be left for the next case.
    window.reset();
    QDir(recovery_store::app_dir()).removeRecursively();
  }

  void closingWithHeldTabsAsksNothingAndKeepsTheirFiles() {
    QList<EditorWidget*> edited;
    for (const char* name : {"a.txt", "b.txt"}) {
      QVERIFY(window->open_path(editor_tab_test::write_file(dir, name, "text\n")));
      edited << window->current_editor();
    }
    window->on_action_new();
    edited << window->current_editor();
    for (EditorWidget* tab : edited) recovery_test::insert(*tab, 0, "unsaved ");
    // The ids are copied now because the tabs must not be touched once the window has closed.
    QStringList ids;
    for (EditorWidget* tab : edited) ids << tab->recovery_id;

    // Cancel would keep the window open. If a question did come up, close() would fail as well as
    // the count.
    User user(QMessageBox::Cancel);
    QVERIFY(window->close());
    QCOMPARE(user.asked, 0);
    for (const QString& id : ids) {
      const QString file = recovery_store::file_for(recovery_store::app_dir(), id);
      QVERIFY2(QFileInfo::exists(file), qPrintable(file));
      // A closed tab must let go of its id; a record that still counted as live would not be taken
      // up as an orphan.
      QVERIFY(!recovery_store::is_live(id));
    }
  }

  void aTabItsRecordNoLongerHoldsIsAskedAboutAndDiscardRemovesTheFile() {
    EditorWidget* tab = new_held_tab("kept ");
    const QString file = window->recovery_keeper->file_of(tab);
    QVERIFY(QFileInfo::exists(file));
    // Past the size a record may hold: the old record is all there is.
    recovery_test::insert(*tab, 0, std::string(EditorWidget::kRecoveryMaxChangeBytes, 'z'));

    User user(QMessageBox::Discard);
    QVERIFY(window->close());
    QCOMPARE(user.asked, 1);
    QCOMPARE(user.texts, QStringList{QStringLiteral("1 document has unsaved changes. Save before closing?")});
    // Discard has to take the outdated record along, or the next start would offer text the user
    // chose to drop.
    QVERIFY(!QFileInfo::exists(file));
  }

  void aPendingRecoveryIsHeldOnlyByAFileOnDisk() {
    const auto record = recovery_test::whole_text_record(dir.filePath("never.txt").toStdString(), "restored\n");
    const QString file = recovery_store::file_for(recovery_store::app_dir(), QStringLiteral("5b0e7e1c-3a5e-4f7b-9b1a-2f6d1c9e8a06"));
    QVERIFY(recovery_store::make_private_dir(recovery_store::app_dir()));
    QVERIFY(editor::recovery::write(editor_tab_test::fs(file), record));

    QList<EditorWidget*> pending;
    // Two tabs with the same pending record, of which the first alone is given a file below. A
    // count of one in the question shows that the other is the one asked about.
    for (int i = 0; i < 2; ++i) {
      window->on_action_new();
      pending << window->current_editor();
      // never.txt is not on disk and no base text is passed, so the record can do no more than
      // wait for a decision.
      QCOMPARE(pending.last()->restore_recovery(record, std::nullopt), EditorWidget::kRecoveryFileMissing);
    }
    // The base name of the record file is the id. It is set before adopt, so that the tab and its
    // file agree.
    pending[0]->recovery_id = QFileInfo(file).completeBaseName();
    window->recovery_keeper->adopt(pending[0], file);

    User user(QMessageBox::Cancel);
    // Cancel stops the close, and the adopted file must come through that untouched.
    QVERIFY(!window->close());
    QCOMPARE(user.texts, QStringList{QStringLiteral("1 document has unsaved changes. Save before closing?")});
    QVERIFY(QFileInfo::exists(file));
  }

  void closingATabRemovesItsFile() {
    EditorWidget* tab = new_held_tab("gone with the tab");
    const QString file = window->recovery_keeper->file_of(tab);
    QVERIFY(QFileInfo::exists(file));

    User user(QMessageBox::Yes);
    window->on_tab_close(window->tabs->indexOf(tab));
    QCOMPARE(user.asked, 1);
    // The file is removed in the background, so checking without this wait could still find it.
    window->recovery_keeper->wait_for_writes();
    QVERIFY(!QFileInfo::exists(file));
  }

  void openBesideGivesANewTabWithTheTextHeldOnDisk() {
    window->on_action_new();
    EditorWidget* source = window->current_editor();
    const auto record = recovery_test::whole_text_record(dir.filePath("draft.txt").toStdString(), "draft\n");
    QCOMPARE(source->restore_recovery(record, std::nullopt), EditorWidget::kRecoveryFileMissing);
    const int before = window->tabs->count();

    recovery_test::banner_button(*source, RecoveryBanner::kBesideName)->click();
    QCOMPARE(window->tabs->count(), before + 1);
    EditorWidget* beside = window->current_editor();
    QVERIFY(beside != source);
    // The title comes from the file name in the record, although the new tab itself has no path.
    QCOMPARE(beside->title, QStringLiteral("draft.txt (recovered)"));
    QCOMPARE(window->tabs->tabText(window->tabs->currentIndex()), QStringLiteral("draft.txt (recovered)*"));
    QCOMPARE(recovery_test::text_of(*beside), std::string("draft\n"));
    QVERIFY(beside->is_dirty());
    QVERIFY(beside->path_empty());
    // No flush is called in this case: the new tab must have its record on disk as soon as it
    // opens, since the source gives up its pending one.
    QVERIFY(QFileInfo::exists(window->recovery_keeper->file_of(beside)));
    QVERIFY(!source->recovery_decision_pending());
  }

 private:
  // A new untitled tab holding `text`, its record written (file_of then
  // names it; empty when the write failed).
  EditorWidget* new_held_tab(const char* text) {
    window->on_action_new();
    EditorWidget* tab = window->current_editor();
    recovery_test::insert(*tab, 0, text);
    // Writes the record now, so that a case can check the file without waiting for the keeper's
    // own time.
    window->recovery_keeper->flush(tab);
    return tab;
  }

  // Shared by all cases, unlike the window, so the cases use different file names in it.
  QTemporaryDir dir;
  std::unique_ptr<MainWindow> window;
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowRecoveryTest)
#include "MainWindowRecoveryTest.moc"
