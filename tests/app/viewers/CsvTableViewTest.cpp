// The painted table grid over a model: its widths and gutter, the active
// cell under keys and clicks, copying, and what its layers paint.
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>

#include <cmath>
#include <memory>
#include <string>

#include "AppTest.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/CsvModel.h"
#include "app/viewers/CsvTableView.h"
#include "editor/text/PieceTable.h"

using kiv_app::CsvModel;
using kiv_app::CsvTableView;

namespace {

const kiv_app::ThemeTokens& tokens() { return kiv_app::ThemeManager::instance().tokens(); }

int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// What filling with each of `layers` in turn leaves on an opaque pixel:
// theme colours may be translucent.
QColor composed(std::initializer_list<QColor> layers) {
  QImage pixel(1, 1, QImage::Format_RGB32);
  QPainter painter(&pixel);
  for (const QColor& layer : layers) painter.fillRect(0, 0, 1, 1, layer);
  painter.end();
  return pixel.pixelColor(0, 0);
}

// `size` of the background, the active-row band over it, and `text` drawn
// into `rect` as the view draws a cell of the active row.
QImage reference(QSize size, const QFont& font, const QRect& rect, Qt::Alignment align, const QString& text,
                 const QColor& pen) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(tokens().bg);
  QPainter painter(&image);
  painter.fillRect(image.rect(), tokens().activeLine);
  painter.setFont(font);
  painter.setPen(pen);
  painter.drawText(rect, int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
  return image;
}

// The pixels of `area` that differ from `background`: the ink of what was
// drawn there; an empty rectangle when there is none.
QRect ink(const QImage& image, const QRect& area, const QColor& background) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (distance(image.pixelColor(x, y), background) > 60) box |= QRect(x, y, 1, 1);
  return box;
}

// The nearest colour to `wanted` among the pixels of `area`.
int nearest(const QImage& image, const QRect& area, const QColor& wanted) {
  int best = 1 << 30;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) best = std::min(best, distance(image.pixelColor(x, y), wanted));
  return best;
}

// A model over `text` shown in a view of `size`.
struct Shown {
  explicit Shown(const std::string& text, QSize size = {800, 400}) : table(text), model(table, "csv") {
    view.resize(size);
    view.show();
    view.setModel(&model);
  }
  QImage grab() { return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // The viewport rectangle of a cell's text: row k drawn under the header.
  QRect text_rect(int k, int column) const {
    const int x = view.col_x()[std::size_t(column)] + view.gutter_w() - view.horizontalScrollBar()->value();
    const int y = k < 0 ? 0 : view.header_h() + k * view.row_h();
    return QRect(x + CsvTableView::kCellPadding, y, view.col_widths()[std::size_t(column)] - 2 * CsvTableView::kCellPadding,
                 view.row_h());
  }
  void click(int x, int y) { QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(x, y)); }

  editor::PieceTable table;
  CsvModel model;
  CsvTableView view;
};

std::string lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

}  // namespace

class CsvTableViewTest : public QObject {
  Q_OBJECT

 private slots:
  void theFontHasOneAdvanceForEveryCharacter() {
    CsvTableView view;
    const QFontMetrics metrics(view.font());
    QCOMPARE(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
    QCOMPARE(view.font().pointSize(), 11);
  }

  void theGutterFitsTheRowNumbers_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("digits");
    QTest::newRow("1000 rows") << 1000 << 4;
    QTest::newRow("999 rows") << 999 << 3;
    QTest::newRow("no rows") << 0 << 1;
  }
  void theGutterFitsTheRowNumbers() {
    QFETCH(int, rows);
    QFETCH(int, digits);
    Shown shown(lines(rows, "1,2\n"));
    QCOMPARE(shown.model.row_count(), rows);
    QCOMPARE(shown.view.gutter_w(), digits * shown.view.char_w() + 24);
  }

  void columnsTakeTheirWidthFromTheSample() {
    const std::string long_cell(500, 'x');
    Shown shown(",long,n\n," + long_cell + ",1\n,y,22\n", {400, 200});
    const int w = shown.view.char_w();
    QCOMPARE(shown.view.col_widths(), (std::vector<int>{3 * w + 20, 60 * w + 20, 3 * w + 20}));
    QCOMPARE(shown.view.col_x().back(), 66 * w + 60);
    // Beyond the viewport's width the horizontal bar scrolls.
    QCOMPARE(shown.view.horizontalScrollBar()->maximum(),
             66 * w + 60 - (shown.view.viewport()->width() - shown.view.gutter_w()));
  }

  void scrollingWidensAColumnForGood() {
    std::string text = "id,v\n" + lines(260, "1,a\n");
    text += std::string(30, 'w') + ",b\n" + lines(20, "1,a\n");
    Shown shown(text, {600, 10 * 22 + 40});
    const int w = shown.view.char_w();
    QCOMPARE(shown.view.col_widths()[0], 3 * w + 20);
    shown.view.verticalScrollBar()->setValue(255);
    QCOMPARE(shown.view.col_widths()[0], 30 * w + 20);
    shown.view.verticalScrollBar()->setValue(1);
    QCOMPARE(shown.view.col_widths()[0], 30 * w + 20);
    QCOMPARE(shown.view.col_x()[1], 30 * w + 20);
  }

  void aHeaderOnlyTableMovesOnlyTheColumn() {
    Shown shown("a,b,c\n");
    QCOMPARE(shown.view.verticalScrollBar()->minimum(), 1);
    QCOMPARE(shown.view.verticalScrollBar()->maximum(), 1);
    QSignalSpy moved(&shown.view, &CsvTableView::activeCellChanged);
    QCOMPARE(shown.view.active_row(), 0);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown}) {
      QTest::keyClick(&shown.view, key);
      QCOMPARE(shown.view.active_row(), 0);
    }
    QTest::keyClick(&shown.view, Qt::Key_End);
    QCOMPARE(shown.view.active_col(), 2);
    QTest::keyClick(&shown.view, Qt::Key_Left);
    QCOMPARE(shown.view.active_col(), 1);
    QTest::keyClick(&shown.view, Qt::Key_Home);
    QCOMPARE(shown.view.active_col(), 0);
    QTest::keyClick(&shown.view, Qt::Key_Right);
    QCOMPARE(shown.view.active_col(), 1);
    const QRect last = shown.text_rect(0, 2);
    shown.click(last.center().x(), shown.view.header_h() + 3 * shown.view.row_h());
    QCOMPARE(shown.view.active_row(), 0);
    QCOMPARE(shown.view.active_col(), 2);
    QCOMPARE(moved.last(), (QList<QVariant>{0, 2}));
  }

  void keysMoveTheActiveCellWithinTheTable() {
    Shown shown("h,i,j\n" + lines(50, "1,2,3\n") + "short\n", {600, 10 * 22 + 40});
    QSignalSpy moved(&shown.view, &CsvTableView::activeCellChanged);
    QCOMPARE(shown.view.active_row(), 1);
    // Up on the first data row stays and says so again.
    QTest::keyClick(&shown.view, Qt::Key_Up);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.last(), (QList<QVariant>{1, 0}));

    shown.view.set_active_cell(45, 0);
    QTest::keyClick(&shown.view, Qt::Key_PageDown);
    QCOMPARE(shown.view.active_row(), 51);
    QVERIFY(shown.view.first_visible_row() + shown.view.visible_row_count() > 51);
    QTest::keyClick(&shown.view, Qt::Key_PageUp);
    QCOMPARE(shown.view.active_row(), 51 - shown.view.visible_row_count());

    // The last row has one cell: End still goes to the last header column,
    // and there is nothing to copy.
    shown.view.set_active_cell(51, 0);
    QTest::keyClick(&shown.view, Qt::Key_End);
    QCOMPARE(shown.view.active_col(), 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(&shown.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  }

  void clicksPickTheCellUnderThePointer() {
    Shown shown("h,i\n1,2\n3,4\n5,6\n");
    const int header = shown.view.header_h();
    const int column_1 = shown.text_rect(0, 1).center().x();
    shown.click(column_1, header - 1);
    QCOMPARE(shown.view.active_row(), 1);
    QCOMPARE(shown.view.active_col(), 0);
    shown.click(column_1, header);
    QCOMPARE(shown.view.active_row(), 1);
    QCOMPARE(shown.view.active_col(), 1);
    shown.click(shown.text_rect(0, 0).center().x(), header + shown.view.row_h() + 1);
    QCOMPARE(shown.view.active_row(), 2);
    shown.click(column_1, shown.view.viewport()->height() - 2);
    QCOMPARE(shown.view.active_row(), 3);
    // Right of the last column nothing changes.
    shown.click(shown.view.gutter_w() + shown.view.col_x().back() + 5, header + 1);
    QCOMPARE(shown.view.active_row(), 3);
    QCOMPARE(shown.view.active_col(), 1);
  }

  void paintsTheHeaderGutterAndColouredColumns() {
    Shown shown("name,qty,note\nbolt,12,\"a\nb\"\nnut,7,plain\n");
    const QImage image = shown.grab();
    const int header = shown.view.header_h();
    QCOMPARE(image.pixelColor(shown.view.gutter_w() + 2, 2), tokens().chrome2);
    QCOMPARE(image.pixelColor(2, 2), tokens().chrome2);
    // The header's bottom line in borderStrong, blended over chrome2.
    QVERIFY(image.pixelColor(shown.view.viewport()->width() - 2, header - 1) != tokens().chrome2);
    QCOMPARE(image.pixelColor(shown.view.viewport()->width() - 2, header - 2), tokens().chrome2);

    // Row 1 is active: its band, its gutter number in the text colour.
    const QRect gutter_row(0, header, shown.view.gutter_w() - CsvTableView::kGutterNumberInset, shown.view.row_h());
    QCOMPARE(image.pixelColor(1, header + 1), composed({tokens().bg, tokens().activeLine}));
    QVERIFY(nearest(image, gutter_row, tokens().text) < 40);
    QVERIFY(nearest(image, gutter_row.translated(0, shown.view.row_h()), tokens().gutter) < 40);
    // Numbers from 1: the first gutter cell shows the same ink as "1".
    const QImage one = reference(image.size(), shown.view.font(), gutter_row, Qt::AlignRight, QStringLiteral("1"),
                                 tokens().text);
    QCOMPARE(image.copy(gutter_row), one.copy(gutter_row));

    for (int c = 0; c < 3; ++c)
      QVERIFY2(nearest(image, shown.text_rect(1, c), tokens().rainbow[std::size_t(c)]) < 40, qPrintable(QString::number(c)));
    const int row_2 = header + shown.view.row_h() + 5;
    QCOMPARE(image.pixelColor(shown.text_rect(1, 0).right() + CsvTableView::kCellPadding + 1, row_2),
             composed({tokens().bg, tokens().border}));
    // The accent marker at the active cell's left edge.
    QCOMPARE(image.pixelColor(shown.text_rect(0, 0).left() - CsvTableView::kCellPadding, header + 5),
             composed({tokens().bg, tokens().activeLine, tokens().accent}));

    // qty is numeric: right-aligned in the rows, left in the header.
    QVERIFY(shown.model.column_is_numeric(1));
    const QRect qty_row = shown.text_rect(1, 1);
    QVERIFY(ink(image, qty_row, tokens().bg).right() >= qty_row.right() - 1);
    const QRect qty_header = shown.text_rect(-1, 1);
    QVERIFY(ink(image, qty_header, tokens().chrome2).left() <= qty_header.left() + 1);
    const QRect name_row = shown.text_rect(1, 0);
    QVERIFY(ink(image, name_row, tokens().bg).left() <= name_row.left() + 1);
  }

  void aLineBreakShowsAsASpaceAndIsCopied() {
    Shown shown("n\n\"a\nb\"\n");
    QCOMPARE(shown.model.row_cells(1), (std::vector<std::string>{"a\nb"}));
    const QRect cell = shown.text_rect(0, 0);
    const QImage expected = reference(shown.view.viewport()->size(), shown.view.font(), cell, Qt::AlignLeft,
                                      QStringLiteral("a b"), tokens().rainbow[0]);
    QCOMPARE(shown.grab().copy(cell), expected.copy(cell));
    shown.view.copy_active_cell();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\nb"));
  }
};

KIV_APP_TEST_MAIN(CsvTableViewTest)
#include "CsvTableViewTest.moc"
