// File > Open Recent in the window: its rows, Clear Recent, the cap that
// enables it, the digit keys, a file that has gone, and which opens are
// recorded as recent.
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidgetAction>

#include <memory>

#include "AppTest.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectPaths.h"
#include "app/session/SessionRecord.h"
#include "app/settings/RecentFiles.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/tabs/DocumentTab.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/widgets/RecentMenuItem.h"

namespace kiv_app {

namespace {

// Keeps the menu's order and skips plain actions such as Clear Recent or the placeholder, so a
// position in the result is the position among the recent files alone.
QList<RecentMenuItem*> rows_of(const QMenu& menu) {
  QList<RecentMenuItem*> rows;
  for (QAction* action : menu.actions())
    if (auto* widget_action = qobject_cast<QWidgetAction*>(action))
      rows << qobject_cast<RecentMenuItem*>(widget_action->defaultWidget());
  return rows;
}

// Matches the whole text and returns the first hit, or null when there is none, so callers check
// the result before triggering it.
QAction* action_named(const QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions())
    if (action->text() == text) return action;
  return nullptr;
}

// Answers the next message box by clicking the button with `text`.
struct ClickButton {
  // Installs an answerer for as long as the object lives and puts the earlier one back at the end,
  // so the scope of the object decides which boxes it answers. The choice is made by the click,
  // not by the returned 0. A box without the wanted button is still noted in titles. The answerer
  // holds a pointer to this object, which therefore must not be copied or moved.
  explicit ClickButton(const QString& text)
      : previous(modal::set_answerer([this, text](QDialog& dialog) {
          // The cast is unchecked, so only message boxes may appear while this object is alive.
          auto& box = static_cast<QMessageBox&>(dialog);
          titles << box.windowTitle();
          for (QAbstractButton* button : box.buttons())
            if (button->text() == text) button->click();
          return 0;
        })) {}
  ~ClickButton() { modal::set_answerer(previous); }
  QStringList titles;
  modal::Answerer previous;
};

}  // namespace

// The window and the recent list are new for each test, but the temporary folder and the settings
// store last for the whole run. Most tests fill the list directly through set_recent() and then
// drive the menu by signals and key events, without showing it.
class MainWindowRecentTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  std::unique_ptr<MainWindow> window;

  // Creates the parent folders and a five-byte file. The canonical path is returned so that it can
  // be compared with the paths in tabs and in the recent list, even if the temporary folder is
  // reached through a link. A failed open or write gives an empty string.
  QString file(const QString& name) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write("text\n") != 5) return {};
    return canonical_path(path);
  }
  // Pushes from the last path to the first, because the newest entry leads the list: for a, b, c
  // the pushes are c, b, a and the list reads a, b, c.
  static void set_recent(const QStringList& paths) {
    RecentFiles::instance().clear();
    for (qsizetype index = paths.size(); index-- > 0;) RecentFiles::instance().push(paths.at(index));
  }
  QMenu& recent_menu() { return *window->recent_menu; }
  // The rows are built when this signal arrives, so it has to be sent again after the list
  // changes.
  void show_recent_menu() { emit recent_menu().aboutToShow(); }
  // Works for the digit keys only, since the text is the distance from Key_0: Key_3 gives "3".
  void press(int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString::number(key - Qt::Key_0));
    QApplication::sendEvent(&recent_menu(), &event);
  }
  // Lists the tabs from left to right and passes over those that hold no document.
  QStringList open_paths() const {
    QStringList paths;
    for (int index = 0; index < window->tabs->count(); ++index)
      if (const auto* tab = qobject_cast<const DocumentTab*>(window->tabs->widget(index)))
        paths << to_qstring(tab->current_path());
    return paths;
  }

 private slots:
  void init() {
    QSettings().clear();
    // The cap is reset because the test of the cap leaves it at 3, in a store that outlives the
    // window.
    SettingsStore::instance().reset_key(settings::kFileRecentFilesMax);
    RecentFiles::instance().clear();
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
  }
  void cleanup() { window.reset(); }

  void rowsMarkRepeatedNamesAndClearRecentEmptiesTheList() {
    // Two files are called a.txt and one b.txt, so rows 0 and 2 are marked as ambiguous and row 1
    // is not, although it stands between them.
    const QStringList paths = {file("one/a.txt"), file("b.txt"), file("two/a.txt")};
    set_recent(paths);
    show_recent_menu();
    const QList<RecentMenuItem*> rows = rows_of(recent_menu());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0]->path, paths[0]);
    QCOMPARE(rows[2]->index, 2);
    QVERIFY(rows[0]->ambiguous);
    QVERIFY(!rows[1]->ambiguous);
    QVERIFY(rows[2]->ambiguous);
    QAction* clear = action_named(recent_menu(), QStringLiteral("Clear Recent"));
    QVERIFY(clear != nullptr);
    clear->trigger();
    QVERIFY(RecentFiles::instance().paths().isEmpty());

    // The menu is filled again after clearing, and an empty list gives a single disabled entry in
    // place of rows and Clear Recent.
    show_recent_menu();
    QCOMPARE(recent_menu().actions().size(), 1);
    QCOMPARE(recent_menu().actions().first()->text(), QStringLiteral("No recent files"));
    QVERIFY(!recent_menu().actions().first()->isEnabled());
  }

  // The menu's state is read straight after each change, without aboutToShow, so it has to follow
  // the setting itself. One setting caps both the files and the projects.
  void theCapEnablesTheMenuAndBindsBothLists() {
    SettingsStore::instance().setValue(settings::kFileRecentFilesMax, 0);
    QVERIFY(!recent_menu().menuAction()->isEnabled());
    QCOMPARE(RecentFiles::projects().max(), 0);
    SettingsStore::instance().setValue(settings::kFileRecentFilesMax, 3);
    QVERIFY(recent_menu().menuAction()->isEnabled());
    QCOMPARE(RecentFiles::instance().max(), 3);
    QCOMPARE(RecentFiles::projects().max(), 3);
  }

  void aDigitOpensThatEntry() {
    const QStringList paths = {file("1.txt"), file("2.txt"), file("3.txt")};
    // With two entries the key 3 has no row and must open nothing. With three it opens the one at
    // index 2.
    set_recent(paths.mid(0, 2));
    press(Qt::Key_3);
    QVERIFY(open_paths().isEmpty());
    set_recent(paths);
    press(Qt::Key_3);
    QCOMPARE(open_paths(), QStringList{paths[2]});
  }

  void aFileThatHasGoneMayLeaveTheList() {
    const QString gone = dir.filePath("gone.txt");
    set_recent({gone});
    {
      // Each answerer has its own block, so the first is removed before the second is installed.
      ClickButton keep(QStringLiteral("Keep in list"));
      window->open_recent(gone);
      QCOMPARE(keep.titles, QStringList{"File not found"});
    }
    QCOMPARE(RecentFiles::instance().paths(), QStringList{gone});
    {
      ClickButton remove(QStringLiteral("Remove from list"));
      window->open_recent(gone);
    }
    QVERIFY(RecentFiles::instance().paths().isEmpty());
  }

  void opensAreRecordedButNotReopensOrRestores() {
    const QString path = file("opened.txt");
    QVERIFY(window->open_file_in_tab(path));
    QCOMPARE(RecentFiles::instance().paths(), QStringList{path});

    // Connected after the first open, so that it counts only what follows. The reopen uses the
    // path as the temporary folder gives it, not the canonical one.
    QSignalSpy changed(&RecentFiles::instance(), &RecentFiles::changed);
    QVERIFY(window->open_file_in_tab(dir.filePath("opened.txt")));
    QCOMPARE(changed.count(), 0);

    const QString restored = file("restored.txt");
    session::SessionState state;
    // This file was never opened by hand, so its tab can come only from the saved session, and
    // restoring it must not change the recent list.
    state.tabs.append({restored, {}, false, {}, {}});
    QVERIFY(session::save(session::Target{}, state));
    QSignalSpy finished(window.get(), &MainWindow::sessionRestoreFinished);
    window->restore_session_tabs();
    // The restore may end after the call returns, so the tabs and the count are checked once it
    // has finished.
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(open_paths().contains(restored));
    QCOMPARE(changed.count(), 0);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowRecentTest)
#include "MainWindowRecentTest.moc"
