/*
 * Drives a zoom control with simulated clicks in a shown window and compares what it shows with
 * the zoom model it is bound to. Values flow both ways: a change of the model alters the
 * percentage text, the enabled state of the step buttons and the open menu, while clicks on the
 * buttons or in the menu change the model. Opening and closing the menu also swaps the control's
 * style sheet, which is compared as a whole string built from the current theme. The theme manager
 * is shared by the whole process, so a test that switches the mode must put it back.
 */
#include <QFrame>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "AppTest.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/viewers/ZoomControl.h"
#include "app/viewers/ZoomMenu.h"

using kiv_app::FitMode;
using kiv_app::ThemeManager;
using kiv_app::ThemeMode;
using kiv_app::ZoomControl;
using kiv_app::ZoomMenu;
using kiv_app::ZoomModel;

namespace {

// The control in a window beside another button, bound to a model.
struct Shown {
  // Binds the model before the window is shown, then waits for exposure, since the tests send
  // clicks and map positions to the screen.
  Shown() {
    window.setGeometry(100, 100, 400, 300);
    auto* layout = new QVBoxLayout(&window);
    control = new ZoomControl(&window);
    other = new QPushButton(QStringLiteral("Other"), &window);
    layout->addWidget(control);
    layout->addWidget(other);
    control->bind(&model);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }
  // The search covers nested children and yields null for an unknown name. Most callers use the
  // result at once, so the name must match the object name exactly.
  QToolButton* button(const char* name) const { return control->findChild<QToolButton*>(QLatin1String(name)); }

  // Members are destroyed in reverse order: the model goes first, then the window with the control
  // and button it owns. The control must therefore not reach into its model while it is being
  // destroyed.
  QWidget window;
  ZoomModel model;
  ZoomControl* control = nullptr;
  QPushButton* other = nullptr;
};

// The control's sheet as the theme's tokens fill it.
QString expected_sheet(bool open) {
  // The sheets are compared character by character, so a change of spacing or rule order in the
  // control must be repeated here. An open menu alters three values: the outer border and the
  // percentage text take the accent, and the percentage background takes its dim form.
  const auto& t = ThemeManager::instance().tokens();
  return QStringLiteral(
             "QWidget#zoomControl { border:1px solid %1; border-radius:%2px; background:transparent; }"
             "QToolButton#zoomOut, QToolButton#zoomIn { border:none; background:transparent; }"
             "QToolButton#zoomOut:hover, QToolButton#zoomIn:hover { background:%3; }"
             "QToolButton#zoomPct { border:none; background:%4; color:%5; font-family:%6; font-size:11px; "
             "min-width:32px; padding:0 8px; }"
             "QFrame#zoomDiv { color:%7; }")
      .arg(open ? t.accent.name() : kiv_app::css_rgba(t.border), QString::number(t.radius - 1),
           kiv_app::css_rgba(t.accentDim), open ? kiv_app::css_rgba(t.accentDim) : QStringLiteral("transparent"),
           open ? t.accent.name() : t.text.name(), t.mono, kiv_app::css_rgba(t.border));
}

}  // namespace

class ZoomControlTest : public QObject {
  Q_OBJECT

 private slots:
  // Needs no model and no window. Without a focus policy the buttons leave the keyboard focus
  // where it was when they are clicked.
  void buildsItsButtons() {
    ZoomControl control;
    QCOMPARE(control.objectName(), QStringLiteral("zoomControl"));
    QCOMPARE(control.height(), 28);
    for (const char* name : {"zoomOut", "zoomPct", "zoomIn"}) {
      auto* button = control.findChild<QToolButton*>(QLatin1String(name));
      QVERIFY2(button != nullptr, name);
      QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
    // Two dividers separate the three buttons.
    QCOMPARE(control.findChildren<QFrame*>(QStringLiteral("zoomDiv")).size(), 2);
    QCOMPARE(control.findChild<QToolButton*>("zoomOut")->toolTip(), QStringLiteral("Zoom out · Ctrl −"));
    QCOMPARE(control.findChild<QToolButton*>("zoomIn")->toolTip(), QStringLiteral("Zoom in · Ctrl +"));
  }

  // The zoom runs from 50 to 400, and at either end the button that would go past it is disabled.
  // From 50 a click on zoom in gives 60, and a click on zoom out returns to 50.
  void followsTheModel() {
    Shown shown;
    QCOMPARE(shown.button("zoomPct")->text(), QStringLiteral("100%"));
    shown.model.set_zoom(400);
    QCOMPARE(shown.button("zoomPct")->text(), QStringLiteral("400%"));
    QVERIFY(!shown.button("zoomIn")->isEnabled());
    QVERIFY(shown.button("zoomOut")->isEnabled());
    shown.model.set_zoom(50);
    QVERIFY(shown.button("zoomIn")->isEnabled());
    QVERIFY(!shown.button("zoomOut")->isEnabled());
    QTest::mouseClick(shown.button("zoomIn"), Qt::LeftButton);
    QCOMPARE(shown.model.zoom(), 60);
    QTest::mouseClick(shown.button("zoomOut"), Qt::LeftButton);
    QCOMPARE(shown.model.zoom(), 50);
  }

  void theSheetMarksTheOpenMenu() {
    Shown shown;
    QCOMPARE(shown.control->styleSheet(), expected_sheet(false));
    shown.control->open_menu();
    QVERIFY(shown.control->menu()->isVisible());
    QCOMPARE(shown.control->styleSheet(), expected_sheet(true));
    shown.control->close_menu();
    QCOMPARE(shown.control->styleSheet(), expected_sheet(false));
  }

  // The fit mode is requested first because the model ignores a fit percentage while no fit is
  // set.
  void theMenuOpensUnderTheControlWithTheModelsState() {
    Shown shown;
    shown.model.request_fit(FitMode::Width);
    shown.model.set_fit_percent(130);
    shown.control->open_menu();
    ZoomMenu* menu = shown.control->menu();
    // The menu is 238 wide and its right edge lines up with the control's, so its left is the
    // control's width minus 238. Vertically it starts 6 pixels below the control's 28.
    QCOMPARE(menu->pos(), shown.control->mapToGlobal(QPoint(shown.control->width() - 238, 28 + 6)));
    QCOMPARE(menu->zoom(), 130);
    QCOMPARE(menu->fit(), FitMode::Width);
    // A change while it is open reaches it.
    shown.model.set_zoom(75);
    // Setting a zoom directly also ends the fit, so the open menu must drop its fit mark along
    // with the old percentage.
    QCOMPARE(menu->zoom(), 75);
    QCOMPARE(menu->fit(), FitMode::None);
    // A choice in it goes to the model and closes it.
    QTest::mouseClick(menu, Qt::LeftButton, {}, ZoomMenu::preset_rect(5).center());
    QCOMPARE(shown.model.zoom(), 200);
    QVERIFY(!shown.control->menu_open());
    QCOMPARE(shown.control->styleSheet(), expected_sheet(false));
  }

  void theClickThatClosesTheMenuDoesNotReopenIt() {
    Shown shown;
    QToolButton* pct = shown.button("zoomPct");
    QTest::mouseClick(pct, Qt::LeftButton);
    QVERIFY(shown.control->menu_open());
    QVERIFY(shown.control->menu()->isVisible());
    // The percentage button while open: the press dismisses, the click finds
    // it just closed.
    QTest::mouseClick(pct, Qt::LeftButton);
    QVERIFY(!shown.control->menu_open());
    QVERIFY(shown.control->menu()->isHidden());

    // A click right after a close is taken as part of that close and ignored. Waiting 250 ms
    // outlasts that interval, so the next click opens the menu again.
    QTest::qWait(250);
    QTest::mouseClick(pct, Qt::LeftButton);
    QVERIFY(shown.control->menu_open());
    // Closed from elsewhere, then the button at once: stays closed.
    QTest::mouseClick(shown.other, Qt::LeftButton);
    QVERIFY(!shown.control->menu_open());
    QTest::mouseClick(pct, Qt::LeftButton);
    QVERIFY(!shown.control->menu_open());
    QTest::qWait(250);
    QTest::mouseClick(pct, Qt::LeftButton);
    QVERIFY(shown.control->menu_open());
  }

  void aThemeSwitchRecoloursTheOpenControl() {
    Shown shown;
    shown.control->open_menu();
    auto& themes = ThemeManager::instance();
    // The mode is remembered and the opposite one chosen, so the switch is a real change whichever
    // theme the test starts in.
    const ThemeMode before = themes.mode();
    themes.setMode(before == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    QVERIFY(shown.control->menu()->isVisible());
    QCOMPARE(shown.control->styleSheet(), expected_sheet(true));
    // The expected sheet is built from the tokens after the switch, so the comparison above fails
    // if the control keeps its old colours. This line checks the new accent directly.
    QVERIFY(shown.control->styleSheet().contains(themes.tokens().accent.name()));
    themes.setMode(before);
  }
};

KIV_APP_TEST_MAIN(ZoomControlTest)
#include "ZoomControlTest.moc"
