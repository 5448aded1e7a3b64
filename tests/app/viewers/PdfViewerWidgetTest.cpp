/*
 * Checks the whole PDF tab against real files: loading, paging, zoom, shortcuts and search.
 * initTestCase makes four documents once, and the tests open them either in a bare tab or through
 * Shown, which adds an active window and a field outside the tab. Most tests act on one part, such
 * as a tool, the page list or the find bar, and check that the view, the toolbar, the list and the
 * search model agree. Scrolling, focus and search finish in the event loop, so such results are
 * waited for with the QTRY macros. Pages count from one in current_page and pageChanged, but from
 * zero in jump_to, list rows and marks.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfPageNavigator>
#include <QPdfSearchModel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "AppTest.h"
#include "PdfFixtures.h"
#include "app/find/FindBar.h"
#include "app/io/FsPath.h"
#include "app/viewers/LinkedPdfView.h"
#include "app/viewers/PdfPageList.h"
#include "app/viewers/PdfToolbar.h"
#include "app/viewers/PdfViewerWidget.h"

using kiv_app::FitMode;
using kiv_app::PdfViewerWidget;
using kiv_app::to_fs_path;

namespace {

// A loaded tab in a window, beside a field that is not the tab's.
struct Shown {
  // Loads before the window is shown and keeps the outcome in loaded. The window has to become
  // active, because focus and shortcuts do not work in an inactive one.
  explicit Shown(const QString& path) {
    window.resize(1000, 700);
    auto* layout = new QVBoxLayout(&window);
    tab = new PdfViewerWidget(&window);
    outside = new QLineEdit(&window);
    layout->addWidget(tab, 1);
    layout->addWidget(outside);
    loaded = tab->load_file(to_fs_path(path));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
  }

  // The find bar's count label, which also carries the search messages.
  QString status() const { return tab->find_bar()->findChild<QLabel*>(QStringLiteral("findCount"))->text(); }
  QLineEdit* needle() const { return tab->find_bar()->findChild<QLineEdit*>(QStringLiteral("findEdit")); }
  QToolButton* tool(const char* role) const {
    for (auto* button : tab->toolbar()->findChildren<QToolButton*>(QStringLiteral("pdfTool")))
      if (button->property("role").toString() == QLatin1String(role)) return button;
    return nullptr;
  }
  // Index of the current result from zero, or -1 when there is none.
  int current() const { return tab->view()->current_result(); }
  int results() const { return tab->search_model()->rowCount({}); }
  // The rows that carry the match mark, as page indexes from zero. Reads the list items
  // themselves, so it tells what the list would paint.
  QSet<int> marked() const {
    QSet<int> pages;
    for (int row = 0; row < tab->page_list()->page_count(); ++row)
      if (tab->page_list()->list()->item(row)->data(kiv_app::PdfPageList::kMatchRole).toBool()) pages.insert(row);
    return pages;
  }

  QWidget window;
  PdfViewerWidget* tab = nullptr;
  QLineEdit* outside = nullptr;
  bool loaded = false;
};

}  // namespace

class PdfViewerWidgetTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the tests. They share these files and must leave them unchanged.
  void initTestCase() {
    QVERIFY(dir.isValid());
    three = pdf_fixture::make(dir.path(), "three", pdf_fixture::text_pages({{"First"}, {"Second"}, {"Third"}}));
    QVERIFY(!three.isEmpty());
    // Ten hits of "needle": 2 on page 1, 1 on page 3, 4 on page 5, 3 on page 6.
    searchable = pdf_fixture::make(dir.path(), "searchable",
                                   pdf_fixture::text_pages({{"needle one", "needle two"},
                                                            {"nothing"},
                                                            {"a needle"},
                                                            {"nothing"},
                                                            {"needle", "needle", "needle", "needle"},
                                                            {"needle", "needle", "needle"}}));
    QVERIFY(!searchable.isEmpty());
    // The first page has no text, so a text layer can only be found on the second.
    cover = pdf_fixture::make(dir.path(), "cover", pdf_fixture::text_pages({{}, {"Text after the cover"}}));
    QVERIFY(!cover.isEmpty());
    // Neither page has text, which stands for a scan.
    scanned = pdf_fixture::make(dir.path(), "scanned", pdf_fixture::text_pages({{}, {}}));
    QVERIFY(!scanned.isEmpty());
  }

  void refusesAFileThatIsNotAPdf() {
    const QString fake = dir.filePath("x.pdf");
    QFile file(fake);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text, not a PDF\n");
    file.close();
    PdfViewerWidget tab;
    QSignalSpy pages(&tab, &PdfViewerWidget::pageChanged);
    QSignalSpy path(&tab, &PdfViewerWidget::pathChanged);
    // A refused file must leave no trace: no signal, no path and no pages.
    QVERIFY(!tab.load_file(to_fs_path(fake)));
    QCOMPARE(pages.count(), 0);
    QCOMPARE(path.count(), 0);
    QVERIFY(tab.path_empty());
    QCOMPARE(tab.page_count(), 0);
    QCOMPARE(tab.current_page(), 0);
  }

  void loadsADocument() {
    PdfViewerWidget tab;
    QStringList order;
    connect(&tab, &PdfViewerWidget::pageChanged, this,
            [&](int current, int total) { order << QString("page %1/%2").arg(current).arg(total); });
    connect(&tab, &PdfViewerWidget::pathChanged, this, [&] { order << "path"; });
    QVERIFY(tab.load_file(to_fs_path(three)));
    // The page is announced before the path, so whoever reacts to the path finds the page count
    // already in place.
    QCOMPARE(order, QStringList({"page 1/3", "path"}));
    QCOMPARE(tab.current_path(), to_fs_path(three));
    QCOMPARE(tab.page_count(), 3);
    QCOMPARE(tab.current_page(), 1);
    QCOMPARE(tab.page_list()->page_count(), 3);
    QCOMPARE(tab.toolbar()->findChild<QLabel*>("pdfPageTotal")->text(), QStringLiteral("/ 3"));
    QVERIFY(tab.has_text_layer());
    QVERIFY(!tab.is_dirty());
    QVERIFY(!tab.is_read_only());
    QVERIFY(!tab.can_recover());
    QVERIFY(!tab.save());
    // The tab only views, so both ways of saving report failure, and no file may appear at the
    // target.
    QVERIFY(!tab.save_as(to_fs_path(dir.filePath("copy.pdf"))));
    QVERIFY(!QFile::exists(dir.filePath("copy.pdf")));
    QCOMPARE(kiv_app::help::context_of(tab.view()), kiv_app::help::kPdfLink);
  }

  void aDocumentWithoutPages() {
    const QString empty = dir.filePath("empty.pdf");
    QVERIFY(pdf_fixture::run("qpdf", {"--empty", empty}));
    PdfViewerWidget tab;
    QSignalSpy pages(&tab, &PdfViewerWidget::pageChanged);
    // Whether such a file loads at all is up to the Qt PDF in use, so a refusal skips the test.
    if (!tab.load_file(to_fs_path(empty))) QSKIP("Qt PDF does not load a document without pages");
    QCOMPARE(pages.count(), 1);
    // Without pages the current page is 0, not 1, though the load is still announced once.
    QCOMPARE(pages.at(0), QVariantList({0, 0}));
    QCOMPARE(tab.page_count(), 0);
    QCOMPARE(tab.current_page(), 0);
    QCOMPARE(tab.page_list()->page_count(), 0);
    QVERIFY(!tab.has_text_layer());
    // Index 0 is out of range here, so the jump has to do nothing and emit nothing.
    tab.jump_to(0);
    QCOMPARE(pages.count(), 1);
  }

  void movesThroughThePages() {
    Shown shown(three);
    QSignalSpy pages(shown.tab, &PdfViewerWidget::pageChanged);
    QTest::mouseClick(shown.tool("nextPage"), Qt::LeftButton);
    QTRY_COMPARE(shown.tab->current_page(), 2);
    QCOMPARE(pages.last(), QVariantList({2, 3}));
    // The list and the page field follow the view: page 2 is row 1 in the list and "2" in the
    // field.
    QCOMPARE(shown.tab->page_list()->list()->currentRow(), 1);
    QCOMPARE(shown.tab->toolbar()->findChild<QLineEdit*>("pdfPageEdit")->text(), QStringLiteral("2"));

    // A number past the last page goes to the last page.
    auto* field = shown.tab->toolbar()->findChild<QLineEdit*>("pdfPageEdit");
    field->setText("999");
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(shown.tab->current_page(), 3);
    QVERIFY(!shown.tool("nextPage")->isEnabled());

    const QListWidget* list = shown.tab->page_list()->list();
    // The list works the other way round too: a click on row 0 takes the view to page 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTRY_COMPARE(shown.tab->current_page(), 1);
  }

  void zoomsAndFits() {
    Shown shown(three);
    kiv_app::ZoomModel* zoom = shown.tab->zoom_model();
    zoom->set_zoom(150);
    QCOMPARE(shown.tab->view()->zoomMode(), QPdfView::ZoomMode::Custom);
    // The model counts in percent and the view in factors, so 150 becomes 1.5.
    QCOMPARE(shown.tab->view()->zoomFactor(), 1.5);
    // Fitted, the control shows what the view shows, and follows a resize.
    zoom->request_fit(FitMode::Width);
    QCOMPARE(shown.tab->view()->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    const int fitted = zoom->zoom();
    QCOMPARE(fitted, shown.tab->view()->shown_percent());
    // Shows that the model took over the fitted size and did not keep the 150 set before.
    QVERIFY(fitted != 150);
    // The window shrinks from 1000 to 700 pixels in width, so the fitted percentage has to fall
    // while the fit mode stays.
    shown.window.resize(700, 700);
    QTRY_VERIFY(zoom->zoom() < fitted);
    QCOMPARE(zoom->fit(), FitMode::Width);
    zoom->request_fit(FitMode::Page);
    QCOMPARE(shown.tab->view()->zoomMode(), QPdfView::ZoomMode::FitInView);
    // A zoom step starts from the fitted size and ends the fit, in the model and in the view
    // alike.
    zoom->step_up();
    QCOMPARE(shown.tab->view()->zoomMode(), QPdfView::ZoomMode::Custom);
    QCOMPARE(zoom->fit(), FitMode::None);
  }

  void zoomingKeepsThePage() {
    Shown shown(searchable);
    kiv_app::ZoomModel* zoom = shown.tab->zoom_model();
    // jump_to takes an index from zero, so 3 is page 4.
    shown.tab->jump_to(3);
    QTRY_COMPARE(shown.tab->current_page(), 4);
    // Goes back and forth between fitted and fixed sizes, both large and small. Each one changes
    // the height of the pages, so an unchanged scroll offset would land on another page.
    const std::function<void()> changes[] = {
        [&] { zoom->request_fit(FitMode::Page); }, [&] { zoom->set_zoom(200); },
        [&] { zoom->request_fit(FitMode::Width); }, [&] { zoom->set_zoom(50); }};
    for (const auto& change : changes) {
      change();
      QTRY_COMPARE(shown.tab->current_page(), 4);
    }
  }

  void shortcutsActOnlyInsideTheTab() {
    Shown shown(three);
    kiv_app::ZoomModel* zoom = shown.tab->zoom_model();
    shown.outside->setFocus();
    QTRY_VERIFY(shown.outside->hasFocus());
    // The field is in the same window, so a shortcut that covered the whole window would zoom
    // here.
    QTest::keyClick(shown.outside, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(zoom->zoom(), 100);

    shown.tab->view()->setFocus();
    QTRY_VERIFY(shown.tab->view()->hasFocus());
    QWidget* view = shown.tab->view();
    QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(zoom->zoom(), 110);
    // Ctrl with = and Ctrl with + both zoom in, so the zoom goes from 100 to 110 to 120 before
    // minus takes it back.
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(zoom->zoom(), 120);
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(zoom->zoom(), 110);
    QTest::keyClick(view, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(zoom->fit(), FitMode::Width);
    QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(zoom->fit(), FitMode::Page);
    // Ctrl+0 ends the page fit set just before and returns to 100 percent.
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(zoom->zoom(), 100);
    QCOMPARE(zoom->fit(), FitMode::None);
    QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(shown.tab->toolbar()->findChild<QLineEdit*>("pdfPageEdit")->hasFocus());
  }

  void showFindOpensTheFindBarThroughTheSearchTool() {
    Shown shown(searchable);
    QVERIFY(shown.tab->find_bar()->isHidden());
    // The bar is opened by way of the search tool, so the tool is checked and the hand mode is off
    // as well.
    shown.tab->show_find();
    QVERIFY(shown.tab->find_bar()->isVisible());
    QVERIFY(shown.tool("search")->isChecked());
    QVERIFY(!shown.tab->view()->hand_mode());
    QTRY_VERIFY(shown.needle()->hasFocus());
    // Closing returns to the hand tool.
    QTest::keyClick(shown.needle(), Qt::Key_Escape);
    QVERIFY(shown.tab->find_bar()->isHidden());
    QVERIFY(shown.tool("hand")->isChecked());
    QVERIFY(shown.tab->view()->hand_mode());
  }

  void searchesAfterAPauseAndSettles() {
    Shown shown(searchable);
    shown.tab->show_find();
    QTRY_VERIFY(shown.needle()->hasFocus());
    QTest::keyClicks(shown.needle(), "nee");
    // The status changes with the first key, before any search has begun.
    QCOMPARE(shown.status(), QStringLiteral("Searching…"));
    QTest::qWait(100);
    QTest::keyClicks(shown.needle(), "dle");
    QTest::qWait(100);
    // 200 ms after the first keys the model still has no text. The second burst came within the
    // pause, so neither "nee" nor "needle" has been passed on yet.
    QVERIFY(shown.tab->search_model()->searchString().isEmpty());
    QTRY_COMPARE(shown.tab->search_model()->searchString(), QStringLiteral("needle"));

    // The first result becomes current by itself; the count ends in "…"
    // until the results have stood still for a while.
    QTRY_COMPARE(shown.results(), 10);
    QCOMPARE(shown.current(), 0);
    // Whether the results have settled at this moment depends on timing, so the closing "…" may or
    // may not be there.
    const QRegularExpression position(QStringLiteral("^1 of 10 · page 1(…)?$"));
    QVERIFY2(position.match(shown.status()).hasMatch(), qPrintable(shown.status()));
    QTRY_COMPARE(shown.status(), QStringLiteral("1 of 10 · page 1"));
    QCOMPARE(shown.marked(), QSet<int>({0, 2, 4, 5}));

    // Results that change after the search settled (a long document's
    // later pages) search on and mark their pages again.
    shown.tab->search_model()->setSearchString(QStringLiteral("needle two"));
    QTRY_COMPARE(shown.results(), 1);
    QVERIFY2(shown.status().endsWith(QStringLiteral("…")), qPrintable(shown.status()));
    QTRY_COMPARE(shown.marked(), QSet<int>({0}));
    QTRY_COMPARE(shown.status(), QStringLiteral("1 of 1 · page 1"));
    shown.tab->search_model()->setSearchString(QStringLiteral("needle"));
    QTRY_COMPARE(shown.status(), QStringLiteral("1 of 10 · page 1"));
    QCOMPARE(shown.marked(), QSet<int>({0, 2, 4, 5}));

    // F3 and Shift+F3 step and wrap.
    QWidget* needle = shown.needle();
    QTest::keyClick(needle, Qt::Key_F3);
    QTest::keyClick(needle, Qt::Key_F3);
    // Two steps from index 0 lead to index 2. The first two results are on page 1, so this third
    // one is the single result on page 3.
    QCOMPARE(shown.current(), 2);
    QCOMPARE(shown.status(), QStringLiteral("3 of 10 · page 3"));
    QCOMPARE(shown.tab->current_page(), 3);
    QTest::keyClick(needle, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(needle, Qt::Key_F3, Qt::ShiftModifier);
    // Three steps back from index 2 go through 1 and 0 and wrap to the last, index 9.
    QTest::keyClick(needle, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(shown.current(), 9);
    QTest::keyClick(needle, Qt::Key_F3);
    QCOMPARE(shown.current(), 0);
    // Without a current result, the previous one is the last.
    shown.tab->view()->set_current_result(-1);
    QTest::keyClick(needle, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(shown.current(), 9);
    QCOMPARE(shown.status(), QStringLiteral("10 of 10 · page 6"));

    // Cleared, everything goes at once.
    shown.tab->find_bar()->setNeedle(QString());
    // Clearing does not wait for the pause, so the model, the marks and the status are checked at
    // once.
    QVERIFY(shown.tab->search_model()->searchString().isEmpty());
    QCOMPARE(shown.current(), -1);
    QVERIFY(shown.marked().isEmpty());
    QCOMPARE(shown.status(), QString());
  }

  void reportsNoResults() {
    Shown shown(searchable);
    shown.tab->show_find();
    shown.tab->find_bar()->setNeedle(QStringLiteral("absent"));
    // Waits for the text to reach the model first, so that the status checked next belongs to this
    // search.
    QTRY_COMPARE(shown.tab->search_model()->searchString(), QStringLiteral("absent"));
    QTRY_COMPARE(shown.status(), QStringLiteral("No results"));
    // The match keys only say so again.
    QTest::keyClick(shown.needle(), Qt::Key_F3);
    QCOMPARE(shown.current(), -1);
    QCOMPARE(shown.status(), QStringLiteral("No results"));
  }

  void closingTheFindBarEndsTheSearch() {
    Shown shown(searchable);
    shown.tab->show_find();
    shown.tab->find_bar()->setNeedle(QStringLiteral("needle"));
    QTRY_COMPARE(shown.results(), 10);
    // The marks can come later than the results, so they are waited for separately. Otherwise the
    // check that they are gone could pass without there having been any.
    QTRY_VERIFY(!shown.marked().isEmpty());
    // The hand tool closes the bar just as Escape does. This has to end the search completely and
    // give the keyboard to the view.
    QTest::mouseClick(shown.tool("hand"), Qt::LeftButton);
    QVERIFY(shown.tab->find_bar()->isHidden());
    QVERIFY(shown.tab->search_model()->searchString().isEmpty());
    QCOMPARE(shown.current(), -1);
    QVERIFY(shown.marked().isEmpty());
    QVERIFY(shown.tab->view()->hasFocus());
    // Opened again, the text it still shows is searched again.
    shown.tab->show_find();
    QTRY_COMPARE(shown.results(), 10);
  }

  void findsTheTextLayerPastAPictureCover() {
    Shown shown(cover);
    // The first page is empty, so a look at that page alone would report a scan.
    QVERIFY(shown.tab->has_text_layer());
    shown.tab->show_find();
    QVERIFY(shown.needle()->isEnabled());
    QTRY_VERIFY(shown.needle()->hasFocus());
    shown.tab->find_bar()->setNeedle(QStringLiteral("cover"));
    QTRY_COMPARE(shown.results(), 1);
  }

  void aScannedDocumentCannotBeSearched() {
    Shown shown(scanned);
    QVERIFY(!shown.tab->has_text_layer());
    shown.tab->show_find();
    // The bar still opens, since its status is what tells the user why the field is disabled.
    QVERIFY(shown.tab->find_bar()->isVisible());
    QVERIFY(!shown.needle()->isEnabled());
    QCOMPARE(shown.status(), QStringLiteral("scanned — text layer unavailable"));
    QVERIFY(shown.tab->toolbar()->findChild<QLabel*>("pdfEngine")->text().contains(QStringLiteral("✗")));
  }

  void extractAsksWithThePath() {
    Shown shown(three);
    QSignalSpy extract(shown.tab, &PdfViewerWidget::extractRequested);
    QTest::mouseClick(shown.tool("extract"), Qt::LeftButton);
    QCOMPARE(extract.count(), 1);
    // The request carries the path of the file that was loaded; the tab itself only asks.
    QCOMPARE(extract.at(0).at(0).toString(), three);
  }

 private:
  // Deletes the documents when the test object goes, so the paths below are good for the whole
  // run.
  QTemporaryDir dir;
  QString three;
  QString searchable;
  QString cover;
  QString scanned;
};

KIV_APP_TEST_MAIN(PdfViewerWidgetTest)
#include "PdfViewerWidgetTest.moc"
