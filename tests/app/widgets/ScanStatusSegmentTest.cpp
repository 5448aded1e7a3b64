// The status-bar segment of background work on folders: when it shows, its
// texts for file-list checks and index builds, the Folders popup with each
// folder's state, where the popup goes, and a real check of a folder.
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <thread>

#include "AppTest.h"
#include "Gate.h"
#include "app/services/ContentIndexService.h"
#include "app/services/FileTableService.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/widgets/ScanStatusSegment.h"

namespace kiv_app {

namespace {

// Byte counts in the cases below are built from this unit, so the rounding to whole megabytes can
// be checked at its edge.
constexpr std::uint64_t kMiB = 1024 * 1024;

// Makes the progress of a running check: `roots` are the folders still to be checked and `current`
// is the one being scanned. An `expected` of 0 stands for an unknown total, for which the segment
// shows a plain count and not a share.
FileTableService::Progress checking(const QStringList& roots, const QString& current, std::uint64_t scanned,
                                    std::uint64_t expected) {
  FileTableService::Progress progress;
  progress.busy = true;
  progress.checking = roots;
  progress.current = current;
  progress.scanned = scanned;
  progress.expected = expected;
  return progress;
}

// Root and file counts are fixed, so the tooltips of the cases differ just by bytes and phase. The
// file counts are above 999 to bring out the thousands separator.
ContentIndexService::Progress indexing(std::uint64_t bytes_done, std::uint64_t bytes_total, bool finishing = false) {
  ContentIndexService::Progress progress;
  progress.active = true;
  progress.root = QStringLiteral("/work/game");
  progress.files_done = 1234;
  progress.files_total = 5000;
  progress.bytes_done = bytes_done;
  progress.bytes_total = bytes_total;
  progress.finishing = finishing;
  return progress;
}

// A popup row's labels by object name.
QString row_text(QWidget* row, const char* name) {
  // A missing label gives a marker text, so a failed comparison prints it and the test does not
  // crash on a null pointer.
  const auto* label = row->findChild<QLabel*>(QString::fromLatin1(name));
  return label != nullptr ? label->text() : QStringLiteral("<none>");
}

}  // namespace

// Most tests hand made-up progress straight to the segment, so no thread or disk decides what they
// see. The last one runs a real check to prove that the service's own reports reach the segment
// too. Each test starts with new services, a new window and a new segment.
class ScanStatusSegmentTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<FileTableService> tables;
  std::unique_ptr<ContentIndexService> indexes;
  std::unique_ptr<QWidget> window;
  // Created with the window as its parent, which deletes it; the pointer is stale between
  // cleanup() and the next init().
  ScanStatusSegment* segment = nullptr;

  // Gives the folder rows from top to bottom, leaving out the header and other widgets by object
  // name. The name is read from each item's widget, so the popup's layout must hold widgets and no
  // spacers or nested layouts.
  QList<QWidget*> popup_rows() const {
    QList<QWidget*> rows;
    QLayout* layout = segment->popup->layout();
    for (int index = 0; index < layout->count(); ++index)
      if (QWidget* widget = layout->itemAt(index)->widget(); widget->objectName() == u"folderRow") rows << widget;
    return rows;
  }

 private slots:
  // Qt Test calls this before each test function. The window is shown because a child widget
  // counts as visible just when its ancestors are.
  void init() {
    tables = std::make_unique<FileTableService>();
    indexes = std::make_unique<ContentIndexService>(*tables);
    window = std::make_unique<QWidget>();
    window->resize(600, 400);
    segment = new ScanStatusSegment(*tables, *indexes, window.get());
    window->show();
  }
  // Takes things down in the reverse order of init(): the segment was given both services, and the
  // index service was given the table service.
  void cleanup() {
    window.reset();
    indexes.reset();
    tables.reset();
  }

  void hiddenWhileNothingRuns() { QVERIFY(segment->isHidden()); }

  void theIndexBuildShowsItsShare() {
    struct Case {
      const char* name;
      ContentIndexService::Progress progress;
      QString text;
      QString tool_tip;
    };
    // The share is cut down, not rounded: 4,194,303 of 10,485,760 bytes is 39.99 %, shown as 39 %,
    // and the same bytes read as 3 MB. A total of 0 gives 0 %, and 150 of 100 is held at 100 %. In
    // the finishing phase the texts drop the numbers.
    const QList<Case> cases = {
        {"no bytes known yet", indexing(0, 0), "Index 0 %",
         "Content index: game · files 1,234 of 5,000 · 0 of 0 MB"},
        {"never above a hundred", indexing(150, 100), "Index 100 %",
         "Content index: game · files 1,234 of 5,000 · 0 of 0 MB"},
        {"whole mebibytes, rounded down", indexing(3 * kMiB + kMiB - 1, 10 * kMiB), "Index 39 %",
         "Content index: game · files 1,234 of 5,000 · 3 of 10 MB"},
        {"the report", indexing(5, 10, true), "Index: finishing", "Content index: game · writing the report"},
    };
    for (const Case& test : cases) {
      segment->apply_index(test.progress);
      QVERIFY2(segment->isVisible(), test.name);
      QVERIFY2(segment->text() == test.text, qPrintable(segment->text()));
      QVERIFY2(segment->toolTip() == test.tool_tip, qPrintable(segment->toolTip()));
    }
    // A default progress is not active, and with no file check running either, the segment has
    // nothing to show.
    segment->apply_index({});
    QVERIFY(segment->isHidden());
  }

  void fileListChecksCountTheirFolders() {
    // With a single folder the text carries no "x of y" part: 42 of 100 files is just "42 %".
    segment->apply(checking({"/a"}, "/a", 42, 100));
    QCOMPARE(segment->text(), QStringLiteral("42 %"));
    QCOMPARE(segment->toolTip(), QStringLiteral("Background work on folders"));
    segment->apply(checking({"/a"}, "/a", 1234, 0));
    QCOMPARE(segment->text(), QStringLiteral("1,234"));
    // The file check wins over a build running beside it.
    segment->apply_index(indexing(1, 2));
    QCOMPARE(segment->text(), QStringLiteral("1,234"));
    // Ends the build again; otherwise the segment would have a reason to stay visible when the
    // checks end below.
    segment->apply_index({});

    // The second report no longer names /a, yet the text still says "of 3": the segment remembers
    // the folders of the current run and does not count just those in the latest report.
    segment->apply(checking({"/a", "/b", "/c"}, "/a", 0, 0));
    segment->apply(checking({"/b", "/c"}, "/b", 42, 100));
    QCOMPARE(segment->text(), QStringLiteral("2 of 3 · 42 %"));

    // The end of a run empties `seen` but leaves `listed`. So the next run counts from one again,
    // as the plain "7" for /c shows, while the popup can still list the folders of the earlier
    // run.
    segment->apply({});
    QVERIFY(segment->isHidden());
    QVERIFY(segment->seen.isEmpty());
    QCOMPARE(segment->listed, (QStringList{"/a", "/b", "/c"}));
    segment->apply(checking({"/c"}, "/c", 7, 0));
    QCOMPARE(segment->text(), QStringLiteral("7"));
  }

  void thePopupListsEveryFolderWithItsState() {
    // Adds a finished folder with no check behind it, so that one popup holds all three states.
    segment->note_finished(QStringLiteral("/done"));
    struct Case {
      std::uint64_t expected;
      QString running_state;
      int bar_maximum;
    };
    // A known total gives a bar from 0 to 100. With an unknown total the maximum is 0 as well as
    // the minimum, which QProgressBar draws as a moving busy bar.
    for (const Case& test : {Case{100, "Checking the file list · 50 of ~100", 100},
                             Case{0, "Checking the file list · 50", 0}}) {
      segment->apply(checking({"/queued", "/running"}, "/running", 50, test.expected));
      segment->rebuild_popup();
      const QList<QWidget*> rows = popup_rows();
      QCOMPARE(rows.size(), 3);
      QCOMPARE(row_text(rows[0], "folderName"), QStringLiteral("done"));
      // The mark is the first label found in a row: a text for a finished folder, a picture for a
      // queued one.
      QCOMPARE(rows[0]->findChildren<QLabel*>().first()->text(), QStringLiteral("✓"));
      QCOMPARE(row_text(rows[0], "folderState"), QStringLiteral("Done"));
      QVERIFY(rows[0]->findChild<QProgressBar*>() == nullptr);
      QVERIFY(!rows[1]->findChildren<QLabel*>().first()->pixmap().isNull());
      QCOMPARE(row_text(rows[1], "folderState"), QStringLiteral("Queued"));
      QVERIFY(rows[1]->findChild<QProgressBar*>() == nullptr);
      QCOMPARE(row_text(rows[2], "folderState"), test.running_state);
      const auto* bar = rows[2]->findChild<QProgressBar*>();
      QVERIFY(bar != nullptr);
      QCOMPARE(bar->minimum(), 0);
      QCOMPARE(bar->maximum(), test.bar_maximum);
      // A busy bar has no position worth comparing, so the value is checked just for the known
      // total.
      if (test.expected != 0) QCOMPARE(bar->value(), 50);
      QCOMPARE(bar->size(), QSize(ScanStatusSegment::kBarWidth, ScanStatusSegment::kBarHeight));
      // The running row's texts stay in the column of the others'.
      segment->show_folders(window.get());
      // Rows are fetched again after showing, so the positions come from the widgets then in the
      // layout. Their places are settled once the popup is visible.
      const QList<QWidget*> shown = popup_rows();
      QTRY_VERIFY(shown[2]->isVisible());
      const auto name_x = [](QWidget* row) {
        // Maps to the row's own coordinates, so the result holds however deep the label sits
        // inside the row.
        return row->findChild<QLabel*>(QStringLiteral("folderName"))->mapTo(row, QPoint(0, 0)).x();
      };
      QCOMPARE(name_x(shown[2]), name_x(shown[1]));
      segment->popup->hide();
    }
    QCOMPARE(segment->popup->findChild<QLabel*>(QStringLiteral("foldersHeader"))->text(), QStringLiteral("FOLDERS"));
  }

  void aVolumeRootIsNamedByItsPath() {
    // The root has no last path component to use as a name, so the whole path stands in for it.
    QCOMPARE(ScanStatusSegment::folder_name(QStringLiteral("/")), QStringLiteral("/"));
    QCOMPARE(ScanStatusSegment::folder_name(QStringLiteral("/home/me/src")), QStringLiteral("src"));
  }

  void thePopupSitsAboveItsAnchorAndMarksTheButton() {
    auto* bar = new QStatusBar(window.get());
    // The bar fills the bottom 30 pixels of the 400-pixel window, so the popup has to open
    // upwards.
    bar->setGeometry(0, 370, 600, 30);
    bar->show();
    segment->note_finished(QStringLiteral("/a"));
    segment->show_folders(bar);
    QFrame* popup = segment->folders_popup();
    QTRY_VERIFY(popup->isVisible());
    const QPoint bar_top_left = bar->mapToGlobal(QPoint(0, 0));
    // The left edges line up and the popup's lower edge meets the bar's top, hence the bar's y
    // minus the popup's height.
    QCOMPARE(popup->pos(), QPoint(bar_top_left.x(), bar_top_left.y() - popup->height()));
    QVERIFY(segment->property("open").toBool());
    // The translucent wash keeps its alpha.
    QVERIFY(segment->styleSheet().contains(css_rgba(ThemeManager::instance().tokens().accentDim)));
    QVERIFY(segment->folders_popup()->styleSheet().contains(css_rgba(ThemeManager::instance().tokens().border)));

    // The anchor dies while the popup is open. Placing it again must not use the old bar; it falls
    // back to the segment itself as the anchor.
    delete bar;
    segment->place_popup();
    const QPoint own_top_left = segment->mapToGlobal(QPoint(0, 0));
    QCOMPARE(popup->pos(), QPoint(own_top_left.x(), own_top_left.y() - popup->height()));

    // Hiding the popup directly, not through the segment, must also clear the mark on the button.
    popup->hide();
    QVERIFY(!segment->property("open").toBool());
    QVERIFY(segment->styleSheet().contains(QStringLiteral("background:transparent")));
  }

  void aRealCheckShowsAndHidesTheSegment() {
    // Declared first so that it outlives the service whose callback refers to it.
    kiv_app_test::Gate gate;
    auto held = std::make_unique<FileTableService>();
    // Holds the scan at its start until the gate opens. Without this a small folder could be done
    // before the test sees the segment visible. The wait has to happen off the test's thread,
    // which goes on to the checks below.
    held->set_seam({[&gate](const FileTableService::Job&, FileTableService::SeamPoint point) {
                      if (point == FileTableService::SeamPoint::ScanStarting) gate.wait();
                    },
                    {},
                    {}});
    ContentIndexService held_indexes(*held);
    ScanStatusSegment watching(*held, held_indexes, window.get());
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // `this` is the owner under which the roots are registered, and release() at the end must name
    // the same one.
    held->set_roots(this, {{root.path(), QString(), nullptr}});
    QTRY_VERIFY(watching.isVisible());
    QTRY_VERIFY(held->progress().current == root.path());
    gate.open();
    QTRY_VERIFY(watching.isHidden());
    // A finished folder stays listed for the popup after the segment has gone.
    QVERIFY(watching.listed.contains(root.path()));
    held->release(this);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::ScanStatusSegmentTest)
#include "ScanStatusSegmentTest.moc"
