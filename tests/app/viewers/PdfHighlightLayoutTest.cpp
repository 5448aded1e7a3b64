/*
 * Checks the geometry behind highlights in a PDF view with plain numbers, without a document or a
 * view. merge_into_lines() joins rectangles that share a line into one band, and layout_pages()
 * works out where each page lies and at what scale for a given zoom mode, viewport and page mode.
 * Small builders fill the layout input, and the tables hold rectangles worked out by hand.
 */
#include "AppTest.h"
#include "app/viewers/PdfHighlightLayout.h"

using kiv_app::pdf_highlight::LayoutInput;
using kiv_app::pdf_highlight::PageSlot;
using Rects = QList<QRectF>;
using Slots = QHash<int, PageSlot>;
using ZoomMode = QPdfView::ZoomMode;
using PageMode = QPdfView::PageMode;
// Lets a test data column carry a LayoutInput. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(LayoutInput)

namespace {

const QSizeF kLetter{612, 792};

// The margins of 6 and the spacing of 3 are fixed here and enter each expected rectangle: a
// viewport 800 wide leaves 788 for a page.
LayoutInput input(QList<QSizeF> pages, double scale, ZoomMode mode, double zoom, QSize viewport) {
  LayoutInput in;
  in.page_sizes = std::move(pages);
  in.screen_scale = scale;
  in.zoom_mode = mode;
  in.zoom_factor = zoom;
  in.viewport = viewport;
  in.margins = QMargins(6, 6, 6, 6);
  in.page_spacing = 3;
  return in;
}

// `current` is passed on unchecked, so that indexes outside the document can be tried.
LayoutInput single(int current, int pages) {
  LayoutInput in = input(QList<QSizeF>(pages, kLetter), 1, ZoomMode::Custom, 1, {800, 600});
  in.page_mode = PageMode::SinglePage;
  in.current_page = current;
  return in;
}

}  // namespace

class PdfHighlightLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void mergesRectanglesIntoLines_data() {
    QTest::addColumn<Rects>("input");
    QTest::addColumn<Rects>("bands");
    QTest::newRow("empty") << Rects{} << Rects{};
    QTest::newRow("one") << Rects{{10, 100, 20, 10}} << Rects{{10, 100, 20, 10}};
    // The second rectangle lies wholly within the height of the first, so the two become one band
    // from x = 10 to 50.
    QTest::newRow("overlap above half") << Rects{{10, 100, 20, 10}, {35, 102, 15, 8}} << Rects{{10, 100, 40, 10}};
    // These share only 4 of their 10 units of height and stay two bands, although they cover the
    // same columns.
    QTest::newRow("overlap of half is apart")
        << Rects{{10, 100, 20, 10}, {10, 106, 20, 10}} << Rects{{10, 100, 20, 10}, {10, 106, 20, 10}};
    // The first two are on one line with a gap of 10 between them, which the band bridges: 300 to
    // 560 is 260 wide. Bands come out from the top down, whatever the order of the input.
    const Rects wrapped{{300, 100, 200, 10}, {510, 100, 50, 10}, {72, 114, 100, 10}};
    const Rects two_lines{{300, 100, 260, 10}, {72, 114, 100, 10}};
    QTest::newRow("wrapped") << wrapped << two_lines;
    QTest::newRow("wrapped, lower first") << Rects{wrapped[2], wrapped[1], wrapped[0]} << two_lines;
    // The third rectangle makes the first band taller, which only then
    // shares a line with the second.
    QTest::newRow("second pass") << Rects{{0, 100, 10, 10}, {50, 106, 10, 10}, {20, 104, 10, 10}}
                                 << Rects{{0, 100, 60, 16}};
  }
  void mergesRectanglesIntoLines() {
    QFETCH(Rects, input);
    QFETCH(Rects, bands);
    QCOMPARE(kiv_app::pdf_highlight::merge_into_lines(input), bands);
  }

  void laysOutPagesAsTheViewDoes_data() {
    QTest::addColumn<LayoutInput>("in");
    QTest::addColumn<Slots>("expected");
    // Centred: 6 + (788 - 612) / 2 = 94. The second page starts at 6 + 792 + 3 = 801.
    QTest::newRow("custom 1") << input({kLetter, kLetter}, 1, ZoomMode::Custom, 1, {800, 600})
                              << Slots{{0, {{94, 6, 612, 792}, 1}}, {1, {{94, 801, 612, 792}, 1}}};
    QTest::newRow("custom, pages centred one by one")
        << input({kLetter, {300, 400}}, 1, ZoomMode::Custom, 1, {800, 600})
        << Slots{{0, {{94, 6, 612, 792}, 1}}, {1, {{250, 801, 300, 400}, 1}}};
    // The zoom and the screen scale multiply to 3. A page wider than the view starts at the left
    // margin instead of being centred.
    QTest::newRow("custom 2 at scale 1.5, wider than the view")
        << input({kLetter}, 1.5, ZoomMode::Custom, 2, {800, 600}) << Slots{{0, {{6, 6, 1836, 2376}, 3}}};
    // 788 / 612 of the page: 1020 is 1019.76 rounded.
    QTest::newRow("fit width") << input({kLetter, kLetter}, 1, ZoomMode::FitToWidth, 1, {800, 600})
                               << Slots{{0, {{6, 6, 788, 1020}, 788.0 / 612}}, {1, {{6, 1029, 788, 1020}, 788.0 / 612}}};
    // At 4/3 the page is 816 x 1056 pixels before fitting into 388.
    QTest::newRow("fit width, narrow, scaled")
        << input({kLetter}, 4.0 / 3, ZoomMode::FitToWidth, 1, {400, 300})
        << Slots{{0, {{6, 6, 388, 502}, 388.0 / 816 * 4 / 3}}};
    // 597 high leaves 597 * 612 / 792 = 461 wide.
    QTest::newRow("fit in view, height bound") << input({kLetter, kLetter}, 1, ZoomMode::FitInView, 1, {800, 600})
                                               << Slots{{0, {{169, 6, 461, 597}, 461.0 / 612}},
                                                        {1, {{169, 606, 461, 597}, 461.0 / 612}}};
    // 1188 wide leaves 1188 * 792 / 612 = 1537 high.
    QTest::newRow("fit in view, width bound") << input({kLetter}, 1, ZoomMode::FitInView, 1, {1200, 2000})
                                              << Slots{{0, {{6, 6, 1188, 1537}, 1188.0 / 612}}};
    // The page is placed at the top margin as if it were alone, but keeps its own index as the
    // key.
    QTest::newRow("single page 3") << single(3, 5) << Slots{{3, {{94, 6, 612, 792}, 1}}};
    QTest::newRow("single page before the first") << single(-1, 5) << Slots{};
    QTest::newRow("single page past the last") << single(5, 5) << Slots{};
    QTest::newRow("no pages") << input({}, 1, ZoomMode::Custom, 1, {800, 600}) << Slots{};
  }
  void laysOutPagesAsTheViewDoes() {
    QFETCH(LayoutInput, in);
    QFETCH(Slots, expected);
    const Slots laid_out = kiv_app::pdf_highlight::layout_pages(in);
    // Equal counts, together with the lookup of each expected page below, prove that no extra page
    // was laid out.
    QCOMPARE(laid_out.keys().size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
      // Looking up a missing page would yield a default slot, so this check comes first and names
      // the page.
      QVERIFY2(laid_out.contains(it.key()), qPrintable(QString("page %1").arg(it.key())));
      QCOMPARE(laid_out[it.key()].rect, it.value().rect);
      QVERIFY(qFuzzyCompare(laid_out[it.key()].scale, it.value().scale));
    }
  }
};

KIV_APP_TEST_MAIN(PdfHighlightLayoutTest)
#include "PdfHighlightLayoutTest.moc"
