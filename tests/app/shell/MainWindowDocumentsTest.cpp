// The main window's documents: opening files into tabs (reuse, the binary
// gate, failures, drops), the wiring of each tab to the window, saving and
// the questions asked before unsaved changes are lost.
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include "AppTest.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "app/editor/EditController.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/session/OpenJournal.h"
#include "app/session/RecoveryStore.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/view/TextView.h"
#include "app/widgets/EditorStatusBar.h"
#include "app/widgets/QuarantineBanner.h"
#include "editor/document/Document.h"
#include "editor/encoding/BinaryGate.h"

namespace kiv_app {

namespace {

// A file that can't be opened reads as empty, the same as an empty one. That lets a retried
// comparison such as the one in saveAsksForANameOnlyWhenItMust() start before the background
// writer has created its target.
QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One modal question as the user saw it.
struct Asked {
  QString title;
  QString text;
  // Holds a StandardButton value as an int so it can be compared with int(QMessageBox::Cancel).
  // File dialogs are recorded with NoButton.
  int default_button = QMessageBox::NoButton;
  QString pending_open;  // the open marker while the question was up
};

// A missing key and an empty value both come back as an empty string, so tests that need the
// marker to be gone ask QSettings::contains() instead of comparing this with "".
QString pending_open() { return QSettings().value(journal::kPendingOpenKey).toString(); }

// Quarantines `path` the way the next start does after a crash while it opened.
void quarantine(const QString& path) {
  // The order matters: `held` is set and the pending entry is promoted while the attempt object is
  // still in scope, as it would be in a process that died in the middle of the open.
  journal::OpenAttempt crashed(path);
  crashed.held = true;
  journal::promote_pending();
}

// Leaves the legacy lock of `path` behind as a process does that ended
// without unlocking it; false when no such lock could be made.
bool leave_dead_lock(const QString& lock_path) {
  // The lock has to come from another process, because a lock owned by this one would belong to a
  // live owner. _exit() skips destructors, so the QLockFile never gets to remove its file, and it
  // also skips the exit handlers the child inherited from the test program. The exit code carries
  // the result of tryLock().
  const pid_t child = ::fork();
  if (child == 0) {
    QLockFile lock(lock_path);
    ::_exit(lock.tryLock(0) ? 0 : 1);
  }
  // The checks short-circuit: a failed fork (-1) never reaches waitpid(). Waiting also reaps the
  // child, so its process id is really gone before the lock is looked at; an unreaped child would
  // still count as an existing process.
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         QFile::exists(lock_path);
}

// Plays the user: records every dialog and answers message boxes by title
// and file dialogs from a queue of paths (an empty path cancels).
class User {
 public:
  // The lambda captures `this`, so the object has to stay where it is while installed. The
  // answerer found here is put back by the destructor, which means two Users must end in the
  // reverse order of their creation; a local variable in a test does that by itself.
  User() {
    previous = modal::set_answerer([this](QDialog& dialog) { return answer(dialog); });
  }
  ~User() { modal::set_answerer(previous); }

  QList<Asked> asked;
  // One reply serves each box with that title, however often it appears. A title without an entry
  // is answered with QDialog::Rejected, which is how tests play a user who dismisses the question.
  QHash<QString, int> replies;  // message-box title -> button
  // Used up from the front, one path per file dialog. Once it is empty, further file dialogs are
  // cancelled, so an unexpected one shows up in `asked` without blocking the test.
  QStringList file_answers;

  QStringList titles() const {
    QStringList result;
    for (const Asked& one : asked) result << one.title;
    return result;
  }

 private:
  // The number returned stands for the dialog's result: Accepted or Rejected for a file dialog, a
  // button value for a message box. A dialog of another kind is rejected without being recorded.
  int answer(QDialog& dialog) {
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      asked.append({files->windowTitle(), {}, QMessageBox::NoButton, pending_open()});
      const QString path = file_answers.isEmpty() ? QString() : file_answers.takeFirst();
      if (path.isEmpty()) return QDialog::Rejected;
      files->selectFile(path);
      return QDialog::Accepted;
    }
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (box == nullptr) return QDialog::Rejected;
    // The marker is read here, while the question is up, because the code that asked may clear or
    // move it as soon as it gets its answer. Reading it after the open returned would miss that.
    asked.append({box->windowTitle(), box->text(), box->standardButton(box->defaultButton()), pending_open()});
    // Rejected is 0 and the real button values are not, so an unanswered box can't be mistaken for
    // a chosen button.
    return replies.value(box->windowTitle(), QDialog::Rejected);
  }

  modal::Answerer previous;
};

}  // namespace

// Qt Test runs init(), one test slot and cleanup() in turn, so a test gets a new window and a new
// folder. Dialogs are answered synchronously by a User in the test's scope, which makes plain
// comparisons right after a call valid. Saves, queued drops and the open marker finish later from
// the event loop, and those are awaited with the QTRY macros. A slot ending in _data supplies the
// rows for the slot of the same name without that ending.
class MainWindowDocumentsTest : public QObject {
  Q_OBJECT

 private:
  // `window` is declared after `dir` and so is destroyed before it, the same order cleanup() uses.
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<MainWindow> window;

  // Returns the path of the written file. A name may include a subfolder, which the test creates
  // first, as with .kiv/.kivproject. The default content "text\n" is what the later content checks
  // build on.
  QString file(const QString& name, const QByteArray& bytes = "text\n") { return editor_tab_test::write_file(*dir, name, bytes); }
  EditorTabWidget& tabs() { return *window->tabs; }
  // Null when the index is out of range or the tab shows something other than a text editor, so a
  // non-null result also proves which kind of tab was opened.
  EditorWidget* editor_at(int index) { return qobject_cast<EditorWidget*>(tabs().widget(index)); }
  // An edit at the start through the editing controller, reported as the
  // user's edits are.
  static void type_into(EditorWidget& tab, std::string_view bytes) {
    // Text goes in at offset 0, so repeated calls stack up in front: "edit " on "text\n" gives
    // "edit text\n", and a following "+" gives "+edit text\n". The bytes are read as UTF-8 with
    // the view's own length, so no terminator is needed.
    tab.view()->controller()->paste_text_at(0, QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }

  // A tab of `name` holding `bytes`, then edited.
  EditorWidget* dirty_tab(const QString& name) {
    // Null when the file did not open, so callers check the result before going on. The new tab
    // becomes the current one, which is why current_editor() finds it.
    if (!window->open_file_in_tab(file(name))) return nullptr;
    EditorWidget* tab = window->current_editor();
    type_into(*tab, "edit ");
    return tab;
  }

 private slots:
  // Unsaved changes the recovery keeper held would close without a question.
  void initTestCase() { SettingsStore::instance().setValue(settings::kSessionKeepUnsaved, false); }

  // Settings outlive a single test, so the journal's two keys are removed here, after the window
  // is built. A test that stopped halfway therefore can't hand its marker or its quarantined files
  // to the next one.
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    window = std::make_unique<MainWindow>();
    QSettings settings;
    settings.remove(journal::kPendingOpenKey);
    settings.remove(journal::kQuarantineKey);
    settings.sync();
  }

  // The window goes first, while the files its tabs refer to still exist; the folder is deleted
  // after it.
  void cleanup() {
    window.reset();
    dir.reset();
  }

  void reusesTheTabOfTheSameFile() {
    const QString path = file(QStringLiteral("a.txt"));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(path, dir->filePath(QStringLiteral("link.txt"))));
    QVERIFY(window->open_file_in_tab(path));
    // The empty tab at index 1 gives the loop somewhere else to stand, so returning to index 0 is
    // a visible change.
    window->on_action_new();
    QCOMPARE(tabs().count(), 2);

    // A symbolic link, a path through "..", and one through "." all lead to a.txt. Comparing the
    // paths as strings would open three more tabs.
    for (const QString& spelling : {dir->filePath(QStringLiteral("link.txt")), dir->path() + "/sub/../a.txt",
                                    dir->path() + "/./a.txt"}) {
      tabs().setCurrentIndex(1);
      QVERIFY2(window->open_file_in_tab(spelling), qPrintable(spelling));
      QCOMPARE(tabs().count(), 2);
      QCOMPARE(tabs().currentIndex(), 0);
    }
    // Letter case names another file here; as text always gets its own tab.
    QVERIFY(window->open_file_in_tab(file(QStringLiteral("A.txt"))));
    QCOMPARE(tabs().count(), 3);
    // The third tab kind of open: with `true` the file gets a tab of its own although tab 0
    // already holds it, so the count goes from 3 to 4.
    QVERIFY(window->open_file_in_tab(path, true));
    QCOMPARE(tabs().count(), 4);
    // The reused tab keeps the name and path it was first opened with, not those of link.txt or
    // another spelling.
    QCOMPARE(tabs().tabText(0), QStringLiteral("a.txt"));
    QCOMPARE(tabs().tabToolTip(0), path);
  }

  void announcesTheOpeningOfALargeFile_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("announced");
    QTest::newRow("at the threshold") << qint64(EditorWidget::kBusyLoadBytes) << true;
    QTest::newRow("one byte below") << qint64(EditorWidget::kBusyLoadBytes - 1) << false;
  }

  void announcesTheOpeningOfALargeFile() {
    QFETCH(qint64, size);
    QFETCH(bool, announced);
    // Pins the threshold, so the two rows stand for files of 4,194,304 and 4,194,303 bytes. The
    // limit itself counts as large.
    QCOMPARE(EditorWidget::kBusyLoadBytes, 4'194'304u);
    QVERIFY(window->open_file_in_tab(file(QStringLiteral("big.txt"), QByteArray(size, 'a'))));
    // Comparing two booleans covers both rows: the message has to be there in one and absent in
    // the other.
    QCOMPARE(window->statusBar()->currentMessage() == QStringLiteral("Opening big.txt…"), announced);
  }

  void asksBeforeOpeningABinaryFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("asks");
    // The text is 16 bytes longer than the part that is looked at, which leaves room for a NUL
    // beyond it. With N for kBinarySniffBytes, the indices examined are 0 to N-1.
    const QByteArray text(editor::kBinarySniffBytes + 16, 'a');
    QTest::newRow("NUL first") << QByteArray(1, '\0') + text << true;
    // Index N-1 is the last one inside the examined part and must raise the question; index N in
    // the next row must not.
    QTest::newRow("NUL at the last byte looked at")
        << QByteArray(text).replace(editor::kBinarySniffBytes - 1, 1, QByteArray(1, '\0')) << true;
    QTest::newRow("NUL just past it") << QByteArray(text).replace(editor::kBinarySniffBytes, 1, QByteArray(1, '\0'))
                                      << false;
    // Half of these characters' bytes are NUL, yet the leading byte order mark identifies the file
    // as text. The explicit length of 6 is needed because the literal contains NULs.
    QTest::newRow("UTF-16 text") << QByteArray("\xFF\xFEh\0i\0", 6) << false;
  }

  void asksBeforeOpeningABinaryFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, asks);
    const QString path = file(QStringLiteral("data.bin"), bytes);
    User user;
    // No reply is set yet, so a question is dismissed and the open returns false. The second
    // attempt below shows that a refusal isn't remembered: the same path opens once the answer is
    // Open.
    QCOMPARE(window->open_file_in_tab(path), !asks);
    QCOMPARE(tabs().count(), asks ? 0 : 1);
    if (!asks) {
      QVERIFY(user.asked.isEmpty());
      return;
    }
    QCOMPARE(user.asked.size(), 1);
    QCOMPARE(user.asked[0].title, QStringLiteral("Open"));
    QCOMPARE(user.asked[0].text, QStringLiteral("data.bin looks like a binary file.\n\nOpen it as text anyway?"));
    QCOMPARE(user.asked[0].default_button, int(QMessageBox::Cancel));
    user.replies[QStringLiteral("Open")] = QMessageBox::Open;
    QVERIFY(window->open_file_in_tab(path));
    QCOMPARE(tabs().count(), 1);
  }

  void restoringSkipsABinaryFileUntilItOpens() {
    const QString path = file(QStringLiteral("core.bin"), QByteArray("\0\1\2", 3));
    User user;
    // Set directly to put the window into its restore state without running a whole session
    // restore.
    window->restoring = true;
    // ignoreMessage() also fails the test when the warning is not printed, so this doubles as a
    // check that the skip is logged.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Skipping %1 during session restore: looks binary "
                                                                 "and no format plugin claims it")
                                                      .arg(path)));
    QVERIFY(!window->open_file_in_tab(path));
    QVERIFY(user.asked.isEmpty());
    QVERIFY(window->quarantine_banner->is_shown());

    // Opened later after all, the notice goes; another tab, and a file whose
    // name differs only in letter case, leave it.
    window->restoring = false;
    window->on_action_new();
    QVERIFY(window->open_file_in_tab(file(QStringLiteral("CORE.bin"))));
    QVERIFY(window->quarantine_banner->is_shown());
    // The file is still binary, so opening it by hand goes through the normal question and needs
    // this reply.
    user.replies[QStringLiteral("Open")] = QMessageBox::Open;
    QVERIFY(window->open_file_in_tab(path));
    QVERIFY(!window->quarantine_banner->is_shown());
  }

  void opensFilesNoViewerClaimsAsText() {
    User user;
    QVERIFY(window->open_path(file(QStringLiteral("table.csv"), "a,b\n1,2\n")));
    QVERIFY(editor_at(0) != nullptr);

    // Chosen in Open File, a project file is a document like any other.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral(".kiv")));
    // The .kiv folder has to exist before the file is written into it, hence the mkdir above.
    const QString project = file(QStringLiteral(".kiv/.kivproject"), R"({"version":1})");
    user.file_answers << project;
    window->on_action_open_file();
    // A single entry shows that the file dialog was the whole conversation: no binary question and
    // no failure followed it.
    QCOMPARE(user.titles(), QStringList{QStringLiteral("Open File")});
    QVERIFY(editor_at(1) != nullptr);
    QCOMPARE(window->current_tab()->current_path(), to_fs_path(project));
  }

  void fallsBackToDetectionWhenTheEncodingDoesNotFit() {
    // An odd number of bytes is no UTF-16.
    const QString path = file(QStringLiteral("odd.txt"), "abc");
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("open: %1 cannot be read as %2 - detecting")
                                                      .arg(path, QString::fromStdString(std::string(
                                                                     editor::encoding::to_id(
                                                                         editor::encoding::TextEncoding::Utf16Le))))));
    // Three bytes can't be split into two-byte units, so the requested encoding fails. The open
    // still succeeds, without a question, and detection settles on UTF-8.
    QVERIFY(window->open_file_in_tab(path, false, editor::encoding::TextEncoding::Utf16Le));
    QCOMPARE(tabs().count(), 1);
    QCOMPARE(window->current_editor()->current_encoding(), editor::encoding::TextEncoding::Utf8);
  }

  void reportsAFailedOpen() {
    const QString missing = dir->filePath(QStringLiteral("gone.txt"));
    {
      User user;
      // The inner block ends this User before the next is created, so each one restores the
      // answerer it found.
      QVERIFY(!window->open_path(missing));
      QCOMPARE(user.asked.size(), 1);
      QCOMPARE(user.asked[0].title, QStringLiteral("Open"));
      QCOMPARE(user.asked[0].text, QStringLiteral("Failed to open %1").arg(missing));
    }
    // While restoring nobody is asked.
    User user;
    window->restoring = true;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Open: Failed to open %1").arg(missing)));
    // Called directly with the same title and text the box had above. In the restoring state the
    // two parts end up joined as "title: text" in a warning instead.
    window->report_open_failure(QStringLiteral("Open"), QStringLiteral("Failed to open %1").arg(missing));
    QVERIFY(user.asked.isEmpty());
    QCOMPARE(tabs().count(), 0);
  }

  void asksBeforeOpeningAFileTheProgramCrashedOn_data() {
    QTest::addColumn<int>("reply");
    QTest::newRow("Open") << int(QMessageBox::Open);
    QTest::newRow("Cancel") << int(QMessageBox::Cancel);
  }

  void asksBeforeOpeningAFileTheProgramCrashedOn() {
    QFETCH(int, reply);
    const QString path = file(QStringLiteral("crash.txt"));
    quarantine(path);
    User user;
    user.replies[QStringLiteral("Open")] = reply;
    const bool opens = reply == QMessageBox::Open;
    QCOMPARE(window->open_file_in_tab(path), opens);
    QCOMPARE(user.asked.size(), 1);
    QCOMPARE(user.asked[0].title, QStringLiteral("Open"));
    QCOMPARE(user.asked[0].text,
             QStringLiteral("On crash.txt the application previously terminated abnormally.\n\nOpen it anyway?"));
    QCOMPARE(user.asked[0].default_button, int(QMessageBox::Cancel));
    QCOMPARE(tabs().count(), opens ? 1 : 0);
    // Agreeing to open takes the file off the quarantine list; refusing leaves it there, so the
    // next attempt would ask again.
    QCOMPARE(journal::is_quarantined(path), !opens);
    // Refused at the gate, the file never became the one being opened.
    if (!opens) QVERIFY(!QSettings().contains(journal::kPendingOpenKey));
  }

  void restoringSkipsQuarantinedFilesUnderTheirOwner() {
    const QString first = file(QStringLiteral("first.txt"));
    const QString second = file(QStringLiteral("second.txt"));
    quarantine(first);
    quarantine(second);
    const QString owner = dir->filePath(QStringLiteral("p.kivproject"));
    User user;
    window->restoring = true;
    // Skipped files are filed under this owner, which is how the list can be looked up again after
    // the restore has ended.
    window->restore_owner = owner;
    for (const QString& path : {first, second}) {
      QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Skipping %1 during session restore: quarantined "
                                                                   "after a previous abnormal termination")
                                                        .arg(path)));
      QVERIFY(!window->open_file_in_tab(path));
    }
    QVERIFY(user.asked.isEmpty());
    // The list keeps the order in which the files were skipped.
    QCOMPARE(window->quarantine_skips.value(owner), (QStringList{first, second}));

    // Opened anyway later, the file is no longer a skip of the restore.
    window->restoring = false;
    user.replies[QStringLiteral("Open")] = QMessageBox::Open;
    QVERIFY(window->open_file_in_tab(first));
    // Opening one file removes just that entry. The other stays both a skip of this owner and
    // quarantined.
    QCOMPARE(window->quarantine_skips.value(owner), QStringList{second});
    QVERIFY(journal::is_quarantined(second));
  }

  void theOpenMarkerNamesTheFileUntilAWhileAfterItShows_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("reply");  // to the binary question, or the failure report
    QTest::addColumn<bool>("opens");
    QTest::newRow("opened as text after all") << true << int(QMessageBox::Open) << true;
    QTest::newRow("declined") << true << int(QMessageBox::Cancel) << false;
    QTest::newRow("failed") << false << int(QMessageBox::Ok) << false;
  }

  void theOpenMarkerNamesTheFileUntilAWhileAfterItShows() {
    QFETCH(bool, exists);
    QFETCH(int, reply);
    QFETCH(bool, opens);
    // The two bytes start with a NUL, so an existing file raises the binary question, while the
    // missing one leads to the failure report. Both boxes are titled "Open", so one reply entry
    // serves the three rows.
    const QString path = exists ? file(QStringLiteral("dump.bin"), QByteArray("\0\1", 2)) : dir->filePath("gone.bin");
    User user;
    user.replies[QStringLiteral("Open")] = reply;
    QCOMPARE(window->open_file_in_tab(path), opens);
    QCOMPARE(user.asked.size(), 1);
    // The marker is already written when the box appears, so a crash during the question would
    // still be blamed on this file.
    QCOMPARE(user.asked[0].pending_open, path);
    if (!opens) {
      // An open that ended without a tab clears the marker before returning, with no waiting
      // period.
      QVERIFY(!QSettings().contains(journal::kPendingOpenKey));
      return;
    }
    // The clock starts after the open has returned, slightly later than the hold itself, so the
    // measured time can come out a little short.
    QElapsedTimer shown;
    shown.start();
    QCOMPARE(pending_open(), path);
    // Waits up to three times the hold, which tolerates a slow machine. The lower limit below is
    // what proves the marker was not dropped at once.
    QTRY_VERIFY_WITH_TIMEOUT(!QSettings().contains(journal::kPendingOpenKey), 3 * journal::kHoldMs);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(shown.elapsed() >= journal::kHoldMs * 9 / 10, qPrintable(QString::number(shown.elapsed())));
  }

  void aRestoredTabGetsTheMarkerForAWhile() {
    QVERIFY(window->open_file_in_tab(file(QStringLiteral("restored.txt"))));
    DocumentTab* restored = window->current_tab();
    window->on_action_new();
    // Opening the file just set the marker as well. It is removed here so that what is found below
    // can only come from give_open_marker_to().
    QSettings().remove(journal::kPendingOpenKey);

    // A tab without a file, and no tab at all, name nothing.
    window->give_open_marker_to(window->current_tab());
    window->give_open_marker_to(nullptr);
    QVERIFY(!QSettings().contains(journal::kPendingOpenKey));
    // This tab is in the background by now, so the marker follows the tab passed in and not the
    // current one.
    window->give_open_marker_to(restored);
    QCOMPARE(pending_open(), to_qstring(restored->current_path()));
    QTRY_VERIFY_WITH_TIMEOUT(!QSettings().contains(journal::kPendingOpenKey), 3 * journal::kHoldMs);
  }

  void theCrashNoticeNamesTheFileButNotARecoveryRecord() {
    // A name ending in the recovery suffix is a record and not a document the user would
    // recognise, so no banner appears for it.
    window->show_quarantine_notice(dir->filePath(QStringLiteral("0e5c") + recovery_store::kSuffix));
    QVERIFY(!window->quarantine_banner->is_shown());
    const QString path = file(QStringLiteral("crash.txt"));
    window->show_quarantine_notice(path);
    QVERIFY(window->quarantine_banner->is_shown());
    QCOMPARE(window->quarantine_banner->findChild<QLabel*>()->text(),
             QStringLiteral("crash.txt not opened: the app crashed on it"));
    // The user opened it after all.
    quarantine(path);
    User user;
    user.replies[QStringLiteral("Open")] = QMessageBox::Open;
    QVERIFY(window->open_file_in_tab(path));
    QVERIFY(!window->quarantine_banner->is_shown());
  }

  void aTextTabRemovesTheStaleLockOfAnEarlierVersion() {
    const QString path = file(QStringLiteral("notes.txt"));
    // The lock is a hidden file beside the document: a dot, the full file name, then
    // ".editor.lock".
    const QString lock = dir->filePath(QStringLiteral(".notes.txt.editor.lock"));
    QVERIFY(leave_dead_lock(lock));
    QVERIFY(window->open_file_in_tab(path));
    QVERIFY(!QFile::exists(lock));
  }

  void opensDroppedLocalFilesOnly() {
    const QString a = file(QStringLiteral("a.txt"));
    // `mime` has to outlive the event, which keeps only a pointer to it. The event is ignored
    // first, so that finding it accepted afterwards can only be the work of dropEvent().
    const auto drop = [this](const QList<QUrl>& urls) {
      QMimeData mime;
      mime.setUrls(urls);
      QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      event.ignore();
      window->dropEvent(&event);
      return event.isAccepted();
    };
    QVERIFY(!drop({QUrl(QStringLiteral("https://example.invalid/x.txt"))}));
    QCOMPARE(tabs().count(), 0);
    // One local file among the URLs is enough to accept the drop; the remote one is passed over,
    // leaving a single tab.
    QVERIFY(drop({QUrl(QStringLiteral("https://example.invalid/x.txt")), QUrl::fromLocalFile(a)}));
    QCOMPARE(tabs().count(), 1);
  }

  void opensFilesDroppedOnAnEditorAsOneBatch() {
    window->on_action_new();
    EditorWidget* editor = window->current_editor();
    QStringList paths;
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) paths << file(QString::fromLatin1(name));
    // The view reports one signal per file. Each is put in `pending_drops`, and the whole list is
    // opened later from the event loop, so the count goes from 1 to 4 in the order dropped.
    for (const QString& path : paths) emit editor->view()->fileDropped(path);
    // Nothing opens while the drop is still being delivered.
    QCOMPARE(tabs().count(), 1);
    QCOMPARE(window->pending_drops, paths);
    QTRY_COMPARE(tabs().count(), 4);
    QVERIFY(window->pending_drops.isEmpty());
    QCOMPARE(tabs().tabText(3), QStringLiteral("3.txt"));
  }

  void tabTitleFollowsTheDirtyState() {
    window->on_action_new();
    EditorWidget* editor = window->current_editor();
    QCOMPARE(tabs().tabText(0), QStringLiteral("Untitled"));
    QCOMPARE(editor->current_encoding(), editor::encoding::TextEncoding::Utf8);
    type_into(*editor, "x");
    // Brackets and asterisk both appear with the first edit. After the undo just the asterisk
    // goes, so the brackets can't be read as a sign of unsaved changes; the flag in the tab data
    // can.
    QCOMPARE(tabs().tabText(0), QStringLiteral("[Untitled]*"));
    QCOMPARE(tabs().tabBar()->tabData(0), QVariant(true));
    QCOMPARE(window->windowTitle(), QStringLiteral("[Untitled]* \u2014 Kiv"));
    editor->undo();
    QCOMPARE(tabs().tabText(0), QStringLiteral("[Untitled]"));
    QCOMPARE(tabs().tabBar()->tabData(0), QVariant(false));
  }

  void onlyTheCurrentTabReachesTheStatusBar() {
    QVERIFY(window->open_file_in_tab(file(QStringLiteral("back.txt"), "one\ntwo\nthree\n")));
    EditorWidget* background = window->current_editor();
    QVERIFY(window->open_file_in_tab(file(QStringLiteral("front.txt"), "x\n")));
    EditorWidget* front = window->current_editor();
    EditorStatusBar& segments = *window->status_segments;
    // Builds the segments anew on each call and picks the one that starts with "Ln ". An empty
    // result means no position is shown.
    const auto line_col = [&segments] {
      for (const EditorStatusBar::Seg& segment : segments.build_segments())
        if (segment.text.startsWith(QStringLiteral("Ln "))) return segment.text;
      return QString();
    };
    QCOMPARE(line_col(), QStringLiteral("Ln 1, Col 1"));

    // Line numbers passed here count from zero: 2 is the third line of back.txt, and the 1 given
    // to the front tab below shows as "Ln 2". Neither this move nor the background signal after it
    // may change the position shown.
    background->jump_to_line(2);
    emit background->lspSync(EditorWidget::kLspChanged, QStringLiteral("/x"), QStringLiteral("text"));
    QCOMPARE(line_col(), QStringLiteral("Ln 1, Col 1"));
    front->jump_to_line(1);
    QCOMPARE(line_col(), QStringLiteral("Ln 2, Col 1"));

    // Passing messages are treated differently from the position: one sent by a background tab
    // does reach the status bar.
    emit background->statusMessage(QStringLiteral("File reloaded"));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("File reloaded"));
  }

  void saveAsksForANameOnlyWhenItMust() {
    User user;
    window->on_action_new();
    type_into(*window->current_editor(), "hello");
    const QString target = dir->filePath(QStringLiteral("named.txt"));
    // The queue holds one path and is empty afterwards, so a second name question later in the
    // test would be recorded as an extra "Save As".
    user.file_answers << target;
    window->on_action_save();
    QCOMPARE(user.titles(), QStringList{QStringLiteral("Save As")});
    // The text tab writes in the background.
    QTRY_COMPARE(read_all(target), QByteArray("hello"));
    QTRY_COMPARE(tabs().tabText(0), QStringLiteral("named.txt"));
    QCOMPARE(tabs().tabToolTip(0), target);

    // The tab's own question cancelled the save: nothing more is asked.
    user.asked.clear();
    QVERIFY(window->open_file_in_tab(file(QStringLiteral("latin.txt"), "caf\xE9"), false,
                                     editor::encoding::TextEncoding::Windows1252));
    // These three bytes are one character, U+4E2D, which Windows-1252 can't represent, so saving
    // in the tab's encoding raises a question. Left unanswered, it cancels the save and the tab
    // stays dirty.
    type_into(*window->current_editor(), "\xE4\xB8\xAD");
    window->on_action_save();
    QTRY_VERIFY(!window->current_editor()->save_running());
    QCOMPARE(user.titles(), QStringList{QStringLiteral("Cannot Save")});
    QVERIFY(window->current_tab()->is_dirty());
  }

  void saveAsRefusesTheFileOfAnotherTab() {
    const QString other = file(QStringLiteral("a.txt"), "other");
    QVERIFY(window->open_file_in_tab(other));
    EditorWidget* editor = dirty_tab(QStringLiteral("b.txt"));
    QVERIFY(editor);
    const QString own = to_qstring(editor->current_path());
    User user;

    // Refused before anything is written: the other file keeps its content, and the return value
    // is false.
    QVERIFY(!window->save_current_tab_as(other));
    QCOMPARE(user.asked.size(), 1);
    QCOMPARE(user.asked[0].title, QStringLiteral("Save As"));
    QCOMPARE(user.asked[0].text, QStringLiteral("a.txt is open in another tab. Close that tab or choose another name."));
    QCOMPARE(read_all(other), QByteArray("other"));

    // Its own file and a name differing only in letter case are its to write.
    const QString upper = dir->filePath(QStringLiteral("A.txt"));
    // After the first round b.txt holds "+edit text\n"; the second adds another "+" and writes
    // "++edit text\n" to A.txt. Waiting for the tab to be clean keeps the second save from
    // overlapping the first.
    for (const QString& target : {own, upper}) {
      type_into(*editor, "+");
      QVERIFY2(window->save_current_tab_as(target), qPrintable(target));
      QTRY_VERIFY(!editor->is_dirty());
    }
    QCOMPARE(user.asked.size(), 1);
    QCOMPARE(read_all(upper), QByteArray("++edit text\n"));
    QCOMPARE(read_all(other), QByteArray("other"));

    const QString unwritable = dir->filePath(QStringLiteral("no/such/folder/c.txt"));
    type_into(*editor, "+");
    // The save begins, and its failure is told when the writer gives up.
    QVERIFY(window->save_current_tab_as(unwritable));
    QTRY_COMPARE(user.asked.size(), 2);
    QCOMPARE(user.asked[1].text, QStringLiteral("Could not save the document to:\n%1").arg(unwritable));

    // Nor through a link to it.
    const QString link = dir->filePath(QStringLiteral("link.txt"));
    QVERIFY(QFile::link(other, link));
    // The link is followed to the file it points at, which is open in the other tab. The message
    // still uses the name the user chose, link.txt.
    QVERIFY(!window->save_current_tab_as(link));
    QCOMPARE(user.asked.size(), 3);
    QCOMPARE(user.asked[2].text, QStringLiteral("link.txt is open in another tab. Close that tab or choose another name."));
    QCOMPARE(read_all(other), QByteArray("other"));
  }

  void closingADirtyTabAsksFirst() {
    User user;
    QVERIFY(window->open_file_in_tab(file(QStringLiteral("clean.txt"))));
    QVERIFY(dirty_tab(QStringLiteral("dirty.txt")));

    // No reply is set, so the question is dismissed, and the tab has to survive that.
    emit tabs().tabCloseRequested(1);
    QCOMPARE(tabs().count(), 2);
    QCOMPARE(user.asked.size(), 1);
    QCOMPARE(user.asked[0].title, QStringLiteral("Close"));
    QCOMPARE(user.asked[0].text, QStringLiteral("Document has unsaved changes. Close anyway?"));
    user.replies[QStringLiteral("Close")] = QMessageBox::Yes;
    emit tabs().tabCloseRequested(1);
    QCOMPARE(tabs().count(), 1);
    // Closing with Yes throws the edit away: the file still has its original content.
    QCOMPARE(read_all(dir->filePath(QStringLiteral("dirty.txt"))), QByteArray("text\n"));

    window->on_tab_close(0);
    QCOMPARE(tabs().count(), 0);
    // Still the two questions about the dirty tab; the clean one closed without a third.
    QCOMPARE(user.asked.size(), 2);
  }

  void closingTheWindowAsksAboutEveryDirtyTab_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("discard") << int(QMessageBox::Discard) << true << QByteArray("text\n");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << QByteArray("text\n");
    // Dismissing the question counts as Cancel, so the window stays and nothing is written.
    QTest::newRow("escape") << int(QDialog::Rejected) << false << QByteArray("text\n");
    QTest::newRow("save") << int(QMessageBox::Save) << true << QByteArray("edit text\n");
  }

  void closingTheWindowAsksAboutEveryDirtyTab() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(QByteArray, written);
    QVERIFY(window->open_file_in_tab(file(QStringLiteral("clean.txt"))));
    QStringList paths;
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
      QVERIFY(dirty_tab(QString::fromLatin1(name)));
      paths << dir->filePath(QString::fromLatin1(name));
    }
    User user;
    user.replies[QStringLiteral("Unsaved changes")] = answer;
    // The window is shown first, otherwise isVisible() would be false in each row and could not
    // tell a closed window from a kept one.
    window->show();
    QCOMPARE(window->close(), closes);
    // One question covers the three dirty tabs together, and the clean tab isn't counted in its
    // text.
    QCOMPARE(user.asked.size(), 1);
    QCOMPARE(user.asked[0].text, QStringLiteral("3 documents have unsaved changes. Save before closing?"));
    QCOMPARE(user.asked[0].default_button, int(QMessageBox::Save));
    QCOMPARE(window->is_closing(), closes);
    QCOMPARE(window->isVisible(), !closes);
    for (const QString& path : paths) QCOMPARE(read_all(path), written);
    // A window that is closing is not asked again.
    if (closes) {
      // Even where the changes were discarded and not saved, the closing window answers true at
      // once and the number of questions stays at one.
      QVERIFY(window->save_or_discard_dirty_tabs());
      QCOMPARE(user.asked.size(), 1);
    }
  }

  void aFailedSaveKeepsTheWindowOpen() {
    EditorWidget* first = dirty_tab(QStringLiteral("1.txt"));
    QVERIFY(dirty_tab(QStringLiteral("2.txt")));
    window->on_action_new();
    type_into(*window->current_editor(), "new");
    // A folder where the second file was: its write fails.
    const QString second = dir->filePath(QStringLiteral("2.txt"));
    // Putting a folder in place of 2.txt makes the write fail while the tab still points at that
    // path. The tabs are, in order, 1.txt, 2.txt and the untitled one.
    QVERIFY(QFile::remove(second));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("2.txt")));
    User user;
    user.replies[QStringLiteral("Unsaved changes")] = QMessageBox::Save;
    window->show();
    QVERIFY(!window->close());
    // No "Save As" appears here: saving stops at the failed second tab and does not reach the
    // untitled third.
    QCOMPARE(user.titles(), (QStringList{QStringLiteral("Unsaved changes"), QStringLiteral("Save failed")}));
    QCOMPARE(user.asked[1].text, QStringLiteral("Could not write to disk."));
    QVERIFY(window->isVisible());
    QVERIFY(!window->is_closing());
    // The tab saved before the failure stays saved.
    QVERIFY(!first->is_dirty());
    QCOMPARE(tabs().count(), 3);

    // The untitled one asks for a name, and may not take another tab's.
    QVERIFY(QDir(second).removeRecursively());
    user.asked.clear();
    // This path belongs to the first tab. The first "Save As" in the list below is the file
    // dialog, the second is the box refusing that name.
    user.file_answers << dir->filePath(QStringLiteral("1.txt"));
    QVERIFY(!window->close());
    QCOMPARE(user.titles(), (QStringList{QStringLiteral("Unsaved changes"), QStringLiteral("Save As"),
                                         QStringLiteral("Save As")}));
    // The tab that could not be saved is left in front, so the user sees which one needs a name.
    QCOMPARE(tabs().currentIndex(), 2);
  }

  void everyWindowIsAskedButOneAlreadyClosing() {
    // Together with the fixture's own window there are three, and each has one dirty tab. They are
    // local, so they are gone before cleanup() runs.
    MainWindow second;
    MainWindow closed;
    for (MainWindow* other : {&second, &closed}) {
      other->on_action_new();
      type_into(*other->current_editor(), "x");
    }
    // Marks this window as closing without actually closing it; its dirty tab must then be passed
    // over.
    closed.closing = true;
    QVERIFY(dirty_tab(QStringLiteral("mine.txt")));
    User user;
    user.replies[QStringLiteral("Unsaved changes")] = QMessageBox::Discard;
    QVERIFY(window->save_or_discard_dirty_tabs_everywhere());
    // Two questions for three windows. Discard agrees to losing the changes but leaves the tabs
    // dirty and the windows open, which is why the second call below asks again.
    QCOMPARE(user.asked.size(), 2);
    QCOMPARE(user.asked[1].text, QStringLiteral("1 document has unsaved changes. Save before closing?"));

    // The first window that keeps its tabs stops the rest.
    user.asked.clear();
    user.replies[QStringLiteral("Unsaved changes")] = QMessageBox::Cancel;
    QVERIFY(!window->save_or_discard_dirty_tabs_everywhere());
    QCOMPARE(user.asked.size(), 1);
  }
};

}  // namespace kiv_app

// The .moc file included next holds the generated meta-object code that a Q_OBJECT class inside a
// .cpp file needs. Qt Test finds the test slots through it, so a new private slot becomes a test
// without being registered.
KIV_APP_TEST_MAIN(kiv_app::MainWindowDocumentsTest)
#include "MainWindowDocumentsTest.moc"
