// The diff tab: its two strips, the tab operations of a read-only diff,
// and the signals its buttons send, which a block or an empty model stops.
#include "AppTest.h"

#include <QClipboard>
#include <QSignalSpy>
#include <QToolTip>

#include "app/vcs/DiffBody.h"
#include "app/vcs/DiffColumnsHeader.h"
#include "app/vcs/DiffTopBar.h"
#include "app/vcs/DiffView.h"

// Lets a test data column hold a Cell. The macro has to stand outside any namespace and before the
// first use of the type.
Q_DECLARE_METATYPE(kiv_app::DiffColumnsHeader::Cell)

namespace kiv_app {

namespace {

// One removed, one added and one unchanged row under a single hunk. The counts are set apart from
// the rows, so model_of(0, 0, 0) still has rows but reports no changes.
DiffModel model_of(int staged, int additions = 1, int deletions = 1) {
  DiffModel model;
  model.rows = {{DiffRow::kRemoved, 1, 0, QStringLiteral("old"), {}},
                {DiffRow::kAdded, 0, 1, QStringLiteral("new"), {}},
                {DiffRow::kContext, 2, 2, QStringLiteral("same"), {}}};
  model.hunks = {{1, 2, 1, 2, QStringLiteral("@@ -1,2 +1,2 @@")}};
  model.additions = additions;
  model.deletions = deletions;
  model.head_label = QStringLiteral("1a2b3c4");
  model.path = QStringLiteral("/r/src/a.txt");
  model.file_name = QStringLiteral("a.txt");
  model.folder_name = QStringLiteral("src");
  model.staged = staged;
  return model;
}

// A shown tab with a spy on each request signal. The tab is declared first because members are
// built in order and destroyed in reverse, so the spies always have a living object to watch.
struct Shown {
  DiffView tab;
  QSignalSpy stage{&tab, &DiffView::stageRequested};
  QSignalSpy unstage{&tab, &DiffView::unstageRequested};
  QSignalSpy hunk{&tab, &DiffView::hunkApplyRequested};

  explicit Shown(const DiffModel& model) {
    tab.resize(700, 400);
    tab.set_model(model);
    tab.show();
    tab.top_bar()->grab();  // paints the file button
  }
  void press_file_button() { QTest::mouseClick(tab.top_bar(), Qt::LeftButton, {}, tab.top_bar()->button().center()); }
  // The viewport is painted first so that hits() is read after a paint. The last hit is taken as
  // the leftmost button, and last() requires that there is at least one.
  void press_leftmost_band_button() {
    tab.body()->viewport()->grab();
    QTest::mouseClick(tab.body()->viewport(), Qt::LeftButton, {}, tab.body()->hits().last().rect.center());
  }
  // Counts what the spies still hold. A takeFirst() lowers the sum, so the tests that expect zero
  // leave the spies untouched.
  int signals_sent() const { return stage.count() + unstage.count() + hunk.count(); }
};

}  // namespace

class DiffViewTest : public QObject {
  Q_OBJECT

 private slots:
  void theStripsNameTheModeAndTheSides_data() {
    QTest::addColumn<int>("staged");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<DiffColumnsHeader::Cell>("left");
    QTest::addColumn<DiffColumnsHeader::Cell>("right");
    QTest::newRow("staged") << 1 << QStringLiteral("HEAD ↔ Index")
                            << DiffColumnsHeader::Cell{"HEAD", "1a2b3c4"} << DiffColumnsHeader::Cell{"Index", "staged"};
    QTest::newRow("unstaged") << 0 << QStringLiteral("Index ↔ Working Tree")
                              << DiffColumnsHeader::Cell{"Index", "staged"}
                              << DiffColumnsHeader::Cell{"Working Tree", "● unstaged"};
  }
  void theStripsNameTheModeAndTheSides() {
    QFETCH(int, staged);
    QFETCH(QString, pill);
    QFETCH(DiffColumnsHeader::Cell, left);
    QFETCH(DiffColumnsHeader::Cell, right);
    Shown shown(model_of(staged));
    QCOMPARE(shown.tab.top_bar()->height(), 34);
    QCOMPARE(shown.tab.columns_header()->height(), 30);
    QCOMPARE(DiffTopBar::mode_label(shown.tab.model()), pill);
    QCOMPARE(DiffColumnsHeader::left_cell(shown.tab.model()), left);
    QCOMPARE(DiffColumnsHeader::right_cell(shown.tab.model()), right);
  }

  void aReadOnlyTabThatCopiesTheNewSide() {
    DiffModel model = model_of(0);
    Shown shown(model);
    // Calls go through the base class, as they would from code that handles tabs of any kind.
    DocumentTab& tab = shown.tab;
    QVERIFY(tab.is_read_only());
    QVERIFY(!tab.is_dirty());
    QVERIFY(!tab.save());
    QVERIFY(!tab.save_as(std::filesystem::path("/tmp/elsewhere.txt")));
    QVERIFY(!tab.can_recover());
    QCOMPARE(tab.current_path(), std::filesystem::path("/r/src/a.txt"));
    tab.copy();
    // The removed row is skipped, and each copied line ends with a newline, the last one included.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("new\nsame\n"));
    model.rows = {model.rows.first()};
    shown.tab.set_model(model);
    // With just the removed row left, the new side is empty. The marker text shows that copy()
    // really replaces the clipboard with an empty string instead of doing nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    tab.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    shown.tab.set_model(DiffModel{});
    QVERIFY(tab.path_empty());
  }

  // The same two presses ask for opposite things depending on the mode: stage for index against
  // working tree, unstage for HEAD against index. A hunk request carries the path, the action and
  // the hunk's index, here 0.
  void theButtonsSendTheirRequests() {
    Shown unstaged(model_of(0));
    unstaged.press_file_button();
    unstaged.press_leftmost_band_button();
    QCOMPARE(unstaged.stage.takeFirst(), (QList<QVariant>{"/r/src/a.txt"}));
    QCOMPARE(unstaged.hunk.takeFirst(), (QList<QVariant>{"/r/src/a.txt", DiffBody::kStage, 0}));
    Shown staged(model_of(1));
    staged.press_file_button();
    staged.press_leftmost_band_button();
    QCOMPARE(staged.unstage.count(), 1);
    QCOMPARE(staged.hunk.takeFirst(), (QList<QVariant>{"/r/src/a.txt", DiffBody::kUnstage, 0}));
  }

  void aBlockStopsEveryActionAndTheFileButtonSaysNothing() {
    Shown shown(model_of(0));
    // The block reaches both children, but the message is checked on the body alone; the top bar's
    // button is expected to show no tooltip.
    shown.tab.setActionsBlocked(true, QStringLiteral("Save the file to stage hunks"));
    QVERIFY(shown.tab.body()->blocked);
    QCOMPARE(shown.tab.body()->blocked_message, QStringLiteral("Save the file to stage hunks"));
    QVERIFY(shown.tab.top_bar()->blocked);
    shown.press_file_button();
    shown.press_leftmost_band_button();
    QTest::mouseMove(shown.tab.top_bar(), shown.tab.top_bar()->button().center());
    QCOMPARE(shown.tab.top_bar()->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!QToolTip::isVisible());
    QCOMPARE(shown.signals_sent(), 0);

    shown.tab.setActionsBlocked(false, {});
    // The pointer already rests on the button's centre, so this goes one pixel further to count as
    // a fresh move.
    QTest::mouseMove(shown.tab.top_bar(), shown.tab.top_bar()->button().center() + QPoint(1, 1));
    QCOMPARE(shown.tab.top_bar()->cursor().shape(), Qt::PointingHandCursor);
    // Retried through the event loop, because a tooltip need not be up as soon as the move
    // returns.
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Stage File"));
  }

  void noChangesOrNoPathSendNothing() {
    Shown unchanged(model_of(0, 0, 0));
    QVERIFY(unchanged.tab.top_bar()->button().isNull());
    // The button's box is null, so the click goes to a fixed point instead: 30 px from the right
    // edge of the 700 px tab and halfway down the 34 px bar.
    QTest::mouseClick(unchanged.tab.top_bar(), Qt::LeftButton, {}, QPoint(700 - 30, 17));
    QCOMPARE(unchanged.signals_sent(), 0);

    // Both buttons are still laid out and can be pressed here, so it is the empty path that must
    // hold the signals back.
    DiffModel pathless = model_of(0);
    pathless.path.clear();
    Shown shown(pathless);
    shown.press_file_button();
    shown.press_leftmost_band_button();
    QCOMPARE(shown.signals_sent(), 0);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::DiffViewTest)
#include "DiffViewTest.moc"
