// The table view's layout arithmetic on plain numbers.
#include "AppTest.h"
#include "app/viewers/CsvLayout.h"

using kiv_app::csv_column_at_x;
using kiv_app::csv_row_at_y;

// Checks the functions that map pixels to columns and rows and turn character counts into column
// widths. They share no state; the widths feed the offsets, and offsets of that form feed the
// column lookup.
class CsvLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void columnUnderX_data() {
    QTest::addColumn<std::vector<int>>("offsets");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("column");
    // Offsets hold each column's left edge plus the right edge of the last, so three entries
    // describe two columns and a single entry describes none.
    const std::vector<int> three{0, 50, 90};
    QTest::newRow("left edge") << three << 0 << 0;
    QTest::newRow("last pixel of the first") << three << 49 << 0;
    QTest::newRow("second") << three << 50 << 1;
    QTest::newRow("last pixel of the second") << three << 89 << 1;
    QTest::newRow("past the end") << three << 90 << -1;
    QTest::newRow("negative") << three << -1 << -1;
    QTest::newRow("one offset") << std::vector<int>{0} << 0 << -1;
    QTest::newRow("no offsets") << std::vector<int>{} << 5 << -1;
  }
  void columnUnderX() {
    QFETCH(std::vector<int>, offsets);
    QFETCH(int, x);
    QFETCH(int, column);
    QCOMPARE(csv_column_at_x(offsets, x), column);
  }

  void rowUnderY_data() {
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("row_h");
    QTest::addColumn<int>("row");
    QTest::newRow("in the header") << 21 << 22 << -1;
    QTest::newRow("top of the first row") << 22 << 22 << 5;
    QTest::newRow("bottom of the first row") << 43 << 22 << 5;
    // The header is 22 px high and row 5 is scrolled to the top, so y = 44 gives 5 + (44 - 22) /
    // 22 = 6. A row height of 0 must be caught before that division.
    QTest::newRow("the next row") << 44 << 22 << 6;
    QTest::newRow("no row height") << 30 << 0 << -1;
  }
  void rowUnderY() {
    QFETCH(int, y);
    QFETCH(int, row_h);
    QFETCH(int, row);
    QCOMPARE(csv_row_at_y(y, 22, row_h, 5), row);
  }

  void widthsClampTheCharactersAndAddThePadding() {
    // Each width is twice the padding of 10 plus 8 px for each character, with the count held
    // between 3 and 60: 7 gives 20 + 56 = 76, and 500 counts as 60.
    const std::vector<int> widths = kiv_app::csv_column_widths({0, 3, 7, 60, 500}, 8, 10, 3, 60);
    QCOMPARE(widths, (std::vector<int>{20 + 24, 20 + 24, 20 + 56, 20 + 480, 20 + 480}));
    QCOMPARE(kiv_app::csv_column_x_offsets(widths), (std::vector<int>{0, 44, 88, 164, 664, 1164}));
    QCOMPARE(kiv_app::csv_column_x_offsets({}), std::vector<int>{0});
  }
};

KIV_APP_TEST_MAIN(CsvLayoutTest)
#include "CsvLayoutTest.moc"
