/*
 * Checks that a widget's restyle callback runs at once while the widget is visible, and is put off
 * to its next show while it is hidden. The tests switch the mode of the shared ThemeManager and
 * count callbacks or compare style sheets, with bare widgets first and then with real banners
 * inside a hidden parent.
 */
#include <QWidget>
#include <memory>

#include "AppTest.h"
#include "app/theme/ThemeManager.h"
#include "app/widgets/ExternalChangeBanner.h"
#include "app/widgets/RecoveryBanner.h"
#include "app/widgets/ThemeWhenShown.h"

using kiv_app::ThemeManager;
using kiv_app::ThemeMode;
using kiv_app::ThemeWhenShown;

namespace {

// Flips whichever mode is set, so each call is a real change and no test depends on the mode an
// earlier one left.
void switch_mode() {
  ThemeManager& manager = ThemeManager::instance();
  manager.setMode(manager.mode() == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
}

}  // namespace

class ThemeWhenShownTest : public QObject {
  Q_OBJECT

 private slots:
  void visibleWidgetsRestyleAtOnceHiddenOnesOnceAtTheirShow() {
    QWidget widget;
    int calls = 0;
    new ThemeWhenShown(&widget, [&calls] { ++calls; });
    switch_mode();
    QCOMPARE(calls, 0);
    widget.show();
    QCOMPARE(calls, 1);
    widget.hide();
    widget.show();
    QCOMPARE(calls, 1);

    switch_mode();
    QCOMPARE(calls, 2);

    widget.hide();
    // Three changes while hidden add up to one callback at the next show.
    for (int i = 0; i < 3; ++i) switch_mode();
    QCOMPARE(calls, 2);
    widget.show();
    QCOMPARE(calls, 3);
  }

  void aBannerInAHiddenTabRestylesWhenTheTabShows() {
    // A background tab hides its banners with itself; they were never hidden on their own.
    QWidget tab;
    auto* external = new kiv_app::ExternalChangeBanner(&tab);
    auto* recovery = new kiv_app::RecoveryBanner(&tab);
    external->showChange(QStringLiteral("a.txt"));
    recovery->show_failed();
    const QString external_sheet = external->styleSheet();
    const QString recovery_sheet = recovery->styleSheet();
    switch_mode();
    switch_mode();
    // The number of switches must be odd: after an even one the restyled sheet would equal the old
    // one and the checks below would fail.
    switch_mode();
    QCOMPARE(external->styleSheet(), external_sheet);
    QCOMPARE(recovery->styleSheet(), recovery_sheet);

    tab.show();
    QVERIFY(external->styleSheet() != external_sheet);
    QVERIFY(recovery->styleSheet() != recovery_sheet);
    kiv_app::ExternalChangeBanner fresh;
    QCOMPARE(external->styleSheet(), fresh.styleSheet());
  }

  void theWatcherDiesWithItsWidget() {
    auto widget = std::make_unique<QWidget>();
    QPointer<ThemeWhenShown> watcher = new ThemeWhenShown(widget.get(), [] {});
    QCOMPARE(watcher->parent(), widget.get());
    widget.reset();
    QVERIFY(watcher.isNull());
    // A switch after the widget's death must not run the dead watcher's callback.
    switch_mode();
  }
};

KIV_APP_TEST_MAIN(ThemeWhenShownTest)
#include "ThemeWhenShownTest.moc"
