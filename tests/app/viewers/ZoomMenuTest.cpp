/*
 * Checks the zoom menu by itself, with no control or model: its fixed geometry, its choice of
 * preset, its reaction to presses and keys, and its painting. Clicks aim at the rectangles the
 * menu's static functions return, and a recorder turns the resulting signals into an ordered list
 * of texts. While shown, the menu filters events meant for other widgets; it swallows Escape but
 * lets an outside press through, and both close it. The painting tests grab the menu as an image
 * and compare pixels with colours mixed from the theme's tokens.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "AppTest.h"
#include "ViewerTestSupport.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/ZoomMenu.h"

using kiv_app::FitMode;
using kiv_app::ThemeManager;
using kiv_app::ZoomMenu;
using viewer_test::count_near;
using viewer_test::count_tinted;
using viewer_test::halfway;
using viewer_test::distance;
using viewer_test::KeyCounter;
using viewer_test::over;

namespace {

// Every signal of a menu, in the order they came.
struct Recorder {
  // The connections name no receiver object, so they last as long as the menu and keep a pointer
  // to this recorder. It must not be copied or moved, and the menu must not emit once it is gone.
  explicit Recorder(ZoomMenu& menu) {
    QObject::connect(&menu, &ZoomMenu::stepUp, [this] { log << "stepUp"; });
    QObject::connect(&menu, &ZoomMenu::stepDown, [this] { log << "stepDown"; });
    QObject::connect(&menu, &ZoomMenu::actualSize, [this] { log << "actualSize"; });
    // The argument becomes part of the text, so one list comparison checks signal, value and order
    // together, as in "preset 75" or "fit 1".
    QObject::connect(&menu, &ZoomMenu::presetChosen, [this](int p) { log << QString("preset %1").arg(p); });
    QObject::connect(&menu, &ZoomMenu::fitChosen, [this](FitMode m) { log << QString("fit %1").arg(int(m)); });
    QObject::connect(&menu, &ZoomMenu::dismissed, [this] { log << "dismissed"; });
  }
  QStringList log;
};

}  // namespace

class ZoomMenuTest : public QObject {
  Q_OBJECT

 private slots:
  // The numbers are written out so that a shift of one block shows up in the blocks below it.
  void hasItsFixedGeometry() {
    ZoomMenu menu;
    QCOMPARE(menu.size(), QSize(238, 227));
    QCOMPARE(menu.sizeHint(), QSize(238, 227));
    QCOMPARE(ZoomMenu::total_height(), 227);
    // Three rows of 27 start at y 5, 32 and 59 and end at 86, which leaves 4 pixels before the
    // divider at 90.
    QCOMPARE(ZoomMenu::top_row_rect(0), QRect(0, 5, 238, 27));
    QCOMPARE(ZoomMenu::top_row_rect(2), QRect(0, 59, 238, 27));
    QCOMPARE(ZoomMenu::div1_y(), 90);
    // Cells are 33 wide with a gap of 3, so they repeat every 36 pixels: the sixth starts at 10 +
    // 5 * 36 = 190.
    QCOMPARE(ZoomMenu::preset_rect(0), QRect(10, 98, 33, 22));
    QCOMPARE(ZoomMenu::preset_rect(5), QRect(190, 98, 33, 22));
    QCOMPARE(ZoomMenu::div2_y(), 128);
    // The two fit rows fill 133 to 187, again 4 pixels short of the divider at 191.
    QCOMPARE(ZoomMenu::fit_row_rect(0), QRect(0, 133, 238, 27));
    QCOMPARE(ZoomMenu::fit_row_rect(1), QRect(0, 160, 238, 27));
    QCOMPARE(ZoomMenu::div3_y(), 191);
    QCOMPARE(ZoomMenu::footer_top(), 200);
  }

  // 175 lies 25 from both 150 and 200, and the lower preset wins. 62 is 12 from 50 and 13 from 75,
  // while 63 is the other way round. A zoom beyond the last preset, such as 400, picks the last
  // one.
  void picksTheNearestPreset_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("preset");
    QTest::newRow("exact") << 100 << 100;
    QTest::newRow("87 is 12 from 75") << 87 << 75;
    QTest::newRow("112 is 12 from 100") << 112 << 100;
    QTest::newRow("tie 175") << 175 << 150;
    QTest::newRow("tie 62") << 62 << 50;
    QTest::newRow("63") << 63 << 75;
    QTest::newRow("above the strip") << 400 << 200;
  }
  void picksTheNearestPreset() {
    QFETCH(int, zoom);
    QFETCH(int, preset);
    ZoomMenu menu;
    menu.set_state(zoom, FitMode::None);
    QCOMPARE(ZoomMenu::kPresets[menu.nearest_preset_index()], preset);
  }

  // The preset rows are made from the menu's own table, so a changed preset is tested without an
  // edit here. The fit rows expect the enum's number, as the recorder writes it.
  void aPressOnATargetChoosesAndCloses_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("choice");
    QTest::newRow("zoom in") << ZoomMenu::top_row_rect(0).center() << "stepUp";
    QTest::newRow("zoom out") << ZoomMenu::top_row_rect(1).center() << "stepDown";
    QTest::newRow("actual size") << ZoomMenu::top_row_rect(2).center() << "actualSize";
    for (int i = 0; i < int(ZoomMenu::kPresets.size()); ++i)
      QTest::newRow(qPrintable(QString("preset %1").arg(ZoomMenu::kPresets[i])))
          << ZoomMenu::preset_rect(i).center() << QString("preset %1").arg(ZoomMenu::kPresets[i]);
    QTest::newRow("fit width") << ZoomMenu::fit_row_rect(0).center() << "fit 1";
    QTest::newRow("whole page") << ZoomMenu::fit_row_rect(1).center() << "fit 2";
  }
  void aPressOnATargetChoosesAndCloses() {
    QFETCH(QPoint, point);
    QFETCH(QString, choice);
    ZoomMenu menu;
    Recorder recorder(menu);
    menu.show();
    // The filter must be on exactly while the menu is shown; left on after the close, it would
    // still take Escape from other widgets.
    QVERIFY(menu.filtering());
    QTest::mouseClick(&menu, Qt::LeftButton, {}, point);
    // The choice has to come before the dismissal, and nothing else may be emitted.
    QCOMPARE(recorder.log, QStringList({choice, "dismissed"}));
    QVERIFY(menu.isHidden());
    QVERIFY(!menu.filtering());
  }

  void aPressBetweenTargetsKeepsItOpen_data() {
    QTest::addColumn<QPoint>("point");
    QTest::newRow("first divider") << QPoint(100, 90);
    QTest::newRow("second divider") << QPoint(100, 128);
    QTest::newRow("third divider") << QPoint(100, 191);
    QTest::newRow("footer") << QPoint(100, 210);
    // The first cell covers x 10 to 42 and the second starts at 46, so x 44 falls in the gap
    // between them.
    QTest::newRow("between presets") << QPoint(44, 108);
  }
  void aPressBetweenTargetsKeepsItOpen() {
    QFETCH(QPoint, point);
    ZoomMenu menu;
    Recorder recorder(menu);
    menu.show();
    QTest::mouseClick(&menu, Qt::LeftButton, {}, point);
    QCOMPARE(recorder.log, QStringList());
    QVERIFY(menu.isVisible());
  }

  void escapeAnywhereClosesAndIsConsumed() {
    QWidget window;
    auto* field = new KeyCounter(&window);
    window.show();
    // The menu is a child of the window but lives on the stack. Declared after the window, it is
    // destroyed first and leaves the parent's child list, so the parent does not delete it again.
    ZoomMenu menu(&window);
    Recorder recorder(menu);
    menu.show();
    // The key is sent straight to the field, so the menu must catch it without having the focus.
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(recorder.log, QStringList({"dismissed"}));
    QVERIFY(menu.isHidden());
    QCOMPARE(field->keys, 0);
    // Hidden, the menu no longer takes the key.
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(field->keys, 1);
  }

  void aPressOutsideClosesAndStillReachesItsTarget() {
    QWidget window;
    window.setGeometry(0, 0, 300, 200);
    auto* button = new QPushButton(QStringLiteral("Other"), &window);
    button->setGeometry(10, 10, 100, 30);
    window.show();
    ZoomMenu menu(&window);
    Recorder recorder(menu);
    // The offset of 400, 300 lies beyond the 300 by 200 window, which keeps the menu clear of the
    // button and makes the press an outside one.
    menu.move(window.mapToGlobal(QPoint(400, 300)));
    menu.show();
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(recorder.log, QStringList({"dismissed"}));
    QVERIFY(menu.isHidden());
    // Unlike Escape, the press is not consumed: one click both closes the menu and works the
    // button.
    QCOMPARE(clicked.count(), 1);
  }

  void paintsTheNearestPresetOutlined() {
    const auto& tokens = ThemeManager::instance().tokens();
    ZoomMenu menu;
    menu.set_state(100, FitMode::None);
    menu.show();
    const QImage image = menu.grab().toImage();
    // Index 2 is the preset 100, the exact match for the zoom set above.
    const QRect cell = ZoomMenu::preset_rect(2);
    const QColor panel = over(tokens.panel, Qt::transparent);
    // Inside the cell, clear of its digits: the hover fill over the card.
    QCOMPARE_LE(distance(image.pixelColor(cell.left() + 2, cell.top() + 3), over(tokens.hover, panel)), 3);
    // Its top edge: the border over a pixel the fill half covers.
    const QColor fill = over(tokens.hover, panel);
    QCOMPARE_LE(distance(image.pixelColor(cell.center().x(), cell.top()), over(tokens.border, halfway(fill, panel))),
                3);
    // A preset that is neither nearest nor hovered shows the bare card.
    const QRect other = ZoomMenu::preset_rect(0);
    QCOMPARE_LE(distance(image.pixelColor(other.left() + 2, other.top() + 3), panel), 3);
  }

  void paintsTheFitModeInAccentWithACheck() {
    const auto& tokens = ThemeManager::instance().tokens();
    ZoomMenu menu;
    menu.set_state(100, FitMode::Page);
    menu.show();
    const QImage image = menu.grab().toImage();
    const QRect page_row = ZoomMenu::fit_row_rect(1);
    const QRect width_row = ZoomMenu::fit_row_rect(0);
    QFont label_font = menu.font();
    label_font.setPixelSize(tokens.uiFont);
    // The label is measured in the font the row is expected to use, because the check mark's place
    // depends on the text's width. With an advance of 70 the check area starts at 36 + 70 + 8 =
    // 114.
    const int advance = QFontMetrics(label_font).horizontalAdvance(QStringLiteral("Whole page"));
    const QRect label(36, page_row.y(), advance, page_row.height());
    const QRect check(36 + advance + 8, page_row.y(), 16, page_row.height());
    const QColor panel = over(tokens.panel, Qt::transparent);
    // Antialiased text has few pixels of the pure colour, so a small count is asked for instead of
    // an exact one.
    QVERIFY(count_near(image, label, tokens.accent, 24) > 10);
    QVERIFY(count_tinted(image, check, tokens.accent, {panel}) > 5);
    // Moved up by one row height, the same area lies in the other fit row, where no check may
    // appear.
    QCOMPARE(count_tinted(image, check.translated(0, -page_row.height()), tokens.accent, {panel, tokens.text}), 0);
    // The other fit row and the commands stay in the plain colours.
    QCOMPARE(count_near(image, width_row.adjusted(0, 2, 0, -2), tokens.accent, 24), 0);
    QCOMPARE(count_near(image, ZoomMenu::top_row_rect(0), tokens.accent, 24), 0);
  }
};

KIV_APP_TEST_MAIN(ZoomMenuTest)
#include "ZoomMenuTest.moc"
