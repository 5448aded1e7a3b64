// The flow layout: rows filled left to right, wrapping, hidden items, the
// empty layout and the ownership of its items.
#include "AppTest.h"

#include <QWidget>

#include <memory>

#include "app/search/FlowLayout.h"

using namespace kiv_app;

namespace {

// A layout item that counts its own deletion.
class TrackedItem : public QWidgetItem {
 public:
  // The counter is kept as a pointer and written from the destructor, so it has to outlive the
  // item. QWidgetItem does not own its widget, so deleting the item leaves the widget alone.
  TrackedItem(QWidget* widget, int* deleted) : QWidgetItem(widget), deleted_(deleted) {}
  ~TrackedItem() override { ++*deleted_; }

 private:
  int* deleted_;
};

}  // namespace

// Most cases call the layout's own methods directly and compare pixels, so no result depends on a
// window's real size. Both gaps are 4 pixels throughout, which is where the 64 (60 + 4) and 24 (20
// + 4) in the expected corners come from.
class FlowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  // Items 20 pixels high; `places` are their expected top-left corners
  // ((-1, -1) for a hidden one).
  void placesItemsInRows_data() {
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("hidden");  // index of the hidden item, -1 for none
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QPoint>>("places");
    QTest::addColumn<int>("height");
    // An exact fit still counts as fitting: 60 + 4 + 60 + 4 + 60 = 188. No gap is charged after
    // the last item.
    QTest::newRow("three fit in 188") << QList<int>{60, 60, 60} << -1 << 0 << 188
                                      << QList<QPoint>{{0, 0}, {64, 0}, {128, 0}} << 20;
    // One pixel short, so the third item starts a row at y = 20 + 4 = 24, and the height is 24 +
    // 20 = 44.
    QTest::newRow("the third wraps in 187") << QList<int>{60, 60, 60} << -1 << 0 << 187
                                            << QList<QPoint>{{0, 0}, {64, 0}, {0, 24}} << 44;
    // An item wider than the row stays on the row it opens; wrapping it would only leave an empty
    // row above.
    QTest::newRow("too wide stays first") << QList<int>{300} << -1 << 0 << 200 << QList<QPoint>{{0, 0}} << 20;
    // The wide item leaves no room beside it either, so the last one wraps again: y = 48, height
    // 48 + 20 = 68.
    QTest::newRow("too wide after another wraps") << QList<int>{60, 300, 60} << -1 << 0 << 200
                                                  << QList<QPoint>{{0, 0}, {0, 24}, {0, 48}} << 68;
    // Neither the width nor the gap of the hidden item is counted, so the third moves up to x =
    // 64.
    QTest::newRow("a hidden item takes no room") << QList<int>{60, 60, 60} << 1 << 0 << 188
                                                 << QList<QPoint>{{0, 0}, {-1, -1}, {64, 0}} << 20;
    // The margins belong to the width: 5 + 60 + 4 + 60 + 5 = 134. The height is 5 + 20 + 5 = 30.
    QTest::newRow("margins") << QList<int>{60, 60} << -1 << 5 << 134
                             << QList<QPoint>{{5, 5}, {69, 5}} << 30;
    // One pixel less wraps the second item to y = 5 + 20 + 4 = 29, and the height becomes 29 + 20
    // + 5 = 54.
    QTest::newRow("margins narrow the row") << QList<int>{60, 60} << -1 << 5 << 133
                                            << QList<QPoint>{{5, 5}, {5, 29}} << 54;
  }
  void placesItemsInRows() {
    QFETCH(QList<int>, widths);
    QFETCH(int, hidden);
    QFETCH(int, margin);
    QFETCH(int, width);
    QFETCH(QList<QPoint>, places);
    QFETCH(int, height);
    QWidget container;
    auto* layout = new FlowLayout(&container, margin, 4, 4);
    QList<QWidget*> items;
    for (int item_width : widths) {
      auto* item = new QWidget(&container);
      item->setFixedSize(item_width, 20);
      layout->addWidget(item);
      items.append(item);
    }
    container.show();
    if (hidden >= 0) items[hidden]->hide();
    // The height is asked for before anything is placed, so the measuring and the placing must
    // agree on where rows break.
    QCOMPARE(layout->heightForWidth(width), height);
    layout->setGeometry(QRect(0, 0, width, height));
    for (int index = 0; index < items.size(); ++index) {
      if (index == hidden) continue;
      QCOMPARE(items[index]->geometry(), QRect(places[index], QSize(widths[index], 20)));
    }
  }

  void minimumSizeIsTheLargestItemPlusMargins() {
    QWidget container;
    auto* layout = new FlowLayout(&container, 3, 4, 4);
    // The widest and the tallest item differ on purpose: 60 comes from the first, 26 from the
    // second, and the margin of 3 on both sides makes 66 by 32.
    for (const QSize size : {QSize(60, 20), QSize(30, 26)}) {
      auto* item = new QWidget(&container);
      item->setFixedSize(size);
      layout->addWidget(item);
    }
    QCOMPARE(layout->minimumSize(), QSize(66, 32));
    QCOMPARE(layout->sizeHint(), QSize(66, 32));
    QCOMPARE(layout->expandingDirections(), Qt::Orientations());
    QVERIFY(layout->hasHeightForWidth());
  }

  void anEmptyLayout() {
    FlowLayout layout(nullptr, 0, 4, 4);
    QCOMPARE(layout.heightForWidth(100), 0);
    // QSize(-1, -1) is Qt's invalid size: with no items and no margins there is no minimum, not a
    // minimum of zero.
    QCOMPARE(layout.minimumSize(), QSize(-1, -1));
    QCOMPARE(layout.count(), 0);
    FlowLayout margins(nullptr, 6, 4, 4);
    // Only the top and bottom margins remain, 6 + 6, with no row and no gap.
    QCOMPARE(margins.heightForWidth(100), 12);
  }

  void indexesOutsideTheItemsGiveNothing() {
    QWidget container;
    auto* layout = new FlowLayout(&container, 0, 4, 4);
    layout->addWidget(new QWidget(&container));
    // These are the nearest indexes outside a layout of one item: one below the first, and one
    // equal to the count. Callers that walk a QLayout until they get null rely on this.
    for (int index : {-1, 1}) {
      QCOMPARE(layout->itemAt(index), nullptr);
      QCOMPARE(layout->takeAt(index), nullptr);
    }
    QVERIFY(layout->itemAt(0));
    QCOMPARE(layout->count(), 1);
  }

  void deletesItsItems() {
    int deleted = 0;
    QWidget widget;
    {
      // The inner block ends the layout's life before the count is read. Counter and widget are
      // declared outside it because the items still use the counter while they are deleted.
      FlowLayout layout(nullptr, 0, 4, 4);
      layout.addItem(new TrackedItem(&widget, &deleted));
      layout.addItem(new TrackedItem(&widget, &deleted));
    }
    QCOMPARE(deleted, 2);
  }
};

KIV_APP_TEST_MAIN(FlowLayoutTest)
#include "FlowLayoutTest.moc"
