/*
 * Checks the popover that lists a document's properties, first by its rows and height, then by its
 * painted colours. The helpers build property sets by hand, so no PDF is loaded, and set_props
 * turns them into rows grouped by separators. The expected heights all follow one sum: 30 for the
 * title area, 22 for each row, 11 for each separator and 8 at the bottom.
 */
#include "AppTest.h"
#include "ViewerTestSupport.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/PdfPropsPopover.h"

using kiv_app::PdfDocProps;
using kiv_app::PdfPropsPopover;
using viewer_test::count_tinted;
using viewer_test::over;
// Lets QtTest carry the struct in a table column and hand it back through QFETCH.
Q_DECLARE_METATYPE(PdfDocProps)

namespace {

// Has values for the second and third group only, and no protection, as for a document without
// metadata.
PdfDocProps pages_and_engine() {
  PdfDocProps props;
  props.pages = "3";
  props.page_size = "216 × 279 mm";
  props.file_size = "4.9 KB";
  props.pdf_version = "1.7";
  props.engine = "Qt PDF 6.4.2";
  props.text_layer = "Yes";
  return props;
}

// Adds the first group and the protection, so that every row and both separators appear.
PdfDocProps everything() {
  PdfDocProps props = pages_and_engine();
  props.title = "Report";
  props.author = "A. Writer";
  props.created = "1/2/24 3:04 PM · Writer";
  props.modified = "1/3/24 9:00 AM";
  props.protection = "None";
  return props;
}

// The labels of the rows, "-" for a separator.
QStringList labels(const PdfPropsPopover& popover) {
  QStringList out;
  for (const PdfPropsPopover::Row& row : popover.rows()) out << (row.separator ? QStringLiteral("-") : row.label);
  return out;
}

}  // namespace

class PdfPropsPopoverTest : public QObject {
  Q_OBJECT

 private slots:
  void listsTheRowsThatHaveValues_data() {
    QTest::addColumn<PdfDocProps>("props");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("height");
    // With no rows only the fixed parts remain: 30 + 8 = 38.
    QTest::newRow("nothing") << PdfDocProps{} << QStringList{} << 38;
    QTest::newRow("no metadata") << pages_and_engine()
                                 << QStringList{"Pages", "Page size", "File size", "PDF version", "-", "Engine",
                                                "Text layer"}
                                 << 30 + 6 * 22 + 11 + 8;
    QTest::newRow("all groups") << everything()
                                << QStringList{"Title",       "Author", "Created", "Modified", "-",
                                               "Pages",       "Page size", "File size", "PDF version", "-",
                                               "Engine",      "Text layer", "Protection"}
                                << 30 + 11 * 22 + 2 * 11 + 8;
    PdfDocProps seven = pages_and_engine();
    seven.protection = "None";
    // 30 + 7 * 22 + 11 + 8 = 203. The empty first group leaves no separator behind.
    QTest::newRow("seven rows, one separator") << seven
                                               << QStringList{"Pages",  "Page size",  "File size", "PDF version", "-",
                                                              "Engine", "Text layer", "Protection"}
                                               << 203;
    PdfDocProps engine_only;
    engine_only.engine = "Qt PDF 6.4.2";
    // A separator stands only between two groups that have rows, so the height is 30 + 22 + 8 =
    // 60.
    QTest::newRow("one group, no separator") << engine_only << QStringList{"Engine"} << 60;
  }
  void listsTheRowsThatHaveValues() {
    QFETCH(PdfDocProps, props);
    QFETCH(QStringList, rows);
    QFETCH(int, height);
    PdfPropsPopover popover(nullptr);
    popover.set_props(props);
    QCOMPARE(labels(popover), rows);
    QCOMPARE(popover.content_height(), height);
    QCOMPARE(popover.height(), height);
    QCOMPARE(popover.width(), 296);
    // This holds for separators as well: they must not carry the accent.
    for (const PdfPropsPopover::Row& row : popover.rows()) QCOMPARE(row.accent, row.label == "Engine");
  }

  void paintsTheTitleAndOnlyTheEngineInTheAccent() {
    const auto& tokens = kiv_app::ThemeManager::instance().tokens();
    PdfPropsPopover popover(nullptr);
    popover.set_props(everything());
    popover.show();
    const QImage image = popover.grab().toImage();
    const QColor panel = over(tokens.panel, Qt::transparent);
    // The title is looked for in the strip above the first row, which ends at 30.
    QVERIFY(count_tinted(image, QRect(12, 8, 272, 22), tokens.textFaint, {panel}) > 30);
    // The engine row is the eleventh line: two separators above it.
    const int engine_top = 30 + 8 * 22 + 2 * 11;
    // The sampled area starts at 112, past the row labels, and ends at 284, which leaves 12 pixels
    // to the right edge. The engine row starts at 30 + 176 + 22 = 228.
    QVERIFY(count_tinted(image, QRect(112, engine_top, 172, 22), tokens.accent, {panel, tokens.text}) > 20);
    QCOMPARE(count_tinted(image, QRect(112, 30, 172, engine_top - 30), tokens.accent, {panel, tokens.text}), 0);
    // The 44 pixels below are the two remaining rows, text layer and protection.
    QCOMPARE(count_tinted(image, QRect(112, engine_top + 22, 172, 44), tokens.accent, {panel, tokens.text}), 0);
  }
};

KIV_APP_TEST_MAIN(PdfPropsPopoverTest)
#include "PdfPropsPopoverTest.moc"
