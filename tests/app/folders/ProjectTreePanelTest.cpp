// The folders panel: its head and empty state, the order of its change
// announcements, the active root following clicks, the row and section
// menus, dropping a free folder on a project, watching expanded folders,
// its style sheet and its signals.
#include <QAbstractItemModelTester>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <memory>

#include "AppTest.h"
#include "FoldersTestSupport.h"
#include "app/folders/FoldersPainting.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

namespace {

using Model = MultiRootFileModel;
using Section = MultiRootFileModel::ProjectSection;
using kiv_app_test::FolderTree;

// What a menu offered: its rows, "-" for a separator and "Title>" for a
// submenu followed by the submenu's rows indented by two spaces.
QStringList rows_of(const QMenu& menu, const QString& indent = {}) {
  // Descends into a submenu before going on to the next action, so the rows keep the order in
  // which a user reads them from top to bottom.
  QStringList rows;
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) {
      rows << indent + QStringLiteral("-");
    } else if (action->menu() != nullptr) {
      rows << indent + action->text() + QLatin1Char('>');
      rows << rows_of(*action->menu(), indent + QStringLiteral("  "));
    } else {
      // Texts are taken raw, so the doubled ampersand that makes a menu show a literal one stays
      // visible: a project named R&D comes out as the row "R&&D".
      rows << indent + action->text();
    }
  }
  return rows;
}

// The action with `text` in `menu` or its submenus.
QAction* action_in(const QMenu& menu, const QString& text) {
  // Searches depth first and returns the first match in menu order. The title of a submenu is not
  // compared with the text, so asking for "Add Folder to Project" finds it when it is a plain
  // entry and yields null when it opens a submenu.
  for (QAction* action : menu.actions()) {
    if (action->menu() != nullptr) {
      if (QAction* inside = action_in(*action->menu(), text)) return inside;
    } else if (action->text() == text) {
      return action;
    }
  }
  return nullptr;
}

// Answers every popup menu: records its rows and picks the entry `pick`
// (none when empty or absent).
struct MenuAnswers {
  // Installs itself as the answerer on construction and keeps the one it displaced. The callback
  // captures this, so the object has to stay where it was built for as long as it is installed;
  // the tests keep it as a scoped local.
  explicit MenuAnswers(QString pick = {})
      : previous(modal::set_menu_answerer([this, pick](QMenu& menu, const QPoint&) {
          // Recorded before the choice is made, so a menu that is answered with no entry still
          // leaves its rows behind.
          menus << rows_of(menu);
          return pick.isEmpty() ? nullptr : action_in(menu, pick);
        })) {}
  // Puts the earlier answerer back, so a test block can hold its own answers without affecting the
  // next block.
  ~MenuAnswers() { modal::set_menu_answerer(previous); }

  // One entry per popup, in the order they opened. Tests read it with value(0), which gives an
  // empty list when no menu came up, so the comparison fails instead of reading out of range.
  QList<QStringList> menus;
  modal::MenuAnswerer previous;
};

// Builds the payload of a dragged folder: its path as UTF-8 under the folder MIME type. The caller
// owns the result and has to keep it alive until the last event that uses it has been handled.
QMimeData* folder_drag(const QString& folder) {
  auto* mime = new QMimeData;
  mime->setData(QString(kFolderMime), folder.toUtf8());
  return mime;
}

}  // namespace

// Each test builds its own panel and looks straight into its parts (model, tree, drop zone,
// watcher) besides listening to its signals. The small static helpers turn a folder path or
// project id into a row, and a row into a point to click.
class ProjectTreePanelTest : public QObject {
  Q_OBJECT

 private:
  // Looks the row up on each call, because a root's row number shifts when projects or folders
  // before it come and go. An index from here should not be kept across such a change.
  static QModelIndex root_index(const ProjectTreePanel& panel, const QString& path) {
    return panel.model->index(panel.model->index_of_root(path), 0);
  }
  static QModelIndex header_index(const ProjectTreePanel& panel, const QString& id) {
    return panel.model->index(panel.model->header_row(id), 0);
  }
  // The point is in the coordinates of the tree's viewport. A test that sends events to the window
  // has to map it to the panel first.
  static QPoint centre_of(const ProjectTreePanel& panel, const QModelIndex& index) {
    return panel.tree->visualRect(index).center();
  }
  // A shown panel under the model tester, tall enough for every row.
  static std::unique_ptr<ProjectTreePanel> shown_panel() {
    auto panel = std::make_unique<ProjectTreePanel>();
    panel->resize(320, 640);
    panel->show();
    // The caller gets null when the window does not appear in time and checks it with QVERIFY. The
    // macro cannot be used here, as on failure it returns without a value.
    if (!QTest::qWaitForWindowExposed(panel.get())) return nullptr;
    return panel;
  }
  // Watches each change the model announces and aborts the run at the first one that breaks the
  // item model rules. Tests declare the tester after the panel, so it is destroyed before the
  // model it listens to.
  static std::unique_ptr<QAbstractItemModelTester> tester_of(const ProjectTreePanel& panel) {
    return std::make_unique<QAbstractItemModelTester>(panel.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  }

 private slots:
  // Qt Test runs this once ahead of the other slots, so the theme is loaded before the first panel
  // is built.
  void initTestCase() { ThemeManager::instance().initFromSettings(); }

  // Runs a table of inputs through fresh panels, then checks the texts and buttons of the empty
  // state on one more panel that never gets a folder.
  void headAndEmptyStateFollowTheInputs() {
    FolderTree tree;
    tree.make({"free/", "project/"});
    struct Case {
      const char* name;
      QList<Section> sections;
      QStringList free;
      bool empty;
      QString title;
      // Decides both head buttons: the menu button is expected exactly when the add button is
      // hidden.
      bool add_shown;
      bool hint_shown;
    };
    // With a project open, the head's title changes to "Projects" and "Folders" moves down to the
    // separator row. The hint belongs to the last case, where a project is open but there is no
    // folder to list.
    const QList<Case> cases = {
        {"nothing", {}, {}, true, "Folders", true, false},
        {"free folders only", {}, {tree.path("free")}, false, "Folders", true, false},
        {"one project", {{"p", "Game", {{tree.path("project"), false}}}}, {tree.path("free")}, false, "Projects", false, false},
        {"a project without folders", {{"p", "Game", {}}}, {}, false, "Projects", false, true},
    };
    for (const Case& c : cases) {
      ProjectTreePanel panel;
      const auto tester = tester_of(panel);
      panel.set_projects(c.sections);
      for (const QString& free : c.free) panel.add_root(free);
      // isVisibleTo asks whether the widget would show if the panel did, so these checks work
      // without opening a window.
      QVERIFY2(panel.empty_state->isVisibleTo(&panel) == c.empty, c.name);
      QVERIFY2(panel.tree->isVisibleTo(&panel) == !c.empty, c.name);
      QVERIFY2(panel.title->text() == c.title, c.name);
      QVERIFY2(panel.add_button->isVisibleTo(&panel) == c.add_shown, c.name);
      QVERIFY2(panel.menu_button->isVisibleTo(&panel) == !c.add_shown, c.name);
      QVERIFY2(panel.hint->isVisibleTo(&panel) == c.hint_shown, c.name);
      const int separator = panel.model->separator_row();
      // The separator depends on projects alone. The last case has a project and no free folders
      // and still expects the row, while the free folders without a project get none.
      QVERIFY2((separator >= 0) == !c.sections.isEmpty(), c.name);
      if (separator >= 0) {
        QWidget* widget = panel.tree->indexWidget(panel.model->index(separator, 0));
        QVERIFY2(widget && widget->objectName() == QStringLiteral("foldersSeparator"), c.name);
        QCOMPARE(widget->findChild<QLabel*>(QStringLiteral("foldersTitle"))->text(), QStringLiteral("Folders"));
        QVERIFY(widget->findChild<QToolButton*>(QStringLiteral("foldersSeparatorAdd")));
      }
    }

    ProjectTreePanel panel;
    QCOMPARE(panel.findChild<QLabel*>(QStringLiteral("foldersEmptyText"))->text(), QStringLiteral("No folders open yet."));
    auto* open_folder = panel.findChild<QPushButton*>(QStringLiteral("foldersOpenFolder"));
    QCOMPARE(open_folder->text(), QStringLiteral("Open Folder…"));
    QVERIFY(open_folder->isDefault());
    QCOMPARE(panel.findChild<QPushButton*>(QStringLiteral("foldersOpenProject"))->text(), QStringLiteral("Open Project…"));
    QSignalSpy folder_asked(&panel, &ProjectTreePanel::openFolderRequested);
    QSignalSpy project_asked(&panel, &ProjectTreePanel::openProjectRequested);
    // click() works on a button that is enabled even when it is not on screen, so this panel is
    // not shown either.
    open_folder->click();
    panel.findChild<QPushButton*>(QStringLiteral("foldersOpenProject"))->click();
    QCOMPARE(folder_asked.count(), 1);
    QCOMPARE(project_asked.count(), 1);
  }

  // Passing the project list again clears the unsaved marks, even when the list is the same.
  // Whoever calls set_projects has to set the marks again afterwards.
  void unsavedMarksComeBackOnlyWhenSetAgain() {
    ProjectTreePanel panel;
    const auto tester = tester_of(panel);
    const QList<Section> sections = {{"p", "Game", {}}, {"q", "Tools", {}}};
    panel.set_projects(sections);
    // Fetches the header's widget on each call, so the check does not hold on to one from before a
    // set_projects call.
    const auto mark = [&](const QString& id) {
      QWidget* head = panel.tree->indexWidget(header_index(panel, id));
      return head->findChild<QWidget*>(QStringLiteral("foldersProjectUnsaved"))->isVisibleTo(head);
    };
    panel.set_project_unsaved(QStringLiteral("p"), true);
    QVERIFY(mark("p"));
    QVERIFY(!mark("q"));
    panel.set_project_unsaved(QStringLiteral("p"), false);
    QVERIFY(!mark("p"));
    panel.set_project_unsaved(QStringLiteral("p"), true);
    // The list is unchanged, yet the mark that was set one line earlier is gone.
    panel.set_projects(sections);
    QVERIFY(!mark("p"));
    panel.set_project_unsaved(QStringLiteral("p"), true);
    QVERIFY(mark("p"));
    // An id that is not among the projects leaves no entry behind in the set of unsaved ones.
    panel.set_project_unsaved(QStringLiteral("closed"), true);
    QVERIFY(!panel.unsaved_projects.contains(QStringLiteral("closed")));
  }

  void removingTheActiveFolderAnnouncesInOrder() {
    FolderTree tree;
    tree.make({"first/", "second/"});
    ProjectTreePanel panel;
    const auto tester = tester_of(panel);
    panel.add_root(tree.path("first"));
    panel.add_root(tree.path("second"));
    panel.set_active_root(tree.path("second"));
    // Setting the active root also moves the tree's current row to it, which gives the removal
    // below a current row to replace.
    QCOMPARE(panel.model->root_for_index(panel.tree->currentIndex()), tree.path("second"));

    // All three signals write into one list, which shows their order relative to each other;
    // separate spies would show just their counts.
    QStringList heard;
    connect(&panel, &ProjectTreePanel::freeRootsChanged, this, [&] { heard << QStringLiteral("free"); });
    connect(&panel, &ProjectTreePanel::rootsChanged, this, [&] { heard << QStringLiteral("roots"); });
    connect(&panel, &ProjectTreePanel::activeRootChanged, this, [&](const QString& path) { heard << path; });
    panel.remove_root(tree.path("second"));
    // The free folders are announced first, then the roots, then the new active root, by which
    // time the folder lists have been reported as changed. The remaining folder takes over, in the
    // tree's current row as well.
    QCOMPARE(heard, (QStringList{"free", "roots", tree.path("first")}));
    QCOMPARE(panel.model->root_for_index(panel.tree->currentIndex()), tree.path("first"));
    heard.clear();
    // Removing a path that is no root is allowed and makes no announcement at all.
    panel.remove_root(tree.path("elsewhere"));
    QVERIFY(heard.isEmpty());
  }

  void clicksMoveTheActiveRoot() {
    FolderTree tree;
    tree.make({"first/", "first/a.txt", "second/", "second/b.txt"});
    // In place before the first click, because the right click below opens a row menu. With no
    // pick, the menu is recorded and then answered with nothing.
    MenuAnswers menus;
    const auto panel = shown_panel();
    QVERIFY(panel);
    const auto tester = tester_of(*panel);
    panel->add_root(tree.path("first"));
    panel->add_root(tree.path("second"));
    const QModelIndex second = root_index(*panel, tree.path("second"));
    QCoreApplication::processEvents();  // the view lays its rows out first
    panel->tree->expand(second);
    // The expanded root's first child. The check on the next line makes sure the click lands on
    // the file the test means.
    const QModelIndex file = panel->model->index(0, 0, second);
    QCOMPARE(file.data().toString(), QStringLiteral("b.txt"));
    QSignalSpy active(panel.get(), &ProjectTreePanel::activeRootChanged);
    QWindow* window = panel->windowHandle();
    // Events go to the window, as real input does, so a row's centre has to be mapped from the
    // tree's viewport to the panel, which is the window here.
    const auto in_window = [&](const QModelIndex& index) {
      return panel->tree->viewport()->mapTo(panel.get(), centre_of(*panel, index));
    };

    QTest::mouseClick(window, Qt::LeftButton, {}, in_window(file));
    // A click on a file activates the root that holds it: the signal carries the path of "second",
    // not that of b.txt, while the current row is the file itself.
    QCOMPARE(active.count(), 1);
    QCOMPARE(active.first().first().toString(), tree.path("second"));
    QCOMPARE(panel->tree->currentIndex(), file);

    const QModelIndex first = root_index(*panel, tree.path("first"));
    // A right press moves the current row and nothing more. The active root stays "second" after
    // the release, so opening a menu on another folder does not switch to it.
    QTest::mousePress(window, Qt::RightButton, {}, in_window(first));
    QCOMPARE(panel->tree->currentIndex(), first);
    QTest::mouseRelease(window, Qt::RightButton, {}, in_window(first));
    QCOMPARE(panel->active_root(), tree.path("second"));
    QCOMPARE(active.count(), 1);
    QCOMPARE(menus.menus.size(), 1);  // the right click's row menu

    QSignalSpy opened(panel.get(), &ProjectTreePanel::openFileRequested);
    // A double click holds two presses but may open the file just once.
    QTest::mouseDClick(window, Qt::LeftButton, {}, in_window(file));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().first().toString(), tree.path("second/b.txt"));
  }

  // Walks through the kinds of row in one panel, each block with its own MenuAnswers so that
  // value(0) is the menu of that block. The blocks share the panel, so later ones see what earlier
  // ones did, such as the new active root.
  void rowMenusOfferWhatTheRowCanDo() {
    FolderTree tree;
    tree.make({"x/", "y/", "free/", "free/inside/"});
    const QString free = tree.path("free");
    ProjectTreePanel panel;
    panel.resize(320, 640);
    const auto tester = tester_of(panel);
    // The ampersand in the first name checks that project names are escaped for the menu. The
    // second project holds an ordinary folder and, with the flag set to true, a foreign one.
    panel.set_projects({{"p", "R&D", {{tree.path("x"), false}}},
                        {"q", "Other", {{tree.path("y"), false}, {"C:/work/far", true}}}});
    panel.add_root(free);
    const auto point_of = [&](const QModelIndex& index) { return panel.tree->visualRect(index).center(); };

    {
      // Headers and the separator get no menu from this path; a project header has its own, opened
      // through the header's widget.
      MenuAnswers menus;
      panel.show_context_menu(point_of(header_index(panel, QStringLiteral("p"))));
      panel.show_context_menu(point_of(panel.model->index(panel.model->separator_row(), 0)));
      QVERIFY(menus.menus.isEmpty());
    }
    {
      // "Other" sits inside the submenu, so this pick relies on action_in searching there. The
      // signal then carries the project's id "q", not the name shown in the menu.
      MenuAnswers menus(QStringLiteral("Other"));
      QSignalSpy added(&panel, &ProjectTreePanel::addFolderToProjectRequested);
      panel.show_context_menu(point_of(root_index(panel, free)));
      QCOMPARE(menus.menus.value(0), (QStringList{"Make Active Folder", "Add Folder to Project>", "  R&&D",
                                                  "  Other", "-", "Remove Folder"}));
      QCOMPARE(added.count(), 1);
      QCOMPARE(added.first(), (QVariantList{"q", free}));
    }
    {
      // A foreign folder can only leave its project.
      MenuAnswers menus(QStringLiteral("Remove Folder from Project"));
      QSignalSpy removed(&panel, &ProjectTreePanel::removeFolderFromProjectRequested);
      // Folder rows follow the order of the section's list, so the foreign folder is found one row
      // below "y".
      panel.show_context_menu(point_of(panel.model->index(panel.model->index_of_root(tree.path("y")) + 1, 0)));
      QCOMPARE(menus.menus.value(0), QStringList{"Remove Folder from Project"});
      QCOMPARE(removed.first(), (QVariantList{"q", "C:/work/far"}));
    }
    {
      MenuAnswers menus(QStringLiteral("Make Active Folder"));
      // Expanding comes first so that the folder inside has a row to point at. Choosing the entry
      // there activates the root above it, not the nested folder.
      panel.tree->expand(root_index(panel, free));
      panel.show_context_menu(point_of(panel.model->index(0, 0, root_index(panel, free))));
      QCOMPARE(panel.active_root(), free);
    }
    {
      // An ordinary project folder can be made active but offers no way to add it to a project,
      // and its remove entry names the project.
      MenuAnswers menus;
      panel.show_context_menu(point_of(root_index(panel, tree.path("y"))));
      QCOMPARE(menus.menus.value(0), (QStringList{"Make Active Folder", "-", "Remove Folder from Project"}));
    }
    {
      MenuAnswers menus(QStringLiteral("Remove Folder"));
      // With a single project left there is nothing to choose between, so the submenu gives way to
      // a plain entry.
      panel.set_projects({{"q", "Other", {{tree.path("y"), false}}}});
      panel.show_context_menu(point_of(root_index(panel, free)));
      QCOMPARE(menus.menus.value(0), (QStringList{"Add Folder to Project", "-", "Remove Folder"}));
      // A free folder is removed by the panel itself, whereas a folder of a project is asked about
      // through a signal and left in place.
      QVERIFY(!panel.free_roots().contains(free));
    }
  }

  void sectionMenusAskForTheirProject() {
    ProjectTreePanel panel;
    panel.set_projects({{"p", "Game", {}}});
    QWidget* head = panel.tree->indexWidget(header_index(panel, QStringLiteral("p")));
    QCOMPARE(head->objectName(), QStringLiteral("foldersSectionHead"));
    // The header widget carries its project's id, so a header can be traced back to its project
    // without going by the name, which can be changed.
    QCOMPARE(head->property("section").toString(), QStringLiteral("p"));
    QCOMPARE(head->findChild<QLabel*>(QStringLiteral("foldersProjectName"))->text(), QStringLiteral("Game"));
    auto* dots = head->findChild<QToolButton*>(QStringLiteral("foldersAction"));
    QCOMPARE(dots->toolTip(), QStringLiteral("Project Menu"));

    QSignalSpy renamed(&panel, &ProjectTreePanel::renameProjectRequested);
    QSignalSpy closed(&panel, &ProjectTreePanel::closeProjectRequested);
    {
      MenuAnswers menus(QStringLiteral("Rename Project…"));
      // The menu hangs on the press, not on the finished click. The answerer replies at once, so
      // the rows can be read on the next line.
      emit dots->pressed();
      QCOMPARE(menus.menus.value(0), (QStringList{"Rename Project…", "Search Settings…", "Close Project"}));
    }
    {
      MenuAnswers menus(QStringLiteral("Close Project"));
      // A context menu request on the header leads to the same entries as the button, here with a
      // different one picked.
      emit head->customContextMenuRequested(QPoint(2, 2));
    }
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(renamed.first().first().toString(), QStringLiteral("p"));
    QCOMPARE(closed.count(), 1);
  }

  // Drives a drag by hand: enter and drop on a section that accepts, then a drag over sections
  // that refuse, then payloads that are not a free folder.
  void freeFoldersDropOntoTheSectionUnderThePointer() {
    FolderTree tree;
    tree.make({"x/", "y/", "free/"});
    const QString free = tree.path("free");
    const auto panel = shown_panel();
    QVERIFY(panel);
    panel->set_projects({{"p", "One", {{tree.path("x"), false}}}, {"q", "Two", {{tree.path("y"), false}}}});
    panel->add_root(free);
    // Lets the view lay out its rows, since the positions below are read from it.
    QCoreApplication::processEvents();
    // The top of a row in panel coordinates, the ones the drag events and the drop zone use.
    const auto edge = [&](const QModelIndex& index) {
      return panel->tree->viewport()->mapTo(panel.get(), panel->tree->visualRect(index).topLeft()).y();
    };
    const int second_top = edge(header_index(*panel, QStringLiteral("q")));
    const int separator_top = edge(panel->model->index(panel->model->separator_row(), 0));
    // A section reaches from its header's top to the top of whatever follows, here the separator.
    // With tops at 80 and 128, for example, the pointer goes to 104, well inside the second
    // project.
    const QPoint over_second(100, (second_top + separator_top) / 2);

    QSignalSpy added(panel.get(), &ProjectTreePanel::addFolderToProjectRequested);
    // The events keep a bare pointer to this payload, so it is declared ahead of them and lives
    // until the test ends.
    const std::unique_ptr<QMimeData> mime(folder_drag(free));
    QDragEnterEvent enter(over_second, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(panel.get(), &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(panel->drop_zone->isVisible());
    // The rectangle is built from two corners that both belong to it. In a panel 320 wide it
    // covers columns 4 to 315, which leaves four pixels free on either side, and it ends on the
    // last pixel row before the separator.
    QCOMPARE(panel->drop_zone->geometry(), QRect(QPoint(4, second_top), QPoint(panel->width() - 5, separator_top - 1)));
    QDropEvent drop(over_second, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(panel.get(), &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(!panel->drop_zone->isVisible());
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first(), (QVariantList{"q", free}));

    // A project that lists the folder, and one the check refuses (asked
    // once per drag), take no drop.
    panel->set_projects({{"p", "One", {{tree.path("x"), false}, {free, false}}}, {"q", "Two", {{tree.path("y"), false}}}});
    int asked = 0;
    // Accepts the first project and refuses the second, so a refusal by the first has to come from
    // the folder already being listed there.
    panel->set_add_to_project_check([&](const QString& project, const QString&) {
      ++asked;
      return project != QStringLiteral("q");
    });
    // Measured again, because the folder added to the first project has pushed the second section
    // down.
    const int first_middle = (edge(header_index(*panel, QStringLiteral("p"))) + edge(header_index(*panel, QStringLiteral("q")))) / 2;
    const int second_middle = (edge(header_index(*panel, QStringLiteral("q"))) +
                               edge(panel->model->index(panel->model->separator_row(), 0))) / 2;
    QDragEnterEvent again(QPoint(100, second_middle), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(panel.get(), &again);
    QVERIFY(!panel->drop_zone->isVisible());
    // Passes over the first project once and over the second twice, on top of the enter event
    // above.
    for (const int y : {first_middle, second_middle, second_middle + 1}) {
      QDragMoveEvent move(QPoint(100, y), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
      QCoreApplication::sendEvent(panel.get(), &move);
      QVERIFY(!move.isAccepted());
      QVERIFY(!panel->drop_zone->isVisible());
    }
    // The one question concerns the second project, which nothing but the check refuses. Its
    // answer is kept for the rest of the drag, and the first project is turned down without
    // asking.
    QCOMPARE(asked, 1);
    QDropEvent refused(QPoint(100, second_middle), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(panel.get(), &refused);
    QVERIFY(!refused.isAccepted());
    // Still the one request from the accepted drop above.
    QCOMPARE(added.count(), 1);

    // The right path in the wrong format: plain text without the folder MIME type.
    QMimeData text;
    text.setText(free);
    // The right format with the wrong folder: "x" belongs to a project and is not a free root.
    const std::unique_ptr<QMimeData> stranger(folder_drag(tree.path("x")));
    for (const QMimeData* other : {static_cast<const QMimeData*>(&text), static_cast<const QMimeData*>(stranger.get())}) {
      QDragEnterEvent entering(QPoint(100, second_middle), Qt::CopyAction, other, Qt::LeftButton, {});
      QCoreApplication::sendEvent(panel.get(), &entering);
      QVERIFY(!entering.isAccepted());
    }
  }

  void expandedFoldersFollowTheDisk() {
    FolderTree tree;
    tree.make({"root/", "root/sub/", "root/target/"});
    // Lets the test reach one folder by two paths, as root/target and as root/linked.
    QVERIFY(QFile::link(tree.path("root/target"), tree.path("root/linked")));
    const QString root = tree.path("root");
    const auto shown = shown_panel();
    QVERIFY(shown);
    ProjectTreePanel& panel = *shown;
    const auto tester = tester_of(panel);
    panel.add_root(root);
    const QModelIndex row = root_index(panel, root);
    // Reads the watcher's list afresh each time, as it changes with each expand and collapse.
    const auto watched = [&] { return panel.watcher->directories(); };

    panel.tree->expand(row);
    // Expanding a root watches that one folder; the subfolders stay unwatched until they are
    // expanded themselves. The watcher holds the path with native separators, so the expected one
    // is converted.
    QCOMPARE(watched(), QStringList{QDir::toNativeSeparators(root)});
    panel.tree->collapse(row);
    QVERIFY(watched().isEmpty());
    panel.tree->expand(row);
    QCOMPARE(watched(), QStringList{QDir::toNativeSeparators(root)});

    tree.make({"root/new.txt"});
    // The change notice arrives through the event loop some time after the file is written, so the
    // macro keeps processing events until the node appears or its time runs out.
    QTRY_VERIFY(panel.model->find_node(root + "/new.txt") != nullptr);

    // Looked up by path after the reload above, since row numbers from before it may no longer
    // fit.
    const QModelIndex linked = panel.model->index_for_node(panel.model->find_node(root + "/linked"));
    panel.tree->expand(linked);
    panel.tree->expand(panel.model->index_for_node(panel.model->find_node(root + "/sub")));
    // Written through the target's own path but expected under the link's, so the watch on an
    // expanded link has to notice changes in the folder behind it.
    tree.make({"root/target/through.txt"});
    QTRY_VERIFY(panel.model->find_node(root + "/linked/through.txt") != nullptr);

    panel.remove_root(root);
    // Three folders were expanded, the root and two inside it. Removing the root has to drop the
    // nested ones as well, not just its own entry.
    QVERIFY(watched().isEmpty());
  }

  void theStyleSheetComesFromTheTokens() {
    // The whole sheet is compared as one string, so rule order and spacing count too. Placeholders
    // may repeat and come in any order: %8 already appears in the second rule.
    const QString sheet = QStringLiteral(
        "QWidget#foldersHead { background:%1; }QLabel#foldersTitle { color:%2; font-size:11px; font-weight:600; "
        "letter-spacing:0.6px; text-transform:uppercase; }QLabel#foldersProjectName { color:%8; font-size:12.5px; "
        "font-weight:600; }QWidget#foldersSeparator { border-top:1px solid %5; }QToolButton#foldersAction, "
        "QToolButton#foldersSeparatorAdd { border:none; background:transparent; color:%3; font-size:15px; "
        "}QToolButton#foldersAction:hover, QToolButton#foldersSeparatorAdd:hover { color:%2; "
        "}QLabel#foldersEmptyText, QLabel#foldersHint { color:%4; font-size:12px; }QTreeView { background:%1; "
        "border:none; outline:0; }QTreeView::item { border:0; }QFrame#foldersDropZone { background:%6; border:1px "
        "dashed %7; border-radius:4px; }");
    // Built once, before the themes change, so the panel has to update its sheet while it exists.
    ProjectTreePanel panel;
    ThemeManager& themes = ThemeManager::instance();
    for (const auto& [direction, mode] : {std::pair{ThemeDirection::slate, ThemeMode::dark},
                                          std::pair{ThemeDirection::graphite, ThemeMode::light}}) {
      themes.setDirection(direction);
      themes.setMode(mode);
      const ThemeTokens& t = themes.tokens();
      // All eight values are filled in by one call. %2 and %4 are the same token, so the titles
      // and the hint texts share a colour; %5 and %6 go through css_rgba, the rest are plain
      // colour names.
      QCOMPARE(panel.styleSheet(), sheet.arg(t.panel.name(), t.textDim.name(), t.textFaint.name(), t.textDim.name(),
                                             css_rgba(t.border), css_rgba(t.accentDim), t.accent.name(),
                                             t.text.name()));
    }
    // The theme manager is shared by all the tests, so the switch made here is not left to the
    // slots that follow.
    themes.setDirection(ThemeDirection::slate);
    themes.setMode(ThemeMode::dark);
  }

  void theSignalsAreTheWindowsInterface() {
    const QMetaObject& meta = ProjectTreePanel::staticMetaObject;
    QStringList signals_declared;
    // Starting at methodOffset skips what the panel inherits, which leaves just the methods it
    // declares itself.
    for (int method = meta.methodOffset(); method < meta.methodCount(); ++method) {
      // Fails on the first declared method that is not a signal, so the panel cannot gain a slot
      // or an invokable method unnoticed.
      const QMetaMethod declared = meta.method(method);
      QCOMPARE(declared.methodType(), QMetaMethod::Signal);
      QStringList names;
      for (const QByteArray& name : declared.parameterNames()) names << QString::fromLatin1(name);
      signals_declared << QString::fromLatin1(declared.name()) + QLatin1Char('(') + names.join(QLatin1Char(',')) +
                              QLatin1Char(')');
    }
    // Compares names, parameter names and order of declaration. Adding, renaming or moving a
    // signal in the panel means changing this list with it.
    QCOMPARE(signals_declared,
             (QStringList{"openFileRequested(path)", "rootsChanged()", "activeRootChanged(path)", "freeRootsChanged()",
                          "openFolderRequested()", "openProjectRequested()",
                          "addFolderToProjectRequested(project,folder)",
                          "removeFolderFromProjectRequested(project,folder)", "excludeFromDefenderRequested(folder)",
                          "excludeProjectFromDefenderRequested(project)", "closeProjectRequested(project)",
                          "renameProjectRequested(project)", "searchSettingsRequested(project)"}));
    // Equal count and offset mean that the class declares no property of its own; the next line
    // checks the model's methods in the same way.
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QCOMPARE(MultiRootFileModel::staticMetaObject.methodCount(), MultiRootFileModel::staticMetaObject.methodOffset());
  }
};

}  // namespace kiv_app

// The test class declares Q_OBJECT in a source file, so the moc output for it has to be included
// at the end of this one.
KIV_APP_TEST_MAIN(kiv_app::ProjectTreePanelTest)
#include "ProjectTreePanelTest.moc"
