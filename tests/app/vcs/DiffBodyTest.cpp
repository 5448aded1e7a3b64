// The diff body: its layout of rows and hunk bands, the scroll range, the
// painting of rows and bands, and the hunk actions of its buttons and menu,
// refused while blocked.
#include "AppTest.h"
#include "PixelChecks.h"

#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QToolTip>

#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"
#include "app/vcs/DiffBody.h"

namespace kiv_app {

namespace {

using kiv_app_test::count_near;
using kiv_app_test::over;

using Item = DiffBody::Item;

// A line number of 0 means that the row has no line on that side: an added row has no old line, a
// removed row no new one.
DiffRow row(int kind, int old_line, int new_line, const QString& text = QStringLiteral("x")) {
  return {kind, old_line, new_line, text, {}};
}

// A removed line 1 and an added line 1 in one hunk.
DiffModel one_change(int staged = 0, bool untracked = false) {
  // A hunk lists its old start, old count, new start, new count and header. The additions and
  // deletions must not both be 0, or the body shows its empty state in place of these rows.
  DiffModel model;
  model.rows = {row(DiffRow::kRemoved, 1, 0, QStringLiteral("old")), row(DiffRow::kAdded, 0, 1, QStringLiteral("new"))};
  model.hunks = {{1, 1, 1, 1, QStringLiteral("@@ -1 +1 @@ int main()")}};
  model.additions = 1;
  model.deletions = 1;
  model.path = QStringLiteral("/r/a.txt");
  model.staged = staged;
  model.untracked = untracked;
  return model;
}

// The hunk of each row by the rule itself: the first hunk in list order
// holding its new line, or without one its old line.
QList<int> hunks_by_rule(const DiffModel& model) {
  // A plain linear search, kept simple so that it can serve as the reference for the body's own
  // search.
  QList<int> result;
  for (const DiffRow& r : model.rows) {
    int found = -1;
    for (int h = 0; h < model.hunks.size() && found < 0; ++h) {
      const DiffHunk& hunk = model.hunks[h];
      // A row with a new line is judged by that alone, even if its old line would fit elsewhere.
      // Ranges include their start but not start + count: start 10 with count 2 holds 10 and 11,
      // and a count of 0 holds nothing.
      if (r.new_line >= 1 ? hunk.new_count > 0 && hunk.new_start <= r.new_line && r.new_line < hunk.new_start + hunk.new_count
                          : r.old_line >= 1 && hunk.old_count > 0 && hunk.old_start <= r.old_line &&
                                r.old_line < hunk.old_start + hunk.old_count)
        found = h;
    }
    result << found;
  }
  return result;
}

// A shown body with its model and a record of the hunk actions it asked for. The body keeps a
// pointer to the model, so the model is declared first: it is built before the body and destroyed
// after it.
struct Shown {
  DiffModel model;
  DiffBody body{&model, nullptr};
  QList<std::pair<int, int>> actions;

  // The size is set before the layout, and the layout is rebuilt before the scroll bars, whose
  // range comes from the height of the items and the viewport.
  explicit Shown(DiffModel shown, QSize size = {640, 300}) : model(std::move(shown)) {
    body.hunk_action = [this](int op, int hunk) { actions.append({op, hunk}); };
    body.resize(size);
    body.show();
    body.rebuild_layout();
    body.update_scrollbars();
  }
  QImage grab() { return body.viewport()->grab().toImage(); }
  // Paints before reading the hits, so that the button rectangles match the current model and
  // size.
  QList<int> ops() {
    grab();
    QList<int> ops;
    for (const DiffBody::ChipHit& hit : body.hits()) ops << hit.op;
    return ops;
  }
};

}  // namespace

// Expected colours and row heights come from the current theme's tokens, so the checks are not
// tied to one theme's values.
class DiffBodyTest : public QObject {
  Q_OBJECT

  const ThemeTokens& tokens() const { return ThemeManager::instance().tokens(); }

 private slots:
  void aHunkGetsOneBandBeforeItsFirstRow() {
    DiffModel model;
    model.hunks = {{1, 3, 1, 3, {}}, {10, 2, 10, 1, {}}};
    model.rows = {row(0, 1, 1), row(0, 2, 2),
                  row(0, 5, 50),   // between the hunks
                  row(0, 3, 3),    // hunk 0 again: no second band
                  row(2, 11, 0),   // removed: placed by its old line
                  row(0, 12, 10),  // context inside hunk 1's new range
                  row(0, 0, 0)};   // no line at all
    DiffBody body(&model, nullptr);
    body.rebuild_layout();
    QCOMPARE(body.row_hunk(), (QList<int>{0, 0, -1, 0, 1, 1, -1}));
    // A row without a hunk gets no band, and it does not close the hunk before it: row 3 returns
    // to hunk 0 without a new band.
    QCOMPARE(body.items(), (QList<Item>{{Item::kBand, 0},
                                        {Item::kRow, 0},
                                        {Item::kRow, 1},
                                        {Item::kRow, 2},
                                        {Item::kRow, 3},
                                        {Item::kBand, 1},
                                        {Item::kRow, 4},
                                        {Item::kRow, 5},
                                        {Item::kRow, 6}}));
  }

  void theScrollRangeIsTheItemsLessTheViewport() {
    DiffModel model = one_change();
    // Adds 38 rows to the two of the model, 40 in all. Their lines lie outside the hunk, so there
    // is still a single band.
    for (int i = 2; i < 40; ++i) model.rows.append(row(0, i, i));
    Shown shown(model, {400, 200});
    const int rows = tokens().rowH * 40;
    QCOMPARE(shown.body.content_height(), DiffBody::kBandHeight + rows);
    QScrollBar* bar = shown.body.verticalScrollBar();
    // Uses the viewport's real height, as a frame or scroll bar may make it smaller than the
    // widget.
    QCOMPARE(bar->maximum(), DiffBody::kBandHeight + rows - shown.body.viewport()->height());
    QCOMPARE(bar->pageStep(), shown.body.viewport()->height());
    QCOMPARE(bar->singleStep(), tokens().rowH);
    // Now the viewport is taller than the content, and the range must stop at 0 instead of going
    // negative.
    shown.body.resize(400, 5000);
    QCOMPARE(bar->maximum(), 0);
  }

  void theHalvingSearchFindsWhatTheRuleFinds() {
    // The fixed seed gives the same lists on every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int list = 0; list < 1000; ++list) {
      DiffModel model;
      int old_line = 1;
      int new_line = 1;
      // The upper bound is exclusive: 1 to 11 hunks.
      const int hunks = random.bounded(1, 12);
      for (int h = 0; h < hunks; ++h) {
        // A gap of 0 to 5 lines, so some hunks touch. The starts never go down and the ranges
        // never overlap, which is the order a halving search needs.
        old_line += random.bounded(0, 6);
        new_line += random.bounded(0, 6);
        // Counts run from 0 to 4. An empty hunk holds no line but still takes a place in the list,
        // and may share its start with the next one.
        const int old_count = random.bounded(0, 5);
        const int new_count = random.bounded(0, 5);
        model.hunks.append({old_line, old_count, new_line, new_count, {}});
        old_line += old_count;
        new_line += new_count;
      }
      for (int r = 0; r < 60; ++r) {
        const int kind = random.bounded(0, 3);
        // Lines are drawn from 0 up to a little past the last hunk, so rows also fall before,
        // between and after the hunks. Kind 1 gets no old line and kind 2 no new line.
        model.rows.append(row(kind, kind == 1 ? 0 : random.bounded(0, old_line + 3),
                              kind == 2 ? 0 : random.bounded(0, new_line + 3)));
      }
      DiffBody body(&model, nullptr);
      body.rebuild_layout();
      QCOMPARE(body.row_hunk(), hunks_by_rule(model));
    }
  }

  // Lists that break the sorted order, where halving could miss a hunk or pick the wrong one. The
  // answer must still be the first match in list order.
  void anUnsortedOrOverlappingListIsSearchedInOrder_data() {
    QTest::addColumn<QList<DiffHunk>>("hunks");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("hunk");
    QTest::newRow("overlapping: the first holds it") << QList<DiffHunk>{{1, 10, 1, 10, {}}, {5, 2, 5, 2, {}}} << 6 << 0;
    QTest::newRow("overlapping: only the second") << QList<DiffHunk>{{1, 3, 1, 3, {}}, {2, 5, 2, 5, {}}} << 6 << 1;
    QTest::newRow("unsorted") << QList<DiffHunk>{{20, 5, 20, 5, {}}, {1, 5, 1, 5, {}}} << 3 << 1;
  }
  void anUnsortedOrOverlappingListIsSearchedInOrder() {
    QFETCH(QList<DiffHunk>, hunks);
    QFETCH(int, line);
    QFETCH(int, hunk);
    DiffModel model;
    model.hunks = hunks;
    // The first row is placed by its new line and the second by its old line, so both lookups are
    // tried.
    model.rows = {row(0, line, line), row(2, line, 0)};
    DiffBody body(&model, nullptr);
    body.rebuild_layout();
    QCOMPARE(body.row_hunk(), (QList<int>{hunk, hunk}));
  }

  void bothCountsZeroShowTheEmptyStateOverAnyRows() {
    for (int staged : {0, 1}) {
      DiffModel model = one_change(staged);
      // The rows and the hunk stay in the model: the two counts alone decide that the body is
      // empty.
      model.additions = model.deletions = 0;
      Shown shown(model, {400, 300});
      const QImage image = shown.grab();
      QVERIFY(shown.body.hits().isEmpty());
      QCOMPARE(image.pixelColor(5, 5), tokens().bg);  // no band, no row
      // The empty state has two lines of text around the middle, the upper in the dim colour and
      // the lower in the faint one. Smoothed text has few pure pixels, so the check looks for near
      // ones.
      const int cy = (image.height() - 1) / 2;
      QVERIFY(count_near(image, QRect(0, cy - 4, 400, 18), tokens().textDim, 40) > 0);
      QVERIFY(count_near(image, QRect(0, cy + 16, 400, 18), tokens().textFaint, 40) > 0);
    }
  }

  void aChangedRowIsDrawnOnItsSideAndFilledOnTheOther() {
    Shown shown(one_change(), {640, 300});
    const QImage image = shown.grab();
    // Each side takes half of the 640 px width: old text on the left, new text on the right.
    const int half = 320;
    const int removed = DiffBody::kBandHeight;  // the rows follow the band
    const int added = removed + tokens().rowH;
    const QColor bg = tokens().bg;
    QCOMPARE(image.pixelColor(5, 1), over(tokens().chrome2, bg));
    QCOMPARE(image.pixelColor(5, DiffBody::kBandHeight - 2), over(tokens().chrome2, bg));
    // The last pixel row of the band is its border, painted over the band's own fill, so the
    // expected colour is blended in the same order.
    QCOMPARE(image.pixelColor(5, DiffBody::kBandHeight - 1), over(tokens().border, over(tokens().chrome2, bg)));
    // The removed row has its colour on the left and filler on the right; the added row below is
    // the reverse.
    QCOMPARE(image.pixelColor(40, removed + 1), over(tokens().delBg, bg));
    QCOMPARE(image.pixelColor(half + 200, removed + 1), over(tokens().diffFiller, bg));
    QCOMPARE(image.pixelColor(40, added + 1), over(tokens().diffFiller, bg));
    QCOMPARE(image.pixelColor(half + 200, added + 1), over(tokens().addBg, bg));
    // The divider is the first column of the right half and is painted after the fill, here the
    // filler.
    QCOMPARE(image.pixelColor(half, removed + 1), over(tokens().border, over(tokens().diffFiller, bg)));
    // The sign has a 16 px column that begins 48 px into each half.
    const QRect left_sign(48, removed, 16, tokens().rowH);
    const QRect right_sign(half + 48, added, 16, tokens().rowH);
    QVERIFY(count_near(image, left_sign, tokens().del, 40) > 0);
    QVERIFY(count_near(image, right_sign, tokens().add, 40) > 0);
    // One row up from the added sign is the right side of the removed row.
    QCOMPARE(count_near(image, right_sign.translated(0, -tokens().rowH), tokens().add, 40), 0);  // filler: no sign
  }

  void theBandsButtonsFollowTheModel_data() {
    QTest::addColumn<int>("staged");
    QTest::addColumn<bool>("untracked");
    QTest::addColumn<QList<int>>("ops");  // right to left, as placed
    QTest::newRow("staged: unstage") << 1 << false << QList<int>{DiffBody::kUnstage};
    QTest::newRow("unstaged: stage and discard") << 0 << false << QList<int>{DiffBody::kDiscard, DiffBody::kStage};
    QTest::newRow("untracked: stage only") << 0 << true << QList<int>{DiffBody::kStage};
  }
  void theBandsButtonsFollowTheModel() {
    QFETCH(int, staged);
    QFETCH(bool, untracked);
    QFETCH(QList<int>, ops);
    Shown shown(one_change(staged, untracked));
    QCOMPARE(shown.ops(), ops);
    const QRect first = shown.body.hits().first().rect;
    // The rightmost button is 28 px wide and ends 14 px before the edge, so its left is 640 - 14 -
    // 28 = 598.
    QCOMPARE(first, QRect(640 - 14 - 28, 2, 28, 22));
    for (const DiffBody::ChipHit& hit : shown.body.hits()) QCOMPARE(hit.hunk, 0);
    // Of these three clicks only the first may act: the second uses the wrong button of the mouse,
    // and the third hits the band away from its buttons.
    QTest::mouseClick(shown.body.viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseClick(shown.body.viewport(), Qt::RightButton, {}, first.center());
    QTest::mouseClick(shown.body.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(shown.actions, (QList<std::pair<int, int>>{{ops.first(), 0}}));
  }

  void aHeaderIsSplitAtItsSecondMark_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("context");
    // The range keeps both marks, and the text after them loses its spaces at either end.
    QTest::newRow("two marks") << "@@ -1,2 +1,3 @@  int main() " << "@@ -1,2 +1,3 @@" << "int main()";
    QTest::newRow("one mark: trimmed") << "  @@ -1 +1  " << "@@ -1 +1" << "";
    // Without a mark the header is returned untouched, spaces included, unlike the row above.
    QTest::newRow("no mark: as it is") << "  plain header " << "  plain header " << "";
    QTest::newRow("empty") << "" << "" << "";
  }
  void aHeaderIsSplitAtItsSecondMark() {
    QFETCH(QString, header);
    QFETCH(QString, range);
    QFETCH(QString, context);
    QCOMPARE(DiffBody::split_header(header), (DiffBody::HeaderLabels{range, context}));
  }

  void theContextLabelNeedsMoreThanTenPixels() {
    // Room = the buttons' left - range width - 32; the unstaged buttons
    // take 14 + 28 + 6 + 28 + 6 px from the right.
    const QString range = QStringLiteral("@@ -1 +1 @@");
    // Must be the same font as the band's, or the measured range would be off and the limit would
    // not fall between the two widths tried.
    QFont band_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    band_font.setPixelSize(11);
    const int range_width = QFontMetrics(band_font).horizontalAdvance(range);
    for (const int room : {10, 11}) {
      // The 82 is the sum for the buttons, 14 + 28 + 6 + 28 + 6. Taking it, the range and the 32
      // from this width leaves exactly the room under test.
      const int width = range_width + 32 + 82 + room;
      DiffModel with_context = one_change();
      with_context.hunks[0].header = range + QStringLiteral(" context");
      DiffModel without = one_change();
      without.hunks[0].header = range;
      Shown a(with_context, {width, 200});
      Shown b(without, {width, 200});
      const QRect band(0, 0, width, DiffBody::kBandHeight);
      // The two bodies differ only in the context text. At 10 px the label is left out and the
      // bands are identical; at 11 px it is drawn and they differ.
      QCOMPARE(a.grab().copy(band) != b.grab().copy(band), room > 10);
    }
  }

  void hoverShowsTheHandAndTheTip() {
    Shown shown(one_change());
    shown.grab();
    // Buttons are placed from right to left, so the last hit is the stage button.
    const QPoint stage = shown.body.hits().last().rect.center();
    QTest::mouseMove(shown.body.viewport(), stage);
    QCOMPARE(shown.body.hover_hunk(), 0);
    QCOMPARE(shown.body.hover_op(), DiffBody::kStage);
    QCOMPARE(shown.body.viewport()->cursor().shape(), Qt::PointingHandCursor);
    // Polled, as the tip need not be up as soon as the mouse has moved.
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Stage hunk"));
    // A point outside the buttons must clear the hover and bring the arrow back.
    QTest::mouseMove(shown.body.viewport(), QPoint(5, 100));
    QCOMPARE(shown.body.hover_op(), -1);
    QCOMPARE(shown.body.viewport()->cursor().shape(), Qt::ArrowCursor);
  }

  void whileBlockedNothingActsAndTheBandSaysWhy() {
    Shown shown(one_change());
    // Taken before blocking, as the measure for how much of the warning colour the band has
    // without a message.
    const QImage open = shown.grab();
    shown.body.blocked = true;
    shown.body.blocked_message = QStringLiteral("Save the file to stage hunks");
    const QImage blocked = shown.grab();
    const QRect band(0, 0, 640, DiffBody::kBandHeight);
    QVERIFY(count_near(blocked, band, tokens().warn, 30) > count_near(open, band, tokens().warn, 30));

    // The buttons still have their rectangles while blocked, so the click and the hover really
    // land on one.
    const QPoint stage = shown.body.hits().last().rect.center();
    QTest::mouseClick(shown.body.viewport(), Qt::LeftButton, {}, stage);
    QVERIFY(shown.actions.isEmpty());
    QTest::mouseMove(shown.body.viewport(), stage);
    QCOMPARE(shown.body.viewport()->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!QToolTip::isVisible());

    QStringList entries;
    modal::set_menu_answerer([&](QMenu& menu, const QPoint&) {
      // The flag is written as 0 or 1 after the text, so "Stage Hunk 0" is a disabled entry.
      for (QAction* action : menu.actions()) entries << QStringLiteral("%1 %2").arg(action->text()).arg(action->isEnabled());
      // Picks an entry although it is disabled, so the body itself must refuse the action.
      return menu.actions().first();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 5));
    QApplication::sendEvent(shown.body.viewport(), &event);
    modal::set_menu_answerer(&kiv_app_test::unanswered_menu);
    QCOMPARE(entries, (QStringList{"Stage Hunk 0", "Discard Hunk 0"}));
    QVERIFY(shown.actions.isEmpty());
  }

  void theMenuOffersTheModelsActionsOnABandOrARowOfAHunk_data() {
    QTest::addColumn<int>("staged");
    QTest::addColumn<bool>("untracked");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("staged") << 1 << false << QStringList{"Unstage Hunk"};
    QTest::newRow("unstaged") << 0 << false << QStringList{"Stage Hunk", "Discard Hunk"};
    QTest::newRow("untracked") << 0 << true << QStringList{"Stage Hunk"};
  }
  void theMenuOffersTheModelsActionsOnABandOrARowOfAHunk() {
    QFETCH(int, staged);
    QFETCH(bool, untracked);
    QFETCH(QStringList, entries);
    DiffModel model = one_change(staged, untracked);
    model.rows.append(row(0, 40, 40));  // in no hunk
    Shown shown(model);
    int menus = 0;
    int choice = 0;
    modal::set_menu_answerer([&](QMenu& menu, const QPoint&) {
      ++menus;
      QStringList offered;
      for (QAction* action : menu.actions()) offered << action->text();
      // On a mismatch QCOMPARE leaves its function with a plain return, which does not compile
      // where an action must be returned. The inner lambda returns nothing, so it can hold the
      // check.
      [&] { QCOMPARE(offered, entries); }();
      return menu.actions().value(choice);
    });
    const int rows_top = DiffBody::kBandHeight;
    // One point each in the band, the removed row, the added row and the row outside the hunk.
    for (const int y : {5, rows_top + 3, rows_top + tokens().rowH + 3, rows_top + 2 * tokens().rowH + 3}) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, y));
      QApplication::sendEvent(shown.body.viewport(), &event);
      // Moves to the next entry for each menu. With two entries the choices are 0, 1, 0; with one
      // it stays at 0.
      choice = (choice + 1) % entries.size();
    }
    modal::set_menu_answerer(&kiv_app_test::unanswered_menu);
    QCOMPARE(menus, 3);  // the row of no hunk has none
    QCOMPARE(shown.actions.size(), 3);
    // The first menu was answered with entry 0, which is unstage for a staged model and stage
    // otherwise.
    QCOMPARE(shown.actions.first().first, staged ? DiffBody::kUnstage : DiffBody::kStage);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::DiffBodyTest)
#include "DiffBodyTest.moc"
