/*
 * Drives a PDF view that follows links, scrolls by dragging, zooms with Ctrl and the wheel and
 * paints search results, using PDFs made during the run. initTestCase prepares a four-page
 * document with links and a copy whose first page is turned; most tests load a file into a Shown,
 * which waits until the links are read. Clicks and pixel checks take their place from on_screen(),
 * which repeats the view's page layout, so it must be asked again after a scroll or zoom. Results
 * are read from the current page, from URLs caught in place of the desktop, or from a grab of the
 * viewport.
 */
#include <QDesktopServices>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSearchModel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <functional>

#include "AppTest.h"
#include "PdfFixtures.h"
#include "ViewerTestSupport.h"
#include "app/viewers/LinkedPdfView.h"
#include "app/viewers/PdfLinkSource.h"

using kiv_app::LinkedPdfView;
using kiv_app::PdfLinkSource;
using viewer_test::count_near;
using viewer_test::distance;
using viewer_test::over;

namespace {

// A contents page whose lines are links: five internal anchors, a page of
// the document, a web address with a fragment, a file, a share and a named
// destination; then "Page two", the "Intro" heading, and a page with the
// other four headings.
const QByteArray kLinks = R"(%!PS
/Helvetica findfont 14 scalefont setfont
/uri { /u exch def /y exch def
  [ /Rect [72 y 4 sub 140 y 12 add] /Border [0 0 0] /Action << /Subtype /URI /URI u >> /Subtype /Link /ANN pdfmark
} def
72 720 moveto (Contents) show
72 690 moveto (Intro) show 690 (#intro) uri
72 670 moveto (Setup) show 670 (#setup) uri
72 650 moveto (Usage) show 650 (#usage) uri
72 630 moveto (Limits) show 630 (#limits) uri
72 610 moveto (Credits) show 610 (#credits) uri
72 580 moveto (Page two) show
[ /Rect [72 576 140 592] /Border [0 0 0] /Page 2 /View [/XYZ null null null] /Subtype /Link /ANN pdfmark
72 550 moveto (Example) show 550 (https://example.org/a#x) uri
72 520 moveto (Shell) show 520 (file:///bin/sh) uri
72 490 moveto (Share) show 490 (smb://host/share) uri
72 460 moveto (Named) show
[ /Rect [72 456 140 472] /Border [0 0 0] /Dest /usage-dest /Subtype /Link /ANN pdfmark
showpage
72 720 moveto (Page two) show showpage
72 720 moveto (Intro) show 72 690 moveto (The introduction.) show showpage
[ /Dest /usage-dest /View [/XYZ 0 700 0] /DEST pdfmark
72 720 moveto (Setup) show 72 690 moveto (Usage) show 72 660 moveto (Limits) show 72 630 moveto (Credits) show
showpage
)";

// The height of a Letter page in points: PostScript counts up from its bottom.
constexpr double kLetterHeight = 792;

// Receives the URLs the desktop would open.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  // QDesktopServices calls the handler by its name, "open", with the URL as argument, so this has
  // to stay a slot with this signature.
  void open(const QUrl& url) { urls.append(url); }
};

// Counts the presses that reach it.
class PressCounter : public QWidget {
 public:
  int presses = 0;

 protected:
  // Qt hands a mouse press on to the parent only when the child ignores it. As the parent of the
  // view, this widget therefore counts the presses the view let through.
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// A document shown in an 800 x 600 view at zoom 1, continuous pages.
struct Shown {
  explicit Shown(const QString& path) {
    parent.resize(800, 600);
    // The parent owns the view and deletes it. Members die in reverse order, so the document goes
    // first and the view has to cope with losing it.
    view = new LinkedPdfView(&parent);
    view->setGeometry(0, 0, 800, 600);
    view->setZoomMode(QPdfView::ZoomMode::Custom);
    view->setZoomFactor(1);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setDocument(&document);
    document.load(path);
    view->set_document_path(path);
    parent.show();
    // The links become ready some time after the load, so clicking earlier could miss them. This
    // must also come true for a damaged file, since aDamagedFileHasNoLinksAndNoCrash builds a
    // Shown on one.
    QTRY_VERIFY(view->links_ready());
  }

  // A point on `page` in points (top-left origin) in viewport pixels.
  QPoint on_screen(int page, QPointF points) const {
    kiv_app::pdf_highlight::LayoutInput in;
    for (int i = 0; i < document.pageCount(); ++i) in.page_sizes.append(document.pagePointSize(i));
    in.screen_scale = view->screen_scale();
    in.zoom_mode = view->zoomMode();
    in.zoom_factor = view->zoomFactor();
    in.viewport = view->viewport()->size();
    in.margins = view->documentMargins();
    in.page_spacing = view->pageSpacing();
    // value() gives an empty slot for a page that does not exist, so a damaged document without
    // pages still yields a point to click and no failed index.
    const auto slot = kiv_app::pdf_highlight::layout_pages(in).value(page);
    // Page points are scaled and moved to the page's corner, then the scroll position is taken
    // off. With a corner at (8, 8) and a scale of 1.5, the point (100, 208) becomes (158, 320);
    // scrolled down by 50 it is (158, 270).
    const QPointF content = QPointF(slot.rect.topLeft()) + points * slot.scale;
    return (content - QPointF(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value())).toPoint();
  }

  // The middle of a contents line whose baseline is at `baseline` (PostScript).
  QPoint contents_line(double baseline) const { return on_screen(0, {100, kLetterHeight - baseline - 4}); }

  // Only the viewport is grabbed, so the picture's coordinates match those of on_screen().
  QImage grab() const { return view->viewport()->grab().toImage(); }
  // Whether the view drew text yet: it renders pages on a thread of its own.
  bool has_ink() const {
    const QImage image = grab();
    return count_near(image, image.rect(), Qt::black, 100) > 0;
  }

  void click(QPoint at) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at); }
  // Pages count from 0 here, while the /Page 2 of the PostScript source counts from 1.
  int page() const { return view->pageNavigator()->currentPage(); }

  // Declared first, so that it outlives the document.
  PressCounter parent;
  QPdfDocument document;
  LinkedPdfView* view = nullptr;
};

QString make_links(const QTemporaryDir& dir) { return pdf_fixture::make(dir.path(), "links", kLinks); }

}  // namespace

class LinkedPdfViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    links = make_links(dir);
    QVERIFY(!links.isEmpty());
    rotated = dir.filePath("rotated.pdf");
    // qpdf counts pages from 1, so only the contents page is turned. If this or an earlier check
    // fails, Qt Test runs none of the tests that need the two files.
    QVERIFY(pdf_fixture::run("qpdf", {"--rotate=+90:1", links, rotated}));
  }

  void readsTheLinksOfAPage() {
    PdfLinkSource source;
    QVERIFY(source.open(links));
    QCOMPARE(source.page_count(), 4);
    const QList<kiv_app::PdfLinkTarget> page = source.links_on_page(0);
    // Five anchors, the page link, the web address, the file, the share and the named destination
    // make ten, in the order the source writes them.
    QCOMPARE(page.size(), 10);
    QCOMPARE(page[0].url, QUrl("#intro"));
    // The link's /Rect runs from 686 to 702 above the bottom edge for the baseline 690. Counted
    // from the top that starts at 792 - 702 = 90, with a width of 140 - 72 = 68 and a height of
    // 16.
    QCOMPARE(page[0].rectangles, QList<QRectF>{QRectF(72, 90, 68, 16)});
    // A link inside the document carries a page number and no URL.
    QCOMPARE(page[5].page, 1);
    QCOMPARE(page[5].url, QUrl());
    // The named destination, at its /XYZ top from the page's top edge.
    QCOMPARE(page[9].page, 3);
    // The destination is 700 points up, which is 792 - 700 = 92 from the top.
    QCOMPARE(page[9].location, QPointF(0, 92));
    // A page without links and page numbers past either end all give an empty list.
    QVERIFY(source.links_on_page(1).isEmpty());
    QVERIFY(source.links_on_page(4).isEmpty());
    QVERIFY(source.links_on_page(-1).isEmpty());

    // Turned a quarter clockwise, the page shows the same link at the right.
    QVERIFY(source.open(rotated));
    // After the clockwise turn the distance from the old bottom edge becomes the distance from the
    // left, and the old x is counted down from the top: 686 to 702 across and 72 to 140 down.
    QCOMPARE(source.links_on_page(0)[0].rectangles, QList<QRectF>{QRectF(686, 72, 16, 68)});
  }

  void followsALinkToAPage() {
    Shown shown(links);
    // contents_line(580) is the point (100, 792 - 580 - 4 = 208) from the top left, inside the
    // link's box of 72 to 140 across and 200 to 216 down.
    shown.click(shown.contents_line(580));
    QCOMPARE(shown.page(), 1);
  }

  // Qt's view keeps its zoom factor while it fits the pages; the links are
  // where the pages are drawn.
  void followsALinkInTheFitModes_data() {
    QTest::addColumn<QPdfView::ZoomMode>("mode");
    QTest::newRow("fit width") << QPdfView::ZoomMode::FitToWidth;
    QTest::newRow("whole page") << QPdfView::ZoomMode::FitInView;
  }
  void followsALinkInTheFitModes() {
    QFETCH(QPdfView::ZoomMode, mode);
    Shown shown(links);
    // The factor of 2 stays set while the fit mode draws at another scale, so a link lookup that
    // multiplied by the factor would miss.
    shown.view->setZoomFactor(2);
    shown.view->setZoomMode(mode);
    const QPoint link = shown.contents_line(580);
    QTRY_VERIFY(shown.has_ink());
    const QImage image = shown.grab();
    // Dark pixels just left of the point prove that the page is drawn where on_screen() says, so
    // the click below tests the real place and not just two matching calculations.
    QVERIFY(count_near(image, QRect(link - QPoint(30, 6), QSize(20, 12)), Qt::black, 120) > 3);
    shown.click(link);
    QCOMPARE(shown.page(), 1);
  }

  void followsANamedDestination() {
    Shown shown(links);
    shown.click(shown.contents_line(460));
    QCOMPARE(shown.page(), 3);
    QCOMPARE(shown.view->pageNavigator()->currentLocation(), QPointF(0, 92));
  }

  void followsAnInternalAnchorToItsHeadingNotTheContents() {
    Shown shown(links);
    shown.click(shown.contents_line(690));
    // The first anchor click needs an index of the headings that is built in the background. The
    // jump has to be done by the time anchors_built() turns true, as the page is compared without
    // a further wait.
    QTRY_VERIFY(shown.view->anchors_built());
    // "Intro" is also a line of the contents on page 0; the heading that counts is the one on page
    // 2.
    QCOMPARE(shown.page(), 2);
    // Built once: the next anchor goes at once.
    shown.view->pageNavigator()->jump(0, {}, 0);
    // The jump back to page 0 brings the contents line into view again, so that this click can
    // land on it.
    shown.click(shown.contents_line(650));
    QCOMPARE(shown.page(), 3);
  }

  void opensOnlyWebAddressesOutside() {
    UrlCatcher web, files, shares;
    // Handlers for all three schemes catch anything the view passes on, so nothing is really
    // opened and a refused address shows as an empty list.
    QDesktopServices::setUrlHandler("https", &web, "open");
    QDesktopServices::setUrlHandler("file", &files, "open");
    QDesktopServices::setUrlHandler("smb", &shares, "open");
    {
      Shown shown(links);
      shown.click(shown.contents_line(550));
      shown.click(shown.contents_line(520));
      shown.click(shown.contents_line(490));
    }
    // The handlers are global to the process and point at local objects, so they are removed
    // before the checks, any of which could leave the test early.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("smb");
    // The fragment "#x" stays part of a web address and is not taken for an anchor of the
    // document.
    QCOMPARE(web.urls, QList<QUrl>{QUrl("https://example.org/a#x")});
    QVERIFY(files.urls.isEmpty());
    QVERIFY(shares.urls.isEmpty());
  }

  void hitsLinksWhereARotatedPageDrawsThem() {
    Shown shown(rotated);
    // "Page two" runs down the page from 72 points, its baseline 580 points
    // from the left edge.
    const QPoint text = shown.on_screen(0, {586, 100});
    QTRY_VERIFY(shown.has_ink());
    const QImage image = shown.grab();
    // The strip is narrow and tall because the text runs downwards.
    QVERIFY(count_near(image, QRect(text - QPoint(8, 30), QSize(16, 60)), Qt::black, 120) > 10);
    shown.click(text);
    QCOMPARE(shown.page(), 1);
  }

  void aShortDragStillClicksALongerOneScrolls_data() {
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<bool>("follows");
    // The distance is the sum of both directions: 4 + 0 still counts as a click, while 3 + 2 = 5
    // is a drag, although neither part alone is over 4.
    QTest::newRow("4 right") << QPoint(4, 0) << true;
    QTest::newRow("3 right, 2 down") << QPoint(3, 2) << false;
  }
  void aShortDragStillClicksALongerOneScrolls() {
    QFETCH(QPoint, moved);
    QFETCH(bool, follows);
    Shown shown(links);
    // Starting at 50 leaves room to scroll back when the page is dragged down; at 0 the bar would
    // stop the movement.
    shown.view->verticalScrollBar()->setValue(50);
    const int scroll = shown.view->verticalScrollBar()->value();
    // Taken after the scroll, because on_screen() subtracts the current scroll position.
    const QPoint press = shown.contents_line(580);
    QWidget* viewport = shown.view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, press);
    QTest::mouseMove(viewport, press + moved);
    // The page moves with the pointer, so 2 down takes the bar from 50 to 48.
    QCOMPARE(shown.view->verticalScrollBar()->value(), scroll - moved.y());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, press + moved);
    QCOMPARE(shown.page(), follows ? 1 : 0);
    QCOMPARE(shown.parent.presses, 0);
  }

  void aPressNeverReachesTheBaseView() {
    Shown shown(links);
    QTest::mousePress(shown.view->viewport(), Qt::LeftButton, {}, QPoint(400, 580));
    QTest::mousePress(shown.view->viewport(), Qt::RightButton, {}, QPoint(400, 580));
    // With the hand mode off the view handles the left button in another way, so that case is
    // pressed separately.
    shown.view->set_hand_mode(false);
    QTest::mousePress(shown.view->viewport(), Qt::LeftButton, {}, QPoint(400, 580));
    QCOMPARE(shown.parent.presses, 0);
    // Qt's own view passes presses on.
    QPdfView plain(&shown.parent);
    plain.show();
    QTest::mousePress(plain.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(shown.parent.presses, 1);
  }

  void ctrlWheelZoomsBySteps_data() {
    QTest::addColumn<int>("delta");
    QTest::addColumn<QList<int>>("steps");
    // A notch is 120. Whole notches are counted and the rest is dropped, so 250 gives 2, but a
    // smaller movement still makes one step in its direction: 30 gives 1 and -10 gives -1.
    QTest::newRow("a fine step up") << 30 << QList<int>{1};
    QTest::newRow("two notches down") << -240 << QList<int>{-2};
    QTest::newRow("two notches and a bit") << 250 << QList<int>{2};
    QTest::newRow("a fine step down") << -10 << QList<int>{-1};
    // Without movement the callback is not called at all, yet the event is still accepted.
    QTest::newRow("no delta") << 0 << QList<int>{};
  }
  void ctrlWheelZoomsBySteps() {
    QFETCH(int, delta);
    QFETCH(QList<int>, steps);
    Shown shown(links);
    QList<int> called;
    shown.view->set_wheel_zoom_callback([&](int n) { called.append(n); });
    QWheelEvent wheel(QPointF(100, 100), shown.view->viewport()->mapToGlobal(QPointF(100, 100)), {},
                      QPoint(0, delta), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.view->viewport(), &wheel);
    QVERIFY(wheel.isAccepted());
    QCOMPARE(called, steps);
    // The rows with a negative delta give this its weight: without Ctrl they would scroll the view
    // down from 0.
    QCOMPARE(shown.view->verticalScrollBar()->value(), 0);
  }

  void aPlainWheelScrolls() {
    Shown shown(links);
    bool called = false;
    shown.view->set_wheel_zoom_callback([&](int) { called = true; });
    QWheelEvent wheel(QPointF(100, 100), shown.view->viewport()->mapToGlobal(QPointF(100, 100)), {},
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.view->viewport(), &wheel);
    QVERIFY(!called);
    QVERIFY(shown.view->verticalScrollBar()->value() > 0);
  }

  void paintsResultsAndOutlinesTheCurrentOne() {
    const QString path = pdf_fixture::make(
        dir.path(), "words", pdf_fixture::text_pages({{"alpha beta alpha", "gamma alpha"}, {"beta"}}));
    QVERIFY(!path.isEmpty());
    Shown shown(path);
    QPdfSearchModel search;
    search.setDocument(&shown.document);
    shown.view->set_highlight_model(&search);
    // The first pair of digits is the opacity, 0x80 or about half. Over white paper the highlight
    // comes out near (215, 225, 238), over black glyphs near (88, 98, 111); finding both colours
    // shows that the text stays visible through it.
    const QColor highlight(QStringLiteral("#80B0C4DE"));
    const QColor fill = over(highlight, Qt::white);
    const QColor ink = over(highlight, Qt::black);

    QTRY_VERIFY(shown.has_ink());
    QImage image = shown.grab();
    // Taken before the search, this shows that the page itself holds nothing in the highlight's
    // colour.
    QCOMPARE(count_near(image, image.rect(), fill), 0);

    search.setSearchString("alpha");
    // The search runs in the background, so the three results, all on page 0, are waited for.
    QTRY_COMPARE(search.rowCount({}), 3);
    shown.view->set_current_result(0);
    image = shown.grab();
    for (int i = 0; i < 3; ++i) {
      const QPdfLink hit = search.resultAtIndex(i);
      const QRect band(shown.on_screen(0, hit.rectangles().first().topLeft()),
                       shown.on_screen(0, hit.rectangles().first().bottomRight()));
      // Highlighted, and over the glyphs the view drew.
      QVERIFY2(count_near(image, band, fill) > 20, qPrintable(QString("hit %1").arg(i)));
      QVERIFY2(count_near(image, band, ink, 60) > 5, qPrintable(QString("hit %1").arg(i)));
      // The outline may lie just outside the result's rectangle, so the area is widened by 4
      // pixels on each side.
      const int outline = count_near(image, band.adjusted(-4, -4, 4, 4), Qt::cyan, 40);
      QVERIFY2(i == 0 ? outline > 20 : outline == 0, qPrintable(QString("hit %1: %2").arg(i).arg(outline)));
    }
    // Making the last result current has to move the outline without a new search.
    shown.view->set_current_result(2);
    image = shown.grab();
    const QPdfLink last = search.resultAtIndex(2);
    const QRect last_band(shown.on_screen(0, last.rectangles().first().topLeft()),
                          shown.on_screen(0, last.rectangles().first().bottomRight()));
    QVERIFY(count_near(image, last_band.adjusted(-4, -4, 4, 4), Qt::cyan, 40) > 20);

    // Scrolled to the second page, which holds no result: nothing painted.
    shown.view->verticalScrollBar()->setValue(shown.view->verticalScrollBar()->maximum());
    image = shown.grab();
    QCOMPARE(count_near(image, image.rect(), fill), 0);
    QCOMPARE(count_near(image, image.rect(), Qt::cyan, 40), 0);

    // A new search paints its own results, not the last one's.
    shown.view->verticalScrollBar()->setValue(0);
    // The old place is worked out while the model still holds the "alpha" results and the view is
    // back at the top; after the next search, index 0 means "gamma".
    const QPdfLink first = search.resultAtIndex(0);
    const QRect first_band(shown.on_screen(0, first.rectangles().first().topLeft()),
                           shown.on_screen(0, first.rectangles().first().bottomRight()));
    search.setSearchString("gamma");
    QTRY_COMPARE(search.rowCount({}), 1);
    const QPdfLink gamma = search.resultAtIndex(0);
    const QRect gamma_band(shown.on_screen(0, gamma.rectangles().first().topLeft()),
                           shown.on_screen(0, gamma.rectangles().first().bottomRight()));
    image = shown.grab();
    QCOMPARE(count_near(image, first_band, fill), 0);
    QVERIFY(count_near(image, gamma_band, fill) > 20);

    search.setSearchString(QString());
    // An empty search text must clear the highlights at once, as the grab is made without waiting.
    image = shown.grab();
    QCOMPARE(count_near(image, image.rect(), fill), 0);
  }

  void aDamagedFileHasNoLinksAndNoCrash() {
    QFile whole(links);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Half, a quarter and the first 16 bytes of the file: each cut loses the end, where a PDF
    // keeps the table and trailer that readers start from.
    for (const qsizetype length : {bytes.size() / 2, bytes.size() / 4, qsizetype(16)}) {
      const QString cut = dir.filePath(QString("cut-%1.pdf").arg(length));
      QFile out(cut);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(bytes.left(length));
      out.close();
      PdfLinkSource source;
      // The result of open() is left out on purpose of the check: whether or not a cut file opens,
      // it must report no links.
      source.open(cut);
      qsizetype found = 0;
      for (int page = 0; page < source.page_count(); ++page) found += source.links_on_page(page).size();
      QCOMPARE(found, 0);

      Shown shown(cut);
      shown.view->viewport()->grab();
      shown.click(shown.contents_line(580));
      // A place without a link gives a target equal to a default-built one.
      QCOMPARE(shown.view->link_at(shown.contents_line(580)), kiv_app::PdfLinkTarget{});
    }
  }

 private:
  // Deleted with the test object, along with the PDFs in it. The two paths below are set once in
  // initTestCase and shared, so tests must not change those files; the cut copies get names of
  // their own.
  QTemporaryDir dir;
  QString links;
  QString rotated;
};

KIV_APP_TEST_MAIN(LinkedPdfViewTest)
#include "LinkedPdfViewTest.moc"
