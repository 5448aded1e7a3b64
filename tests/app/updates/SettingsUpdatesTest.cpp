// The Updates category of the settings page over the program's update
// service (a local server behind it): the button's caption and the status
// line in every state, what the button does, and the automatic-check rows.
#include "AppTest.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <memory>

#include "../settingspage/SettingsPageTestSupport.h"
#include "TestUpdateServiceInstance.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/Segmented.h"
#include "app/settingspage/SettingsView.h"
#include "app/widgets/ToggleSwitch.h"

using namespace update_service_fixtures;

namespace kiv_app {

namespace {

// initTestCase installs this as the updates probe of the settings view, so the probe answers yes
// in each test here.
bool yes() { return true; }

// Uses the default locale and local time zone at run time, so expected texts match on a machine
// with other regional settings.
QString local_time(qint64 ms) { return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat); }

}  // namespace

// Each test first prepares the server, the stored settings and the service, then builds the view
// with show_updates. The service is one static object shared by all tests, so init has to bring it
// back to Idle, while the view lives only for one test.
class SettingsUpdatesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SettingsView> view;
  // Filled by open_url and emptied by init, so a test can compare the whole list instead of
  // looking for one entry.
  QList<QUrl> opened;  // what the desktop was asked to open

  // Looks the control up again on each call, so no pointer outlives its view. It needs
  // show_updates to have run, because view is null until then.
  QWidget* button() const { return settings_page_test::control_of(view->page_widget, "Current version"); }
  QString caption() const { return button()->findChild<QLabel*>("settingsResetText")->text(); }
  QString status() const {
    return settings_page_test::control<QLabel>(view->page_widget, "Last checked")->text();
  }
  // Sends the release without a press, straight to the button, and returns once it is handled, so
  // callers can compare the service's state on the next line. Qt drops mouse events for a disabled
  // widget, which is what the second release in theRowsFollowTheService relies on.
  void release_button() const {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(button(), &release);
  }
  // The recorder is set before the view is built, so the view finds the wanted answer from its
  // first look at the service.
  void show_updates(bool install = true) {
    instance_recorder().install_possible = install;
    view = std::make_unique<SettingsView>();
    view->show_category("updates");
    QVERIFY(button());
  }

 public slots:
  // Has to stay a slot with this name: QDesktopServices calls it by the string given in
  // initTestCase.
  void open_url(const QUrl& url) { opened.append(url); }

 private slots:
  void initTestCase() {
    SettingsView::set_updates_probe(&yes);
    // From here on https addresses land in open_url and no browser starts. The handler points at
    // this object, so cleanupTestCase removes it again.
    QDesktopServices::setUrlHandler("https", this, "open_url");
  }
  void cleanupTestCase() { QDesktopServices::unsetUrlHandler("https"); }
  void init() {
    QSettings().clear();
    opened.clear();
    reset_instance();
  }
  void cleanup() {
    // The view goes before the next init resets the service, so no old view is left to react to
    // that reset.
    view.reset();
  }

  // The percentage only shows while downloading, and the suffix is what follows the time of the
  // last check. The time column is in milliseconds since the epoch, with 0 for no check so far.
  void captionAndStatusOfEachState_data() {
    QTest::addColumn<updates::State>("state");
    QTest::addColumn<int>("percent");
    QTest::addColumn<qint64>("checked");
    QTest::addColumn<QString>("min_system");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("suffix");
    using updates::State;
    const qint64 t = 1'700'000'000'000;
    QTest::newRow("idle") << State::Idle << 0 << t << "" << "" << "Check now" << "";
    QTest::newRow("checking") << State::Checking << 0 << t << "" << "" << "Checking…" << "";
    QTest::newRow("up to date") << State::UpToDate << 0 << t << "" << "" << "Check now" << "";
    // The state is UpToDate as in the row above; the non-empty system requirement alone adds the
    // suffix.
    QTest::newRow("system too old") << State::UpToDate << 0 << t << "glibc 99.0" << "" << "Check now"
                                    << " · version 2.0 requires glibc 99.0 or later";
    QTest::newRow("available") << State::Available << 0 << t << "" << "" << "Update" << " · version 2.0 available";
    QTest::newRow("downloading") << State::Downloading << 37 << t << "" << "" << "Downloading… 37%" << "";
    QTest::newRow("ready") << State::Ready << 100 << t << "" << "" << "Update" << " · version 2.0 ready to install";
    QTest::newRow("installing") << State::Installing << 100 << t << "" << "" << "Update" << "";
    // An empty failure text gives the general wording, while the next row's "disk full" takes its
    // place.
    QTest::newRow("failed, no message") << State::Failed << 0 << t << "" << "" << "Check now" << " · check failed";
    // The cast is needed because QTest checks each value against its column's type, and a plain 0
    // is an int, not a qint64.
    QTest::newRow("failed before any check") << State::Failed << 0 << qint64(0) << "" << "disk full" << "Check now"
                                             << " · disk full";
  }
  void captionAndStatusOfEachState() {
    QFETCH(updates::State, state);
    QFETCH(int, percent);
    QFETCH(qint64, checked);
    QFETCH(QString, min_system);
    QFETCH(QString, failure);
    QFETCH(QString, caption);
    QFETCH(QString, suffix);
    QCOMPARE(SettingsView::update_caption(state, percent), caption);
    // With a time of 0 and the failure "disk full" the expected line is "never checked · disk
    // full"; with a real time the formatted time comes first instead.
    const QString when = checked < 1 ? QStringLiteral("never checked") : local_time(checked);
    QCOMPARE(SettingsView::update_status(state, checked, "2.0", min_system, failure), when + suffix);
  }

  void theRowsFollowTheService() {
    // The order matters: serve_update sets the answers for a normal update, and the next line then
    // replaces the feed's answer alone.
    serve_update(instance_server(), asset_bytes());
    instance_server().serve(kFeedRoute, {200, "{}", 0, 0, 0});  // a check that never ends
    show_updates();
    QCOMPARE(caption(), QStringLiteral("Check now"));
    QCOMPARE(status(), QStringLiteral("never checked"));
    QVERIFY(button()->isEnabled());
    QCOMPARE(button()->cursor().shape(), Qt::PointingHandCursor);

    release_button();  // Idle: a manual check
    QCOMPARE(UpdateService::instance().state(), State::Checking);
    QCOMPARE(caption(), QStringLiteral("Checking…"));
    QVERIFY(!button()->isEnabled());
    QCOMPARE(button()->cursor().shape(), Qt::ArrowCursor);
    release_button();  // disabled: nothing
    // The state changes within the click, but the request reaches the server through the event
    // loop, so it has to be waited for.
    QTRY_COMPARE(instance_server().requests_for(kFeedRoute), 1);

    // Nothing newer: the check's time and no suffix.
    UpdateService::instance().cancel();
    // The feed offers the running version itself, which the service must not take for an update.
    instance_server().serve(kFeedRoute,
                            {200, feed_for(QLatin1String(KIV_VERSION), instance_server().url(kAssetPath).toString(), "a")});
    // Started on the service and not through the button, so the rows must follow changes that come
    // from elsewhere.
    UpdateService::instance().check(Trigger::Manual);
    QTRY_COMPARE(UpdateService::instance().state(), State::UpToDate);
    QCOMPARE(caption(), QStringLiteral("Check now"));
    QCOMPARE(status(), local_time(UpdateService::instance().last_check_ms()));

    // A download rewrites the caption on each progress step.
    serve_update(instance_server(), asset_bytes());
    // Sends 1000 of the 4000 bytes, so the caption settles at 1000 / 4000 = 25%. It has to come
    // after serve_update, which sets the full answer for the same route.
    instance_server().serve(kAssetPath, {200, asset_bytes(), 0, 0, 1000});  // stalls at a quarter
    QVERIFY(reach(UpdateService::instance(), State::Downloading));
    QTRY_COMPARE(caption(), QStringLiteral("Downloading… 25%"));
    QVERIFY(!button()->isEnabled());
  }

  void anAvailableUpdateInstallsOrOpensTheDownloadPage_data() {
    QTest::addColumn<bool>("in_place");
    QTest::newRow("installs here") << true;
    QTest::newRow("download page") << false;
  }
  void anAvailableUpdateInstallsOrOpensTheDownloadPage() {
    QFETCH(bool, in_place);
    serve_update(instance_server(), asset_bytes());
    // The update is found before the view exists, so the caption must come from the service's
    // present state and not from a change signal.
    QVERIFY(reach(UpdateService::instance(), State::Available));
    show_updates(in_place);
    QCOMPARE(caption(), QStringLiteral("Update"));
    QVERIFY(status().endsWith(QStringLiteral(" · version 2.0 available")));
    QSignalSpy requested(view.get(), &SettingsView::updateRequested);
    release_button();
    // Exactly one of the two ways is taken: the signal once and no address, or no signal and the
    // download page.
    QCOMPARE(requested.count(), in_place ? 1 : 0);
    QCOMPARE(opened, in_place ? QList<QUrl>() : QList<QUrl>{updates::download_page_url()});
    QCOMPARE(UpdateService::instance().state(), State::Available);  // no new check
  }

  void checkFrequencyAndItsDimming() {
    SettingsStore::instance().setValue(QString(settings::kUpdatesAuto), false);
    // The stored form is lower case, as the clicks below show, so "Month" is not recognised and
    // the control falls back to index 1, "Week".
    SettingsStore::instance().setValue(QString(settings::kUpdatesInterval), QStringLiteral("Month"));
    show_updates();
    auto* frequency = settings_page_test::control<Segmented>(view->page_widget, "Check frequency");
    QCOMPARE(frequency->options(), QStringList({"Day", "Week", "Month"}));
    QCOMPARE(frequency->index(), 1);
    QVERIFY(frequency->dimmed());
    auto* automatic = settings_page_test::control<ToggleSwitch>(view->page_widget,
                                                                 "Automatically check for and download updates");
    automatic->click();
    // The dimming follows the switch at once, without the page being built again.
    QVERIFY(!frequency->dimmed());
    QCOMPARE(SettingsStore::instance().value(QString(settings::kUpdatesAuto)).toBool(), true);
    settings_page_test::click_segment(frequency, 2);
    QCOMPARE(SettingsStore::instance().value(QString(settings::kUpdatesInterval)).toString(), QStringLiteral("month"));
    settings_page_test::click_segment(frequency, 0);
    QCOMPARE(SettingsStore::instance().value(QString(settings::kUpdatesInterval)).toString(), QStringLiteral("day"));
    automatic->click();
    QVERIFY(frequency->dimmed());
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::SettingsUpdatesTest)
#include "SettingsUpdatesTest.moc"
