/*
 * Checks that modal dialogs and popup menus can be answered by a callback instead of a user. A
 * test installs an answerer, runs the dialog or menu through kiv_app::modal, and puts the previous
 * answerer back. Without one, the call logs a critical message and returns a rejection or a null
 * action. The last test checks the private home folder that the test programs run in.
 */
#include "AppTest.h"

#include "app/shell/Modal.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

class ModalTest : public QObject {
  Q_OBJECT

 private slots:
  void answererClicksAButtonAndItsResultComesBack() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Close"), QStringLiteral("Close anyway?"),
                    QMessageBox::Yes | QMessageBox::No);
    QString seen_title;
    auto previous = kiv_app::modal::set_answerer([&](QDialog& dialog) {
      seen_title = dialog.windowTitle();
      auto& message_box = static_cast<QMessageBox&>(dialog);
      // Clicking sets both the clicked button and the dialog's result, which for a standard button
      // is its own value.
      message_box.button(QMessageBox::No)->click();
      return dialog.result();
    });
    const int answer = kiv_app::modal::exec(box);
    // Restored before the comparisons: a failing QCOMPARE returns at once and would leave an
    // answerer holding references to dead locals.
    kiv_app::modal::set_answerer(std::move(previous));
    QCOMPARE(seen_title, QStringLiteral("Close"));
    QCOMPARE(answer, int(QMessageBox::No));
    QCOMPARE(box.clickedButton(), box.button(QMessageBox::No));
  }

  void unansweredDialogIsRejected() {
    QDialog dialog;
    // Must come before the call; the test also fails if the message never appears. The quotes are
    // empty because the dialog has no title.
    QTest::ignoreMessage(QtCriticalMsg, "unanswered modal dialog \"\"");
    QCOMPARE(kiv_app::modal::exec(dialog), int(QDialog::Rejected));
  }

  void menuAnswererPicksAnActionWithoutTriggeringIt() {
    QMenu menu(QStringLiteral("Row"));
    QAction* keep = menu.addAction(QStringLiteral("Keep"));
    QAction* drop = menu.addAction(QStringLiteral("Drop"));
    int triggered = 0;
    connect(drop, &QAction::triggered, this, [&] { ++triggered; });
    QPoint seen_position;
    auto previous = kiv_app::modal::set_menu_answerer([&](QMenu& shown, const QPoint& at) {
      seen_position = at;
      // Index 1 is the second action, Drop.
      return shown.actions().value(1);
    });
    QAction* chosen = kiv_app::modal::exec_menu(menu, QPoint(12, 34));
    kiv_app::modal::set_menu_answerer(std::move(previous));
    QCOMPARE(chosen, drop);
    QVERIFY(chosen != keep);
    QCOMPARE(seen_position, QPoint(12, 34));
    // Choosing only returns the action, so the caller of exec_menu() has to act on the result
    // itself.
    QCOMPARE(triggered, 0);
  }

  void unansweredMenuIsDismissed() {
    QMenu menu(QStringLiteral("Row"));
    menu.addAction(QStringLiteral("Keep"));
    QTest::ignoreMessage(QtCriticalMsg, "unanswered popup menu \"Row\"");
    QCOMPARE(kiv_app::modal::exec_menu(menu, QPoint()), static_cast<QAction*>(nullptr));
  }

  void homeIsIsolated() {
    const QByteArray home = qgetenv("HOME");
    QVERIFY(home.startsWith("/tmp/kiv-test-"));
    // Cuts the last four characters off HOME: from "/tmp/kiv-test-a/home" that leaves
    // "/tmp/kiv-test-a/", which each of these paths must start with.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
      QVERIFY2(qgetenv(variable).startsWith(home.left(home.size() - 4)), variable);
  }
};

KIV_APP_TEST_MAIN(ModalTest)
#include "ModalTest.moc"
