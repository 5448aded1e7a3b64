// The update dialog over the program's service (a local server behind it):
// what each state shows, when opening it checks, and what closing cancels.
#include "AppTest.h"

#include "TestUpdateServiceInstance.h"
#include "app/shell/Version.h"
#include "app/updates/UpdateDialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

using namespace kiv_app::updates;
using namespace update_service_fixtures;
using namespace Qt::StringLiterals;

namespace {

// What a user would see of the dialog at one moment, taken by shown() so that tests compare plain
// values.
struct Shown {
  QString text;
  QString primary;  // "" when hidden
  QString secondary;
  bool bar = false;
  bool primary_enabled = true;
};

// Asks isHidden and not isVisible, because several tests never show the dialog: children of an
// unshown window are not visible, yet isHidden still tells whether the dialog hid them itself. The
// parts are found by object name, so renaming one in the dialog breaks this.
Shown shown(const UpdateDialog& dialog) {
  const auto* primary = dialog.findChild<QPushButton*>(u"udPrimary"_s);
  const auto* secondary = dialog.findChild<QPushButton*>(u"udSecondary"_s);
  return {dialog.findChild<QLabel*>(u"udText"_s)->text(), primary->isHidden() ? QString() : primary->text(),
          secondary->isHidden() ? QString() : secondary->text(),
          !dialog.findChild<QProgressBar*>(u"udProgress"_s)->isHidden(), primary->isEnabled()};
}

// The server's answers for each kind of feed the cases need.
void serve(const QString& kind) {
  ScriptedHttpServer& server = instance_server();
  // Begins with the answers of a normal update, and a kind then replaces at most one of them.
  // "newer" matches none of the conditions below and so keeps the normal answers.
  serve_update(server, asset_bytes());
  const QString url = server.url(kAssetPath).toString();
  // The answer never completes, so a check stays in Checking until it is cancelled.
  if (kind == u"stalled feed") server.serve(kFeedRoute, {200, "{}", 0, 0, 0});
  if (kind == u"same version") server.serve(kFeedRoute, {200, feed_for(QLatin1String(kiv_app::kApplicationVersion), url, "a")});
  if (kind == u"newer system") {
    // The version is newer but asks for a system version of 99.0, so the service ends in UpToDate
    // with a requirement to show.
    server.serve(kFeedRoute, {200, feed_for(kNewVersion, url, asset_bytes(), current_platform_id(), u"99.0"_s)});
  }
  if (kind == u"down") server.serve(kFeedRoute, {500, "down"});
  // Stops after 1000 of the 4000 bytes, which holds a download at 25%.
  if (kind == u"stalled file") server.serve(kAssetPath, {200, asset_bytes(), 0, 0, 1000});
}

}  // namespace

// Building the dialog can itself start a check, so each test sets the server's answers, and the
// service's state where it matters, before constructing one.
class UpdateDialogTest : public QObject {
  Q_OBJECT

 public slots:
  void open_url(const QUrl& url) { opened << url; }

 private slots:
  // The service is shared by all tests and data rows, and a stalled check or download left by one
  // would otherwise run on into the next.
  void init() { reset_instance(); }

  void isBuiltAsNamed() {
    // Opening the dialog from Idle starts a check; the stalled feed keeps it pending while the
    // fixed properties are read.
    serve(u"stalled feed"_s);
    UpdateDialog dialog;
    QCOMPARE(dialog.windowTitle(), u"Update"_s);
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.minimumWidth(), 420);
    QVERIFY(dialog.findChild<QLabel*>(u"udText"_s)->wordWrap());
    const auto* bar = dialog.findChild<QProgressBar*>(u"udProgress"_s);
    // The range of 0 to 100 lets the service's percentage serve as the bar's value unchanged.
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
  }

  // Opening checks from Idle, UpToDate and Failed, where a new answer may differ. It does not from
  // Available, Downloading, Ready and Installing, where a check would disturb an update already
  // found.
  void eachStateShowsItsTextAndButtons_data() {
    QTest::addColumn<QString>("served");
    QTest::addColumn<State>("before");  // the service's state when the dialog opens
    QTest::addColumn<bool>("install_possible");
    QTest::addColumn<bool>("checks");   // opening it starts a check
    QTest::addColumn<State>("after");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("secondary");
    const QString version = QLatin1String(kiv_app::kApplicationVersion);
    QTest::newRow("checking") << u"stalled feed"_s << State::Idle << true << true << State::Checking
                              << u"Checking for updates…"_s << QString() << u"Cancel"_s;
    QTest::newRow("up to date") << u"same version"_s << State::UpToDate << true << true << State::UpToDate
                                << u"The latest version is already installed — %1."_s.arg(version) << QString()
                                << u"Close"_s;
    QTest::newRow("system too old") << u"newer system"_s << State::Idle << true << true << State::UpToDate
                                    << u"Version 2.0 requires glibc 99.0 or later."_s << QString() << u"Close"_s;
    // The size comes from the asset's 4000 bytes: 4000 / 1024 = 3.906, shown as 3.91 KiB.
    QTest::newRow("available") << u"newer"_s << State::Available << true << false << State::Available
                               << u"Version 2.0 is available · 3.91 KiB"_s << u"Download"_s << u"Later"_s;
    // Differs from the row above only in install_possible, which changes the first button and
    // leaves the text alone.
    QTest::newRow("available, no install here")
        << u"newer"_s << State::Available << false << false << State::Available
        << u"Version 2.0 is available · 3.91 KiB"_s << u"Open Download Page"_s << u"Later"_s;
    QTest::newRow("downloading") << u"stalled file"_s << State::Downloading << true << false << State::Downloading
                                 << u"Downloading version 2.0…"_s << QString() << u"Cancel"_s;
    QTest::newRow("ready") << u"newer"_s << State::Ready << true << false << State::Ready
                           << u"Version 2.0 is ready to install. The application will close and start again "
                              "automatically, already updated."_s
                           << u"Install and Restart"_s << u"Later"_s;
    QTest::newRow("installing") << u"newer"_s << State::Installing << true << false << State::Installing
                                << u"Installation is already underway. The application will close shortly and "
                                   "start again automatically, already updated."_s
                                << QString() << u"Close"_s;
    // The text stops at the bracket because the error detail follows it; the test compares only
    // the beginning.
    QTest::newRow("failed") << u"down"_s << State::Failed << true << true << State::Failed
                            << u"Could not reach the update server ("_s << u"Retry"_s << u"Close"_s;
  }
  void eachStateShowsItsTextAndButtons() {
    QFETCH(QString, served);
    QFETCH(State, before);
    QFETCH(bool, install_possible);
    QFETCH(bool, checks);
    QFETCH(State, after);
    QFETCH(QString, text);
    QFETCH(QString, primary);
    QFETCH(QString, secondary);
    serve(served);
    instance_recorder().install_possible = install_possible;
    UpdateService& service = UpdateService::instance();
    // init has already left the service in Idle, so only the other states have to be reached.
    if (before != State::Idle) QVERIFY(reach(service, before));
    // Created after reach, so it records only the changes that opening the dialog causes and not
    // those on the way to the starting state.
    QSignalSpy changes(&service, &UpdateService::stateChanged);

    UpdateDialog dialog;
    // Compared before the event loop runs again, so the check must start within the constructor.
    // The test for an empty list also guards the access to the first signal.
    QCOMPARE(!changes.isEmpty() && changes[0][0].value<State>() == State::Checking, checks);
    QTRY_COMPARE(service.state(), after);
    QTRY_VERIFY2(shown(dialog).text.startsWith(text), qPrintable(shown(dialog).text));
    QCOMPARE(shown(dialog).primary, primary);
    QCOMPARE(shown(dialog).secondary, secondary);
    QCOMPARE(shown(dialog).bar, after == State::Downloading);
    if (after == State::Downloading) {
      // Compared with the service's own figure and not a fixed 25, since the first bytes may still
      // be arriving at this point.
      QCOMPARE(dialog.findChild<QProgressBar*>(u"udProgress"_s)->value(), service.last_percent());
    }
  }

  void theButtonsDriveTheService() {
    serve(u"down"_s);
    UpdateDialog dialog;
    QTRY_COMPARE(UpdateService::instance().state(), State::Failed);
    // Changes the answers while the failed dialog stays open, so Retry finds an update whose file
    // then stalls.
    serve(u"stalled file"_s);
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"udPrimary"_s), Qt::LeftButton);  // Retry
    QTRY_COMPARE(shown(dialog).primary, u"Download"_s);
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"udPrimary"_s), Qt::LeftButton);
    // The download starts within the click and needs no wait, unlike the check before it, which
    // depends on the server's answer.
    QCOMPARE(UpdateService::instance().state(), State::Downloading);
    QVERIFY(shown(dialog).bar);
    QTRY_VERIFY(dialog.findChild<QProgressBar*>(u"udProgress"_s)->value() == 25);  // 1000 of 4000 bytes
  }

  void closingCancelsOnlyWhatIsUnderWay_data() {
    QTest::addColumn<QString>("served");
    QTest::addColumn<State>("before");
    QTest::addColumn<State>("after");
    // Opening the dialog moves the service from Idle to Checking, so ending in Idle shows that
    // closing cancelled that check.
    QTest::newRow("checking") << u"stalled feed"_s << State::Idle << State::Idle;
    QTest::newRow("downloading") << u"stalled file"_s << State::Downloading << State::Idle;
    // A found update is not work in progress, so closing the dialog must keep it.
    QTest::newRow("available") << u"newer"_s << State::Available << State::Available;
  }
  void closingCancelsOnlyWhatIsUnderWay() {
    QFETCH(QString, served);
    QFETCH(State, before);
    QFETCH(State, after);
    serve(served);
    if (before != State::Idle) QVERIFY(reach(UpdateService::instance(), before));
    UpdateDialog dialog;
    dialog.show();
    // Escape makes a QDialog reject itself, the same way out as its Cancel button would normally
    // take.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(UpdateService::instance().state(), after);
  }

  void theDownloadPageOpensInTheBrowserAndCloses() {
    serve(u"newer"_s);
    instance_recorder().install_possible = false;
    QVERIFY(reach(UpdateService::instance(), State::Available));
    // Set only around the click and removed before the comparisons, as a failing QCOMPARE returns
    // at once and would leave the handler in place.
    QDesktopServices::setUrlHandler(u"https"_s, this, "open_url");
    UpdateDialog dialog;
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"udPrimary"_s), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(u"https"_s);
    QCOMPARE(opened, QList<QUrl>{download_page_url()});
    // Opening the page counts as accepting, which sets it apart from closing with Escape.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
  }

 private:
  // Only the download page test fills and reads this list, so init has no need to empty it.
  QList<QUrl> opened;
};

KIV_APP_TEST_MAIN(UpdateDialogTest)
#include "UpdateDialogTest.moc"
