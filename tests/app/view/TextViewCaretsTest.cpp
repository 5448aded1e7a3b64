// The text view's caret operations: hit testing of viewport points, moves
// by visual row, line and word selection, and the request and answer of
// selection chains.
#include "AppTest.h"

#include <QScrollBar>
#include <QSignalSpy>

#include <cmath>
#include <string>
#include <vector>

#include "TextViewTestSupport.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"

using kiv_app::Caret;
using kiv_app::CaretSet;
using kiv_app::TextView;

namespace {

using Chains = std::vector<std::vector<CaretSet::ByteRange>>;

// The anchor comes first and the position second, so a comparison checks the direction of a
// selection as well as its ends; a caret without selection gives the same offset twice.
std::pair<std::uint64_t, std::uint64_t> primary_of(const TextView& view) {
  return {view.carets().primary().anchor, view.carets().primary().position};
}

}  // namespace

// Each slot declares its document before its view. Locals are destroyed in reverse order, so the
// view goes before the document it was given a pointer to.
class TextViewCaretsTest : public QObject {
  Q_OBJECT

 private slots:
  // Points are built from the layout's own x offsets plus the gutter width, so the expected bytes
  // hold whatever the font's metrics are.
  void positionAtMapsPointsToBytes() {
    editor::Document document;
    document.replace_all(view_test::numbered_lines(30));
    TextView view;
    QCOMPARE(view.position_at(QPoint(50, 5)), 0u);  // no document
    view.setDocument(&document);
    QVERIFY(view_test::show_with_rows(view, 10));
    const int lh = view.line_height();
    const int text_x = view.gutter_width();
    const editor::PieceTable& table = document.table();

    const editor::layout::LayoutManager& layout = *view.layout_manager();
    // Byte 3's x is cut down to a whole pixel and byte 4's x is rounded up, so x3 + 1 and x4 - 1
    // lie inside the character, each about a pixel from its boundary. The check for more than 2
    // pixels keeps the two points apart and in that order.
    const int x3 = text_x + static_cast<int>(layout.x_at(2, 0, 3));
    const int x4 = text_x + static_cast<int>(std::ceil(layout.x_at(2, 0, 4)));
    QVERIFY(x4 - x3 > 2);
    QCOMPARE(view.position_at(QPoint(x3 + 1, 2 * lh + 1)), table.offset_of_line(2) + 3);
    QCOMPARE(view.position_at(QPoint(x4 - 1, 2 * lh)), table.offset_of_line(2) + 4);  // the nearest boundary
    QCOMPARE(view.position_at(QPoint(2, 4 * lh)), table.offset_of_line(4));  // left of the text: the row's first byte
    QCOMPARE(view.position_at(QPoint(text_x + 400, 0)), table.offset_of_line(1) - 1);  // past the row's end

    // The scroll value counts rows: with row 20 on top, the tenth visible row is 20 + 9 = 29, the
    // last of the 30 lines. One line height further down there is no row, and the answer is the
    // end of the text.
    view.verticalScrollBar()->setValue(20);
    QCOMPARE(view.position_at(QPoint(text_x, 9 * lh)), table.offset_of_line(29));
    QCOMPARE(view.position_at(QPoint(text_x, 10 * lh)), table.size());  // below the last row
  }

  void visualMovesFollowWrappedRows() {
    editor::Document document;
    document.replace_all(std::string(100, 'a') + "\nshort");
    TextView view;
    view.set_word_wrap(true);
    view.setDocument(&document);
    QVERIFY(view_test::show_with_rows(view, 10, 400));
    view.layout_manager()->lay_out_all();
    const editor::layout::LayoutManager& layout = *view.layout_manager();
    // The second line takes one row, so more than 3 rows means that the long line has at least
    // three. Row 1 is then a middle row that ends at a wrap, not at a line break, which the
    // affinity checks below need.
    QVERIFY(layout.total_rows() > 3);
    const std::uint64_t second_row = layout.row_at(1).start;

    CaretSet& set = view.carets();
    // The letters are equally wide, so moving down from the fourth letter of row 0 lands at the
    // same column of row 1, which is second_row + 3.
    set.carets = {Caret::at(3), Caret::at(second_row + 3)};
    view.move_caret_visual(1, false);
    QCOMPARE(set.carets.size(), 1u);  // the other caret sat where the primary landed
    QCOMPARE(set.primary().position, second_row + 3);
    QVERIFY(set.primary().preferred_x > 0.f);

    // This goes to the row's end and extends, so the anchor stays. The end of a wrapped row is the
    // same offset as the start of the next one; affinity 1 records that the caret belongs to the
    // upper row. The horizontal move also resets preferred_x to -1.
    view.move_caret_visual_home_end(true, true);
    QCOMPARE(set.primary().position, layout.row_at(1).end);
    QCOMPARE(set.primary().anchor, second_row + 3);
    QCOMPARE(set.primary().row_end_affinity, 1);
    QCOMPARE(set.primary().preferred_x, -1.f);
    view.move_caret_visual_home_end(false, false);
    QCOMPARE(primary_of(view), std::make_pair(second_row, second_row));
    QCOMPARE(set.primary().row_end_affinity, 0);

    set.reset_to(document.table().size());
    view.move_caret_visual(-1, false);
    QCOMPARE(document.table().line_at(set.primary().position), 0u);  // the last row of the long line
  }

  // The lines start at 0, 6 and 9 and the text is 11 bytes long. Repeating select_line() keeps the
  // anchor at 0 and adds a line, its break included: 6, 9, then 11, where the last line has no
  // break to add. The spy's 3 means one signal for each call and none for reset_to().
  void lineAndWordSelection() {
    editor::Document document;
    document.replace_all("ab cd\nef\ngh");
    TextView view;
    view.setDocument(&document);
    QSignalSpy moved(&view, &TextView::caretMoved);
    view.carets().reset_to(1);
    view.select_line();
    QCOMPARE(primary_of(view), std::make_pair(std::uint64_t{0}, std::uint64_t{6}));
    view.select_line();
    QCOMPARE(primary_of(view), std::make_pair(std::uint64_t{0}, std::uint64_t{9}));
    view.select_line();
    QCOMPARE(primary_of(view), std::make_pair(std::uint64_t{0}, document.table().size()));
    QCOMPARE(moved.count(), 3);

    using Range = std::optional<CaretSet::ByteRange>;
    // Ranges are half-open: offset 2 ends "ab" but addresses the space, so it yields no word.
    // Offset 99 lies past the 11 bytes and yields nothing either.
    QCOMPARE(view.word_range_at(0), Range({0, 2}));
    QCOMPARE(view.word_range_at(1), Range({0, 2}));
    QCOMPARE(view.word_range_at(3), Range({3, 5}));
    QCOMPARE(view.word_range_at(2), std::nullopt);  // the space
    QCOMPARE(view.word_range_at(5), std::nullopt);  // the line end
    QCOMPARE(view.word_range_at(6), Range({6, 8}));
    QCOMPARE(view.word_range_at(99), std::nullopt);
  }

  void chainStepsAskedForEarlyApplyWhenTheChainsArrive() {
    editor::Document document;
    document.replace_all("f(a, g(b)) + 1");
    TextView view;
    view.setDocument(&document);
    QSignalSpy requests(&view, &TextView::selectionChainsRequested);
    // These are the ranges around byte 7, innermost first: "b", "g(b)", the whole call, the whole
    // text. Each range contains the one before it, so an expand is one step along the list.
    const Chains chains{{{7, 8}, {5, 9}, {0, 10}, {0, 14}}};

    // Two expands while nothing has arrived: one request, two steps pending.
    view.carets().reset_to(7);
    view.expand_selection_semantic();
    view.expand_selection_semantic();
    QCOMPARE(requests.count(), 1);
    QCOMPARE(view.pending_steps(), 2);
    const auto serial = requests.at(0).at(0).value<std::uint64_t>();
    QCOMPARE(requests.at(0).at(1).value<std::vector<std::uint64_t>>(), std::vector<std::uint64_t>{7});
    QCOMPARE(requests.at(0).at(2).value<std::size_t>(), CaretSet::kMaxChainDepth);
    // Both pending steps are applied at once: from the caret at 7 to {7, 8}, then to {5, 9}.
    view.apply_selection_chains(serial, chains, {7});
    QCOMPARE(primary_of(view), std::make_pair(std::uint64_t{5}, std::uint64_t{9}));
    view.expand_selection_semantic();  // now straight along the installed chain
    QCOMPARE(requests.count(), 1);
    QCOMPARE(primary_of(view), std::make_pair(std::uint64_t{0}, std::uint64_t{10}));
    view.shrink_selection_semantic();
    QCOMPARE(primary_of(view), std::make_pair(std::uint64_t{5}, std::uint64_t{9}));

    // Expand then shrink before the answer: nothing to apply.
    view.carets().reset_to(7);
    // The second request below shows that after this caret move the expand asks again instead of
    // using the chain installed earlier.
    view.after_user_action(false);
    view.expand_selection_semantic();
    view.shrink_selection_semantic();
    QCOMPARE(requests.count(), 2);
    view.apply_selection_chains(requests.at(1).at(0).value<std::uint64_t>(), chains, {7});
    QCOMPARE(primary_of(view), std::make_pair(std::uint64_t{7}, std::uint64_t{7}));
    QCOMPARE(view.carets().chains.size(), 1u);  // installed for the next expand

    // An answer for other caret positions, or an older serial, is dropped.
    view.carets().reset_to(8);
    view.after_user_action(false);
    view.expand_selection_semantic();
    // The serial is one too low here, so the pending step survives and still waits for its answer.
    // The next call has the right serial but names position 7 while the caret is at 8.
    view.apply_selection_chains(requests.at(2).at(0).value<std::uint64_t>() - 1, chains, {8});
    QCOMPARE(view.pending_steps(), 1);
    view.apply_selection_chains(requests.at(2).at(0).value<std::uint64_t>(), chains, {7});
    QVERIFY(view.carets().chains.empty());
    QCOMPARE(primary_of(view), std::make_pair(std::uint64_t{8}, std::uint64_t{8}));
  }

  // The insertion does not move the caret, so the answer still matches in serial and in position
  // 7. Only the edit can be the reason to drop it, as its byte ranges describe the old text.
  void chainsArrivingAfterAnEditAreDropped() {
    editor::Document document;
    document.replace_all("f(a, g(b)) + 1");
    TextView view;
    view.setDocument(&document);
    QSignalSpy requests(&view, &TextView::selectionChainsRequested);
    view.carets().reset_to(7);
    view.expand_selection_semantic();
    document.insert(0, "x", 0);  // typing while the request is in flight
    view.apply_selection_chains(requests.at(0).at(0).value<std::uint64_t>(), {{{7, 8}, {0, 10}}}, {7});
    QCOMPARE(primary_of(view), std::make_pair(std::uint64_t{7}, std::uint64_t{7}));
    QVERIFY(view.carets().chains.empty());
    // The waiting step is dropped together with the answer, so it cannot be added to the next
    // expand.
    QCOMPARE(view.pending_steps(), 0);
    view.expand_selection_semantic();
    QCOMPARE(requests.count(), 2);  // asks again
  }
};

KIV_APP_TEST_MAIN(TextViewCaretsTest)
#include "TextViewCaretsTest.moc"
