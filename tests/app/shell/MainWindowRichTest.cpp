// The main window's rich-text tabs over the built format plug-ins: which
// files open in one, the word count in the status bar, Export to PDF, a
// text tab saved under a rich format's name, and the text of a PDF as a new
// tab.
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QUuid>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

#include <memory>

#include "AppTest.h"
#include "app/editor/EditorWidget.h"
#include "app/plugins/RichCodecCache.h"
#include "app/session/RecoveryKeeper.h"
#include "app/session/RecoveryStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/viewers/PdfViewerWidget.h"
#include "app/viewers/RichEditorWidget.h"
#include "app/widgets/EditorStatusBar.h"
#include "app/widgets/RecoveryBanner.h"
#include "editor/plugins/PluginManager.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "tests/app/viewers/RichTabTestSupport.h"

namespace kiv_app {
namespace {

// Plays the user: a file dialog gets `save_to`, a message box is recorded
// and answered with Cancel (or OK where it has no Cancel).
class User {
 public:
  User() {
    // The answerer points at this object, so it has to live for as long as dialogs may open; the
    // destructor restores the one before.
    previous = modal::set_answerer([this](QDialog& dialog) { return answer(dialog); });
  }
  ~User() { modal::set_answerer(previous); }

  QString save_to;
  QStringList said;

 private:
  int answer(QDialog& dialog) {
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      // The name has to be selected before the dialog is accepted, because the caller reads the
      // chosen file from the dialog. An empty `save_to` plays a user who cancels.
      files->selectFile(save_to);
      return save_to.isEmpty() ? QDialog::Rejected : QDialog::Accepted;
    }
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (box == nullptr) return QDialog::Rejected;
    said << box->windowTitle() + ": " + box->text();
    // A box with a Cancel button asks something, and Cancel is the answer that changes least. A
    // plain notice has no such button and is closed with OK.
    return box->button(QMessageBox::Cancel) != nullptr ? QMessageBox::Cancel : QMessageBox::Ok;
  }

  modal::Answerer previous;
};

bool write_pdf(const QString& path, const QString& text) {
  QPdfWriter writer(path);
  QPainter painter(&writer);
  painter.drawText(QPointF(200, 400), text);
  // end() returns false if the painter never became active, for instance because the file could
  // not be opened for writing.
  return painter.end();
}

// The record of the RTF file at `path` with `typed` at its start, written
// into the application's recovery folder under `id`; empty on failure.
QString write_edited_record(const QString& path, const QString& typed, const QString& id) {
  editor::PluginManager& plugins = MainWindow::plugin_manager();
  // This tab belongs to no window, so no keeper writes a record for it and the one below is the
  // only one. The codec comes from the plug-ins loaded in initTestCase.
  RichEditorWidget tab(rich_plugin_codec_for(plugins, "rtf"), plugins);
  if (!tab.load_file(to_fs_path(path))) return {};
  // A new cursor stands at the start of the document, so the text goes in front of everything. The
  // RTF file on disk stays as it was, which makes it a valid base for the record.
  QTextCursor(tab.document()).insertText(typed);
  const RecoveryCapture capture = tab.capture_recovery();
  const QString file = recovery_store::file_for(recovery_store::app_dir(), id);
  // The checks run in this order: the folder is made once there is something to write, and the
  // record is written once the folder is there.
  if (capture.status != RecoveryCapture::Status::Ready || !recovery_store::make_private_dir(recovery_store::app_dir()) ||
      !editor::recovery::write(to_fs_path(file), capture.record))
    return {};
  return file;
}

session::QueuedTab queued(const QString& path, const QString& id) {
  session::QueuedTab tab;
  tab.tab.path = path;
  tab.tab.recovery = id;
  return tab;
}

QString pdftotext(const QString& path) {
  QProcess process;
  // "-" sends the text to standard output. If the program is not installed, waitForFinished
  // returns false and the result is empty, so the calling case fails on the missing text.
  process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class MainWindowRichTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<MainWindow> window;

  EditorTabWidget* strip() const { return window->findChild<EditorTabWidget*>(); }
  // Null when the current tab is of another kind; the cases use this to tell which kind a file
  // opened in.
  RichEditorWidget* current_rich() const { return qobject_cast<RichEditorWidget*>(window->current_tab()); }
  QString words_segment() const {
    // Found by its ending, because the position of the segment in the bar is not fixed here. An
    // empty result means that no word count is shown.
    for (const EditorStatusBar::Seg& segment : window->findChild<EditorStatusBar*>()->build_segments())
      if (segment.text.endsWith(QLatin1String(" words"))) return segment.text;
    return {};
  }
  QString rtf_file(const QString& name) {
    // Made by pandoc from one fixed Markdown text, so the cases can look for sentences they know.
    return rich_tab_test::write_file(*dir, name, rich_tab_test::pandoc(rich_tab_test::kMarkdown, "rtf"));
  }

 private slots:
  void initTestCase() {
    // The manager is shared by the whole program, so loading once serves every case as well as
    // write_edited_record. A plug-in that does not load stops the run here, before cases fail for
    // less clear reasons.
    for (const char* name : {"bookzip_codec.so", "xmlbook_codec.so", "richrun_codec.so", "leafscan_codec.so"})
      QVERIFY(MainWindow::plugin_manager().load_one(std::filesystem::path(KIV_PLUGIN_DIR) / name) != nullptr);
  }

  void init() {
    dir = std::make_unique<QTemporaryDir>();
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
  }

  void cleanup() {
    // The window goes before the folders, so that it does not outlive the files its tabs have
    // open, and a record written on the way out is removed too.
    window.reset();
    dir.reset();
    QDir(recovery_store::app_dir()).removeRecursively();
  }

  void booksAndRtfOpenAsFormattedTextAndPdfDoesNot() {
    const QStringList rich{rich_tab_test::write_file(*dir, "book.epub", rich_tab_test::epub_of_chapters(1)),
                           rich_tab_test::write_file(*dir, "book.fb2",
                                                     rich_tab_test::pandoc(rich_tab_test::kMarkdown, "fb2")),
                           rtf_file("letter.rtf")};
    for (const QString& path : rich) {
      QVERIFY2(window->open_file_in_tab(path), qPrintable(path));
      QVERIFY2(current_rich() != nullptr, qPrintable(path));
      QCOMPARE(strip()->tabText(strip()->currentIndex()), QFileInfo(path).fileName());
      QCOMPARE(strip()->tabToolTip(strip()->currentIndex()), path);
    }
    const QString pdf = dir->filePath("paper.pdf");
    QVERIFY(write_pdf(pdf, QStringLiteral("A page")));
    // A PDF goes to its own viewer.
    QVERIFY(window->open_file_in_tab(pdf));
    QVERIFY(qobject_cast<PdfViewerWidget*>(window->current_tab()) != nullptr);
    // Three formatted files and the PDF make four tabs, which also shows that no empty starting
    // tab was left in the strip.
    QCOMPARE(strip()->count(), rich.size() + 1);
  }

  void theStatusBarCountsTheWords() {
    QVERIFY(window->open_file_in_tab(rtf_file("letter.rtf")));
    RichEditorWidget* tab = current_rich();
    QVERIFY(tab);
    const int words = tab->word_count();
    QVERIFY(words > 0);
    QCOMPARE(words_segment(), QStringLiteral("%1 words").arg(words));
    // The trailing space keeps the last word apart from the first word of the document. Without it
    // the two would join and the count would grow by two, not three.
    QTextCursor(tab->document()).insertText(QStringLiteral("Three more words "));
    // The bar may follow the edit a little later, so the check is repeated until it holds or times
    // out.
    QTRY_COMPARE(words_segment(), QStringLiteral("%1 words").arg(words + 3));
    QVERIFY(strip()->tabText(strip()->currentIndex()).endsWith(u'*'));
  }

  void aRichTabExportsToPdf() {
    QVERIFY(window->open_file_in_tab(rtf_file("letter.rtf")));
    QVERIFY(window->export_pdf_action->isEnabled());
    User user;
    user.save_to = dir->filePath("letter.pdf");
    window->export_pdf_action->trigger();
    QCOMPARE(window->statusBar()->currentMessage(), "Exported to " + user.save_to);
    QVERIFY(user.said.isEmpty());
    QPdfDocument exported;
    // The file is read back by two readers: this one shows that it is a valid PDF with a page, and
    // pdftotext that its words are text and not a picture.
    QCOMPARE(exported.load(user.save_to), QPdfDocument::Error::None);
    QVERIFY(exported.pageCount() >= 1);
    const QString text = pdftotext(user.save_to);
    QVERIFY2(text.contains(QStringLiteral("Second paragraph here.")), qPrintable(text));
  }

  void aTextTabSavedAsRtfBecomesARichTabInItsPlace() {
    QVERIFY(window->open_file_in_tab(editor_tab_test::write_file(*dir, "first.txt", "First file\n")));
    QVERIFY(window->open_file_in_tab(editor_tab_test::write_file(*dir, "second.txt", "Second file\n")));
    // With the first of two tabs saved, a rich tab added at the end would stand at index 2 or 1
    // and not at 0, so the place is really tested.
    strip()->setCurrentIndex(0);
    const QString target = dir->filePath("first.rtf");
    QVERIFY(window->save_current_tab_as(target));
    // The text is written in the background; the rich tab follows it.
    QTRY_VERIFY(current_rich() != nullptr);
    QCOMPARE(strip()->count(), 2);
    QCOMPARE(strip()->currentIndex(), 0);
    RichEditorWidget* tab = current_rich();
    QCOMPARE(tab->current_path(), to_fs_path(target));
    QCOMPARE(strip()->tabText(0), QStringLiteral("first.rtf"));
    QVERIFY(tab->document()->toPlainText().contains(QStringLiteral("First file")));
    QVERIFY(!tab->is_dirty());
    // The neighbour must still be a text tab; replacing the wrong one would show here.
    QVERIFY(qobject_cast<EditorWidget*>(strip()->widget(1)) != nullptr);
  }

  void aTextTabEditedWhileItSavesUnderARichNameStaysATextTab() {
    QVERIFY(window->open_file_in_tab(editor_tab_test::write_file(*dir, "notes.txt", "Notes\n")));
    auto* editor = qobject_cast<EditorWidget*>(window->current_tab());
    QVERIFY(editor);
    // The spy is set up before the save starts, so the signal cannot be missed.
    QSignalSpy finished(editor, &EditorWidget::saveFinished);
    QVERIFY(window->save_current_tab_as(dir->filePath("notes.rtf")));
    // Typed before the window hears that the save is done.
    editor->document()->insert(0, "typed ", 1);
    QTRY_COMPARE(finished.size(), 1);
    // The save itself has to succeed. A failed one would leave the text tab in place too, and the
    // case would prove nothing.
    QVERIFY(finished.at(0).at(0).toBool());
    // A turn after the one that would have replaced the tab.
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    // Replacing it would have dropped what was typed.
    QVERIFY(window->current_tab() == editor);
    QVERIFY(editor->is_dirty());
    QCOMPARE(strip()->tabText(strip()->currentIndex()), QStringLiteral("notes.rtf"));
  }

  void theTextOfAPdfOpensAsANewRichTab() {
    const QString source = dir->filePath("report.final.pdf");
    QVERIFY(write_pdf(source, QStringLiteral("Quarterly figures")));
    window->on_pdf_extract(source);
    RichEditorWidget* tab = current_rich();
    QVERIFY(tab);
    QCOMPARE(strip()->tabText(strip()->currentIndex()), QStringLiteral("report.final.pdf"));
    QVERIFY(tab->is_dirty());
    // The text has not been saved anywhere, so the tab must not take the PDF's path; a save would
    // then go over the source.
    QVERIFY(tab->path_empty());
    QVERIFY(tab->document()->toPlainText().contains(QStringLiteral("Quarterly figures")));
    QVERIFY(window->export_pdf_action->isEnabled());
  }

  void aRichRecordComesBackInARichTabThatKeepsItsFile() {
    const QString path = rtf_file("letter.rtf");
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString file = write_edited_record(path, QStringLiteral("Recovered words. "), id);
    QVERIFY(!file.isEmpty());

    auto* tab = qobject_cast<RichEditorWidget*>(window->restore_recovered_tab(queued(path, id), file));
    QVERIFY(tab);
    QCOMPARE(window->current_tab(), tab);
    QVERIFY(tab->is_dirty());
    // letter.rtf has not changed since the record was made, so the changes go in at once and no
    // banner has to ask.
    QVERIFY(!tab->recovery_decision_pending());
    QVERIFY(tab->document()->toPlainText().startsWith(QStringLiteral("Recovered words. ")));
    QCOMPARE(strip()->tabText(strip()->currentIndex()), QStringLiteral("letter.rtf*"));
    QCOMPARE(tab->recovery_id, id);
    // The keeper goes on with the restored file, so later changes replace this record.
    QCOMPARE(window->recovery_keeper->file_of(tab), file);
  }

  void aDiscardedRecordOfADeletedFileLeavesTheDisk() {
    const QString path = rtf_file("letter.rtf");
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString file = write_edited_record(path, QStringLiteral("Lost words. "), id);
    QVERIFY(!file.isEmpty());
    // Removed after the record is written, because making it loads the file.
    QVERIFY(QFile::remove(path));

    auto* tab = qobject_cast<RichEditorWidget*>(window->restore_recovered_tab(queued(path, id), file));
    QVERIFY(tab);
    QVERIFY(tab->recovery_decision_pending());
    QCOMPARE(tab->current_path(), to_fs_path(path));
    QCOMPARE(strip()->tabToolTip(strip()->indexOf(tab)), path);
    // While the decision is open, the record is the one place on disk that holds the text, so the
    // keeper must still name it.
    QCOMPARE(window->recovery_keeper->file_of(tab), file);
    tab->recovery_banner()->findChild<QPushButton*>(QString(RecoveryBanner::kDiscardName))->click();
    // The click hands the removal to the background, so the case waits before it looks at the
    // disk.
    window->recovery_keeper->wait_for_writes();
    QVERIFY(!QFileInfo::exists(file));
    // A tab still dirty would be asked about on closing, though the user has just given its text
    // up.
    QVERIFY(!tab->is_dirty());
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowRichTest)
#include "MainWindowRichTest.moc"
