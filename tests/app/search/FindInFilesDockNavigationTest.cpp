// Moving through the search panel's results: opening and folding rows by
// key and mouse, collapsing every file, the pinned file header and how
// often it is placed, the preview's delay and height, the scroll bar's
// position tip, and picking and deleting recent searches.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include "AppTest.h"
#include "app/search/FindInFilesDock.h"
#include "app/search/SearchFragment.h"
#include "app/search/SearchHistoryMenu.h"
#include "app/search/SearchLineLoader.h"
#include "app/search/SearchResultDelegate.h"
#include "app/search/SearchResultModel.h"
#include "app/search/StickyFileHeader.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/UiLanguage.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

// Drives real FindInFilesDock panels through their private members and checks what the user would
// see. fill() takes the place of a search: it writes files to disk and puts their matches straight
// into the model under the panel's current epoch, so the line loader can still read the text.
// show_with_splitter() comes first where rows are clicked or scrolled, because positions depend on
// a laid-out, visible panel. The settings and the search history outlive each panel, so tests that
// switch the preview on switch it off again.
class FindInFilesDockNavigationTest : public QObject {
  Q_OBJECT

  editor::PluginManager plugins_;
  // Shared by the tests of this class. Each fill() overwrites f0, f1 and so on, so a path such as
  // f0.txt stays valid while its content and time may change from test to test.
  QTemporaryDir temp_;

  // Result files f0 .. f<files - 1>, each on disk with `lines` matched lines
  // "    x needle", straight into the list.
  void fill(FindInFilesDock& panel, int files, int lines, bool settle = true) {
    QByteArray text;
    // Four spaces, "x" and one space put the word at column 6, and it is 6 characters long. That
    // gives the MatchSpan{6, 6} below and the column 6 the opening test expects.
    for (int line = 0; line < lines; ++line) text += "    x needle\n";
    SearchResultModel& model = *panel.model_;
    model.reset(panel.epoch_);
    // The loader gets the same epoch as the model's reset and the appends below, so the rows and
    // the lines read for them belong to one search.
    panel.loader_->set_query(panel.epoch_, QStringLiteral("needle"), false, false, false);
    for (int f = 0; f < files; ++f) {
      StoredFile file;
      file.path = temp_.filePath(QStringLiteral("f%1.txt").arg(f));
      QFile out(file.path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(text);
      // Closing writes out what QFile still buffers. Only then is the modification time taken, so
      // that it is the time of the finished file.
      out.close();
      file.size = static_cast<quint64>(text.size());
      file.mtime_ms = QFileInfo(file.path).lastModified().toMSecsSinceEpoch();
      QList<int> numbers;
      QList<int> counts;
      QList<MatchSpan> spans;
      for (int line = 0; line < lines; ++line) {
        numbers << line;
        counts << 1;
        spans << MatchSpan{6, 6};
      }
      // Each file adds one file row and then one row per line. With 3 files of 2 lines the file
      // rows are 0, 3 and 6, and row 2 is the second line of f0.
      model.append_file(panel.epoch_, file, numbers, counts, spans, {});
    }
    model.flush();
    if (settle) {
      // The tree lays its rows out on a later turn; the test needs them now.
      panel.result_tree_->doItemsLayout();
      QCoreApplication::processEvents();
    }
  }
  // The point is in viewport coordinates, so events must go to the tree's viewport and not to the
  // tree. The caller picks the x: 16 lands on the chevron, 150 beside it.
  static QPoint row_point(const FindInFilesDock& panel, int row, int x) {
    const QRect rect = panel.result_tree_->visualRect(panel.model_->index(row));
    return {x, rect.center().y()};
  }
  // What a user's double click sends: press, release, double click, release.
  static void double_click(QWidget* widget, const QPoint& at) {
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
  }
  static bool collapsed(const FindInFilesDock& panel, int file) { return panel.model_->store().collapsed(file); }
  // Shows the panel with a splitter `height` pixels high.
  static void show_with_splitter(FindInFilesDock& panel, int height) {
    panel.resize(320, 800);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The rest of the panel takes 800 minus the splitter's present height, and that part is kept.
    // If the splitter had 700 pixels and 300 were wanted, the panel would become 800 - 700 + 300 =
    // 400 high. The window must be exposed first, or the splitter has no laid-out height to
    // subtract.
    panel.resize(320, 800 - panel.splitter_->height() + height);
    QTRY_COMPARE(panel.splitter_->height(), height);
  }

 private slots:
  // The tests compare tool tips and the position tip with English words, so the language is fixed
  // before the first panel is built.
  void initTestCase() { QVERIFY(install_ui_language(settings::UiLanguage::English)); }

  void rowsOpenAndFold() {
    FindInFilesDock panel(plugins_);
    show_with_splitter(panel, 500);
    // No settling here: running the event loop could let the loader deliver the line before the
    // first Return, which needs it unread.
    fill(panel, 3, 2, false);
    QSignalSpy opened(&panel, &FindInFilesDock::openFileRequested);

    // A line not read yet opens at its line, column 0; once read, at its match.
    panel.result_tree_->setCurrentIndex(panel.model_->index(2));
    QTest::keyClick(panel.result_tree_, Qt::Key_Return);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.back(), (QList<QVariant>{temp_.filePath("f0.txt"), 1, 0}));
    // The text is read on the loader's own thread, so the event loop has to turn before the row
    // counts as loaded.
    QTRY_VERIFY(panel.model_->index(2).data(SearchResultModel::LoadedRole).toBool());
    panel.result_tree_->doItemsLayout();
    QTest::keyClick(panel.result_tree_, Qt::Key_Enter);
    QCOMPARE(opened.back(), (QList<QVariant>{temp_.filePath("f0.txt"), 1, 6}));

    QWidget* viewport = panel.result_tree_->viewport();
    // The whole double click toggles the file once. If its single presses folded as well, the row
    // could end up in the state it started from.
    double_click(viewport, row_point(panel, 0, 150));
    QVERIFY(collapsed(panel, 0));
    double_click(viewport, row_point(panel, 0, 150));
    QVERIFY(!collapsed(panel, 0));
    QCOMPARE(opened.count(), 2);  // a file row opens nothing

    // A press beside the chevron selects; one on it folds.
    QTest::mousePress(viewport, Qt::LeftButton, {}, row_point(panel, 3, 150));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, row_point(panel, 3, 150));
    QVERIFY(!collapsed(panel, 1));
    QCOMPARE(panel.result_tree_->currentIndex().row(), 3);
    QVERIFY(panel.result_tree_->selectionModel()->isRowSelected(3));
    // No release follows: the press alone folds the file, and it also moves the current row from 3
    // to 0.
    QTest::mousePress(viewport, Qt::LeftButton, {}, row_point(panel, 0, 16));
    QVERIFY(collapsed(panel, 0));
    QCOMPARE(panel.result_tree_->currentIndex().row(), 0);
    QTest::keyClick(panel.result_tree_, Qt::Key_Return);  // Return on a file row folds it too
    QVERIFY(!collapsed(panel, 0));
  }

  void escapeClearsTheSelectionAndThePreview() {
    FindInFilesDock panel(plugins_);
    show_with_splitter(panel, 500);
    fill(panel, 2, 2);
    panel.fragment_button_->setChecked(true);
    panel.result_tree_->setCurrentIndex(panel.model_->index(1));
    // The preview appears through a short single-shot timer after the selection changes, so the
    // test waits instead of checking at once.
    QTRY_VERIFY(!panel.fragment_->isHidden());
    QCOMPARE(panel.fragment_->target().path, temp_.filePath("f0.txt"));
    QCOMPARE(panel.fragment_->target().line0, 0);
    QCOMPARE(panel.fragment_->target().spans, (QList<MatchSpan>{{6, 6}}));

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The filter is called directly so that its answer can be seen: true means the key was
    // consumed, false that the tree may handle it.
    QVERIFY(panel.eventFilter(panel.result_tree_, &escape));
    QVERIFY(!panel.result_tree_->selectionModel()->hasSelection());
    QVERIFY(!panel.result_tree_->currentIndex().isValid());
    QVERIFY(!panel.fragment_->isHidden());  // the preview waits for the selection to settle
    QTRY_VERIFY(panel.fragment_->isHidden());
    QVERIFY(!panel.eventFilter(panel.result_tree_, &escape));  // nothing selected: the tree's
    // The button writes to the shared settings, and a later panel would start with its preview on.
    panel.fragment_button_->setChecked(false);
  }

  void previewTakesItsStoredHeight_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    // The splitter is 400 pixels high in each row. At that height 280 is the most the preview
    // gets, and 80 is the least, which is also the widget's minimum height.
    QTest::newRow("taller than allowed") << 500 << 280;
    QTest::newRow("fits") << 200 << 200;
    QTest::newRow("too low") << 50 << 80;
  }
  void previewTakesItsStoredHeight() {
    QFETCH(int, stored);
    QFETCH(int, shown);
    // Stored before the panel exists, so the height shown can come only from the settings.
    QSettings().setValue(QString(FindInFilesDock::kFragmentHeightKey), stored);
    FindInFilesDock panel(plugins_);
    show_with_splitter(panel, 400);
    fill(panel, 2, 2);
    panel.fragment_button_->setChecked(true);
    panel.result_tree_->setCurrentIndex(panel.model_->index(1));
    QTRY_VERIFY(!panel.fragment_->isHidden());
    QCOMPARE(panel.splitter_->sizes().value(1), shown);

    // Moving the handle stores the height the user left.
    const QList<int> sizes = panel.splitter_->sizes();
    panel.splitter_->setSizes({sizes[0] - 30, sizes[1] + 30});
    // QSplitter sends splitterMoved for a dragged handle but not for setSizes(), so the test sends
    // it. The values stored are then 310, 230 and 110, the shown height plus 30.
    emit panel.splitter_->splitterMoved(sizes[0] - 30, 1);
    QCOMPARE(QSettings().value(QString(FindInFilesDock::kFragmentHeightKey)).toInt(), shown + 30);
    panel.fragment_button_->setChecked(false);
  }

  void fragmentButtonStoresTheSetting() {
    FindInFilesDock panel(plugins_);
    panel.fragment_button_->setChecked(true);
    QCOMPARE(SettingsStore::instance().value(QString(settings::kSearchShowFragment)).toBool(), true);
    panel.fragment_button_->setChecked(false);
    QCOMPARE(SettingsStore::instance().value(QString(settings::kSearchShowFragment)).toBool(), false);
  }

  void collapseAllKeepsTheTopFile() {
    FindInFilesDock panel(plugins_);
    show_with_splitter(panel, 300);
    fill(panel, 40, 5);
    QScrollBar* bar = panel.result_tree_->verticalScrollBar();
    // The tree scrolls by item, so the bar's value is a row. Files of 5 lines take 6 rows each:
    // file 7 starts at row 42 and the bar goes to 44.
    bar->setValue(panel.model_->row_of_file(7) + 2);  // a line of file 7 at the top
    QCOMPARE(panel.collapse_button_->toolTip(), QStringLiteral("Collapse all"));
    panel.collapse_button_->click();
    QVERIFY(panel.model_->collapse_new());
    // Folding leaves 40 rows, one per file. File 7 can stand at the top only while enough rows
    // follow it to fill the viewport, hence the many files.
    QCOMPARE(panel.result_tree_->indexAt(QPoint(0, 0)).row(), panel.model_->row_of_file(7));
    QCOMPARE(panel.model_->row_of_file(7), 7);
    QCOMPARE(panel.collapse_button_->toolTip(), QStringLiteral("Expand all"));
    panel.collapse_button_->click();
    QCOMPARE(panel.result_tree_->indexAt(QPoint(0, 0)).row(), panel.model_->row_of_file(7));
    QCOMPARE(panel.collapse_button_->toolTip(), QStringLiteral("Collapse all"));
  }

  void stickyHeaderPinsTheTopFile() {
    FindInFilesDock panel(plugins_);
    show_with_splitter(panel, 300);
    fill(panel, 10, 6);
    QScrollBar* bar = panel.result_tree_->verticalScrollBar();
    StickyFileHeader* header = panel.sticky_header_;
    QVERIFY(header->isHidden());
    // With 7 rows per file, file 3 starts at row 21. Rows 22 and 25 are lines of it, so its header
    // is pinned. Row 28 is file 4's own header, which needs no pinned copy.
    bar->setValue(panel.model_->row_of_file(3) + 1);
    QVERIFY(header->isVisible());
    QCOMPARE(header->property("filePath").toString(), temp_.filePath("f3.txt"));
    QCOMPARE(header->geometry(), QRect(0, 0, panel.result_tree_->viewport()->width(),
                                       SearchResultDelegate::kHeaderRowHeight + StickyFileHeader::kShadowHeight));
    bar->setValue(panel.model_->row_of_file(3) + 4);
    QCOMPARE(header->property("filePath").toString(), temp_.filePath("f3.txt"));
    bar->setValue(panel.model_->row_of_file(4));
    QVERIFY(header->isHidden());
  }

  void stickyHeaderFollowsStreamingOncePerTurn() {
    FindInFilesDock panel(plugins_);
    show_with_splitter(panel, 300);
    fill(panel, 30, 4);  // the scroll bar is there already, the viewport keeps its size
    // Filling and showing have already placed the header, so the count starts again from here.
    panel.sticky_runs_ = 0;
    for (int f = 0; f < 1000; ++f) {
      StoredFile file;
      file.path = QStringLiteral("/nowhere/g%1.txt").arg(f);
      panel.model_->append_file(panel.epoch_, file, {0}, {1}, {{0, 1}}, {});
      panel.model_->flush();  // one insertion each
    }
    // The loop ran in one turn of the event loop: a thousand insertions may only have asked for a
    // placement, not made one.
    QCOMPARE(panel.sticky_runs_, 0);
    QTRY_COMPARE(panel.sticky_runs_, 1);
    // Nothing else was left queued for the header.
    QCoreApplication::processEvents();
    // A second turn catches a placement that was queued by something run in the first.
    QCoreApplication::processEvents();
    QCOMPARE(panel.sticky_runs_, 1);
  }

  void scrollTipShowsThePosition() {
    FindInFilesDock panel(plugins_);
    show_with_splitter(panel, 300);
    fill(panel, 30, 4);
    QScrollBar* bar = panel.result_tree_->verticalScrollBar();
    panel.running_ = true;
    // Moves the bar off its minimum first. setValue() signals only a change, so the later move to
    // the minimum would otherwise go unnoticed.
    bar->setValue(10);
    bar->setSliderDown(true);  // the user takes the handle
    QVERIFY(panel.dragging_);
    QVERIFY(panel.scroll_tip_->isVisible());
    bar->setValue(bar->minimum());
    // The total counts matched lines, 30 * 4 = 120, without the file rows. The ellipsis stands
    // while the search runs and the total may still grow.
    QCOMPARE(panel.scroll_tip_->text(), QStringLiteral("1 of 120…"));
    const QPoint origin = bar->mapTo(panel.result_tree_, QPoint(0, 0));
    QCOMPARE(panel.scroll_tip_->pos(), QPoint(origin.x() - panel.scroll_tip_->width() - 6, origin.y()));

    panel.running_ = false;
    bar->setValue(panel.model_->row_of_file(2));
    // File 2 starts at row 10, after two files of 4 lines. A file row counts as its first line, so
    // the position is 8 + 1 = 9.
    QCOMPARE(panel.scroll_tip_->text(), QStringLiteral("9 of 120"));
    bar->setValue(bar->maximum());
    // At the end the tip's lower edge meets the bar's, so it does not hang below the tree.
    QCOMPARE(panel.scroll_tip_->y(), origin.y() + bar->height() - panel.scroll_tip_->height());
    bar->setSliderDown(false);
    QVERIFY(panel.scroll_tip_->isHidden());
    bar->setValue(0);
    QVERIFY(panel.scroll_tip_->isHidden());
  }

  void pickingARecentSearchRunsItOnce() {
    QTemporaryDir folder;
    FindInFilesDock panel(plugins_);
    panel.set_folders(folder.path(), {folder.path()}, {}, QString(), QString());
    panel.case_toggle_->setChecked(true);  // no query: no search
    const quint64 before = panel.epoch_;
    // The entry changes the text and flips two toggles, and a toggle flipped while there is text
    // starts a search of its own. The epoch must still rise by one only. The three flags are case,
    // word and regex, in that order.
    emit panel.history_menu_->chosen({QStringLiteral("ne+dle"), false, false, true});
    QCOMPARE(panel.epoch_, before + 1);
    QCOMPARE(panel.search_edit_->text(), QStringLiteral("ne+dle"));
    QVERIFY(!panel.case_toggle_->isChecked());
    QVERIFY(!panel.word_toggle_->isChecked());
    QVERIFY(panel.regex_toggle_->isChecked());
    QCOMPARE(panel.last_query_, (search_history::Entry{QStringLiteral("ne+dle"), false, false, true}));
  }

  void deletingARecentSearchKeepsTheRow() {
    SearchHistoryStore& store = SearchHistoryStore::instance();
    // The store is shared by the process, and searches in other tests add to it.
    store.clear();
    for (const char* query : {"first", "second", "third"}) store.push({QString::fromLatin1(query), false, false, false});
    FindInFilesDock panel(plugins_);
    panel.show();
    panel.history_button_->click();
    QVERIFY(panel.history_menu_->isVisible());
    auto* list = panel.history_menu_->findChild<QListWidget*>(QStringLiteral("historyMenuList"));
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    // The newest entry comes first, so the rows are third, second, first and Down reaches
    // "second". Deleting it moves "first" up to row 1, where the selection stays.
    QTest::keyClick(panel.history_menu_, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(panel.history_menu_, Qt::Key_Delete);
    QCOMPARE(store.entries().size(), 2);
    QCOMPARE(store.entries().value(1).query, QStringLiteral("first"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(panel.history_menu_, Qt::Key_Escape);
    QVERIFY(!panel.history_menu_->isVisible());
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::FindInFilesDockNavigationTest)
#include "FindInFilesDockNavigationTest.moc"
