// The main window's preview and PDF actions: View > Preview and File >
// Export to PDF follow the current tab, the export of a Markdown tab's web
// preview, and the text layer of a PDF read through the PDF plug-in. The
// preview is the test provider's real web view.
#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "AppTest.h"
#include "TestMarkdownProvider.h"
#include "app/editor/EditorWidget.h"
#include "app/plugins/WebPreviewHost.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/shell/PdfDefaultName.h"
#include "editor/plugins/PluginManager.h"
#include "tests/app/editor/EditorTabTestSupport.h"

namespace kiv_app {
namespace {

// The heading text is searched for in the exported PDF, so changing it means changing that check
// too.
constexpr char kNotes[] = "# Field Report\n\nThe findings, in order.\n";

// Plays the user: file dialogs get `save_to` (empty cancels) and are
// recorded with the name they proposed; message boxes are recorded and
// closed.
class User {
 public:
  // The captured `this` ties the answerer to this object's lifetime; the destructor puts back the
  // one that was installed before.
  User() {
    previous = modal::set_answerer([this](QDialog& dialog) { return answer(dialog); });
  }
  ~User() { modal::set_answerer(previous); }

  QString save_to;
  QStringList proposed;  // the file name each file dialog offered
  QStringList said;      // "<title>: <text>" of each message box

 private:
  int answer(QDialog& dialog) {
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      // Read before selectFile() replaces the selection, so this is the name the window itself
      // suggested. value(0) gives an empty string if there was none.
      proposed << files->selectedFiles().value(0);
      if (save_to.isEmpty()) return QDialog::Rejected;
      files->selectFile(save_to);
      return QDialog::Accepted;
    }
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) said << box->windowTitle() + ": " + box->text();
    // Everything that isn't a file dialog gets this answer, message box or not, but only message
    // boxes are recorded.
    return QMessageBox::Ok;
  }

  modal::Answerer previous;
};

// An unreadable file gives an empty string, so a search in the result fails instead of crashing.
// Pages are joined without a separator, so a phrase running over a page break may lack its space.
QString pdf_text(const QString& path) {
  QPdfDocument document;
  if (document.load(path) != QPdfDocument::Error::None) return {};
  QString text;
  for (int page = 0; page < document.pageCount(); ++page) text += document.getAllText(page).text();
  return text;
}

// A one-page PDF at `path`: `text` drawn as text, or else a picture only.
bool write_pdf(const QString& path, const QString& text) {
  // The painter is declared after the writer it draws on and so is destroyed before it. end()
  // below finishes the document and reports whether that worked.
  QPdfWriter writer(path);
  QPainter painter(&writer);
  if (text.isEmpty()) {
    // A new QImage has undefined pixels, hence the fill. The 200 by 100 picture is stretched to
    // 2000 by 1000 device units, and since no text is drawn the page has no text layer.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    painter.drawImage(QRect(0, 0, 2000, 1000), picture);
  } else {
    painter.drawText(QPointF(200, 400), text);
  }
  return painter.end();
}

}  // namespace

// The window holds a plain pointer to `provider`, whose switches the tests turn to simulate
// missing PDF support, a failing export or an edit in the preview. Calls that only change state
// are checked directly; an export finishes later and is awaited through the status bar message.
class MainWindowExportTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<MainWindow> window;
  // Declared after `window` and therefore destroyed before it. That is harmless because cleanup()
  // has already deleted the window that points here.
  TestMarkdownProvider provider;
  // Both actions belong to the window and are fetched again in init(); between cleanup() and the
  // next init() they point at deleted objects.
  QAction* preview = nullptr;
  QAction* export_pdf = nullptr;

  // A current tab of `name` holding `text`.
  EditorWidget* open(const QString& name, const QByteArray& text = kNotes) {
    if (!window->open_file_in_tab(editor_tab_test::write_file(*dir, name, text))) return nullptr;
    return window->current_editor();
  }

 private slots:
  void initTestCase() {
    // Loaded once, since the plug-in manager is reached through the class and not through one
    // window. Without it theTextLayerOfAPdf() would have nothing to read PDFs with.
    QVERIFY(MainWindow::plugin_manager().load_one(KIV_PLUGIN_DIR "/leafscan_codec.so") != nullptr);
  }

  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    window = std::make_unique<MainWindow>();
    window->web_host()->install_providers(&provider, nullptr);
    // Assigning a new value keeps the address just handed to the window, while switches left over
    // from an earlier test return to their defaults.
    provider = TestMarkdownProvider();
    preview = window->preview_action;
    export_pdf = window->export_pdf_action;
    QVERIFY(preview && export_pdf);
  }

  void cleanup() {
    window.reset();
    dir.reset();
  }

  void theDefaultNameIsThePathAsPdf_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("untitled") << QString() << QStringLiteral("untitled.pdf");
    QTest::newRow("extension replaced") << QStringLiteral("/d/book.epub") << QStringLiteral("/d/book.pdf");
    QTest::newRow("no extension") << QStringLiteral("/d/notes") << QStringLiteral("/d/notes.pdf");
    QTest::newRow("last suffix only") << QStringLiteral("/d/report.final.md") << QStringLiteral("/d/report.final.pdf");
  }
  void theDefaultNameIsThePathAsPdf() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // An empty path gives the bare name "untitled.pdf" with no folder. Otherwise the folder is
    // kept and just the part after the last dot is replaced.
    QCOMPARE(pdf_default_name(editor_tab_test::fs(path)), expected);
  }

  void theActionsFollowTheCurrentTab() {
    QVERIFY(!preview->isEnabled());
    EditorWidget* notes = open(QStringLiteral("notes.md"));
    QVERIFY(notes);
    QVERIFY(preview->isEnabled());
    QVERIFY(!preview->isChecked());
    // A Markdown tab showing its source can switch to the preview, but there is nothing to export
    // until the preview is up.
    QVERIFY(!export_pdf->isEnabled());

    preview->trigger();
    QVERIFY(notes->preview_active());
    QVERIFY(preview->isChecked());
    QVERIFY(export_pdf->isEnabled());
    QVERIFY(window->undo_action->isEnabled());

    // Between Begin and End an edit in the preview is unfinished, so export, undo and redo are all
    // held back until it ends.
    provider.send(PreviewEditEvent::Begin);
    QVERIFY(!export_pdf->isEnabled());
    QVERIFY(!window->undo_action->isEnabled());
    QVERIFY(!window->redo_action->isEnabled());
    provider.send(PreviewEditEvent::End);
    QVERIFY(export_pdf->isEnabled());
    QVERIFY(window->undo_action->isEnabled());
    QVERIFY(window->redo_action->isEnabled());

    // Changing this field sends no signal, so the window has to be told to look again.
    provider.pdf_support = false;
    window->update_export_pdf_action();
    QVERIFY(!export_pdf->isEnabled());

    // HTML has no provider here; other documents have no preview.
    QVERIFY(open(QStringLiteral("page.html"), "<p>x</p>\n"));
    QVERIFY(!preview->isEnabled());
    QVERIFY(!export_pdf->isEnabled());
    QVERIFY(open(QStringLiteral("plain.txt"), "x\n"));
    QVERIFY(!preview->isEnabled());
  }

  void theExportWritesThePreviewAndRendersItAgain() {
    EditorWidget* notes = open(QStringLiteral("notes.md"));
    QVERIFY(notes);
    window->on_action_toggle_preview();
    User user;
    user.save_to = dir->filePath(QStringLiteral("out.pdf"));
    // Taken after the preview was switched on, so that the check below counts just the rendering
    // that follows the export.
    const int renders = provider.renders;

    export_pdf->trigger();
    // The suggested name is the document's own path with the new extension, although the user then
    // picks out.pdf.
    QCOMPARE(user.proposed, QStringList{dir->filePath(QStringLiteral("notes.pdf"))});
    QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(), "Exported to " + user.save_to, 30000);
    QCOMPARE(provider.renders, renders + 1);
    QVERIFY2(pdf_text(user.save_to).contains(QStringLiteral("Field Report")), qPrintable(pdf_text(user.save_to)));
    QVERIFY(user.said.isEmpty());
  }

  void theExportReportsWhatWentWrong() {
    EditorWidget* notes = open(QStringLiteral("notes.md"));
    QVERIFY(notes);
    User user;
    user.save_to = dir->filePath(QStringLiteral("out.pdf"));
    // The source shown: nothing is asked.
    window->on_action_export_pdf();
    QVERIFY(user.proposed.isEmpty());

    window->on_action_toggle_preview();
    provider.pdf_support = false;
    window->on_action_export_pdf();
    QCOMPARE(user.said, QStringList{QStringLiteral("Export to PDF: Markdown preview is not available.")});

    provider.pdf_support = true;
    // This time the failure comes after the export has begun, and it is told in the status bar and
    // not in a box.
    provider.export_mode = TestMarkdownProvider::Export::Fail;
    window->on_action_export_pdf();
    QTRY_COMPARE(window->statusBar()->currentMessage(), QStringLiteral("Failed to save the PDF"));
  }

  void aTabClosedDuringTheExportRendersNothing() {
    EditorWidget* notes = open(QStringLiteral("notes.md"));
    QVERIFY(notes);
    window->on_action_toggle_preview();
    User user;
    user.save_to = dir->filePath(QStringLiteral("out.pdf"));
    provider.export_mode = TestMarkdownProvider::Export::Detached;
    const int renders = provider.renders;
    window->on_action_export_pdf();
    // The tab goes away while its export is still under way. The result must still be announced,
    // but there is no preview left to render again, so the count stays put.
    delete notes;
    QTRY_COMPARE(window->statusBar()->currentMessage(), "Exported to " + user.save_to);
    QCOMPARE(provider.renders, renders);
  }

  void theTextLayerOfAPdf() {
    User user;
    QCOMPARE(window->extract_pdf_text(dir->filePath(QStringLiteral("missing.pdf"))), QString());
    QCOMPARE(user.said, QStringList{"PDF: Failed to read file: " + dir->filePath(QStringLiteral("missing.pdf"))});

    // Cleared between the cases so that each comparison sees the messages of one call.
    user.said.clear();
    const QString scan = dir->filePath(QStringLiteral("scan.pdf"));
    QVERIFY(write_pdf(scan, QString()));
    // A readable PDF without text also returns an empty string; the message is what tells it apart
    // from a file that could not be read.
    QCOMPARE(window->extract_pdf_text(scan), QString());
    QCOMPARE(user.said, QStringList{QStringLiteral("PDF: The PDF has no text layer (possibly a scan).")});

    user.said.clear();
    const QString report = dir->filePath(QStringLiteral("report.final.pdf"));
    QVERIFY(write_pdf(report, QStringLiteral("Quarterly figures")));
    QVERIFY(window->extract_pdf_text(report).contains(QStringLiteral("Quarterly figures")));
    QVERIFY(user.said.isEmpty());
  }
};

}  // namespace kiv_app

// The .moc file below provides the meta-object code for the class above, through which Qt Test
// finds its slots.
KIV_APP_WEB_TEST_MAIN(kiv_app::MainWindowExportTest)
#include "MainWindowExportTest.moc"
