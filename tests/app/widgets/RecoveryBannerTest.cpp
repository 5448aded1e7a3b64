/*
 * Tests the banner that offers to restore unsaved changes from the last session. A table runs
 * through its notices and checks the text of each and whether the apply and beside buttons are
 * visible; discard and help are there for all of them. Unlike a banner that closes on an answer,
 * this one only emits a signal when a button is clicked and stays up until hide_banner() is
 * called.
 */
#include <QSignalSpy>
#include <functional>

#include "AppTest.h"
#include "BannerTestSupport.h"
#include "app/widgets/RecoveryBanner.h"

using kiv_app::RecoveryBanner;

using ShowCall = std::function<void(RecoveryBanner&)>;
// Lets a callable be stored as a column of the test table, so each row can bring its own call with
// its own arguments.
Q_DECLARE_METATYPE(ShowCall)

class RecoveryBannerTest : public QObject {
  Q_OBJECT

 private slots:
  void everyNoticeSaysWhatHappened_data() {
    QTest::addColumn<ShowCall>("show");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("apply");
    QTest::addColumn<bool>("beside");
    // For a free text, the one flag decides over both buttons together.
    QTest::newRow("with, offered")
        << ShowCall([](RecoveryBanner& b) { b.show_with(QStringLiteral("Own text"), true); })
        << "Own text" << true << true;
    QTest::newRow("with, not offered")
        << ShowCall([](RecoveryBanner& b) { b.show_with(QStringLiteral("Own text"), false); })
        << "Own text" << false << false;
    QTest::newRow("conflict, beside")
        << ShowCall([](RecoveryBanner& b) { b.show_conflict(QStringLiteral("a.txt"), true); })
        << "a.txt changed on disk since the last session. Apply its unsaved changes to the new "
           "version?"
        << true << true;
    // The same question as in the row above, but without the offer to open beside: that flag
    // changes neither the text nor the apply button.
    QTest::newRow("conflict, no beside")
        << ShowCall([](RecoveryBanner& b) { b.show_conflict(QStringLiteral("a.txt"), false); })
        << "a.txt changed on disk since the last session. Apply its unsaved changes to the new "
           "version?"
        << true << false;
    // The file name itself looks like a placeholder. If the arguments were filled in one after
    // another, the %3 in the name would be replaced too and the text would start with "a5.txt";
    // the name must come through unchanged.
    QTest::newRow("not applicable") << ShowCall([](RecoveryBanner& b) {
      b.show_not_applicable(QStringLiteral("a%3.txt"), 2, 5);
    }) << "a%3.txt changed on disk: 2 of 5 unsaved changes from the last session no longer fit it."
                                    << false << false;
    // A count of 0 leaves out the bracketed part, while the next row with 3 appends "(not fitting:
    // 3)".
    QTest::newRow("not fitting, no count")
        << ShowCall([](RecoveryBanner& b) { b.show_not_fitting(QStringLiteral("a.txt"), 0); })
        << "a.txt changed on disk: the unsaved changes from the last session no longer fit it."
        << false << false;
    QTest::newRow("not fitting, count")
        << ShowCall([](RecoveryBanner& b) { b.show_not_fitting(QStringLiteral("a.txt"), 3); })
        << "a.txt changed on disk: the unsaved changes from the last session no longer fit it "
           "(not fitting: 3)."
        << false << false;
    QTest::newRow("base missing") << ShowCall([](RecoveryBanner& b) {
      b.show_base_missing(QStringLiteral("a.txt"));
    }) << "a.txt was deleted: the unsaved changes from the last session have nothing to apply to."
                                  << false << false;
    // Here the file is absent but the text can still be restored, so both buttons are offered,
    // unlike in the row above, where the changes have nothing to apply to.
    QTest::newRow("file missing")
        << ShowCall([](RecoveryBanner& b) { b.show_file_missing(QStringLiteral("a.txt")); })
        << "a.txt does not exist. Restore the unsaved text from the last session? Saving it "
           "creates the file."
        << true << true;
    QTest::newRow("failed") << ShowCall([](RecoveryBanner& b) { b.show_failed(); })
                            << "The unsaved changes from the last session could not be restored."
                            << false << false;
  }
  void everyNoticeSaysWhatHappened() {
    QFETCH(ShowCall, show);
    QFETCH(QString, text);
    QFETCH(bool, apply);
    QFETCH(bool, beside);
    banner_test::InWindow<RecoveryBanner> shown;
    QVERIFY(shown.banner->isHidden());
    // Start from a notice that offers everything, so that each call sets both.
    shown.banner->show_with(QStringLiteral("x"), !apply);
    show(*shown.banner);
    QVERIFY(shown.banner->isVisible());
    QCOMPARE(shown.text(), text);
    QCOMPARE(shown.button(RecoveryBanner::kApplyName)->isVisible(), apply);
    QCOMPARE(shown.button(RecoveryBanner::kBesideName)->isVisible(), beside);
    // Discard and help do not depend on the notice, so they have no column in the table.
    QVERIFY(shown.button(RecoveryBanner::kDiscardName)->isVisible());
    QVERIFY(shown.button(RecoveryBanner::kHelpName)->isVisible());
  }

  void buttonsAnswerAndLeaveTheBannerUp() {
    banner_test::InWindow<RecoveryBanner> shown;
    RecoveryBanner* banner = shown.banner;
    QSignalSpy applies(banner, &RecoveryBanner::applyRequested);
    QSignalSpy besides(banner, &RecoveryBanner::besideRequested);
    QSignalSpy discards(banner, &RecoveryBanner::discardRequested);
    QSignalSpy helps(banner, &RecoveryBanner::learnMoreRequested);
    // This notice with true shows all four buttons, so each of them can be clicked below.
    banner->show_conflict(QStringLiteral("a.txt"), true);
    for (const QLatin1StringView name : {RecoveryBanner::kApplyName, RecoveryBanner::kBesideName,
                                         RecoveryBanner::kDiscardName, RecoveryBanner::kHelpName}) {
      // All four clicks go to the same banner without showing it again, so a button that hid it
      // would fail the check on the next line.
      QTest::mouseClick(shown.button(name), Qt::LeftButton);
      QVERIFY(banner->isVisible());
    }
    // Compared after all the clicks: each signal came exactly once, so no button emitted a second
    // signal besides its own.
    QCOMPARE(QList<qsizetype>({applies.count(), besides.count(), discards.count(), helps.count()}),
             QList<qsizetype>({1, 1, 1, 1}));
    QCOMPARE(shown.button(RecoveryBanner::kBesideName)->text(), QStringLiteral("Open beside"));
    // Hiding is a separate call, left to whoever handles the answers.
    banner->hide_banner();
    QVERIFY(banner->isHidden());
  }
};

KIV_APP_TEST_MAIN(RecoveryBannerTest)
#include "RecoveryBannerTest.moc"
