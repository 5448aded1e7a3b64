// The main window and its first web preview: the window keeps its native
// surface (and so its window id and the keyboard focus) when the first web
// view arrives in it.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTest.h"
#include "EditorTabTestSupport.h"
#include "TestMarkdownProvider.h"
#include "app/editor/EditorWidget.h"
#include "app/plugins/WebPreviewHost.h"
#include "app/shell/MainWindow.h"
#include "app/view/TextView.h"

using kiv_app::EditorWidget;
using kiv_app::MainWindow;

class MainWindowPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void theFirstPreviewKeepsTheWindowAndItsFocus() {
    QTemporaryDir dir;
    TestMarkdownProvider provider;
    MainWindow window(nullptr, MainWindow::Folders::Empty);
    window.web_host()->install_providers(&provider, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(window.open_file_in_tab(editor_tab_test::write_file(dir, QStringLiteral("notes.md"), "# Notes\n\ntext\n")));
    EditorWidget* tab = window.current_editor();
    QVERIFY(tab != nullptr);
    tab->view()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), tab->view());
    const WId before = window.winId();

    window.on_action_toggle_preview();
    QVERIFY(tab->preview_active());
    QTRY_VERIFY(provider.view && provider.view->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(window.winId(), before);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QVERIFY2(focus == tab->view() || provider.view->isAncestorOf(focus) || focus == provider.view,
             focus->metaObject()->className());

    // A second toggle needs no click to reach the window.
    window.on_action_toggle_preview();
    QVERIFY(!tab->preview_active());
    QCOMPARE(window.winId(), before);
  }
};

KIV_APP_WEB_TEST_MAIN(MainWindowPreviewTest)
#include "MainWindowPreviewTest.moc"
