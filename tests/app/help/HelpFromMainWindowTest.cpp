/*
 * Opens the help the way a user does, by F1 in the find bar and by the recovery banner's help
 * button, and checks which target the help window then shows. Each test gets a fresh main window
 * with a new document from init, and cleanup removes both windows so that the next test cannot
 * find an old help window.
 */
#include <QAbstractButton>

#include <memory>

#include "AppTest.h"
#include "app/editor/EditorWidget.h"
#include "app/help/HelpResourceRoot.h"
#include "app/help/HelpWindow.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/RecoveryBanner.h"

using namespace kiv_app::help;
using kiv_app::MainWindow;

namespace {

// Searches the application's top-level widgets, as the tests hold no pointer to the help window;
// null when none is open.
HelpWindow* the_help_window() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<HelpWindow*>(widget)) return window;
  return nullptr;
}

}  // namespace

class HelpFromMainWindowTest : public QObject {
  Q_OBJECT

  ScopedHelpResourceRoot root{QStringLiteral(":/help-fixture")};
  std::unique_ptr<MainWindow> window;

 private slots:
  void init() {
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    window->show();
    window->on_action_new();
    QVERIFY(window->current_editor() != nullptr);
  }
  void cleanup() {
    window.reset();
    // Deleting null does nothing, so this also holds when a test failed before opening the help.
    delete the_help_window();
  }

  void f1InTheFindBarOpensItsArticle() {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->current_editor()->show_find();
    // Focus may arrive only after events are processed, so this polls; the key press needs a
    // widget to go to.
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QVERIFY(the_help_window() != nullptr);
    QCOMPARE(the_help_window()->current_target(), kFindLink);
    QVERIFY(the_help_window()->isVisible());
  }

  void theRecoveryBannersHelpOpensItsHeading() {
    auto* button = window->current_editor()->recovery_banner()->findChild<QAbstractButton*>(
        kiv_app::RecoveryBanner::kHelpName);
    QVERIFY(button != nullptr);
    button->click();
    QVERIFY(the_help_window() != nullptr);
    QCOMPARE(the_help_window()->current_target(), kRecoveryLink);
  }
};

KIV_APP_TEST_MAIN(HelpFromMainWindowTest)
#include "HelpFromMainWindowTest.moc"
