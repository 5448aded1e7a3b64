/*
 * Tests the banner that asks what to do when an open file changes or disappears on disk. One
 * banner serves both notices, so the tests switch between them and check that texts and buttons
 * follow. An answer emits its signal while the question is still pending and then hides the
 * banner, whereas the help button leaves it up. The last test reads pixels to check that
 * translucent theme colours are blended with what lies behind them.
 */
#include <QImage>
#include <QSignalSpy>

#include "AppTest.h"
#include "BannerTestSupport.h"
#include "app/theme/ThemeManager.h"
#include "app/widgets/ExternalChangeBanner.h"

using kiv_app::ExternalChangeBanner;
using kiv_app::ThemeManager;

using banner_test::distance;

class ExternalChangeBannerTest : public QObject {
  Q_OBJECT

 private slots:
  // The theme is loaded before the first banner is made, since the last test compares painted
  // pixels with its tokens.
  void initTestCase() { ThemeManager::instance().initFromSettings(); }

  void deletedFilesOfferOnlyToKeep() {
    banner_test::InWindow<ExternalChangeBanner> shown;
    ExternalChangeBanner* banner = shown.banner;
    QPushButton* reload = shown.button(ExternalChangeBanner::kReloadName);
    QVERIFY(banner->isHidden());
    QVERIFY(!banner->is_pending());

    banner->showChange(QStringLiteral("notes.txt"));
    QCOMPARE(shown.text(), QStringLiteral("notes.txt changed on disk"));
    QVERIFY(reload->isVisible());
    QVERIFY(banner->is_pending());

    // Shown straight after a change notice, without hiding in between, so the Reload button has to
    // be taken away from a visible banner. A deleted file has nothing to reload.
    banner->showDeleted(QStringLiteral("notes.txt"));
    QCOMPARE(shown.text(), QStringLiteral("notes.txt deleted on disk"));
    QVERIFY(!reload->isVisible());
    QVERIFY(shown.button(ExternalChangeBanner::kKeepName)->isVisible());
    QVERIFY(shown.button(ExternalChangeBanner::kHelpName)->isVisible());

    // The way back: a change notice after a deletion must bring Reload up again and replace the
    // file name.
    banner->showChange(QStringLiteral("other.txt"));
    QVERIFY(reload->isVisible());
    QCOMPARE(reload->text(), QStringLiteral("Reload"));
    QCOMPARE(shown.button(ExternalChangeBanner::kKeepName)->text(),
             QStringLiteral("Keep my changes"));

    banner->hideBanner();
    QVERIFY(banner->isHidden());
    QVERIFY(!banner->is_pending());
  }

  void answersHideTheBannerAndHelpDoesNot_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("signal_index");
    QTest::addColumn<bool>("stays");
    // signal_index is the position in the list of counts below: 0 for reload, 1 for keep, 2 for
    // help.
    QTest::newRow("reload") << QString(ExternalChangeBanner::kReloadName) << 0 << false;
    QTest::newRow("keep") << QString(ExternalChangeBanner::kKeepName) << 1 << false;
    QTest::newRow("learn more") << QString(ExternalChangeBanner::kHelpName) << 2 << true;
  }
  void answersHideTheBannerAndHelpDoesNot() {
    QFETCH(QString, button);
    QFETCH(int, signal_index);
    QFETCH(bool, stays);
    banner_test::InWindow<ExternalChangeBanner> shown;
    ExternalChangeBanner* banner = shown.banner;
    QSignalSpy reloads(banner, &ExternalChangeBanner::reloadRequested);
    QSignalSpy keeps(banner, &ExternalChangeBanner::keepRequested);
    QSignalSpy helps(banner, &ExternalChangeBanner::learnMoreRequested);
    bool pending_at_signal = false;
    // Runs directly inside the emission, so it records whether the question was pending at that
    // moment and not after the click. The flag starts as false, so a signal that never comes also
    // fails the check.
    const auto note = [&] { pending_at_signal = banner->is_pending(); };
    connect(banner, &ExternalChangeBanner::reloadRequested, this, note);
    connect(banner, &ExternalChangeBanner::keepRequested, this, note);
    connect(banner, &ExternalChangeBanner::learnMoreRequested, this, note);

    banner->showChange(QStringLiteral("notes.txt"));
    // The view points into a temporary byte array that lives until the end of this statement, so
    // it must not be kept for later use.
    QTest::mouseClick(shown.button(QLatin1StringView(button.toLatin1())), Qt::LeftButton);
    const QList<int> counts{int(reloads.count()), int(keeps.count()), int(helps.count())};
    QList<int> expected{0, 0, 0};
    // The whole list is compared, so the click must emit its own signal once and neither of the
    // other two.
    expected[signal_index] = 1;
    QCOMPARE(counts, expected);
    // The owner still sees the question while it answers.
    QVERIFY(pending_at_signal);
    QCOMPARE(banner->isVisible(), stays);
    QCOMPARE(banner->is_pending(), stays);
  }

  void translucentBordersStayTranslucent() {
    // Slate dark draws the bottom border in white at 7 %: a faint line, not a white one.
    banner_test::InWindow<ExternalChangeBanner> shown;
    shown.banner->showChange(QStringLiteral("notes.txt"));
    // Grabbed from the window, so that the banner lies over the window's chrome.
    const QImage image =
        shown.window.grab(shown.banner->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    // One sample near the top left corner gives the fill, and one in the same column on the last
    // row gives the border.
    const QColor fill = image.pixelColor(4, 4);
    const QColor line = image.pixelColor(4, image.height() - 1);
    // Bounded on both sides: above 0 the line can be told from the fill, and below 120 it has not
    // turned into a solid colour.
    QVERIFY2(distance(line, fill) > 0 && distance(line, fill) < 3 * 40,
             qPrintable(fill.name() + " " + line.name()));
    // The wash is the warning colour at 13 % over what lies behind.
    const QColor chrome = ThemeManager::instance().tokens().chrome;
    const QColor warn = ThemeManager::instance().tokens().warn;
    // Blends each channel as 87 parts chrome and 13 parts warning colour. With 20 and 200 that is
    // (1740 + 2600) / 100 = 43 after integer division. The tolerance of 6 below absorbs such
    // rounding.
    const QColor expected((chrome.red() * 87 + warn.red() * 13) / 100,
                          (chrome.green() * 87 + warn.green() * 13) / 100,
                          (chrome.blue() * 87 + warn.blue() * 13) / 100);
    QVERIFY2(distance(fill, expected) <= 6, qPrintable(fill.name() + " " + expected.name()));
  }
};

KIV_APP_TEST_MAIN(ExternalChangeBannerTest)
#include "ExternalChangeBannerTest.moc"
