// The result rows as painted: sizes, the skeleton bar, selection, match
// highlights, badges, the header's chevron, name and folder.
#include "AppTest.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>

#include "app/search/SearchResultDelegate.h"
#include "app/search/SearchResultModel.h"
#include "app/theme/ThemeManager.h"

using namespace kiv_app;
using Model = SearchResultModel;

namespace {

constexpr int kWidth = 300;

// One search hit row as add_line() feeds it to the delegate: `starts` and `lengths` are parallel
// lists, and `loaded` defaults to true so that a test only spells it out for a skeleton row.
struct Line {
  QString text;
  QList<int> starts;
  QList<int> lengths;
  bool loaded = true;
};

struct Header {
  QString name;
  QString dir;
  bool collapsed = false;
  int lines = 3;
};

const QColor kBackground(0, 0, 0);

// True where the two images differ inside `area`.
bool differs_in(const QImage& a, const QImage& b, const QRect& area) {
  // QRect's bottom() and right() name the last pixel inside the rectangle, so both loops must
  // include them.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return true;
  return false;
}

// The bounding box of the pixels that differ from the background in `area`.
QRect ink_in(const QImage& image, const QRect& area) {
  // A null rectangle united with another gives the other, so the first differing pixel starts the
  // box. An area without ink returns the null rectangle.
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y) != kBackground) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

class SearchResultDelegateTest : public QObject {
  Q_OBJECT

  QStandardItemModel model_;
  SearchResultDelegate delegate_;

  // Puts the roles the delegate reads on a plain standard item, so painting is tested without the
  // real result model.
  QModelIndex add_line(const Line& line, int number = 6) {
    auto* item = new QStandardItem;
    item->setData(1, Model::KindRole);
    item->setData(number, Model::LineNumberRole);
    item->setData(line.text, Model::LineTextRole);
    // The lists are wrapped as QList<int> because the delegate gets them back out of a QVariant by
    // type.
    item->setData(QVariant::fromValue(line.starts), Model::MatchStartsRole);
    item->setData(QVariant::fromValue(line.lengths), Model::MatchLengthsRole);
    item->setData(line.loaded, Model::LoadedRole);
    // The model takes ownership of the item here. The index can only be taken afterwards, and it
    // stays valid until init() clears the model.
    model_.appendRow(item);
    return item->index();
  }
  QModelIndex add_header(const Header& header) {
    auto* item = new QStandardItem;
    item->setData(0, Model::KindRole);
    item->setData(header.name, Model::FileNameRole);
    item->setData(header.dir, Model::DirRole);
    item->setData(QStringLiteral("cpp"), Model::SuffixRole);
    item->setData(header.lines, Model::LineCountRole);
    item->setData(header.collapsed, Model::CollapsedRole);
    model_.appendRow(item);
    return item->index();
  }

  // The height comes from sizeHint(), asked with a still empty option, so it depends on the kind
  // of row alone. The width is then forced to kWidth, which the pixel positions in the tests count
  // on.
  QStyleOptionViewItem option(const QModelIndex& index, bool selected = false) const {
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), delegate_.sizeHint(option, index));
    option.rect.setWidth(kWidth);
    option.font = QApplication::font();
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    return option;
  }
  // The row painted at device pixel ratio 1 over `background`.
  QImage paint(const QModelIndex& index, bool selected = false, const QColor& background = kBackground) {
    const QStyleOptionViewItem row = option(index, selected);
    QImage image(row.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    // A new QImage holds undefined pixels. Filling it first makes every pixel the delegate leaves
    // alone equal to the background, which ink_in() depends on.
    image.fill(background);
    QPainter painter(&image);
    delegate_.paint(&painter, row, index);
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
  }
  const ThemeTokens& tokens() const { return ThemeManager::instance().tokens(); }

 private slots:
  // Qt Test calls this before every test function, so the first row a test adds is row 0. The
  // skeleton test needs that, because the bar's width depends on the row number.
  void init() { model_.clear(); }

  void rowsHaveTheirKindsHeight() {
    QStyleOptionViewItem row;
    // The odd height of 5 must be ignored while the width of 180 is passed through, so the two
    // parts of the size can be told apart.
    row.rect = QRect(0, 0, 180, 5);
    QCOMPARE(delegate_.sizeHint(row, add_line({"x", {}, {}})), QSize(180, 22));
    QCOMPARE(delegate_.sizeHint(row, add_header({"a.cpp", ""})), QSize(180, 26));
  }

  void badgesAndTheChevronBand() {
    QCOMPARE(SearchResultDelegate::count_badge(0), QString());
    QCOMPARE(SearchResultDelegate::count_badge(1), QString());
    QCOMPARE(SearchResultDelegate::count_badge(2), "×2");
    QCOMPARE(SearchResultDelegate::count_badge(5), "×5");
    // The row starts at x 40, so the accepted x values 46 to 66 are offsets 6 to 26 from its left
    // edge, both ends included. The y of 99 is one pixel above the row.
    const QRect row(40, 100, 200, 26);
    for (const auto& [x, inside] : {std::pair{46, true}, {66, true}, {45, false}, {67, false}})
      QVERIFY2(SearchResultDelegate::hits_chevron(row, QPoint(x, 110)) == inside, qPrintable(QString::number(x)));
    QVERIFY(!SearchResultDelegate::hits_chevron(row, QPoint(50, 99)));
  }

  void theLineFontIsMonospace() {
    const QFont font = SearchResultDelegate::line_font();
    QCOMPARE(font.pixelSize(), 12);
    const QFontMetrics metrics(font);
    // A narrow and a wide letter with the same advance show that a real fixed-pitch font was
    // found. The highlight test multiplies one advance by a character count and needs this.
    QCOMPARE(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
  }

  void skeletonBarsVaryByRow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("row");
    QTest::addColumn<qreal>("barWidth");
    // The bar's full room is the width less 40, here 300 - 40 = 260, and each row takes its own
    // share of it. At a width of 35 the room would be -5, which must give an empty bar, not a
    // negative one.
    QTest::newRow("row 0: 45 %") << 300 << 0 << 260 * 0.45;
    QTest::newRow("row 1: 82 %") << 300 << 1 << 260 * 0.82;
    QTest::newRow("row 2: 79 %") << 300 << 2 << 260 * 0.79;
    QTest::newRow("too narrow") << 35 << 0 << 0.0;
  }
  void skeletonBarsVaryByRow() {
    QFETCH(int, width);
    QFETCH(int, row);
    QFETCH(qreal, barWidth);
    const QRectF bar = SearchResultDelegate::skeleton_bar(QRect(0, 0, width, 22), row);
    QCOMPARE(bar.left(), 30.0);
    QCOMPARE(bar.top(), 8.0);
    QCOMPARE(bar.height(), 6.0);
    QVERIFY2(qAbs(bar.width() - barWidth) < 1e-9, qPrintable(QString::number(bar.width())));
  }

  void anUnloadedLineDrawsItsBar() {
    const QImage image = paint(add_line({"", {}, {}, false}));
    // The search starts at x 30, where the bar begins, so anything painted left of it does not
    // count. A top of 8 and a height of 6 fill pixel rows 8 to 13, and row 0 gives a width of 260
    // * 0.45 = 117.
    const QRect ink = ink_in(image, QRect(30, 0, kWidth - 30, 22));
    QCOMPARE(ink.top(), 8);
    QCOMPARE(ink.bottom(), 13);
    QVERIFY(qAbs(ink.right() - (30 + 117)) <= 1);
  }

  void aSelectedRowIsFilled() {
    // On a transparent background the pixel keeps the fill's own colour and alpha instead of a
    // blend. Premultiplied storage rounds the channels, hence the small tolerances below.
    const QImage image = paint(add_line({"", {}, {}, false}), true, Qt::transparent);
    // This pixel lies above the skeleton bar, which starts at y 8, and left of x 30, so only the
    // row's fill can colour it.
    const QColor fill = image.pixelColor(27, 2);
    const QColor expected = tokens().accentDim;
    QVERIFY2(qAbs(fill.red() - expected.red()) <= 2 && qAbs(fill.green() - expected.green()) <= 2 &&
                 qAbs(fill.blue() - expected.blue()) <= 2 && qAbs(fill.alpha() - expected.alpha()) <= 1,
             qPrintable(fill.name(QColor::HexArgb) + " for " + expected.name(QColor::HexArgb)));
    QCOMPARE(paint(add_line({"", {}, {}, false})).pixelColor(27, 2), kBackground);
  }

  // The second span ends past the 12 characters: only the first is filled.
  void matchesPastTheTextAreNotHighlighted() {
    const QString text = "abcdefghijkl";
    const QImage plain = paint(add_line({text, {}, {}}));
    // The spans cover characters 0 to 2 and 10 to 13, but the text ends at character 11.
    const QImage marked = paint(add_line({text, {0, 10}, {3, 4}}));
    const int advance = QFontMetrics(SearchResultDelegate::line_font()).horizontalAdvance('a');
    // The highlight of the first span is three advances wide from the text's left edge at x 30.
    // The check after it skips one more pixel, since the edge of the fill may spill over the
    // boundary.
    QVERIFY(differs_in(plain, marked, QRect(30, 0, 3 * advance, 22)));
    // The rest of the text; its two starts also give the row a badge further right.
    QVERIFY(!differs_in(plain, marked, QRect(30 + 3 * advance + 1, 0, 9 * advance, 22)));
  }

  void severalMatchesGetABadge() {
    const QImage none = paint(add_line({"abc", {}, {}}));
    // The three texts differ, so the compared area is kept to the last 60 pixels, which texts this
    // short do not reach.
    const QRect badge_area(kWidth - 60, 0, 60, 22);
    QVERIFY(!differs_in(none, paint(add_line({"abc", {0}, {1}})), badge_area));
    const QImage five = paint(add_line({"a a a a a", {0, 2, 4, 6, 8}, {1, 1, 1, 1, 1}}));
    QVERIFY(differs_in(none, five, badge_area));
    // right() is the last inked pixel, so 289 in a 300 pixel row leaves a margin of 10 pixels.
    QCOMPARE(ink_in(five, badge_area).right(), kWidth - 11);
  }

  void aCollapsedHeaderPointsItsChevronRight() {
    // A 13 by 13 square around the chevron, x 10 to 22 and y 7 to 19, centred on (16, 13), the
    // middle of the 26 pixel header.
    const QRect square(10, 13 - 6, 13, 13);
    const QRect down = ink_in(paint(add_header({"a.cpp", "", false})), square);
    const QRect right = ink_in(paint(add_header({"a.cpp", "", true})), square);
    QVERIFY2(down.width() > down.height(), "expanded: wider than tall");
    QVERIFY2(right.height() > right.width(), "collapsed: taller than wide");
    // The tip, on the middle row, lies right of the square's centre.
    const QImage collapsed = paint(add_header({"a.cpp", "", true}));
    // Only the middle pixel row is searched, where a chevron pointing right has nothing but its
    // tip.
    const QRect tip = ink_in(collapsed, QRect(square.left(), 13, square.width(), 1));
    QVERIFY(tip.left() > square.center().x());
  }

  // A name with room to spare is drawn whole, however its advance rounds.
  void aNameThatFitsIsNotElided() {
    // Size and weight must match what the delegate uses for the name, or the exact image
    // comparison below fails.
    QFont font = QApplication::font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    for (const QString name : {"renderer.cpp", "renderer.h", "notes.md", "MainWindow.cpp", "a.cpp", "Ülkü.txt"}) {
      // A header without a name supplies everything else in the row. Drawing the name over it by
      // hand must then give the same image as the delegate, which an ellipsis or a shifted name
      // would break.
      QImage expected = paint(add_header({"", ""}));
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setFont(font);
      painter.setPen(tokens().text);
      painter.drawText(QRect(44, 0, 200, 26), Qt::AlignLeft | Qt::AlignVCenter, name);
      painter.end();
      QVERIFY2(paint(add_header({name, ""})) == expected, qPrintable(name));
    }
  }

  void aLongNameIsElidedAndHidesTheFolder() {
    const QString long_name = QString(80, 'n') + ".cpp";
    const QImage with_dir = paint(add_header({long_name, "src/app"}));
    // Equal images mean the folder left no pixel at all, not just that it was cut short.
    QCOMPARE(with_dir, paint(add_header({long_name, ""})));
    // The name stops 8 pixels before the badge.
    const QRect badge = ink_in(with_dir, QRect(kWidth - 30, 0, 30, 26));
    const QRect name = ink_in(with_dir, QRect(44, 0, badge.left() - 44, 26));
    QVERIFY(name.right() < badge.left() - 8);
    // The lower bound shows that the elided name still uses the room up to the badge instead of
    // stopping early.
    QVERIFY(name.right() > badge.left() - 40);
    // A short name leaves room for the folder.
    QVERIFY(paint(add_header({"a.cpp", "src/app"})) != paint(add_header({"a.cpp", ""})));
  }
};

KIV_APP_TEST_MAIN(SearchResultDelegateTest)
#include "SearchResultDelegateTest.moc"
