/*
 * Checks the page list of the PDF viewer through its own calls and through the pixels it paints.
 * Most tests set the page count, the current page or the match pages and read the outcome back
 * from the inner QListWidget. The last one shows the list, grabs its viewport and samples colours
 * at the card positions that card_of derives from the item rectangles. Pages are passed as rows
 * from zero, while the item texts count from one.
 */
#include <QListWidget>
#include <QSignalSpy>

#include "AppTest.h"
#include "ViewerTestSupport.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/PdfPageList.h"

using kiv_app::PdfPageList;
using viewer_test::distance;
using viewer_test::over;

namespace {

// The card of an item's rectangle, as the list draws it.
QRect card_of(const QRect& item) { return QRect(item.left() + (item.right() - item.left() - 95) / 2, item.top() + 8, 96, 100); }

}  // namespace

class PdfPageListTest : public QObject {
  Q_OBJECT

 private slots:
  void listsThePages() {
    PdfPageList list;
    QCOMPARE(list.width(), 168);
    list.set_page_count(0);
    QCOMPARE(list.page_count(), 0);
    // An empty list has no row 0, so the current row reads -1.
    list.set_current_page(0);
    QCOMPARE(list.list()->currentRow(), -1);
    list.set_page_count(5);
    QCOMPARE(list.page_count(), 5);
    QCOMPARE(list.list()->item(4)->text(), QStringLiteral("5"));
    // Five pages give rows 0 to 4, so 5 is one past the end and must leave no current row.
    list.set_current_page(5);
    QCOMPARE(list.list()->currentRow(), -1);
  }

  void onlyAClickAsksForAPage() {
    PdfPageList list;
    list.resize(168, 600);
    list.set_page_count(5);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy activated(&list, &PdfPageList::pageActivated);
    // Moving the current row from code has to stay silent; otherwise following the view would look
    // like a request for a page.
    list.set_current_page(2);
    QCOMPARE(list.list()->currentRow(), 2);
    QCOMPARE(activated.count(), 0);

    const QRect current = list.list()->visualItemRect(list.list()->item(2));
    QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, current.center());
    // The row is already current, yet this click counts too: the signal follows clicks, not
    // changes of the row.
    QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, current.center());
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.at(1).at(0).toInt(), 2);

    list.list()->setFocus();
    // The Down key moves the current row from 2 to 3 and still asks for nothing.
    QTest::keyClick(list.list(), Qt::Key_Down);
    QCOMPARE(list.list()->currentRow(), 3);
    QCOMPARE(activated.count(), 2);
  }

  void marksThePagesWithResults() {
    PdfPageList list;
    list.set_page_count(6);
    list.set_match_pages({1, 4});
    QStringList marked;
    for (int row = 0; row < 6; ++row)
      if (list.list()->item(row)->data(PdfPageList::kMatchRole).toBool()) marked << list.list()->item(row)->text();
    QCOMPARE(marked, QStringList({"2", "5"}));
    // A new set replaces the old one, so an empty set clears the marks of rows 1 and 4.
    list.set_match_pages({});
    for (int row = 0; row < 6; ++row) QVERIFY(!list.list()->item(row)->data(PdfPageList::kMatchRole).toBool());
  }

  void paintsMarkedAndSelectedCards() {
    const auto& tokens = kiv_app::ThemeManager::instance().tokens();
    PdfPageList list;
    list.resize(168, 600);
    list.set_page_count(4);
    list.set_match_pages({1});
    list.set_current_page(2);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage image = list.list()->viewport()->grab().toImage();
    const QRect plain = card_of(list.list()->visualItemRect(list.list()->item(0)));
    const QRect marked = card_of(list.list()->visualItemRect(list.list()->item(1)));
    const QRect selected = card_of(list.list()->visualItemRect(list.list()->item(2)));
    QCOMPARE_LE(distance(image.pixelColor(plain.center()), tokens.sheet), 2);
    QCOMPARE_LE(distance(image.pixelColor(marked.center()), over(tokens.match, tokens.sheet)), 3);
    // The selected card's 2-pixel outline straddles its left edge.
    QCOMPARE_LE(distance(image.pixelColor(selected.left(), selected.center().y()), tokens.accent), 3);
    QCOMPARE_LE(distance(image.pixelColor(selected.left() - 1, selected.center().y()), tokens.accent), 3);
    // The same spot beside an unselected card must not have the accent, which ties the outline to
    // the selection.
    QVERIFY(distance(image.pixelColor(plain.left() - 1, plain.center().y()), tokens.accent) > 3);
  }
};

KIV_APP_TEST_MAIN(PdfPageListTest)
#include "PdfPageListTest.moc"
