// PDF files in the main window: they open in a PDF viewer tab (once), a
// damaged one is reported, the status bar's page segment follows the tab's
// page, and Extract opens the text in a rich-text tab through the PDF
// plug-in.
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "AppTest.h"
#include "PdfFixtures.h"
#include "WindowStatus.h"
#include "app/settings/RecentFiles.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/viewers/PdfToolbar.h"
#include "app/viewers/PdfViewerWidget.h"
#include "app/viewers/RichEditorWidget.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

namespace {

// The texts of the message boxes shown, each answered with Ok.
class Boxes {
 public:
  // The handler captures `this`, so a Boxes has to stay where it is while installed.
  // set_answerer() hands back the answerer that was in force before, and the destructor restores
  // it.
  Boxes() {
    previous = modal::set_answerer([this](QDialog& dialog) {
      // A dialog that is no message box is answered with Ok as well, but leaves no entry in
      // `said`.
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) said << box->windowTitle() + ": " + box->text();
      return int(QMessageBox::Ok);
    });
  }
  ~Boxes() { modal::set_answerer(previous); }
  QStringList said;

 private:
  modal::Answerer previous;
};

// The toolbar button of `tab` with the role `role`.
QToolButton* tool(const PdfViewerWidget& tab, const char* role) {
  // The toolbar's buttons share one object name, so the dynamic property `role` is what tells them
  // apart.
  for (auto* button : tab.toolbar()->findChildren<QToolButton*>(QStringLiteral("pdfTool")))
    if (button->property("role").toString() == QLatin1String(role)) return button;
  return nullptr;
}

}  // namespace

class PdfWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SettingsStore::instance().setValue(settings::kSessionKeepUnsaved, false);
    // The manager belongs to the MainWindow class, not to one window, so loading the plug-in once
    // serves each window that init() makes.
    QVERIFY(MainWindow::plugin_manager().load_one(KIV_PLUGIN_DIR "/leafscan_codec.so"));
  }

  void init() {
    QSettings().clear();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // The name has a dot of its own, so the titles compared below show that nothing is cut off at
    // the first dot. The three one-word pages give the count of 3 and put "Methods" on page 2.
    report = pdf_fixture::make(dir->path(), "report.final",
                               pdf_fixture::text_pages({{"Findings"}, {"Methods"}, {"Results"}}));
    QVERIFY(!report.isEmpty());
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }

  void cleanup() {
    // The window goes first, because the QTemporaryDir destructor deletes the files that its tabs
    // may still have open.
    window.reset();
    dir.reset();
  }

  void opensAPdfInItsViewerOnce() {
    auto* tabs = window->findChild<EditorTabWidget*>();
    // Counting from here keeps the test independent of how many tabs a new window starts with.
    const int before = tabs->count();
    QVERIFY(window->open_path(report));
    auto* tab = qobject_cast<PdfViewerWidget*>(window->current_tab());
    QVERIFY(tab != nullptr);
    QCOMPARE(tabs->count(), before + 1);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("report.final.pdf"));
    QCOMPARE(tabs->tabToolTip(tabs->currentIndex()), report);
    QCOMPARE(tab->page_count(), 3);
    QVERIFY(RecentFiles::instance().paths().contains(report));

    // Opening the same path again still reports success, but the count and the tab pointer stay
    // the same: the existing tab is brought up, not a second one.
    QVERIFY(window->open_path(report));
    QCOMPARE(tabs->count(), before + 1);
    QCOMPARE(window->current_tab(), tab);
  }

  void reportsADamagedPdf() {
    const QString damaged = dir->filePath("damaged.pdf");
    QFile whole(report);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile cut(damaged);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // A PDF reader starts from the trailer at the end of the file, and the first 40 bytes keep the
    // beginning only.
    cut.write(whole.read(40));
    // Closing writes the buffered bytes to disk before the window reads the file.
    cut.close();
    auto* tabs = window->findChild<EditorTabWidget*>();
    const int before = tabs->count();
    // Installed before the open, because the box comes up while open_path() is still running.
    Boxes boxes;
    QVERIFY(!window->open_path(damaged));
    // Comparing the whole list also fails if a second box is shown.
    QCOMPARE(boxes.said, QStringList{QStringLiteral("Open: Failed to open PDF: %1").arg(damaged)});
    QCOMPARE(tabs->count(), before);
    // Looks through all children of the window, so a viewer that was built but never put in a tab
    // would be found too.
    QVERIFY(window->findChildren<PdfViewerWidget*>().isEmpty());
  }

  void theStatusBarShowsThePage() {
    QVERIFY(window->open_path(report));
    // The segment may be updated from the event loop, so the check is repeated until it holds or
    // times out.
    QTRY_VERIFY(window_status::texts(*window).contains(QStringLiteral("Page 1 / 3")));
    QVERIFY(window_status::texts(*window).contains(QStringLiteral("PDF")));
    auto* tab = qobject_cast<PdfViewerWidget*>(window->current_tab());
    QTest::mouseClick(tool(*tab, "nextPage"), Qt::LeftButton);
    QTRY_VERIFY(window_status::texts(*window).contains(QStringLiteral("Page 2 / 3")));
  }

  void switchingTabsSwapsTheTextAndPageSegments() {
    const QString notes = dir->filePath("notes.txt");
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text\n");
    file.close();
    QVERIFY(window->open_path(notes));
    QTRY_VERIFY(window_status::texts(*window).contains(QStringLiteral("LF")));
    QVERIFY(window->open_path(report));
    QTRY_VERIFY(window_status::texts(*window).contains(QStringLiteral("Page 1 / 3")));
    // No waiting is needed here: the page segment has already appeared, and the line-ending
    // segment must be gone by then.
    QVERIFY(!window_status::texts(*window).contains(QStringLiteral("LF")));
    QVERIFY(window->open_path(notes));
    QTRY_VERIFY(window_status::texts(*window).contains(QStringLiteral("LF")));
    QVERIFY(!window_status::texts(*window).contains(QStringLiteral("Page 1 / 3")));
  }

  void extractOpensTheTextInARichTab() {
    QVERIFY(window->open_path(report));
    auto* tab = qobject_cast<PdfViewerWidget*>(window->current_tab());
    QVERIFY(tab != nullptr);
    QTest::mouseClick(tool(*tab, "extract"), Qt::LeftButton);
    // Looked up straight after the click, so the extraction has to finish and switch tabs within
    // the click's handler.
    auto* rich = qobject_cast<RichEditorWidget*>(window->current_tab());
    QVERIFY(rich != nullptr);
    auto* tabs = window->findChild<EditorTabWidget*>();
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("report.final.pdf"));
    // The new tab shares the PDF's title but has no path, so it is not tied to the PDF on disk. It
    // counts as changed because its text has not been saved anywhere.
    QVERIFY(rich->path_empty());
    QVERIFY(rich->is_dirty());
    QVERIFY(rich->document()->toPlainText().contains(QStringLiteral("Methods")));
  }

 private:
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<MainWindow> window;
  QString report;
};

}  // namespace kiv_app

// The .moc include has to stay below the class: a Q_OBJECT class declared in a .cpp file gets its
// meta-object code compiled in from there.
KIV_APP_TEST_MAIN(kiv_app::PdfWindowTest)
#include "PdfWindowTest.moc"
