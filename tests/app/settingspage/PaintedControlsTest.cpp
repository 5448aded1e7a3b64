// The settings page's painted controls: what clicks at exact positions do,
// that setters from code stay silent, dimming, the picker's menu through the
// menu seam, and the size hints in both theme directions.
#include "AppTest.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

#include "app/settingspage/GroupHead.h"
#include "app/settingspage/Picker.h"
#include "app/settingspage/ScrollableMenuStyle.h"
#include "app/settingspage/Segmented.h"
#include "app/settingspage/Slider.h"
#include "app/settingspage/Stepper.h"
#include "app/settingspage/SwatchRow.h"
#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"

using namespace kiv_app;

namespace {

// Measures with the default font at the given pixel size. Expected positions and size hints are
// built from it, so they hold whatever font the machine has.
int advance(const QString& text, int pixels) {
  QFont font;
  font.setPixelSize(pixels);
  return QFontMetrics(font).horizontalAdvance(text);
}

// The x is in the widget's own pixels and the y is its middle, so only the horizontal position
// decides what is hit.
void click(QWidget* widget, int x) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(x, widget->height() / 2)); }

// Answers the next popup menus by choosing the action with `text` (none:
// dismissing), and records what each menu looked like.
struct MenuPlayer {
  // Compared with the action's text as the menu holds it, so an ampersand in an item has to be
  // given doubled.
  QString choose;
  int menus = 0;
  QStringList texts;
  QStringList checked;
  bool scrollable = false;
  QPoint where;
  // Put back by the destructor, so a player affects only the menus opened during its own lifetime.
  modal::MenuAnswerer previous;

  MenuPlayer() {
    // The answerer captures this, so the player must stay where it was built until its destructor
    // has run.
    previous = modal::set_menu_answerer([this](QMenu& menu, const QPoint& at) -> QAction* {
      ++menus;
      where = at;
      // Asked of the menu's own style with the menu as the widget, as Qt does itself; a style set
      // on this menu alone is seen too.
      scrollable = menu.style()->styleHint(QStyle::SH_Menu_Scrollable, nullptr, &menu) != 0;
      QAction* chosen = nullptr;
      // Runs to the end even after a match, because the tests compare the complete list of texts.
      for (QAction* action : menu.actions()) {
        texts.append(action->text());
        if (action->isCheckable() && action->isChecked()) checked.append(action->text());
        if (action->text() == choose) chosen = action;
      }
      return chosen;
    });
  }
  ~MenuPlayer() { modal::set_menu_answerer(previous); }
};

}  // namespace

class PaintedControlsTest : public QObject {
  Q_OBJECT

 private slots:
  // The theme direction belongs to the whole process. Setting it back here also covers a size hint
  // check that fails and returns early.
  void cleanup() { ThemeManager::instance().setDirection(ThemeDirection::slate); }

  void segmentedClicks_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("at");  // offset from the first segment's bound
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("emits");
    // Offset -1 is the last pixel of the first segment and offset 0 the first of the second, so
    // these two rows fix the bound to the pixel.
    QTest::newRow("the selected segment") << 0 << -1 << 0 << false;
    QTest::newRow("the first pixel of the next") << 0 << 0 << 1 << true;
    QTest::newRow("back to the first") << 2 << -10 << 0 << true;
    QTest::newRow("beyond the last bound") << 0 << 1000 << 0 << false;
  }
  void segmentedClicks() {
    QFETCH(int, start);
    QFETCH(int, at);
    QFETCH(int, expected);
    QFETCH(bool, emits);
    Segmented segmented;
    segmented.set_options({QStringLiteral("None"), QStringLiteral("Selection only"), QStringLiteral("All")});
    segmented.set_index(start);
    // The extra 1100 px keep the click 1000 px past the first bound on the widget, though behind
    // its last segment.
    segmented.resize(segmented.sizeHint() + QSize(1100, 0));
    QSignalSpy changed(&segmented, &Segmented::changed);
    // The first segment starts at x 1 and is its text plus 22 px wide. Were "None" 28 px wide, the
    // second would start at x 51, and offset -1 would click 50.
    click(&segmented, 1 + advance(QStringLiteral("None"), 12) + 22 + at);
    QCOMPARE(segmented.index(), expected);
    QCOMPARE(changed.size(), emits ? 1 : 0);
    if (emits) QCOMPARE(changed.first().first().toInt(), expected);
  }

  // Three options allow 0 to 2, and after -1 and 3 the index reads 2. With two options left, 2 is
  // no longer a position and the index falls to 0, while an index that still fits survives new
  // options. None of this may emit.
  void segmentedSettersAreSilentAndCheckRange() {
    Segmented segmented;
    QSignalSpy changed(&segmented, &Segmented::changed);
    segmented.set_options({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    segmented.set_index(2);
    segmented.set_index(-1);
    segmented.set_index(3);
    QCOMPARE(segmented.index(), 2);
    segmented.set_options({QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(segmented.index(), 0);
    segmented.set_index(1);
    segmented.set_options({QStringLiteral("x"), QStringLiteral("y")});
    QCOMPARE(segmented.index(), 1);  // still a valid position
    QCOMPARE(changed.size(), 0);
  }

  void dimmedControlsIgnoreClicksAndShowTheArrow() {
    Segmented segmented;
    segmented.set_options({QStringLiteral("Tabs"), QStringLiteral("Spaces")});
    segmented.resize(segmented.sizeHint());
    Stepper stepper;
    stepper.configure(0, 10, 1, QString());
    stepper.set_value(5);
    stepper.resize(100, 26);
    QSignalSpy segmented_changed(&segmented, &Segmented::changed);
    QSignalSpy stepper_changed(&stepper, &Stepper::changed);
    QCOMPARE(segmented.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(stepper.cursor().shape(), Qt::PointingHandCursor);

    segmented.set_dimmed(true);
    stepper.set_dimmed(true);
    QCOMPARE(segmented.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(stepper.cursor().shape(), Qt::ArrowCursor);
    // Three pixels from the right edge lies in "Spaces", the segment not selected, so an undimmed
    // control would change.
    click(&segmented, segmented.width() - 3);
    click(&stepper, 2);
    click(&stepper, 98);
    QCOMPARE(segmented.index(), 0);
    QCOMPARE(stepper.value(), 5);
    // The two stepper clicks would cancel out, 5 - 1 + 1 being 5 again, so the value alone cannot
    // show that they were ignored. The signal count can.
    QCOMPARE(segmented_changed.size() + stepper_changed.size(), 0);

    segmented.set_dimmed(false);
    stepper.set_dimmed(false);
    QCOMPARE(segmented.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(stepper.cursor().shape(), Qt::PointingHandCursor);
    // The same click as above, now taking effect, which shows that dimming and not the position
    // held it back.
    click(&segmented, segmented.width() - 3);
    QCOMPARE(segmented.index(), 1);
  }

  void stepperClicks_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("expected");
    // 100 px wide: minus in x 0..23, plus in x 76..99, nothing between.
    QTest::newRow("minus, last pixel") << 1 << 5 << 23 << 4;
    QTest::newRow("between, first pixel") << 1 << 5 << 24 << 5;
    QTest::newRow("between, last pixel") << 1 << 5 << 75 << 5;
    QTest::newRow("plus, first pixel") << 1 << 5 << 76 << 6;
    // A step of 0 is taken as 1, so 5 becomes 6.
    QTest::newRow("step 0 steps by 1") << 0 << 5 << 90 << 6;
    // 8 + 5 would be 13; the value stops at 10 and still emits once, because it changed.
    QTest::newRow("step 5 stops at the maximum") << 5 << 8 << 90 << 10;
    QTest::newRow("minus at the minimum") << 1 << 0 << 2 << 0;
    QTest::newRow("plus at the maximum") << 1 << 10 << 90 << 10;
  }
  void stepperClicks() {
    QFETCH(int, step);
    QFETCH(int, start);
    QFETCH(int, x);
    QFETCH(int, expected);
    Stepper stepper;
    stepper.configure(0, 10, step, QStringLiteral("px"));
    stepper.set_value(start);
    stepper.resize(100, 26);
    QSignalSpy changed(&stepper, &Stepper::changed);
    click(&stepper, x);
    QCOMPARE(stepper.value(), expected);
    // A click in the gap, or against a bound already reached, leaves the value alone and must be
    // silent.
    QCOMPARE(changed.size(), expected == start ? 0 : 1);
  }

  // Before configure() the upper bound is 100, so 150 becomes 100. Narrowing to 4..24 pulls that
  // down to 24, and -3 then becomes 4. A setter that had to correct its value emits no more than
  // any other.
  void stepperClampsSilently() {
    Stepper stepper;
    QSignalSpy changed(&stepper, &Stepper::changed);
    stepper.set_value(150);
    QCOMPARE(stepper.value(), 100);
    stepper.configure(4, 24, 1, QString());
    QCOMPARE(stepper.value(), 24);
    stepper.set_value(-3);
    QCOMPARE(stepper.value(), 4);
    stepper.configure(0, 600, 0, QString());
    QCOMPARE(stepper.step(), 1);
    QCOMPARE(changed.size(), 0);
  }

  // A value need not be among the items. An empty list leaves it alone, a list that lacks it
  // selects the first item, and a list that holds it keeps it. A caller with a foreign value
  // therefore sets the items first and the value after them.
  void pickerSettersKeepForeignValues() {
    Picker picker;
    QSignalSpy changed(&picker, &Picker::changed);
    picker.set_value(QStringLiteral("No Such Font"));
    picker.set_items({});
    QCOMPARE(picker.value(), QStringLiteral("No Such Font"));
    picker.set_items({QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(picker.value(), QStringLiteral("a"));
    picker.set_value(QStringLiteral("elsewhere"));
    QCOMPARE(picker.value(), QStringLiteral("elsewhere"));
    picker.set_items({QStringLiteral("b"), QStringLiteral("elsewhere")});
    QCOMPARE(picker.value(), QStringLiteral("elsewhere"));
    QCOMPARE(changed.size(), 0);
  }

  void pickerMenu_data() {
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QString>("expected");
    // A single ampersand in an action's text marks a shortcut letter, so the menu shows it doubled
    // while the value keeps the plain item text.
    QTest::newRow("another item") << QStringLiteral("Fira && Code") << QStringLiteral("Fira & Code");
    QTest::newRow("the current item") << QStringLiteral("b") << QString();
    QTest::newRow("dismissed") << QString() << QString();
  }
  void pickerMenu() {
    QFETCH(QString, choose);
    QFETCH(QString, expected);
    QWidget window;
    auto* picker = new Picker(&window);
    picker->set_items({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Fira & Code")});
    picker->set_value(QStringLiteral("b"));
    picker->setGeometry(30, 40, Picker::kWidth, 28);
    window.show();
    // The menu's position is compared in global coordinates, so the window must be on screen
    // before the click.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changed(picker, &Picker::changed);
    // Must exist before the click, or the picker's menu would open with nobody to answer it.
    MenuPlayer player;
    player.choose = choose;
    click(picker, 50);
    QCOMPARE(player.menus, 1);
    QCOMPARE(player.texts, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Fira && Code")}));
    QCOMPARE(player.checked, QStringList{QStringLiteral("b")});
    QVERIFY(player.scrollable);
    // The lower left corner of the picker, which is 28 px high: the menu opens directly below it.
    QCOMPARE(player.where, picker->mapToGlobal(QPoint(0, 28)));
    QCOMPARE(picker->value(), expected.isEmpty() ? QStringLiteral("b") : expected);
    QCOMPARE(changed.size(), expected.isEmpty() ? 0 : 1);
  }

  // With nothing to choose from, the click must not reach the menu seam at all.
  void pickerWithoutItemsOpensNoMenu() {
    Picker picker;
    picker.resize(Picker::kWidth, 28);
    MenuPlayer player;
    click(&picker, 50);
    QCOMPARE(player.menus, 0);
  }

  void scrollableMenuStyleChangesOneHint() {
    ScrollableMenuStyle style;
    QCOMPARE(style.styleHint(QStyle::SH_Menu_Scrollable), 1);
    // Any other hint must come from the application's style unchanged; this one stands for the
    // rest.
    QCOMPARE(style.styleHint(QStyle::SH_Menu_SubMenuPopupDelay),
             QApplication::style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay));
  }

  void sliderValueAtX_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("expected");
    // 50 .. 300 over a 236 px slider: a track of 164 px from x 7.
    QTest::newRow("left of the track") << 0 << 50;
    QTest::newRow("track start") << 7 << 50;
    // 89 - 7 is 82, half of the 164 px track, so the value is 50 + 250 / 2 = 175.
    QTest::newRow("middle") << 89 << 175;
    // 48 - 7 is 41, a quarter of the track: 50 + 62.5 = 112.5, which becomes 113.
    QTest::newRow("half a step rounds away from zero") << 48 << 113;
    QTest::newRow("track end") << 171 << 300;
    QTest::newRow("over the label") << 230 << 300;
  }
  void sliderValueAtX() {
    QFETCH(int, x);
    QFETCH(int, expected);
    Slider slider;
    slider.configure(50, 300, QStringLiteral("%"));
    // No row expects 100, so each click changes the value and must emit exactly once.
    slider.set_value(100);
    slider.resize(slider.sizeHint());
    QCOMPARE(slider.value_at_x(x), expected);
    QSignalSpy changed(&slider, &Slider::changed);
    click(&slider, x);
    QCOMPARE(slider.value(), expected);
    QCOMPARE(changed.size(), expected == 100 ? 0 : 1);
  }

  void sliderDragsAndKeepsItsRange() {
    Slider slider;
    // An empty range is widened by one, so the maximum is always above the minimum and a position
    // can be turned into a value.
    slider.configure(5, 5, QString());
    QCOMPARE(slider.maximum(), 6);
    QCOMPARE(slider.value(), 5);
    // A range of 164 over a 164 px track makes one pixel one unit, so x 57 gives 57 - 7 = 50.
    slider.configure(0, 164, QString());
    slider.set_value(0);
    slider.resize(236, 18);
    QSignalSpy changed(&slider, &Slider::changed);
    // The press lands on the track start, where the value is already 0, so it emits nothing; the
    // one signal counted below is the drag's.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(7, 9));
    // Built by hand to control the held buttons: this move carries the left button and drags,
    // while the later one carries none and must be ignored.
    QMouseEvent drag(QEvent::MouseMove, QPointF(57, 9), slider.mapToGlobal(QPointF(57, 9)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &drag);
    QCOMPARE(slider.value(), 50);
    QMouseEvent hover(QEvent::MouseMove, QPointF(107, 9), slider.mapToGlobal(QPointF(107, 9)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &hover);
    QCOMPARE(slider.value(), 50);
    QCOMPARE(changed.size(), 1);

    // No track: clicks do nothing and every x stands for the value.
    slider.resize(72, 18);
    // 236 px leave a track of 164, so 72 px leave 0. Mapping x over that length would divide by
    // zero, hence the current value for every x.
    QCOMPARE(slider.value_at_x(0), 50);
    QCOMPARE(slider.value_at_x(60), 50);
    click(&slider, 60);
    QCOMPARE(slider.value(), 50);
    QCOMPARE(changed.size(), 1);
  }

  void swatchClicks_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("expected");
    QTest::newRow("the selected one") << 10 << 0;
    // Bands are 29 px wide, so the second starts at 29 and x 28 still belongs to the first. The
    // third starts at 58: 85 is inside it and 88 is past the row.
    QTest::newRow("first pixel of the second band") << 29 << 1;
    QTest::newRow("last pixel of a band misses") << 28 << 0;
    QTest::newRow("last swatch") << 29 * 2 + 27 << 2;
    QTest::newRow("beyond the row") << 29 * 3 + 1 << 0;
  }
  void swatchClicks() {
    QFETCH(int, x);
    QFETCH(int, expected);
    SwatchRow row;
    row.set_colors({QStringLiteral("#4c8dff"), QStringLiteral("#22d3c0"), QStringLiteral("#a07cff")});
    row.resize(200, 28);
    QSignalSpy changed(&row, &SwatchRow::changed);
    click(&row, x);
    QCOMPARE(row.index(), expected);
    QCOMPARE(changed.size(), expected == 0 ? 0 : 1);
  }

  // Index 3 is out of range for three colours and leaves 2 in place. With one colour left, 2 has
  // no swatch and the index falls to 0.
  void swatchSettersAreSilent() {
    SwatchRow row;
    QSignalSpy changed(&row, &SwatchRow::changed);
    row.set_colors({QStringLiteral("#4c8dff"), QStringLiteral("#22d3c0"), QStringLiteral("#a07cff")});
    row.set_index(2);
    row.set_index(3);
    QCOMPARE(row.index(), 2);
    row.set_colors({QStringLiteral("#4c8dff")});
    QCOMPARE(row.index(), 0);
    QCOMPARE(changed.size(), 0);
  }

  void sizeHints_data() {
    QTest::addColumn<bool>("graphite");
    QTest::newRow("slate") << false;
    QTest::newRow("graphite") << true;
  }
  void sizeHints() {
    QFETCH(bool, graphite);
    ThemeManager::instance().setDirection(graphite ? ThemeDirection::graphite : ThemeDirection::slate);
    const int tall = graphite ? 24 : 26;

    Segmented segmented;
    // Without options 2 px of width remain, which the longer sum below contains as well.
    QCOMPARE(segmented.sizeHint(), QSize(2, tall));
    segmented.set_options({QStringLiteral("LF"), QStringLiteral("CRLF"), QStringLiteral("CR")});
    const int options = advance(QStringLiteral("LF"), 12) + advance(QStringLiteral("CRLF"), 12) +
                        advance(QStringLiteral("CR"), 12);
    QCOMPARE(segmented.sizeHint(), QSize(options + 3 * 22 + 2 + 2, tall));

    Stepper stepper;
    stepper.configure(0, 600, 5, QStringLiteral("s"));
    // The width follows the widest value with its unit, "600s", not the current one, so the
    // control does not change size while stepping. That text gets at least 26 px, and 66 px are
    // added.
    QCOMPARE(stepper.sizeHint(), QSize(std::max(advance(QStringLiteral("600s"), 13), 26) + 66, tall));
    stepper.configure(1, 4, 1, QString());
    // "4" is narrower than 26 px, so the lower limit applies and the width is 92.
    QCOMPARE(stepper.sizeHint(), QSize(26 + 66, tall));

    QCOMPARE(Picker().sizeHint(), QSize(188, graphite ? 26 : 28));
    QCOMPARE(Slider().sizeHint(), QSize(236, 18));
    SwatchRow swatches;
    QCOMPARE(swatches.sizeHint(), QSize(20, 28));
    swatches.set_colors({QStringLiteral("#000000"), QStringLiteral("#ffffff")});
    // Two bands of 29 px less the last pixel: 2 * 29 - 1 = 57.
    QCOMPARE(swatches.sizeHint(), QSize(57, 28));
  }

  void groupHeadIsUpperCaseInTheDimColour() {
    // The label comes without a parent, so its caller owns it and the pointer deletes it here.
    std::unique_ptr<QLabel> head(make_group_head(QStringLiteral("Display")));
    QCOMPARE(head->text(), QStringLiteral("DISPLAY"));
    QVERIFY(!head->parent());
    // Only the start of the style sheet is compared; whatever follows the font size may change
    // freely.
    QVERIFY(head->styleSheet().startsWith(
        QStringLiteral("color:%1; font-size:11px;").arg(ThemeManager::instance().tokens().textDim.name())));
  }
};

KIV_APP_TEST_MAIN(PaintedControlsTest)
#include "PaintedControlsTest.moc"
