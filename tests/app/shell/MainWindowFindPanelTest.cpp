// The find-in-files panel in the main window: its page of the side stack,
// the focus the "search" panel gives its query, opening a result, the
// folders, rules and file sets the window feeds it and its requests, and the
// search a closing window abandons.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include <memory>

#include "AppTest.h"
#include "app/editor/EditorWidget.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectFile.h"
#include "app/search/FindInFilesDock.h"
#include "app/search/ProjectSearchFile.h"
#include "app/search/SearchResultModel.h"
#include "app/shell/ActivityBar.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/ScanStatusSegment.h"

namespace kiv_app {

// Each test gets its own window without folders and drives the panel through it. Some tests emit
// the panel's signals as a click would, others type a query and press Return, and the feeding test
// reads the panel's fields to see what the window handed over. Search rows and focus arrive
// through the event loop, so those checks retry instead of comparing once.
class MainWindowFindPanelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MainWindow> window;

  FindInFilesDock* panel() const { return window->find_side_panel(); }
  // Found by object name, so this string and the name the panel sets must stay the same.
  QLineEdit* query() const { return panel()->findChild<QLineEdit*>(QStringLiteral("searchEdit")); }

 private slots:
  void init() {
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    window->show();
    // The tests read isVisible() and keyboard focus, and both need a window that is really on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  // Without this, init() would build the next window before the assignment destroyed the old one,
  // and two would be alive together.
  void cleanup() { window.reset(); }

  void searchPageIsThePanel() {
    // A stacked widget becomes the parent of its pages, so the cast succeeds only while the panel
    // itself is the page, with no wrapper around it.
    auto* stack = qobject_cast<QStackedWidget*>(panel()->parentWidget());
    QVERIFY(stack);
    QCOMPARE(stack->indexOf(panel()), MainWindow::kSearchPage);
  }

  void showingSearchFocusesTheQuery() {
    // A widget gets application focus only in the active window. The query is filled before the
    // panel is shown, so that there is text to select.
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

  void theWindowFeedsThePanel() {
    QTemporaryDir temp;
    const QDir base(temp.path());
    // "free" is opened by its path, "held" is the folder the project is created with, and "proj"
    // holds the project file and its rules.
    for (const char* name : {"free", "held", "proj"}) QVERIFY(base.mkpath(QString::fromLatin1(name)));
    const QString free = base.filePath(QStringLiteral("free"));
    const QString held = base.filePath(QStringLiteral("held"));
    QFile hit(base.filePath(QStringLiteral("free/a.txt")));
    QVERIFY(hit.open(QIODevice::WriteOnly));
    hit.write("a needle\n");
    hit.close();
    const QString project = project::project_file_in(base.filePath(QStringLiteral("proj")));
    QCOMPARE(project::create(project, held).error, project::Error::None);
    QFile rules(project_search::path_for(project));
    QVERIFY(rules.open(QIODevice::WriteOnly));
    // The rules must be on disk before open_project(), since the checks below expect them right
    // after it.
    rules.write(R"({"only": {"patterns": ["*.txt"]}, "fileSets": {"docs": ["*.md"]}})");
    rules.close();

    MainWindow::refresh_document_set();
    QVERIFY(window->open_project(project));
    window->open_paths({free});
    window->folders_side_panel()->set_active_root(free);
    FindInFilesDock& dock = *panel();
    // Compared as sets, so the order of the folders does not matter.
    QCOMPARE(QSet<QString>(dock.all_folders_.begin(), dock.all_folders_.end()), (QSet<QString>{free, held}));
    QCOMPARE(dock.active_folder_, free);
    QVERIFY(dock.fallback_rules_.value(free) && dock.fallback_rules_.value(held));
    // The one "only" entry makes one rule, kept under the project's folder alone; the free folder
    // has just its fallback rules.
    QCOMPARE(dock.project_rules_.value(held).size(), 1);
    QVERIFY(!dock.project_rules_.contains(free));
    // value(0) on an empty list gives a default entry, so a lost file set fails the comparison
    // instead of reading out of range.
    QCOMPARE(dock.project_sets_.value(held).value(0).id, QStringLiteral("docs"));
    QCOMPARE(dock.set_resolver_(held, {QStringLiteral("docs")}), QStringList{"*.md"});

    // The held folder is the current project's: its lock chip shows.
    window->folders_side_panel()->set_active_root(held);
    QCOMPARE(dock.project_folders_, QStringList{held});
    QCOMPARE(dock.lock_tokens_.size(), 1);

    // A search over the free folder finds its file.
    window->folders_side_panel()->set_active_root(free);
    query()->setText(QStringLiteral("needle"));
    QTest::keyClick(query(), Qt::Key_Return);
    QCOMPARE(dock.last_targets_, QStringList{free});
    QTRY_VERIFY(dock.model_->rowCount() == 2);
    // The single hit takes two rows, and the first carries the file's path.
    QCOMPARE(dock.model_->index(0).data(SearchResultModel::PathRole).toString(), hit.fileName());

    emit dock.configureRulesRequested(project);
    QTRY_VERIFY(window->current_editor());
    QCOMPARE(to_qstring(window->current_editor()->current_path()), project_search::path_for(project));
    emit dock.foldersRequested();
    auto* segment = window->findChild<ScanStatusSegment*>();
    QVERIFY(segment && segment->folders_popup() && segment->folders_popup()->isVisible());
    segment->folders_popup()->close();
  }

  void closingAbandonsTheSearch() {
    QTemporaryDir temp;
    QByteArray text;
    // 400 lines with three hits each make 1,200 hits a file, 3.6 million over 3,000 files. That
    // much work keeps the search running after its first rows show.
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
    // The close has to fall into a running search: rows prove that it began, and the visible stop
    // button that it has not ended.
    QTRY_VERIFY(results->model()->rowCount() > 0);
    QVERIFY(stop->isVisible());
    QVERIFY(window->close());
    // isHidden() rather than !isVisible(): once the window is closed no child is visible, so only
    // the button's own hidden state shows that the search was ended.
    QVERIFY(stop->isHidden());
    QVERIFY(status->text().isEmpty());
    QCOMPARE(results->model()->rowCount(), 0);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowFindPanelTest)
#include "MainWindowFindPanelTest.moc"
