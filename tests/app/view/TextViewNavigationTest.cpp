// The text view's navigation aids: bracket pairs and the jump between
// them, bookmarks, going to a line (the prompt, the reveal while rows are
// counted, the line index), copying the selections and tab expansion.
#include "AppTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>

#include <algorithm>
#include <string>
#include <vector>

#include "TextViewTestSupport.h"
#include "ViewPumpTestSupport.h"
#include "app/shell/Modal.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"
#include "editor/text/BufferLineIndex.h"

using kiv_app::BackgroundScheduler;
using kiv_app::Caret;
using kiv_app::LineIndexWorker;
using kiv_app::PriorityBand;
using kiv_app::TaskClass;
using kiv_app::TextView;
using pump_test::HeldScheduler;

namespace {

// An upper limit in milliseconds: the waits below go on as soon as their condition holds, so only
// a failing test spends all 30 seconds.
constexpr int kWaitMs = 30000;
using Pair = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

// A view bound to a document of `text`, not shown.
struct Bound {
  // The text goes in before the view is bound, so the tests start from a view that already has its
  // document. Byte offsets in the tests refer to exactly this text.
  explicit Bound(const std::string& text) {
    document.replace_all(text);
    view.setDocument(&document);
  }
  editor::LineNumber caret_line() const { return document.table().line_at(view.carets().primary().position); }

  // Declared before the view, so it is destroyed after it: the view holds a pointer to this
  // document.
  editor::Document document;
  TextView view;
};

// A shown, wrapped view of 5000 lines on a held scheduler whose tick is not
// connected, ticked once its font and size are final (the sweep restarts).
struct Swept {
  // The disconnect has to follow set_scheduler, since it can only take away a connection that
  // exists. From then on the view's tick comes only from an explicit call, which lets a test look
  // at the state between two ticks.
  Swept() {
    document.replace_all(view_test::numbered_lines(5000));
    view.set_scheduler(&held.scheduler());
    QObject::disconnect(&held.scheduler(), &BackgroundScheduler::tick, &view, nullptr);
    view.set_word_wrap(true);
    view.setDocument(&document);
    // Kept in a field because a failed QVERIFY only returns from the function it stands in. Each
    // test checks it in its own body before going on.
    shown = view_test::show_with_rows(view, 10);
    view.on_viewport_tick();
  }

  // The first member, so it is destroyed last: the view has been given a pointer to its scheduler.
  HeldScheduler held;
  editor::Document document;
  TextView view;
  bool shown = false;
};

}  // namespace

// Qt Test runs the private slots. A slot whose name ends in _data fills a table, and its namesake
// then runs once for each row, reading the columns with QFETCH.
class TextViewNavigationTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs after each test function, also after a failed one. The prompt test installs an answerer
  // that captures its locals by reference, which must not stay in place once that test has
  // returned.
  void cleanup() { kiv_app::modal::set_answerer(&kiv_app_test::unanswered_modal); }

  void bracketPairsAtTheCaret_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::uint64_t>("caret");
    QTest::addColumn<std::vector<EditorTokenSpan>>("spans");
    QTest::addColumn<Pair>("pair");
    const std::vector<EditorTokenSpan> none;
    // Offset 6 is the end of the text, so there is no byte at the caret and the ")" before it, at
    // 5, is taken.
    QTest::newRow("the closer before the caret at the end") << QStringLiteral("(a(b))") << std::uint64_t{6} << none
                                                            << Pair({0, 5});
    QTest::newRow("the opener at the caret") << QStringLiteral("(a(b))") << std::uint64_t{2} << none << Pair({2, 4});
    // The "(" at 1 is never closed, but it doesn't count while a "]" is sought, so 0 still pairs
    // with 2.
    QTest::newRow("only the same kind nests") << QStringLiteral("[(]") << std::uint64_t{0} << none << Pair({0, 2});
    QTest::newRow("no bracket") << QStringLiteral("a b") << std::uint64_t{1} << none << Pair();
    // "(" inside a string never matches; ")" inside a comment is skipped.
    QTest::newRow("opener in a string") << QStringLiteral("s(\"(\")") << std::uint64_t{3}
                                        << std::vector<EditorTokenSpan>{{2, 3, EDITOR_TOKEN_STRING}} << Pair();
    // The comment covers bytes 3 to 9. The ")" at 6 lies in it, so the scan goes on to the one at
    // 12.
    QTest::newRow("closer in a comment") << QStringLiteral("(a /* ) */ b)") << std::uint64_t{0}
                                         << std::vector<EditorTokenSpan>{{3, 7, EDITOR_TOKEN_COMMENT}} << Pair({0, 12});
    // The span covers the ")" at 3 and yet it pairs: having a span is not enough to hide a
    // bracket, its kind matters.
    QTest::newRow("a keyword is not inert") << QStringLiteral("(a )") << std::uint64_t{0}
                                            << std::vector<EditorTokenSpan>{{3, 1, EDITOR_TOKEN_KEYWORD}} << Pair({0, 3});
  }
  void bracketPairsAtTheCaret() {
    QFETCH(QString, text);
    QFETCH(std::uint64_t, caret);
    QFETCH(std::vector<EditorTokenSpan>, spans);
    QFETCH(Pair, pair);
    // Offsets are counted in bytes of the UTF-8 text. The rows are plain ASCII, so they equal the
    // positions in the QString.
    Bound bound(text.toStdString());
    bound.view.set_syntax_spans(spans);
    bound.view.carets().carets = {Caret::at(caret)};
    QCOMPARE(bound.view.bracket_match_at_caret(), pair);
  }

  void theJumpGoesToThePartner_data() {
    QTest::addColumn<std::uint64_t>("caret");
    QTest::addColumn<std::uint64_t>("target");
    QTest::newRow("just after the closer") << std::uint64_t{6} << std::uint64_t{0};
    // There is a closer on both sides of this caret. The one at the caret, 5, wins and leads to 0;
    // the one before it, 4, would lead to 2.
    QTest::newRow("on the closer") << std::uint64_t{5} << std::uint64_t{0};
    QTest::newRow("on the opener") << std::uint64_t{0} << std::uint64_t{5};
    QTest::newRow("just after the opener") << std::uint64_t{1} << std::uint64_t{5};
  }
  void theJumpGoesToThePartner() {
    QFETCH(std::uint64_t, caret);
    QFETCH(std::uint64_t, target);
    Bound bound("(a(b))");
    // The second caret stands on the inner closer, whose partner is 2. No row expects 2, so the
    // first caret decides, by its moving end and not its anchor at 3. Afterwards one caret without
    // a selection is left.
    bound.view.carets().carets = {Caret::range(3, caret), Caret::at(4)};
    bound.view.goto_matching_bracket();
    QCOMPARE(bound.view.carets().carets, std::vector<Caret>{Caret::at(target)});
  }

  // A partner beyond the scan window, or outside the bytes the syntax
  // spans cover, is no pair.
  void theScanStaysInItsWindow() {
    const std::uint64_t window = editor::kBracketScanWindow;
    // The window counts both brackets. A gap of window - 2 makes a pair of exactly window bytes,
    // which is still found; one byte more between them and it is not.
    for (const std::uint64_t gap : {window - 2, window - 1}) {
      Bound bound("(" + std::string(gap, 'x') + ")");
      bound.view.carets().carets = {Caret::at(0)};
      QVERIFY2(bound.view.bracket_match_at_caret().has_value() == (gap + 2 <= window),
               qPrintable(QStringLiteral("%1 bytes between").arg(gap)));
    }

    Bound bound("(a\n(b)\nc)\n(d)");
    // Spans on lines 1 and 2 only: the window is [3, 10).
    bound.view.set_syntax_spans({{4, 1, EDITOR_TOKEN_VARIABLE}, {7, 1, EDITOR_TOKEN_VARIABLE}});
    QCOMPARE(bound.view.bracket_window_start(), std::uint64_t{3});
    QCOMPARE(bound.view.bracket_window_end(), std::uint64_t{10});
    bound.view.carets().carets = {Caret::at(3)};
    QCOMPARE(bound.view.bracket_match_at_caret(), Pair({3, 5}));
    bound.view.carets().carets = {Caret::at(9)};  // ")" pairs with the "(" before the window
    QCOMPARE(bound.view.bracket_match_at_caret(), Pair());
    // The "(" before this caret is at 10, the first byte after the window, so its partner at 12 is
    // not reported either.
    bound.view.carets().carets = {Caret::at(11)};  // outside the window
    QCOMPARE(bound.view.bracket_match_at_caret(), Pair());
    // Without a pair the jump leaves the caret where it was.
    bound.view.goto_matching_bracket();
    QCOMPARE(bound.view.carets().primary(), Caret::at(11));
  }

  void inertRangesFollowTheStringAndCommentSpans() {
    Bound bound("a \"s\" // c\nb /* d */");
    bound.view.set_syntax_spans({{2, 3, EDITOR_TOKEN_STRING},
                                 {6, 4, EDITOR_TOKEN_COMMENT},
                                 {11, 1, EDITOR_TOKEN_VARIABLE},
                                 {13, 7, EDITOR_TOKEN_COMMENT}});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> inert;
    for (const editor::InertRange& range : bound.view.inert_ranges()) inert.emplace_back(range.start, range.length);
    QCOMPARE(inert, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{2, 3}, {6, 4}, {13, 7}}));
    // The last span is on the last line, which has no line break, so the window ends with the
    // document.
    QCOMPARE(bound.view.bracket_window_end(), bound.document.table().size());
    bound.view.set_syntax_spans({});
    QVERIFY(bound.view.inert_ranges().empty());
    // An empty window stands for no limit from spans, not for nothing to scan: the rows without
    // spans in bracketPairsAtTheCaret still find their pairs.
    QCOMPARE(bound.view.bracket_window_start(), bound.view.bracket_window_end());
  }

  void bookmarksToggleAndWrap() {
    Bound bound(view_test::numbered_lines(12));
    TextView& view = bound.view;
    const auto at_line = [&](editor::LineNumber line) {
      view.carets().carets = {Caret::range(0, bound.document.table().offset_of_line(line) + 2)};
    };
    at_line(4);
    view.toggle_bookmark_on_primary_line();
    view.toggle_bookmark_on_primary_line();
    QVERIFY(view.bookmarks().empty());
    // Added out of order on purpose: the list is expected sorted.
    for (const editor::LineNumber line : {9u, 2u, 5u}) {
      at_line(line);
      view.toggle_bookmark_on_primary_line();
    }
    QCOMPARE(view.bookmarks(), (std::vector<unsigned>{2, 5, 9}));
    struct Jump {
      editor::LineNumber from;
      int direction;
      editor::LineNumber to;
    };
    // The bookmarks are 2, 5 and 9. From 5 forwards the answer is 9, so the caret's own line
    // doesn't count; from 9 forwards and from 2 backwards the search wraps. Direction 0 goes
    // backwards, from 6 to 5.
    for (const Jump& jump : {Jump{9, 1, 2}, Jump{3, 1, 5}, Jump{5, 1, 9}, Jump{2, -1, 9}, Jump{6, 0, 5}, Jump{11, -1, 9}}) {
      at_line(jump.from);
      view.jump_to_bookmark(jump.direction);
      QVERIFY2(view.carets().carets ==
                   std::vector<Caret>{Caret::at(bound.document.table().offset_of_line(jump.to))},
               qPrintable(QStringLiteral("from line %1 in direction %2").arg(jump.from).arg(jump.direction)));
    }
  }

  void jumpingToALineClampsTheNumber_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("line");
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("negative") << -5 << 0;
    QTest::newRow("the third") << 3 << 2;
    QTest::newRow("the last") << 12 << 11;
    QTest::newRow("above the count") << 1000 << 11;
  }
  void jumpingToALineClampsTheNumber() {
    QFETCH(int, number);
    QFETCH(int, line);
    Bound bound(view_test::numbered_lines(12));
    // A selection and a second caret, both of which the jump has to replace with a single caret.
    bound.view.carets().carets = {Caret::range(1, 3), Caret::at(20)};
    bound.view.jump_to_line_number(number);
    QCOMPARE(bound.view.carets().carets,
             std::vector<Caret>{Caret::at(bound.document.table().offset_of_line(static_cast<editor::LineNumber>(line)))});
  }

  void theGoToLinePromptAsksWithinTheLineCount_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << 12 << true;
    QTest::newRow("rejected") << 12 << false;
    QTest::newRow("an empty document") << 0 << true;
  }
  void theGoToLinePromptAsksWithinTheLineCount() {
    QFETCH(int, lines);
    QFETCH(bool, accept);
    Bound bound(view_test::numbered_lines(lines));
    int asked = 0;
    kiv_app::modal::set_answerer([&](QDialog& dialog) {
      ++asked;
      auto* prompt = qobject_cast<QInputDialog*>(&dialog);
      // The casts to int here and below give every return the same type, which a lambda without a
      // stated return type needs.
      if (prompt == nullptr) return int(QDialog::Rejected);
      // A failing QCOMPARE returns without a value, which the answerer can't do as it returns an
      // int. In a lambda of its own a failure ends only these checks, and the dialog still gets
      // its answer.
      [&] {
        QCOMPARE(prompt->windowTitle(), QStringLiteral("Go To Line"));
        QCOMPARE(prompt->labelText(), QStringLiteral("Line:"));
        QCOMPARE(prompt->inputMode(), QInputDialog::IntInput);
        QCOMPARE(prompt->intMinimum(), 1);
        QCOMPARE(prompt->intMaximum(), std::max(1, lines));
        QCOMPARE(prompt->intValue(), 1);
      }();
      // In the empty document the maximum is 1 and the dialog limits the value to it, so the jump
      // goes to the start.
      prompt->setIntValue(3);
      return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    bound.view.carets().carets = {Caret::at(2)};
    bound.view.prompt_jump_to_line();
    QCOMPARE(asked, 1);
    const std::uint64_t expected = accept ? bound.document.table().offset_of_line(std::min(2, std::max(lines - 1, 0))) : 2;
    QCOMPARE(bound.view.carets().primary().position, expected);
  }

  // With wrap on and the target far below the sweep: the reveal waits, the
  // sweep runs near the viewport keyed by its distance from the target, and
  // the caret comes into view once the sweep has passed it.
  void aJumpBelowTheSweepRevealsOnceCounted() {
    Swept swept;
    QVERIFY(swept.shown);
    TextView& view = swept.view;
    view.jump_to_line_number(4501);
    QCOMPARE(view.carets().primary(), Caret::at(swept.document.table().offset_of_line(4500)));
    // The caret moves at once; only the scrolling waits, because the rows above the target aren't
    // counted yet.
    QVERIFY(view.reveal_pending());
    QCOMPARE(view.reveal_line(), 4500u);
    // The tick is disconnected, so it is called by hand. The scheduler still holds its tasks back,
    // which lets the queue be read before any of them runs.
    view.on_viewport_tick();
    const std::vector<pump_test::Queued> sweep = swept.held.queued(TaskClass::RowCount);
    QVERIFY(std::any_of(sweep.begin(), sweep.end(), [](const pump_test::Queued& task) {
      return task.anchor == 0 && task.key.band == PriorityBand::Near && task.key.distance == 4500;
    }));
    // From here the held tasks may run, and the rest of the test has to wait for their results.
    swept.held.release();
    QTRY_VERIFY_WITH_TIMEOUT(!view.reveal_pending(), kWaitMs);
    // The cursor must be past the target, not on it, for the target's own rows to be counted too.
    QVERIFY(view.sweep_cursor() > 4500);
    const editor::LineNumber first = view.first_visible_line();
    QVERIFY2(first <= 4500 && 4500 < first + 10, qPrintable(QString::number(first)));
  }

  // The end of the document, reached while rows are still being counted,
  // stays in view until the sweep is done.
  void theEndStaysInViewWhileRowsAreCounted() {
    TextView unbound;
    // Without a document there is no end to hold in view, so arming has no effect.
    unbound.arm_end_reveal();
    QVERIFY(!unbound.end_reveal());
    Swept swept;
    QVERIFY(swept.shown);
    TextView& view = swept.view;
    view.carets().carets = {Caret::at(swept.document.table().size())};
    view.arm_end_reveal();
    QVERIFY(view.end_reveal());
    swept.held.release();
    QTRY_VERIFY_WITH_TIMEOUT(!view.end_reveal(), kWaitMs);
    // The hold is let go only when the sweep has gone through all 5000 lines, and the last line,
    // 4999, must then be among the ten rows shown.
    QCOMPARE(view.sweep_cursor(), 5000u);
    const editor::LineNumber first = view.first_visible_line();
    QVERIFY2(first <= 4999 && 4999 < first + 10, qPrintable(QString::number(first)));

    // With wrap off arming has no effect, even with a document bound.
    view.set_word_wrap(false);
    view.arm_end_reveal();
    QVERIFY(!view.end_reveal());
  }

  // While the line index is built the job starts again at the target's block.
  void aJumpIndexesTheTargetsBlockFirst() {
    const std::string text = view_test::numbered_lines(400) + "\n";
    editor::Document document;
    document.replace_all(text);
    // Puts the table in the state of a file still being indexed, in blocks of 64 bytes, so that a
    // small text has many blocks to choose from.
    document.mutable_table().seed_progressive(text, 64);
    HeldScheduler held;
    TextView view;
    view.set_scheduler(&held.scheduler());
    QObject::disconnect(&held.scheduler(), &BackgroundScheduler::tick, &view, nullptr);
    view.setDocument(&document);
    // The first block indexed: the line count is estimated from it.
    QVERIFY(!document.ingest_index_block(0, editor::scan_block(document.table().original_block_bytes(0)),
                                         document.table().version()));
    QVERIFY(document.table().progressive());
    // The count is only an estimate here. It has to reach 300, or the jump below would be clamped
    // to an earlier line.
    QVERIFY(document.table().line_count() >= 300);
    // Set up before the tasks are released, so that the first block delivered is recorded.
    pump_test::Delivered<LineIndexWorker, LineIndexWorker::Result> blocks(view.line_index_worker(),
                                                                         &LineIndexWorker::block_ready);
    view.jump_to_line_number(300);
    QCOMPARE(view.carets().primary().position, document.table().offset_of_line(299));
    // Worked out before the release, because blocks that come in replace estimates and may move
    // the line's offset.
    const std::uint64_t target_block = document.table().offset_of_line(299) / 64;
    QVERIFY(target_block > 0);
    held.release();
    QTRY_VERIFY_WITH_TIMEOUT(!blocks.results.empty(), kWaitMs);
    QCOMPARE(blocks.results.front().block, target_block);
  }

  void copyJoinsTheSelectionsInCaretOrder() {
    Bound bound("alpha beta gamma");
    // The first selection runs backwards and still gives "alpha". The bare caret at 7 adds
    // nothing, not even an empty line between the two words.
    bound.view.carets().carets = {Caret::range(5, 0), Caret::at(7), Caret::range(11, 16)};
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    bound.view.copy_selection_to_clipboard();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha\ngamma"));
    // With nothing selected the clipboard keeps the text of the copy before.
    bound.view.carets().carets = {Caret::at(3)};
    bound.view.copy_selection_to_clipboard();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha\ngamma"));
  }

  void tabsExpandToTheNextStop_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("expanded");
    // The tab starts at column 1 and the next stop is 4, so it becomes three spaces.
    QTest::newRow("after one letter") << QStringLiteral("a\tb") << 4 << QStringLiteral("a   b");
    // A width of 0 gives no stops; each tab becomes one space.
    QTest::newRow("tab width 0") << QStringLiteral("a\t\tb") << 0 << QStringLiteral("a  b");
    // Already at a stop, column 4, the tab still advances a full width to 8.
    QTest::newRow("at a stop") << QStringLiteral("abcd\tx") << 4 << QStringLiteral("abcd    x");
    // Stops every 3: the first tab goes from column 2 to 3, the second from 4 to 6.
    QTest::newRow("two stops") << QStringLiteral("ab\tc\td") << 3 << QStringLiteral("ab c  d");
  }
  void tabsExpandToTheNextStop() {
    QFETCH(QString, text);
    QFETCH(int, tab);
    QFETCH(QString, expanded);
    QCOMPARE(TextView::expand_tabs(text, tab), expanded);
    QCOMPARE(TextView::expand_line(text.toStdString(), tab), expanded);
    // A two-byte letter is one unit.
    QCOMPARE(TextView::expand_line("\xC3\xA9\tx", 4), QStringLiteral("\u00E9   x"));
  }

  void columnsAndPixelsInTheViewsFont() {
    TextView view;
    // Set before the metrics are taken, so that the test and the view measure with the same font.
    view.set_font_override(view_test::fixed_font());
    const QString text = QStringLiteral("abcdef");
    const QFontMetrics metrics(view.font());
    const auto advance = [&](int col) { return metrics.horizontalAdvance(text.left(col)); };
    struct Case {
      int col;
      int x;
    };
    // Columns outside the text are clamped: -1 gives 0 and 9 gives the end, column 6.
    for (const Case& point : {Case{-1, 0}, Case{0, 0}, Case{2, advance(2)}, Case{6, advance(6)}, Case{9, advance(6)}}) {
      QCOMPARE(view.pixel_x_at_col(text, point.col), point.x);
    }
    // The nearest column: up only past half of the next letter.
    const int half = advance(2) + (advance(3) - advance(2)) / 2;
    for (const Case& point : {Case{0, -3}, Case{0, 0}, Case{2, advance(2)}, Case{2, half}, Case{3, half + 1},
                              Case{6, advance(6)}, Case{6, 10 * advance(6)}}) {
      QVERIFY2(view.col_at_pixel_x(text, point.x) == point.col, qPrintable(QStringLiteral("x %1").arg(point.x)));
    }
    QCOMPARE(view.col_at_pixel_x(QString(), 40), 0);
  }
};

KIV_APP_TEST_MAIN(TextViewNavigationTest)
#include "TextViewNavigationTest.moc"
