#include "AppTest.h"

#include "app/vcs/DiffPeekPopover.h"

#include <QFontMetrics>
#include <QSignalSpy>

using kiv_app::DiffPeekPopover;
using kiv_app::PeekModel;

namespace {

QStringList lines(int count) {
  QStringList list;
  for (int i = 0; i < count; ++i) list << QStringLiteral("line %1").arg(i);
  return list;
}

}  // namespace

class DiffPeekPopoverTest : public QObject {
  Q_OBJECT

 private slots:
  void theSizeHintListsAtMostTwelveLinesAndAFooterForAddedOrRemovedBlocks_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("old_lines");
    QTest::addColumn<int>("new_lines");
    QTest::addColumn<int>("rows");  // line rows below the header, footer included
    QTest::newRow("changed, no footer") << PeekModel::kChanged << 2 << 3 << 5;
    QTest::newRow("added, footer") << PeekModel::kAdded << 0 << 2 << 3;
    QTest::newRow("removed, footer") << PeekModel::kRemoved << 4 << 0 << 5;
    QTest::newRow("more than twelve: the note") << PeekModel::kChanged << 5 << 10 << 13;
  }
  void theSizeHintListsAtMostTwelveLinesAndAFooterForAddedOrRemovedBlocks() {
    QFETCH(int, kind);
    QFETCH(int, old_lines);
    QFETCH(int, new_lines);
    QFETCH(int, rows);
    DiffPeekPopover peek(nullptr);
    PeekModel model;
    model.kind = kind;
    model.old_lines = lines(old_lines);
    model.new_lines = lines(new_lines);
    peek.set_model(model);
    const int font_height = QFontMetrics(peek.font()).height();
    QCOMPARE(peek.header_height(), font_height + DiffPeekPopover::kHeaderPadding);
    QCOMPARE(peek.line_height(), font_height + DiffPeekPopover::kLinePadding);
    QCOMPARE(peek.sizeHint(), QSize(DiffPeekPopover::kWidth, peek.header_height() + rows * peek.line_height() + 16));
  }

  void theStageButtonWorksOnlyForASavedBuffer() {
    DiffPeekPopover peek(nullptr);
    peek.resize(DiffPeekPopover::kWidth, 120);
    QSignalSpy stage(&peek, &DiffPeekPopover::stageRequested);
    QSignalSpy revert(&peek, &DiffPeekPopover::revertRequested);
    PeekModel model;
    peek.set_model(model);
    QCOMPARE(peek.toolTip(), QStringLiteral("Save the file to stage this hunk"));
    QTest::mouseClick(&peek, Qt::LeftButton, {}, peek.stage_rect().center());
    QCOMPARE(stage.count(), 0);
    QTest::mouseClick(&peek, Qt::LeftButton, {}, peek.revert_rect().center());
    QCOMPARE(revert.count(), 1);

    model.stage_allowed = true;
    peek.set_model(model);
    QCOMPARE(peek.toolTip(), QStringLiteral("Stage hunk"));
    QTest::mouseClick(&peek, Qt::LeftButton, {}, peek.stage_rect().center());
    QCOMPARE(stage.count(), 1);
  }

  void activeModeMovesTheButtonsForTheCloseButtonAndWatchesTheApplication() {
    DiffPeekPopover peek(nullptr);
    peek.resize(DiffPeekPopover::kWidth, 120);
    peek.set_model(PeekModel{});
    const QRect hover_stage = peek.stage_rect();
    QVERIFY(peek.close_rect().isNull());
    QCOMPARE(hover_stage.size(), QSize(64, 20));
    QCOMPARE(peek.revert_rect().size(), QSize(78, 20));

    peek.set_pinned(true);
    QCOMPARE(peek.stage_rect(), hover_stage.translated(-DiffPeekPopover::kCloseButtonWidth, 0));
    QCOMPARE(peek.close_rect().size(), QSize(22, 20));
    peek.show();
    peek.apply_active_mode();
    QVERIFY(peek.filter_installed());

    QSignalSpy dismissed(&peek, &DiffPeekPopover::dismissed);
    QWidget elsewhere;
    elsewhere.show();
    QTest::keyClick(&elsewhere, Qt::Key_Escape);
    QCOMPARE(dismissed.count(), 1);
    QVERIFY(!peek.isVisible());
    QVERIFY(!peek.filter_installed());
  }
};

KIV_APP_TEST_MAIN(DiffPeekPopoverTest)
#include "DiffPeekPopoverTest.moc"
