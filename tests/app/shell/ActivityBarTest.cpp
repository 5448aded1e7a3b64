// The activity bar on its own: cell geometry and hit testing, which clicks
// report and highlight, and what its painting shows.
#include <QImage>
#include <QSignalSpy>

#include "AppTest.h"
#include "app/shell/ActivityBar.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

// The expected positions below are worked out from a rail of 48 px, which initTestCase checks
// against the theme. The gear is the last of six cells and stands apart from the five above it.
constexpr int kRail = 48;
constexpr int kBarHeight = 400;
constexpr int kGitIndex = 2;
constexpr int kGearIndex = 5;

const ThemeTokens& tokens() { return ThemeManager::instance().tokens(); }

// How far the square's pixels are from the bar's background, summed over
// its colour channels.
long long ink(const QImage& image, const QRect& square) {
  const QColor background = tokens().chrome;
  long long total = 0;
  for (int y = square.top(); y <= square.bottom(); ++y)
    for (int x = square.left(); x <= square.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      total += std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
               std::abs(pixel.blue() - background.blue());
    }
  return total;
}

// Centres the icon with the same whole-number division in both directions: for cell 1, whose top
// is 52, the middle is x = 47 / 2 = 23 and y = (104 + 47) / 2 = 75.
QRect icon_square(const ActivityBar& bar, int index) {
  const QRect cell = bar.cell_rect(index);
  const int icon = tokens().railIcon;
  return {(kRail - 1) / 2 - icon / 2, (2 * cell.top() + kRail - 1) / 2 - icon / 2, icon, icon};
}

// Compares exactly, so the points must lie inside a filled shape and not on its smoothed edge.
bool is_accent(const QImage& image, int x, int y) { return image.pixelColor(x, y).rgb() == tokens().accent.rgb(); }

}  // namespace

class ActivityBarTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, before the first test. Without the loaded theme the tokens would not hold the sizes
  // and colours used here.
  void initTestCase() {
    ThemeManager::instance().initFromSettings();
    QCOMPARE(tokens().railW, kRail);
  }

  void cellsSitInTheTopRunAndTheGearAtTheBottom() {
    ActivityBar bar;
    bar.resize(kRail, kBarHeight);
    // The run starts 4 px from the top: 4 + 2 * 48 = 100. The gear ends flush with the bottom: 400
    // - 48 = 352. The minimum height of 292 is 4 px, five cells and the gear, so the two cannot
    // overlap.
    QCOMPARE(bar.cell_rect(kGitIndex), QRect(0, 100, kRail, kRail));
    QCOMPARE(bar.cell_rect(kGearIndex), QRect(0, 352, kRail, kRail));
    QCOMPARE(bar.sizeHint(), QSize(kRail, 200));
    QCOMPARE(bar.minimumHeight(), 292);
    QCOMPARE(bar.width(), kRail);

    // Both corners of the git cell count: its last row is 100 + 48 - 1 = 147. Above 4, and between
    // the end of the run at 244 and the gear at 352, nothing is hit.
    QCOMPARE(bar.hit_test({10, 100}), kGitIndex);
    QCOMPARE(bar.hit_test({kRail - 1, 147}), kGitIndex);
    QCOMPARE(bar.hit_test({0, 3}), -1);
    QCOMPARE(bar.hit_test({20, 300}), -1);  // between the top run and the gear
    QCOMPARE(bar.hit_test({20, 352}), kGearIndex);
    QCOMPARE(bar.hit_test({20, kBarHeight - 1}), kGearIndex);
  }

  void clicksReportEnabledItemsAndHighlightAllButTheGear() {
    ActivityBar bar;
    bar.resize(kRail, kBarHeight);
    QSignalSpy activated(&bar, &ActivityBar::activated);
    QCOMPARE(bar.active_id(), QString(ActivityBar::kFiles));

    // The right button works like the left one. takeFirst removes the report, so the later counts
    // of 0 speak of new signals only.
    QTest::mouseClick(&bar, Qt::RightButton, {}, bar.cell_rect(kGitIndex).center());
    QCOMPARE(activated.takeFirst().at(0).toString(), QString(ActivityBar::kGit));
    QCOMPARE(bar.active_id(), QString(ActivityBar::kGit));

    bar.activateItem(QString(ActivityBar::kGear));
    QCOMPARE(activated.takeFirst().at(0).toString(), QString(ActivityBar::kGear));
    QCOMPARE(bar.active_id(), QString(ActivityBar::kGit));

    // Three ways to do nothing: a disabled item, an unknown id and a click into the gap. None of
    // them reports, and the highlight stays on git.
    bar.setItemEnabled(QString(ActivityBar::kBook), false);
    bar.activateItem(QString(ActivityBar::kBook));
    bar.activateItem(QStringLiteral("nothing"));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, {20, 300});
    QCOMPARE(activated.count(), 0);
    QCOMPARE(bar.active_id(), QString(ActivityBar::kGit));

    // setActive moves the highlight without a signal, and an empty id takes it away altogether.
    bar.setActive(QString());
    QCOMPARE(activated.count(), 0);
    QVERIFY(bar.active_id().isEmpty());
  }

  void paintsTheAccentBarOnlyBesideTheActiveEnabledItem() {
    ActivityBar bar;
    bar.resize(kRail, kBarHeight);
    bar.setActive(QString(ActivityBar::kGit));
    QImage image = bar.grab().toImage();
    const int git_top = bar.cell_rect(kGitIndex).top();
    // The bar is 8 px shorter than the cell at either end: it covers rows 8 to 39 of the 48, and
    // row 40 is free again.
    QVERIFY(is_accent(image, 0, git_top + 8));
    QVERIFY(is_accent(image, 1, git_top + kRail - 9));
    QVERIFY(!is_accent(image, 0, git_top + kRail - 8));
    QVERIFY(!is_accent(image, 0, bar.cell_rect(0).top() + 20));

    // Disabling the item hides its bar. The image is a copy, so it has to be grabbed again to show
    // that.
    bar.setItemEnabled(QString(ActivityBar::kGit), false);
    image = bar.grab().toImage();
    QVERIFY(!is_accent(image, 0, git_top + 20));
  }

  void aDisabledItemIsFainterAndTheGearIsDrawn() {
    ActivityBar bar;
    bar.resize(kRail, kBarHeight);
    const QImage enabled = bar.grab().toImage();
    bar.setItemEnabled(QString(ActivityBar::kSearch), false);
    const QImage disabled = bar.grab().toImage();
    const long long before = ink(enabled, icon_square(bar, 1));
    const long long after = ink(disabled, icon_square(bar, 1));
    // Less ink but not none: the disabled icon is fainter, yet still there.
    QVERIFY2(after > 0 && after < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    QVERIFY(ink(enabled, icon_square(bar, kGearIndex)) > 0);
  }

  void drawsABadgeOnlyAboveZero() {
    ActivityBar bar;
    bar.resize(kRail, kBarHeight);
    // The centre is at (34, 112). The points checked lie 5 px to the left of it and above it,
    // within the circle but clear of the digit.
    const QPoint badge_centre(kRail - 14, bar.cell_rect(kGitIndex).top() + 12);
    // The same point must not be accent for 0 or a negative count, which shows that its colour
    // further down comes from the badge.
    for (const int count : {0, -1}) {
      bar.setBadge(QString(ActivityBar::kGit), count);
      QVERIFY2(!is_accent(bar.grab().toImage(), badge_centre.x() - 5, badge_centre.y()), qPrintable(QString::number(count)));
    }
    bar.setBadge(QString(ActivityBar::kGit), 3);
    const QImage image = bar.grab().toImage();
    // The circle's edge away from the digit is plain accent.
    QVERIFY(is_accent(image, badge_centre.x() - 5, badge_centre.y()));
    QVERIFY(is_accent(image, badge_centre.x(), badge_centre.y() - 5));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::ActivityBarTest)
#include "ActivityBarTest.moc"
