// The folders tree's model: the top level computed from project sections and
// free folders, reconciliation that keeps surviving rows, lazy listing and
// refresh from the disk, the active root and the drag format. Every model
// runs under QAbstractItemModelTester, which also walks (and so lists) the
// folders it can reach.
#include <QAbstractItemModelTester>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <optional>

#include "AppTest.h"
#include "FoldersTestSupport.h"
#include "app/folders/MultiRootFileModel.h"

namespace kiv_app {

namespace {

using Model = MultiRootFileModel;
using Section = MultiRootFileModel::ProjectSection;
using kiv_app_test::FolderTree;

// A model under the tester in fatal mode.
struct Checked {
  Model model;
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// The top level in short: "[id]" a header, "--" the separator, a root row's
// name, then "@id" for a project folder and "!" for a foreign one.
QStringList top_level(const Model& model) {
  // Reads the nodes directly, since a header, the separator and a folder differ there by flags. A
  // folder "src" comes out as "src@p" under section "p" and as plain "src" when free, so one list
  // comparison checks order, kind and owner together.
  QStringList rows;
  for (int row = 0; row < model.rowCount(); ++row) {
    const QModelIndex index = model.index(row, 0);
    const Model::Node* node = model.node_for(index);
    if (node->is_header)
      rows << QStringLiteral("[%1]").arg(node->section);
    else if (node->is_separator)
      rows << QStringLiteral("--");
    else
      rows << node->name + (node->in_project ? QLatin1Char('@') + node->section : QString()) +
                  (node->foreign ? QStringLiteral("!") : QString());
  }
  return rows;
}

// Sees only rows already listed: rowCount does not fetch, so callers call fetchMore on the parent
// first.
QStringList child_names(const Model& model, const QModelIndex& parent) {
  QStringList names;
  for (int row = 0; row < model.rowCount(parent); ++row) names << model.index(row, 0, parent).data().toString();
  return names;
}

// The top-level rows a notification names, as node pointers.
struct TopLevelChanges {
  // Pointers to removed nodes are for comparing only, as the nodes may be gone once the removal is
  // done.
  QList<const Model::Node*> removed;
  QList<const Model::Node*> inserted;
  QList<QPair<int, QList<int>>> changed;  // row and roles of each dataChanged

  // The connections capture this object's address and last as long as the model, so the recorder
  // must stay in place while the model can still emit.
  explicit TopLevelChanges(Model& model) {
    // Taken before the removal, while the rows still lead to their nodes; insertions are taken
    // after, when the new rows exist.
    QObject::connect(&model, &Model::rowsAboutToBeRemoved, &model, [this, &model](const QModelIndex& parent, int first, int last) {
      if (parent.isValid()) return;
      for (int row = first; row <= last; ++row) removed << model.node_for(model.index(row, 0));
    });
    QObject::connect(&model, &Model::rowsInserted, &model, [this, &model](const QModelIndex& parent, int first, int last) {
      if (parent.isValid()) return;
      for (int row = first; row <= last; ++row) inserted << model.node_for(model.index(row, 0));
    });
    QObject::connect(&model, &Model::dataChanged, &model,
                     [this](const QModelIndex& top_left, const QModelIndex&, const QList<int>& roles) {
                       if (!top_left.parent().isValid()) changed.append({top_left.row(), roles});
                     });
  }
};

}  // namespace

class MultiRootFileModelTest : public QObject {
  Q_OBJECT

 private slots:
  void topLevelFollowsSectionsAndFreeFolders() {
    FolderTree tree;
    tree.make({"a/src/", "b/src/", "notes/", "case/Src/", "case/src/"});
    const QString a_src = tree.path("a/src");
    const QString b_src = tree.path("b/src");
    const QString notes = tree.path("notes");

    struct Case {
      const char* name;
      QList<Section> sections;
      QStringList free;
      QStringList rows;
      std::function<void(Model&)> check;
      // The tester walks (and lists) every folder it reaches; under the
      // file-system root that is the whole disk.
      bool walked = true;
    };
    const QList<Case> cases = {
        {"free folders only", {}, {notes, a_src}, {"notes", "src"}, [](Model& model) {
           QCOMPARE(model.separator_row(), -1);
           QCOMPARE(model.header_row(QStringLiteral("p")), -1);
         }},
        {"a section without folders", {{"p", "Game", {}}}, {notes}, {"[p]", "--", "notes"}, [](Model& model) {
           // An empty section keeps its header, at row 0, and the separator follows at row 1. The
           // header has no flags, so it is neither enabled nor selectable.
           QVERIFY(model.has_empty_section());
           QCOMPARE(model.header_row(QStringLiteral("p")), 0);
           QCOMPARE(model.separator_row(), 1);
           QCOMPARE(model.index(0, 0).data(Model::HeaderRole).toBool(), true);
           QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemFlags());
         }},
        {"a folder in two projects",
         {{"p", "One", {{a_src, false}}}, {"q", "Two", {{a_src + "/", false}, {b_src, false}}}},
         {},
         {"[p]", "src@p", "[q]", "src@q", "--"},
         [&](Model& model) {
           // A folder gets one row, under the first section that lists it, so "q" shows only
           // b/src. The count is of listings, not rows: a/src twice and b/src once make 3. The
           // trailing slash in the second listing makes no difference.
           QCOMPARE(model.project_roots(QStringLiteral("q")), QStringList{b_src});
           QCOMPARE(model.project_folder_count(), 3);
           QVERIFY(model.section_lists(QStringLiteral("q"), a_src));
         }},
        {"a free folder that a project lists", {{"p", "One", {{notes, false}}}}, {notes}, {"[p]", "notes@p", "--"},
         [&](Model& model) {
           // The free folder is remembered although its row belongs to the project, so it comes
           // back as a free row when the projects go.
           QCOMPARE(model.free_roots(), QStringList{notes});
           model.set_projects({});
           QCOMPARE(top_level(model), QStringList{"notes"});
         }},
        {"a foreign folder", {{"p", "One", {{"C:/work/src", true}}}}, {notes}, {"[p]", "src@p!", "--", "notes"},
         [&](Model& model) {
           // Row 0 is the header, so the foreign folder is at row 1. Its path is kept as written
           // and counts as missing; it has no children, is left out of roots() and cannot become
           // active. Backslashes and slashes name the same folder.
           const QModelIndex foreign = model.index(1, 0);
           QVERIFY(!model.hasChildren(foreign));
           QVERIFY(!model.canFetchMore(foreign));
           QCOMPARE(model.rowCount(foreign), 0);
           QCOMPARE(foreign.data(Model::PathRole).toString(), QStringLiteral("C:/work/src"));
           QVERIFY(foreign.data(Model::MissingRole).toBool());
           QVERIFY(foreign.data(Model::ShowPathRole).toBool());
           QCOMPARE(model.roots(), QStringList{notes});
           QVERIFY(model.is_unavailable_folder(QStringLiteral("C:\\work\\src")));
           model.set_active_root(QStringLiteral("C:/work/src"));
           QCOMPARE(model.active_root(), notes);
           QVERIFY(!foreign.data(Model::ActiveRole).toBool());
         }},
        {"two roots named src", {}, {a_src, b_src}, {"src", "src"}, [](Model& model) {
           QVERIFY(model.index(0, 0).data(Model::ShowPathRole).toBool());
           QVERIFY(model.index(1, 0).data(Model::ShowPathRole).toBool());
         }},
        {"the file-system root", {}, {"/"}, {"/"}, [](Model& model) {
           QCOMPARE(model.index(0, 0).data(Model::PathRole).toString(), QStringLiteral("/"));
           QVERIFY(!model.index(0, 0).data(Model::ShowPathRole).toBool());
         },
         false},
        {"sibling folders differing in case", {}, {tree.path("case/Src"), tree.path("case/src")}, {"Src", "src"},
         [&](Model& model) {
           // Paths compare with case here, so removing "src" must leave "Src".
           model.remove_root(tree.path("case/src"));
           QCOMPARE(top_level(model), QStringList{"Src"});
         }},
    };
    for (const Case& c : cases) {
      Model model;
      std::optional<QAbstractItemModelTester> tester;
      if (c.walked) tester.emplace(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
      model.set_projects(c.sections);
      for (const QString& free : c.free) model.add_root(free);
      QVERIFY2(top_level(model) == c.rows,
               qPrintable(QStringLiteral("%1: %2").arg(c.name, top_level(model).join(QLatin1Char(' ')))));
      c.check(model);
      // A failing check inside the lambda returns only from the lambda, so the loop goes on. The
      // flag stays set for the rest of the test function, so later cases are named too: the first
      // name printed is the one that failed first.
      if (QTest::currentTestFailed()) qWarning("in case: %s", c.name);
    }
  }

  void reconciliationKeepsTheRowsThatSurvive() {
    FolderTree tree;
    tree.make({"shared/", "shared/inside/", "shared/file.txt", "other/"});
    const QString shared = tree.path("shared");
    Checked checked;
    Model& model = checked.model;
    model.set_projects({{"p", "One", {{shared, false}}}, {"q", "Two", {{shared, false}, {tree.path("other"), false}}}});
    // The outer parentheses keep the commas between the braces from splitting the macro's
    // arguments. "q" also lists the shared folder, but its row is under "p", the first section.
    QCOMPARE(top_level(model), (QStringList{"[p]", "shared@p", "[q]", "other@q", "--"}));
    const Model::Node* row = model.find_node(shared);
    model.fetchMore(model.index(1, 0));
    QCOMPARE(child_names(model, model.index(1, 0)), (QStringList{"inside", "file.txt"}));

    TopLevelChanges changes(model);
    // With "p" gone, the folder's row passes to "q" with the same node and its two children. A row
    // removed and inserted again would lose its listing, and views would lose its expansion and
    // selection.
    model.set_projects({{"q", "Two", {{shared, false}, {tree.path("other"), false}}}});
    QCOMPARE(top_level(model), (QStringList{"[q]", "shared@q", "other@q", "--"}));
    QCOMPARE(model.find_node(shared), row);
    QVERIFY(!changes.removed.contains(row));
    QVERIFY(!changes.inserted.contains(row));
    QCOMPARE(row->children.size(), std::size_t(2));
    // One change is announced, for the folder at row 1, and with the section role alone.
    QCOMPARE(changes.changed, (QList<QPair<int, QList<int>>>{{1, {Model::SectionRole}}}));

    TopLevelChanges renamed(model);
    model.set_projects({{"q", "Renamed", {{shared, false}, {tree.path("other"), false}}}});
    // A new name replaces the header row, one out and one in, while the folder row below keeps its
    // node.
    QCOMPARE(renamed.removed.size(), 1);
    QCOMPARE(renamed.inserted.size(), 1);
    QCOMPARE(renamed.inserted.first()->name, QStringLiteral("Renamed"));
    QCOMPARE(model.find_node(shared), row);
    QCOMPARE(model.section_name(QStringLiteral("q")), QStringLiteral("Renamed"));
  }

  void listsFoldersFirstThenFilesWithoutCase() {
    FolderTree tree;
    tree.make({"root/", "root/b.txt", "root/a.md", "root/C/", "root/A/", "root/.hidden"});
    // QFile::link takes the target first and the link's own path second. The first link leads to a
    // folder and is listed among the folders; the second leads nowhere and is listed as a file.
    QVERIFY(QFile::link(tree.path("root/C"), tree.path("root/Linked")));
    QVERIFY(QFile::link(tree.path("root/gone"), tree.path("root/dangling")));
    const QString root = tree.path("root");

    // Before any listing, so the tester (which lists what it walks) comes
    // after these checks.
    Model model;
    model.add_root(root);
    const QModelIndex row = model.index(0, 0);
    // An unlisted folder has no rows yet but says it has children, so a view can offer to expand
    // it and fetch then.
    QCOMPARE(model.rowCount(row), 0);
    QVERIFY(model.hasChildren(row));
    QVERIFY(model.canFetchMore(row));
    QSignalSpy inserted(&model, &Model::rowsInserted);
    model.refresh_directory(root);  // not listed yet: nothing to refresh
    QCOMPARE(inserted.count(), 0);

    model.fetchMore(row);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(inserted.first().at(2).toInt(), 6);
    // Folders come first, A, C and Linked at rows 0 to 2, then files from row 3; the hidden file
    // is listed too.
    QCOMPARE(child_names(model, row), (QStringList{"A", "C", "Linked", ".hidden", "a.md", "b.txt", "dangling"}));
    QVERIFY(model.index(2, 0, row).data(Model::DirRole).toBool());
    QVERIFY(!model.index(6, 0, row).data(Model::DirRole).toBool());
    QCOMPARE(model.index(4, 0, row).data(Model::PathRole).toString(), root + "/a.md");
    QCOMPARE(model.index(4, 0, row).data(Model::SuffixRole).toString(), QStringLiteral("md"));
    QCOMPARE(model.index(4, 0, row).data(Model::DepthRole).toInt(), 1);
    QVERIFY(!model.canFetchMore(row));
    model.fetchMore(row);
    QCOMPARE(inserted.count(), 1);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Names beyond ASCII keep the order QString::compare gives without case:
    // folded letters, surrogate pairs, letters above the surrogates.
    FolderTree mixed;
    const QStringList names = {
        QStringLiteral("b"), QStringLiteral("B1"), QStringLiteral("\u00e4x"), QStringLiteral("\u00c4y"),
        QStringLiteral("\u00df"), QStringLiteral("ss"), QStringLiteral("\u03a3a"), QStringLiteral("\u03c3b"),
        QStringLiteral("\u03c2c"), QStringLiteral("\U00010400z"), QStringLiteral("\U00010428y"),
        QStringLiteral("\uff21"), QStringLiteral("\uff41b"), QStringLiteral("\ufb01"), QStringLiteral("a\U0001F600"),
        QStringLiteral("a\uffee"), QStringLiteral("_"), QStringLiteral("Z")};
    mixed.make(names);
    Checked sorted;
    sorted.model.add_root(mixed.base());
    const QModelIndex listed = sorted.model.index(0, 0);
    sorted.model.fetchMore(listed);
    const QStringList order = child_names(sorted.model, listed);
    QCOMPARE(order.size(), names.size());
    // Neighbours are checked against QString::compare itself, so no expected order is written out,
    // and equal neighbours pass. The size check before it makes sure that no name was lost.
    for (qsizetype i = 1; i < order.size(); ++i)
      QVERIFY2(QString::compare(order[i], order[i - 1], Qt::CaseInsensitive) >= 0,
               qPrintable(order[i - 1] + QStringLiteral(" before ") + order[i]));

    // A folder that cannot be read lists as empty and stays listed.
    Checked missing;
    missing.model.add_root(tree.path("nowhere"));
    const QModelIndex gone = missing.model.index(0, 0);
    QVERIFY(gone.data(Model::MissingRole).toBool());
    QVERIFY(!missing.model.canFetchMore(gone));
    QCOMPARE(missing.model.rowCount(gone), 0);
  }

  void refreshFollowsTheDisk() {
    FolderTree tree;
    tree.make({"root/", "root/B/", "root/D/", "root/a.txt", "root/c.txt", "root/x"});
    const QString root = tree.path("root");
    Checked checked;
    Model& model = checked.model;
    model.add_root(root);
    const QModelIndex row = model.index(0, 0);
    model.fetchMore(row);
    const Model::Node* x = model.find_node(root + "/x");
    QVERIFY(x != nullptr && !x->is_dir);

    QVERIFY(QFile::remove(tree.path("root/c.txt")));
    QVERIFY(QFile::remove(tree.path("root/x")));
    tree.make({"root/b.txt", "root/C/", "root/x/"});
    QSignalSpy removed(&model, &Model::rowsRemoved);
    QSignalSpy inserted(&model, &Model::rowsInserted);
    model.refresh_directory(root);
    QCOMPARE(child_names(model, row), (QStringList{"B", "C", "D", "a.txt", "b.txt", "x"}));
    QCOMPARE(removed.count(), 1);
    // Removing c.txt leaves B, D, a.txt, x. C then goes in at row 1, giving B, C, D, a.txt, x, and
    // b.txt at row 4, so the second position counts the row inserted before it.
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(1).at(1).toInt(), 4);
    // Same name, other type: the row is left as it was.
    QCOMPARE(model.find_node(root + "/x"), x);
    QVERIFY(!x->is_dir);

    removed.clear();
    inserted.clear();
    // An unknown path, a file, a path outside the root and an empty path are each ignored.
    for (const QString& elsewhere : {root + "/nothing", root + "/a.txt", tree.path("other"), QString()})
      model.refresh_directory(elsewhere);
    QCOMPARE(removed.count() + inserted.count(), 0);
  }

  void theActiveRootStaysUsable() {
    FolderTree tree;
    tree.make({"project/", "first/", "second/"});
    QVERIFY(QFile::link(tree.path("first"), tree.path("link")));
    Checked checked;
    Model& model = checked.model;
    model.set_projects({{"p", "One", {{tree.path("project"), false}, {"//server/share", true}}}});
    model.add_root(tree.path("first"));
    model.add_root(tree.path("second"));
    // The first usable folder becomes active without being asked for, and folders added later do
    // not take over.
    QCOMPARE(model.active_root(), tree.path("project"));
    QCOMPARE(model.active_section(), QStringLiteral("p"));

    QSignalSpy changed(&model, &Model::dataChanged);
    QSignalSpy layout(&model, &Model::layoutChanged);
    QSignalSpy moved(&model, &Model::rowsMoved);
    model.set_active_root(tree.path("second"));
    // One signal covers the whole top level, here rows 0 to 5, so both the old and the new active
    // row are repainted. It names the active role alone, and no row moves: activity does not
    // affect the order.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 0));
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(model.rowCount() - 1, 0));
    QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{Model::ActiveRole});
    QCOMPARE(layout.count() + moved.count(), 0);
    QVERIFY(model.active_section().isEmpty());

    changed.clear();
    // A path that is no root, a foreign folder and an empty path leave the active root as it is,
    // without a signal.
    for (const QString& nowhere : {tree.path("nothing"), QStringLiteral("//server/share"), QString()})
      model.set_active_root(nowhere);
    QCOMPARE(changed.count(), 0);
    model.set_active_root(tree.path("link"));
    QCOMPARE(model.active_root(), tree.path("first"));

    // Made active again so that the removal below hits the active root. The role then falls to a
    // folder that is left: first the project's, and once the projects are gone, the free one.
    model.set_active_root(tree.path("second"));
    model.remove_root(tree.path("second"));
    QCOMPARE(model.active_root(), tree.path("project"));
    model.set_projects({});
    QCOMPARE(model.active_root(), tree.path("first"));
    // Removal resolves the link to its target too; with the last folder gone and no sections, no
    // separator remains either.
    model.remove_root(tree.path("link"));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.active_root().isEmpty());
  }

  void dragCarriesFreeRootsOnly() {
    FolderTree tree;
    tree.make({"free/", "free/inside.txt", "project/"});
    Checked checked;
    Model& model = checked.model;
    QCOMPARE(model.mimeTypes(), QStringList{"application/x-kiv-free-folder"});
    model.add_root(tree.path("free"));
    QModelIndex free = model.index(model.index_of_root(tree.path("free")), 0);
    QVERIFY(!(model.flags(free) & Qt::ItemIsDragEnabled));  // no project to take it

    model.set_projects({{"p", "One", {{tree.path("project"), false}}}, {"q", "Empty", {}}});
    // The sections put rows above the free folder, so the old index no longer fits and is looked
    // up again.
    free = model.index(model.index_of_root(tree.path("free")), 0);
    QVERIFY(model.flags(free) & Qt::ItemIsDragEnabled);
    QVERIFY(!(model.flags(model.index(model.index_of_root(tree.path("project")), 0)) & Qt::ItemIsDragEnabled));

    std::unique_ptr<QMimeData> mime(model.mimeData({free}));
    QVERIFY(mime);
    QCOMPARE(mime->data(QStringLiteral("application/x-kiv-free-folder")), tree.path("free").toUtf8());
    QCOMPARE(Model::dragged_folder(mime.get()), tree.path("free"));
    model.fetchMore(free);
    // A file inside a free folder gives no data to drag, and neither does an empty selection.
    QVERIFY(model.mimeData({model.index(0, 0, free)}) == nullptr);
    QVERIFY(model.mimeData({}) == nullptr);

    QMimeData text;
    // The same path as plain text is not taken: only the model's own format counts as a dragged
    // folder.
    text.setText(tree.path("free"));
    QVERIFY(Model::dragged_folder(&text).isEmpty());
    QVERIFY(Model::dragged_folder(nullptr).isEmpty());
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MultiRootFileModelTest)
#include "MultiRootFileModelTest.moc"
