// The find-in-files panel in the main window: its page of the side stack,
// the focus the "search" panel gives its query, opening a result, and the
// search a closing window abandons.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include <memory>

#include "AppTest.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/search/FindInFilesDock.h"
#include "app/shell/ActivityBar.h"
#include "app/shell/MainWindow.h"

namespace kiv_app {

class MainWindowFindPanelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MainWindow> window;

  FindInFilesDock* panel() const { return window->find_side_panel(); }
  QLineEdit* query() const { return panel()->findChild<QLineEdit*>(QStringLiteral("searchEdit")); }

 private slots:
  void init() {
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  void cleanup() { window.reset(); }

  void searchPageIsThePanel() {
    auto* stack = qobject_cast<QStackedWidget*>(panel()->parentWidget());
    QVERIFY(stack);
    QCOMPARE(stack->indexOf(panel()), MainWindow::kSearchPage);
  }

  void showingSearchFocusesTheQuery() {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    query()->setText(QStringLiteral("render_frame"));
    window->show_panel(QString(ActivityBar::kSearch));
    QTRY_COMPARE(QApplication::focusWidget(), query());
    QCOMPARE(query()->selectedText(), QStringLiteral("render_frame"));
  }

  void aResultOpensAtItsLine() {
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("one\ntwo\nthree needle\n");
    file.close();
    emit panel()->openFileRequested(path, 2, 6);
    QVERIFY(window->current_editor());
    QCOMPARE(to_qstring(window->current_editor()->current_path()), path);
  }

  void closingAbandonsTheSearch() {
    QTemporaryDir temp;
    QByteArray text;
    for (int line = 0; line < 400; ++line) text += "needle needle needle in a long line of hay\n";
    for (int i = 0; i < 3000; ++i) {
      QDir().mkpath(temp.filePath(QStringLiteral("d%1").arg(i % 10)));
      QFile file(temp.filePath(QStringLiteral("d%1/f%2.txt").arg(i % 10).arg(i)));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(text);
    }
    window->show_panel(QString(ActivityBar::kSearch));
    panel()->set_folders(temp.path(), {temp.path()}, {}, QString(), QString());
    query()->setText(QStringLiteral("needle"));
    QTest::keyClick(query(), Qt::Key_Return);
    auto* stop = panel()->findChild<QToolButton*>(QStringLiteral("stopButton"));
    auto* status = panel()->findChild<QLabel*>(QStringLiteral("searchMeta"));
    auto* results = panel()->findChild<QTreeView*>(QStringLiteral("searchResults"));
    QTRY_VERIFY(results->model()->rowCount() > 0);
    QVERIFY(stop->isVisible());
    QVERIFY(window->close());
    QVERIFY(stop->isHidden());
    QVERIFY(status->text().isEmpty());
    QCOMPARE(results->model()->rowCount(), 0);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowFindPanelTest)
#include "MainWindowFindPanelTest.moc"
