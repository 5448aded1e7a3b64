/*
 * Tests the banner that tells why a file or its unsaved changes were not opened. The notices share
 * one text and one restore button, which belongs only to unsaved changes that were skipped, so the
 * tests alternate between notices and watch that button. Both closing and restoring hide the
 * banner, but only restoring emits a signal. The last test checks that its style follows the theme
 * without the banner being shown.
 */
#include <QSignalSpy>

#include "AppTest.h"
#include "BannerTestSupport.h"
#include "app/theme/ThemeManager.h"
#include "app/widgets/QuarantineBanner.h"

using kiv_app::QuarantineBanner;
using kiv_app::ThemeManager;

class QuarantineBannerTest : public QObject {
  Q_OBJECT

 private slots:
  void onlyUnrestoredChangesOfferRestoreAnyway() {
    banner_test::InWindow<QuarantineBanner> shown;
    QuarantineBanner* banner = shown.banner;
    QPushButton* restore = shown.button(QuarantineBanner::kRestoreName);
    QVERIFY(banner->isHidden());
    QVERIFY(!banner->is_shown());

    // One step of the sequence: the call to make, the text it must show and whether the restore
    // button must be visible.
    struct Notice {
      std::function<void()> show;
      QString text;
      bool restore;
    };
    // The recovery notice comes before each of the others, so every other notice has to hide a
    // button that was just visible, and the recovery notice has to bring it back.
    const QList<Notice> notices{
        {[&] { banner->showSkippedRecovery(QStringLiteral("a.txt")); },
         "Unsaved changes to a.txt not restored: the app crashed on them", true},
        {[&] { banner->showSkipped(QStringLiteral("dump.bin")); },
         "dump.bin not opened: the app crashed on it", false},
        {[&] { banner->showSkippedRecovery(QStringLiteral("a.txt")); },
         "Unsaved changes to a.txt not restored: the app crashed on them", true},
        {[&] { banner->showSkippedBinary(QStringLiteral("blob.dat")); },
         "blob.dat not opened: looks binary, and no plugin accepts it", false},
        {[&] { banner->showSkippedRecovery(QStringLiteral("a.txt")); },
         "Unsaved changes to a.txt not restored: the app crashed on them", true},
        {[&] { banner->show_text(QStringLiteral("Three files were not opened")); },
         "Three files were not opened", false},
    };
    for (const Notice& notice : notices) {
      notice.show();
      QCOMPARE(shown.text(), notice.text);
      QVERIFY(banner->isVisible());
      QVERIFY(banner->is_shown());
      QCOMPARE(restore->isVisible(), notice.restore);
      QVERIFY(shown.button(QuarantineBanner::kCloseName)->isVisible());
    }
  }

  void closeHidesAndRestoreAnswers() {
    banner_test::InWindow<QuarantineBanner> shown;
    QuarantineBanner* banner = shown.banner;
    QSignalSpy restores(banner, &QuarantineBanner::restoreRequested);
    banner->showSkipped(QStringLiteral("dump.bin"));
    QTest::mouseClick(shown.button(QuarantineBanner::kCloseName), Qt::LeftButton);
    QVERIFY(banner->isHidden());
    QVERIFY(!banner->is_shown());
    QCOMPARE(restores.count(), 0);

    banner->showSkippedRecovery(QStringLiteral("a.txt"));
    // Starts as true, so a handler that never runs fails the test. The banner must already be
    // hidden when the signal arrives, which leaves the receiver free to show another notice at
    // once.
    bool shown_at_signal = true;
    connect(banner, &QuarantineBanner::restoreRequested, this,
            [&] { shown_at_signal = banner->is_shown() || banner->isVisible(); });
    QTest::mouseClick(shown.button(QuarantineBanner::kRestoreName), Qt::LeftButton);
    QCOMPARE(restores.count(), 1);
    QVERIFY(!shown_at_signal);
  }

  void restylesAtOnceEvenWhileHidden() {
    QuarantineBanner banner;
    const QString before = banner.styleSheet();
    // A style sheet selector writes the :: of a C++ namespace as --, so the rule applies to this
    // class.
    QVERIFY(before.startsWith(QStringLiteral("kiv_app--QuarantineBanner {")));
    // No colour may be written in the #rrggbb form, which carries no alpha.
    QVERIFY(!before.contains(QLatin1Char('#')));
    ThemeManager::instance().setMode(kiv_app::ThemeMode::light);
    QVERIFY(banner.styleSheet() != before);
    // Going back to dark must give the first style sheet again; this holds when the test starts in
    // dark mode.
    ThemeManager::instance().setMode(kiv_app::ThemeMode::dark);
    QCOMPARE(banner.styleSheet(), before);
  }
};

KIV_APP_TEST_MAIN(QuarantineBannerTest)
#include "QuarantineBannerTest.moc"
