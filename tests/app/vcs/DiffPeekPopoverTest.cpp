/*
 * These tests drive the diff popover through its model and check its size, its buttons and its
 * painted pixels. The size and button tests set a model and then read geometry or send mouse and
 * key events, with signal spies counting the result. The painting tests grab an image of an
 * unshown popover and compare pixels with the current theme's colours. They get that image from
 * painted(), which also stores the measurements line_rect() needs, so painted() has to run first.
 */
#include "AppTest.h"
#include "PixelChecks.h"

#include "app/theme/ThemeManager.h"
#include "app/vcs/DiffPeekPopover.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSignalSpy>

using kiv_app::DiffPeekPopover;
using kiv_app::PeekModel;
using kiv_app::ThemeManager;
using kiv_app_test::count_near;
using kiv_app_test::over;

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
  // The expected row count is the old and new lines together, capped at 12, plus one for a note or
  // a footer. For example, 5 + 10 = 15 lines gives 12 + 1 = 13, and 4 removed lines give 4 + 1 =
  // 5.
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
    // The 16 px on top of the header and rows is vertical padding; line_rect() counts 4 px of it
    // above the first line.
    QCOMPARE(peek.sizeHint(), QSize(DiffPeekPopover::kWidth, peek.header_height() + rows * peek.line_height() + 16));
  }

  void theStageButtonWorksOnlyForASavedBuffer() {
    DiffPeekPopover peek(nullptr);
    // The popover isn't shown or laid out here, so it gets a size by hand before its button boxes
    // are read.
    peek.resize(DiffPeekPopover::kWidth, 120);
    QSignalSpy stage(&peek, &DiffPeekPopover::stageRequested);
    QSignalSpy revert(&peek, &DiffPeekPopover::revertRequested);
    // A default model has stage_allowed false, so this first half covers the unsaved buffer.
    // Revert doesn't depend on that flag and must still fire.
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
    // Taken before pinning, as the reference position for the shift checked below.
    const QRect hover_stage = peek.stage_rect();
    QVERIFY(peek.close_rect().isNull());
    QCOMPARE(hover_stage.size(), QSize(64, 20));
    QCOMPARE(peek.revert_rect().size(), QSize(78, 20));

    // Pinning brings in the close button, whose box is null until then, and moves the stage button
    // left by exactly its width.
    peek.set_pinned(true);
    QCOMPARE(peek.stage_rect(), hover_stage.translated(-DiffPeekPopover::kCloseButtonWidth, 0));
    QCOMPARE(peek.close_rect().size(), QSize(22, 20));
    peek.show();
    peek.apply_active_mode();
    QVERIFY(peek.filter_installed());

    QSignalSpy dismissed(&peek, &DiffPeekPopover::dismissed);
    // A separate top-level window, not a child of the popover. An Escape sent to it reaches the
    // popover through the application-wide filter, which is what this proves.
    QWidget elsewhere;
    elsewhere.show();
    QTest::keyClick(&elsewhere, Qt::Key_Escape);
    QCOMPARE(dismissed.count(), 1);
    // Dismissal must also remove the filter, or a hidden popover would go on watching every key
    // press.
    QVERIFY(!peek.isVisible());
    QVERIFY(!peek.filter_installed());
  }

  // --- Painting ---

  void theLinesListOldThenNewUpToTwelveAndCountTheRest() {
    // 15 lines for 12 places: rows 0 to 4 are old, rows 5 to 11 are the first seven new ones, and
    // the last three are left to the note in row 12.
    PeekModel model;
    model.old_lines = lines(5);
    model.new_lines = lines(10);
    const QImage image = painted(model);
    const auto& tokens = ThemeManager::instance().tokens();
    const int w = image.width();
    for (int row = 0; row < 12; ++row) {
      const bool old = row < 5;
      const QRect line = line_rect(row, w);
      // Sampled 5 px from the right edge, clear of the short text, so the pixel is the row's tint
      // blended over the popover background.
      QCOMPARE(image.pixelColor(w - 5, line.center().y()), over(old ? tokens.delBg : tokens.addBg, tokens.overlay));
      QVERIFY(count_near(image, QRect(0, line.top(), 20, line.height()), old ? tokens.del : tokens.add, 40) > 0);
    }
    // The note's row has no tint, so its right end shows the bare background.
    const QRect note = line_rect(12, w);
    QCOMPARE(image.pixelColor(w - 5, note.center().y()), tokens.overlay);
    QVERIFY(count_near(image, note.adjusted(20, 0, 0, 0), tokens.textFaint, 20) > 0);
  }

  void onlyAddedOrRemovedBlocksHaveAFooter_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("footer");
    QTest::newRow("changed") << PeekModel::kChanged << false;
    QTest::newRow("removed") << PeekModel::kRemoved << true;
    QTest::newRow("added") << PeekModel::kAdded << true;
  }
  void onlyAddedOrRemovedBlocksHaveAFooter() {
    QFETCH(int, kind);
    QFETCH(bool, footer);
    PeekModel model;
    model.kind = kind;
    (kind == PeekModel::kAdded ? model.new_lines : model.old_lines) = lines(5);
    const QImage image = painted(model);
    // The place right after the five lines, cut back from the frame so that border pixels don't
    // count as footer text. Without a footer, the popover ends 16 px below its lines; less 4 px
    // above them and 4 px here, a blank strip 8 px high remains to be searched.
    const QRect after = line_rect(5, image.width()).intersected(QRect(10, 0, image.width() - 20, image.height() - 4));
    QCOMPARE(count_near(image, after, ThemeManager::instance().tokens().textFaint, 20) > 0, footer);
  }

  void theFrameShowsTheModeAndTheCornersShowThrough() {
    const auto& tokens = ThemeManager::instance().tokens();
    PeekModel model;
    model.old_lines = lines(1);
    QImage image = painted(model);
    // The 1 px pen covers the top row whole, over half a pixel of the fill.
    QImage edge(1, 1, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it must be cleared before anything is blended into
    // it.
    edge.fill(Qt::transparent);
    QPainter painter(&edge);
    painter.setOpacity(0.5);
    painter.fillRect(edge.rect(), tokens.overlay);
    painter.setOpacity(1);
    painter.fillRect(edge.rect(), tokens.borderStrong);
    painter.end();
    const QColor top = image.pixelColor(image.width() / 2, 0);
    const QColor expected = edge.pixelColor(0, 0);
    // Up to 4 levels of difference per channel are allowed, since blending and premultiplied alpha
    // round differently along the two paths.
    QVERIFY2(std::abs(top.alpha() - expected.alpha()) <= 4 && std::abs(top.red() - expected.red()) <= 4 &&
                 std::abs(top.green() - expected.green()) <= 4 && std::abs(top.blue() - expected.blue()) <= 4,
             qPrintable(top.name(QColor::HexArgb) + " " + expected.name(QColor::HexArgb)));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 0);
    model.active = true;
    image = painted(model);
    // The accent pen hides the fill beneath it, so this comparison can be exact.
    QCOMPARE(image.pixelColor(image.width() / 2, 0), tokens.accent);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
  }

  void stageIsGreyWhileTheBufferHasUnsavedEdits() {
    const auto& tokens = ThemeManager::instance().tokens();
    PeekModel model;
    model.old_lines = lines(1);
    for (const bool allowed : {false, true}) {
      model.stage_allowed = allowed;
      DiffPeekPopover peek(nullptr);
      peek.set_model(model);
      peek.resize(peek.sizeHint());
      const QImage image = peek.grab().toImage();
      const QRect label = peek.stage_rect().adjusted(18, 0, 0, 0);
      QCOMPARE(count_near(image, label, tokens.text, 12) > 0, allowed);
      // Cuts the 64 x 20 button down to a box 15 px wide and 14 px high at its left end, where the
      // icon is; the label check above starts 18 px in and so misses it.
      QCOMPARE(count_near(image, peek.stage_rect().adjusted(3, 3, -46, -3), tokens.add, 30) > 0, allowed);
    }
  }

 private:
  // The model is set before sizeHint() is read, because the height depends on its lines. The
  // popover is gone on return, so its header and line heights are kept for line_rect().
  QImage painted(const PeekModel& model) {
    DiffPeekPopover peek(nullptr);
    peek.set_model(model);
    peek.resize(peek.sizeHint());
    header_ = peek.header_height();
    line_ = peek.line_height();
    return peek.grab().toImage();
  }
  // The box of listed line `row`, the note or the footer after the lines.
  QRect line_rect(int row, int width) const { return QRect(1, header_ + 4 + row * line_, width - 2, line_); }

  // Both heights stay 0 until painted() has run, and each call overwrites them.
  int header_ = 0;
  int line_ = 0;
};

KIV_APP_TEST_MAIN(DiffPeekPopoverTest)
#include "DiffPeekPopoverTest.moc"
