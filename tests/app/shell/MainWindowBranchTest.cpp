/*
 * Opens two files in a real main window and checks that the status bar shows the scripted
 * provider's branch through an edit, drops it on a new tab and shows it again when the first tab
 * returns. The provider is loaded once, before the test, into the plug-in manager that the windows
 * share.
 */
#include "AppTest.h"
#include "app/editor/EditorWidget.h"
#include "app/shell/MainWindow.h"
#include "app/view/TextView.h"
#include "app/widgets/EditorStatusBar.h"
#include "editor/plugins/PluginManager.h"

#include <QFile>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

namespace kiv_app {

// The branch segment of a text tab, from the scripted version-control
// provider in the window's plug-in manager (it reports "main").
class MainWindowBranchTest : public QObject {
  Q_OBJECT

  static QString write(const QTemporaryDir& dir, const QString& name) {
    QFile file(dir.filePath(name));
    // The text is 8 bytes, so a failed open or a short write gives an empty path instead of the
    // name of a half-written file.
    if (!file.open(QIODevice::WriteOnly) || file.write("one\ntwo\n") != 8) return {};
    return file.fileName();
  }

  // Looks at the segments the status bar would build now, so it follows the current tab without
  // waiting for a repaint.
  static bool shows_branch(const MainWindow& window) {
    for (const EditorStatusBar::Seg& segment : window.findChild<EditorStatusBar*>()->build_segments())
      if (segment.text == QStringLiteral("main")) return true;
    return false;
  }

 private slots:
  void initTestCase() { QVERIFY(MainWindow::plugin_manager().load_one(KIV_TEST_VCS_SCRIPT_PLUGIN) != nullptr); }

  void theBranchStaysThroughEditsAndComesBackWithItsTab() {
    QTemporaryDir dir;
    const QString a = write(dir, QStringLiteral("a.txt")), b = write(dir, QStringLiteral("b.txt"));
    MainWindow window;
    window.show();
    QVERIFY(window.open_path(a));
    EditorWidget* editor = window.current_editor();
    // The branch may arrive after the file has opened, so it is polled for before the status bar
    // is read.
    QTRY_COMPARE(editor->branch(), QStringLiteral("main"));
    QVERIFY(shows_branch(window));

    QSignalSpy edited(editor, &DocumentTab::contentChanged);
    QTest::keyClicks(editor->view(), QStringLiteral("x"));
    QCOMPARE(edited.count(), 1);
    QVERIFY(shows_branch(window));

    QVERIFY(window.open_path(b));
    QTRY_COMPARE(window.current_editor()->branch(), QStringLiteral("main"));
    window.on_action_new();
    QVERIFY(!shows_branch(window));
    // Not polled: the branch must come from what the tab already holds, not from a fresh answer of
    // the provider.
    window.findChild<QTabWidget*>()->setCurrentIndex(0);
    QVERIFY(shows_branch(window));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowBranchTest)
#include "MainWindowBranchTest.moc"
