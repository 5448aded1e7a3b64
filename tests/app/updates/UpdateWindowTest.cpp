// The main window's share of self-update: the ready pill, the dialog it
// opens, the install step with its question about unsaved tabs, the
// settings page's request, and closing while the installer waits.
#include "AppTest.h"

#include "TestUpdateServiceInstance.h"
#include "app/editor/EditorWidget.h"
#include "app/selftest/SelfTest.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppRestart.h"
#include "app/shell/Modal.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StartUp.h"
#include "app/updates/UpdateDialog.h"
#include "editor/document/Document.h"

#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <memory>

using namespace kiv_app::updates;
using namespace update_service_fixtures;
using namespace Qt::StringLiterals;

namespace kiv_app {

namespace {

QToolButton* pill(MainWindow& window) { return window.findChild<QToolButton*>(u"updatePill"_s); }

// Inserts straight into the new tab's document, which is enough to raise the question about
// unsaved changes when the window installs.
void make_dirty_tab(MainWindow& window) {
  window.on_action_new();
  window.current_editor()->document()->insert(0, "unsaved", 1);
}

}  // namespace

// The cases share the one UpdateService instance, so a window built after the service has reached
// a state must pick that state up. Qt Test runs the slots in the order they are declared, which
// the last case depends on.
class UpdateWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A question about unsaved changes, not their quiet keeping.
    SettingsStore::instance().setValue(settings::kSessionKeepUnsaved, false);
    // The window starts the scheduler; no automatic check may cut in.
    SettingsStore::instance().setValue(settings::kUpdatesAuto, false);
  }
  // Runs before each test, so no case inherits the state or recorded calls of the one before.
  void init() { reset_instance(); }

  void thePillShowsOnlyAReadyUpdate() {
    MainWindow window;
    QVERIFY(window.findChild<QAction*>(u"checkUpdates"_s)->isEnabled());
    UpdateService& service = UpdateService::instance();
    // isHidden() tells whether the pill itself was hidden, so it works although the window is
    // never shown.
    QVERIFY(pill(window)->isHidden());
    ScriptedHttpServer& server = instance_server();
    // A failing feed takes the service through a check to Failed, neither of which may bring up
    // the pill.
    server.serve(kFeedRoute, {500, "down"});
    service.check(Trigger::Manual);
    QVERIFY(pill(window)->isHidden());
    QTRY_COMPARE(service.state(), State::Failed);
    QVERIFY(pill(window)->isHidden());
    serve_update(server, asset_bytes());
    // Replaces the asset reply that serve_update() has just set, so this must come second.
    server.serve(kAssetPath, {200, asset_bytes(), 0, 0, 100});
    QVERIFY(reach(service, State::Downloading));
    QVERIFY(pill(window)->isHidden());
    // The download is cancelled before the plain replies are put back, and the next reach() goes
    // on to Ready.
    service.cancel();
    serve_update(server, asset_bytes());
    QVERIFY(reach(service, State::Ready));
    QVERIFY(!pill(window)->isHidden());
    QCOMPARE(pill(window)->toolTip(), u"Update 2.0 ready"_s);
    QCOMPARE(pill(window)->text(), u"Update 2.0 ready"_s);

    QStringList asked;
    // The answerer stands in for the user: it gets each modal dialog and returns its result. The
    // previous one is kept and put back after the click.
    const auto previous = modal::set_answerer([&asked](QDialog& dialog) {
      asked << dialog.windowTitle();
      return int(QDialog::Rejected);
    });
    pill(window)->click();
    modal::set_answerer(previous);
    QCOMPARE(asked, QStringList{u"Update"_s});
    QCOMPARE(service.state(), State::Ready);  // Later: nothing changed

    // Called on the service directly, not through the window, so the pill must follow the state
    // change by itself.
    service.install_and_restart();
    QCOMPARE(service.state(), State::Installing);
    QVERIFY(pill(window)->isHidden());
  }

  // The answerer is entered twice, one call inside the other. Clicking the dialog's primary button
  // starts the install, which asks about the unsaved tab through the same answerer; Cancel there
  // returns to the click, and the button is read afterwards.
  void aCancelledSaveLeavesTheDialogReady() {
    serve_update(instance_server(), asset_bytes());
    QVERIFY(reach(UpdateService::instance(), State::Ready));
    MainWindow window;
    make_dirty_tab(window);
    QStringList asked;
    // Starts as true, so the check below fails if the question is never reached.
    bool second_request_installed = true;
    QString primary_text;
    bool primary_enabled = false;
    const auto previous = modal::set_answerer([&](QDialog& dialog) {
      asked << dialog.windowTitle();
      if (auto* update = qobject_cast<UpdateDialog*>(&dialog)) {
        auto* primary = update->findChild<QPushButton*>(u"udPrimary"_s);
        primary->click();
        primary_text = primary->text();
        primary_enabled = primary->isEnabled();
        return int(QDialog::Rejected);
      }
      // A second install request while this question is open does nothing.
      second_request_installed = window.install_update();
      return int(QMessageBox::Cancel);
    });
    window.on_action_check_updates();
    modal::set_answerer(previous);
    // Exactly two titles: the second install request must not have opened another question.
    QCOMPARE(asked, (QStringList{u"Update"_s, u"Unsaved changes"_s}));
    QVERIFY(!second_request_installed);
    QCOMPARE(primary_text, u"Install and Restart"_s);
    QVERIFY(primary_enabled);
    QCOMPARE(UpdateService::instance().state(), State::Ready);
    // The install was never handed on, so cancelling leaves nothing to undo.
    QVERIFY(instance_recorder().installed.isEmpty());
  }

  // The same nested path as above, but the question is answered with Discard, so the install goes
  // ahead.
  void anInstallClosesTheDialogAndTheWindowWithoutAsking() {
    serve_update(instance_server(), asset_bytes());
    QVERIFY(reach(UpdateService::instance(), State::Ready));
    MainWindow window;
    make_dirty_tab(window);
    QStringList asked;
    // Neither Accepted nor Rejected, so a dialog that never sets its result is noticed.
    int dialog_result = -1;
    const auto previous = modal::set_answerer([&](QDialog& dialog) {
      asked << dialog.windowTitle();
      if (auto* update = qobject_cast<UpdateDialog*>(&dialog)) {
        update->findChild<QPushButton*>(u"udPrimary"_s)->click();
        // Read straight after the click: the install itself must have accepted the dialog before
        // the answerer returns.
        dialog_result = update->result();
        return dialog_result;
      }
      return int(QMessageBox::Discard);
    });
    window.on_action_check_updates();
    QCOMPARE(asked, (QStringList{u"Update"_s, u"Unsaved changes"_s}));
    QCOMPARE(dialog_result, int(QDialog::Accepted));
    QCOMPARE(UpdateService::instance().state(), State::Installing);
    QCOMPARE(instance_recorder().quits, 1);

    // A fresh unsaved tab would normally raise the question again. With the service Installing,
    // close() must succeed without it, so the count of titles stays at two while the answerer is
    // still in place.
    make_dirty_tab(window);
    window.show();
    QVERIFY(window.close());
    QCOMPARE(asked.size(), 2);
    modal::set_answerer(previous);
  }

  void afterTheLoopAnInstallEndsTheWindowWithoutARelaunch() {
    // The process id in the name keeps test runs at the same time from meeting each other.
    const QString name = u"kiv-update-test-%1"_s.arg(QCoreApplication::applicationPid());
    SingleInstance primary(name);
    QVERIFY(primary.startPrimary());
    auto window = std::make_unique<MainWindow>();
    // Neither a restart nor an install is pending at this call, so the window must survive it.
    relaunch_if_armed(primary, window);
    QVERIFY(window);  // nothing to do yet

    serve_update(instance_server(), asset_bytes());
    QVERIFY(reach(UpdateService::instance(), State::Installing));
    // The window is passed as the owning pointer, so the call can destroy it and leave the pointer
    // null.
    relaunch_if_armed(primary, window);
    QVERIFY(!window);
    // The first instance is still in scope here, so the name can only be free because the call
    // above released it.
    SingleInstance later(name);
    QVERIFY(!later.sendToRunning({}));  // the name is free for the new version
    QVERIFY(!app_restart::armed());
  }

  void theSettingsPageRequestDownloadsThenInstalls() {
    serve_update(instance_server(), asset_bytes());
    QVERIFY(reach(UpdateService::instance(), State::Available));
    MainWindow window;
    // One request covers both steps: the state is Downloading at once, and the install follows
    // with no further call.
    window.on_update_requested();
    QCOMPARE(UpdateService::instance().state(), State::Downloading);
    QTRY_COMPARE(UpdateService::instance().state(), State::Installing);
    QCOMPARE(instance_recorder().installed.size(), 1);
  }

  // A self-test window leaves the update service alone: it follows none of
  // its states. Last, since the self-test's profile stays for the rest of
  // the process.
  void aSelfTestWindowLeavesTheServiceAlone() {
    // Must come before the window is built, as the window is what has to notice the self-test.
    QVERIFY(self_test::isolate_profile());
    MainWindow window;
    serve_update(instance_server(), asset_bytes());
    QVERIFY(reach(UpdateService::instance(), State::Ready));
    // In an ordinary window the same Ready state shows the pill.
    QVERIFY(pill(window)->isHidden());
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::UpdateWindowTest)
#include "UpdateWindowTest.moc"
