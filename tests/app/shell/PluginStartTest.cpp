// Start-up's plug-in steps over the program's own plug-in folders (the test
// program sits beside kiv in bin/): the real native plug-ins and the real
// web plug-ins reach the plug-ins panel. A grab of that panel is written to
// the build's screenshot folder.
#include "AppTestEnvironment.h"

#include "app/plugins/PluginsPanel.h"
#include "app/plugins/WebPreviewHost.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PluginStart.h"
#include "app/theme/ThemeManager.h"
#include "editor/plugins/PluginManager.h"

#include <QApplication>
#include <QDir>
#include <QStatusBar>
#include <QtTest>

using namespace kiv_app;

class PluginStartTest : public QObject {
  Q_OBJECT

 private slots:
  void startListsTheProgramsPlugins() {
    ThemeManager::instance().initFromSettings();  // as start-up does before the window
    MainWindow window;
    load_plugins_at_start(window);

    QStringList native;
    QStringList core;
    for (const PluginRowInfo& row : window.plugins_side_panel()->plugins()) (row.core ? core : native).append(row.name);
    QVERIFY2(native.contains(QStringLiteral("Paper \u00b7 Gradients")), qPrintable(native.join(u',')));
    QCOMPARE(core, (QStringList{QStringLiteral("WebView Renderer"), QStringLiteral("Markdown + Mermaid Preview")}));
    QVERIFY(window.web_host()->markdown_provider());
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Plugins loaded: %1").arg(MainWindow::plugin_manager().plugins().size()));

    PluginsPanel* panel = window.plugins_side_panel();
    panel->resize(300, 640);
    QVERIFY(QDir().mkpath(QStringLiteral(KIV_SCREENSHOT_DIR)));
    QVERIFY(panel->grab().save(QStringLiteral(KIV_SCREENSHOT_DIR "/plugins-panel-start.png")));
  }
};

// As kiv's own main: a web view shares the application's OpenGL context,
// which can only be asked for before the application object exists.
int main(int argc, char** argv) {
  kiv_app_test::isolate_environment();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  kiv_app_test::name_application();
  PluginStartTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "PluginStartTest.moc"
