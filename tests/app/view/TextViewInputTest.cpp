// The text view's input: navigation and editing keys, clicks in the gutter
// and the text, multi-clicks, drag selection, change-marker hover, drops and
// the input method, with an editing controller over the view's carets.
#include "AppTest.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCharFormat>

#include <memory>
#include <string>
#include <vector>

#include "TextViewTestSupport.h"
#include "app/editor/EditController.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"

using kiv_app::Caret;
using kiv_app::EditController;
using kiv_app::TextView;
using DiffMarker = kiv_app::TextView::DiffMarker;

namespace {

// A shown view of `text` with a controller over its carets.
struct Bound {
  // Declaration order matters here: members are destroyed in reverse, so the controller, which
  // points at the document and at the view's carets, goes first, then the view, then the document
  // it was given.
  editor::Document document;
  TextView view;
  std::unique_ptr<EditController> controller;

  // The text is in the document before the view gets it, and the controller is built on the view's
  // own caret set, so a test that assigns carets() changes what both the keys and the controller
  // act on. Showing comes last, when the view already has its document and controller.
  explicit Bound(const std::string& text, int rows = 10) {
    document.replace_all(text);
    view.setDocument(&document);
    controller = std::make_unique<EditController>(&document, &view.carets());
    view.set_controller(controller.get());
    shown = view_test::show_with_rows(view, rows);
  }

  QByteArray text() const { return QByteArray::fromStdString(document.table().substr(0, document.table().size())); }
  std::vector<Caret>& carets() { return view.carets().carets; }
  QWidget* viewport() { return view.viewport(); }

  // The platform's first binding of a standard key.
  void press(QKeySequence::StandardKey key) {
    // Only the first chord of the first binding is sent. value(0) gives an empty sequence rather
    // than reading past the end when the platform binds nothing to the key.
    const QKeyCombination combination = QKeySequence::keyBindings(key).value(0)[0];
    QTest::keyClick(&view, combination.key(), combination.keyboardModifiers());
  }

  // The viewport point of byte `offset` of line `line` (wrap off, no scroll).
  QPoint point_of(editor::LineNumber line, std::uint64_t offset) const {
    // One pixel right of the character's left edge and half way down the row, so rounding cannot
    // push the hit to a neighbouring character or row. The line number serves as the row number,
    // which holds only while no fold hides a line above it.
    const int x = view.gutter_width() + static_cast<int>(view.layout_manager()->x_at(line, 0, offset));
    return QPoint(x + 1, static_cast<int>(line) * view.line_height() + view.line_height() / 2);
  }

  // Starts false and is set at the end of the constructor with what show_with_rows reports.
  bool shown = false;
};

// Bare carets without a selection, in the order given. The order counts, as the tests treat the
// first caret as the primary one.
std::vector<Caret> positions(std::initializer_list<std::uint64_t> list) {
  std::vector<Caret> carets;
  for (const std::uint64_t p : list) carets.push_back(Caret::at(p));
  return carets;
}

// A drag entering at `at` and dropped there; Qt delivers a drop only to
// the widget the drag entered.
void send_drop(QWidget* target, QMimeData* data, QPoint at) {
  // The events only borrow the mime data, so the caller keeps it alive through both sends. A
  // failed QVERIFY returns from this helper alone: a refused enter means no drop is sent, and the
  // calling test goes on to its own checks.
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  QVERIFY(drop.isAccepted());
}

// A move event reports no button of its own; what is held down travels in `buttons`, and that is
// what tells a drag from a plain hover. sendEvent delivers at once, so callers can check the
// result on the next line.
void send_move(QWidget* target, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                   Qt::NoModifier);
  QApplication::sendEvent(target, &move);
}

}  // namespace

// The slots share no fixture: documents, views and spies are locals of the test that uses them, so
// a test can run alone or in any order. A slot whose name ends in _data fills the rows for the
// slot of the same name.
class TextViewInputTest : public QObject {
  Q_OBJECT

 private slots:
  void characterMovesStepOverWholeCharacters_data() {
    // Offsets are bytes into the UTF-8 text, and the standard key travels as an int to be cast
    // back in the test.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("moved");
    const int previous = QKeySequence::MoveToPreviousChar;
    const int next = QKeySequence::MoveToNextChar;
    // The move starts from the position, 4, and gives 3. It does not collapse to the selection's
    // start at 1.
    QTest::newRow("back from a selection's position") << QByteArray("abcdef") << 1 << 4 << previous << 3;
    // The emoji fills bytes 1 to 4, so one step back from 5 lands on 1 and not inside the
    // sequence.
    QTest::newRow("back over a 4-byte emoji") << QByteArray("a\xF0\x9F\x98\x80") << 5 << 5 << previous << 1;
    QTest::newRow("back at 0") << QByteArray("ab") << 0 << 0 << previous << 0;
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    QTest::newRow("forward over a 3-byte character") << QByteArray("\xE2\x82\xAC" "b") << 0 << 0 << next << 3;
    QTest::newRow("forward at the end") << QByteArray("ab") << 2 << 2 << next << 2;
  }
  void characterMovesStepOverWholeCharacters() {
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(int, key);
    QFETCH(int, moved);
    Bound bound(text.toStdString());
    bound.carets() = {Caret::range(static_cast<std::uint64_t>(anchor), static_cast<std::uint64_t>(position))};
    bound.press(static_cast<QKeySequence::StandardKey>(key));
    // Comparing with Caret::at also checks that the anchor followed the position, so a plain move
    // drops the selection.
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::at(static_cast<std::uint64_t>(moved))});
  }

  void keysMoveEveryCaretOrThePrimaryWithWrap() {
    Bound bound(view_test::numbered_lines(10));
    const editor::PieceTable& table = bound.document.table();
    // One caret at column 2 of every line. A move to the document's start has to leave a single
    // caret at 0, however many there were.
    for (editor::LineNumber line = 0; line < 10; ++line) bound.carets().push_back(Caret::at(table.offset_of_line(line) + 2));
    bound.press(QKeySequence::MoveToStartOfDocument);
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::at(0)});

    bound.carets() = positions({table.offset_of_line(1) + 1, table.offset_of_line(4) + 1});
    bound.press(QKeySequence::MoveToNextLine);
    QCOMPARE(bound.carets().size(), 2u);
    QCOMPARE(bound.carets()[0].position, table.offset_of_line(2) + 1);
    QCOMPARE(bound.carets()[1].position, table.offset_of_line(5) + 1);
    bound.press(QKeySequence::SelectEndOfLine);
    // The anchor stays at column 1 while the position goes to the end of the line. The next line's
    // start minus one is the offset just before the newline, so the newline is not selected.
    QCOMPARE(bound.carets()[0], Caret::range(table.offset_of_line(2) + 1, table.offset_of_line(3) - 1));
    bound.press(QKeySequence::MoveToEndOfDocument);
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::at(table.size())});

    // With wrap on a long first line wraps into several rows.
    Bound wrapped(std::string(400, 'w') + "\nshort\nlines");
    wrapped.view.set_word_wrap(true);
    // Laying out everything first gives the wrapped line its real row count before the key asks
    // for the row below. Unwrapped, the text would have exactly 3 rows, so more than 3 proves that
    // the first line wrapped.
    wrapped.view.layout_manager()->lay_out_all();
    QVERIFY(wrapped.view.layout_manager()->total_rows() > 3);
    // The first line takes bytes 0 to 399 and its newline is 400, so "short" starts at 401 and 405
    // is its column 4.
    wrapped.carets() = positions({3, 405});
    wrapped.press(QKeySequence::MoveToNextLine);
    QCOMPARE(wrapped.carets().size(), 2u);
    // The primary caret goes to the second row of the same line, not to the next line. The other
    // caret stays at 405: with wrap on, this key moves the primary only.
    QCOMPARE(wrapped.view.layout_manager()->visual_row_of(0, wrapped.carets()[0].position), 1);
    QCOMPARE(wrapped.carets()[1].position, 405u);
  }

  void escapeKeepsThePrimaryCaret() {
    Bound bound("one two three");
    // The primary keeps its selection too; Escape drops the other carets and does not collapse the
    // one that is left.
    bound.carets() = {Caret::range(0, 3), Caret::at(8)};
    QTest::keyClick(&bound.view, Qt::Key_Escape);
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::range(0, 3)});
  }

  void editingKeysGoToTheController_data() {
    // All rows start from "  ab cd" with the caret at 4, right after "ab". A result equal to that
    // text marks a key the view has to leave alone.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("result");
    const int none = Qt::NoModifier;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << QString() << QByteArray("  ab\t cd");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << QString() << QByteArray("  a cd");
    // The word "ab" goes and both spaces before it stay, which with the space before "cd" makes
    // three.
    QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << QString()
                                    << QByteArray("   cd");
    // The new line repeats the two leading spaces of the old one, and the space that followed the
    // caret comes after them: three again.
    QTest::newRow("Return") << int(Qt::Key_Return) << none << QString() << QByteArray("  ab\n   cd");
    QTest::newRow("Enter") << int(Qt::Key_Enter) << none << QString() << QByteArray("  ab\n   cd");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << QString() << QByteArray("  abcd");
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << QString()
                                 << QByteArray("  ab");
    QTest::newRow("a letter") << int(Qt::Key_X) << none << "x" << QByteArray("  abx cd");
    QTest::newRow("with Shift") << int(Qt::Key_X) << int(Qt::ShiftModifier) << "X" << QByteArray("  abX cd");
    // The event carries the text "x", yet with Control or Meta held it must not be typed. Shift,
    // in the row above, does not block typing.
    QTest::newRow("with Control") << int(Qt::Key_X) << int(Qt::ControlModifier) << "x" << QByteArray("  ab cd");
    QTest::newRow("with Meta") << int(Qt::Key_X) << int(Qt::MetaModifier) << "x" << QByteArray("  ab cd");
    QTest::newRow("Alt+F2 is no bookmark key") << int(Qt::Key_F2) << int(Qt::AltModifier) << QString()
                                               << QByteArray("  ab cd");
    QTest::newRow("Backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << QString()
                             << QByteArray("  ab cd");
  }
  void editingKeysGoToTheController() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QByteArray, result);
    Bound bound("  ab cd");
    // Fixes the indent settings so that the Tab row can expect a tab character whatever the
    // defaults are.
    bound.controller->apply_indent_config(false, kiv_app::IndentStyle::TabBehavior::Tabs, 4);
    bound.carets() = positions({4});
    QSignalSpy moved(&bound.view, &TextView::caretMoved);
    // Built by hand so that the row decides which text the event carries, and so that its accepted
    // flag can be read after delivery.
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QApplication::sendEvent(&bound.view, &event);
    QCOMPARE(bound.text(), result);
    // Accepting the event, changing the text and reporting the caret go together: a key that edits
    // is accepted and gives exactly one caretMoved, while any other row's key stays unaccepted and
    // silent.
    const bool edits = result != "  ab cd";
    QCOMPARE(event.isAccepted(), edits);
    QCOMPARE(moved.count(), edits ? 1 : 0);
  }

  void f2KeysToggleAndJumpBetweenBookmarks() {
    Bound bound(view_test::numbered_lines(10));
    const editor::PieceTable& table = bound.document.table();
    const auto at_line = [&table](editor::LineNumber line) { return positions({table.offset_of_line(line) + 1}); };
    // Set in the order 6, 2 but expected back as 2, 6: the list comes sorted by line, not by when
    // a bookmark was added.
    for (const editor::LineNumber line : {6u, 2u}) {
      bound.carets() = at_line(line);
      QTest::keyClick(&bound.view, Qt::Key_F2, Qt::ControlModifier);
    }
    QCOMPARE(bound.view.bookmarks(), (std::vector<unsigned>{2, 6}));
    QCOMPARE(bound.text(), QByteArray::fromStdString(view_test::numbered_lines(10)));

    bound.carets() = {Caret::at(table.offset_of_line(4) + 1), Caret::at(table.offset_of_line(8))};
    QTest::keyClick(&bound.view, Qt::Key_F2);
    QCOMPARE(bound.carets(), positions({table.offset_of_line(6)}));
    QTest::keyClick(&bound.view, Qt::Key_F2);  // wraps to the first
    QCOMPARE(bound.carets(), positions({table.offset_of_line(2)}));
    QTest::keyClick(&bound.view, Qt::Key_F2, Qt::ShiftModifier);  // wraps to the last
    QCOMPARE(bound.carets(), positions({table.offset_of_line(6)}));

    // A jump ends the typing run: the next letter is an undo step of its own.
    bound.controller->type_text("a");
    QTest::keyClick(&bound.view, Qt::Key_F2);
    bound.controller->type_text("b");
    bound.controller->undo();
    QVERIFY(bound.document.table().substr(0, table.size()).find('a') != std::string::npos);

    QTest::keyClick(&bound.view, Qt::Key_F2, Qt::ControlModifier);
    // Toggling on a marked line removes its bookmark, so two become one. On an unmarked line there
    // would be three.
    QCOMPARE(bound.view.bookmarks().size(), 1u);
  }

  void keysWithoutDocumentOrControllerAreIgnored() {
    // A view with neither document nor controller must leave a letter unaccepted and not crash.
    TextView view;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(&view, &key);
    QVERIFY(!key.isAccepted());

    // With a document but no controller a letter is still refused, since typing goes through the
    // controller. Navigation works on the view's own carets and needs only the document.
    editor::Document document;
    document.replace_all("ab");
    view.setDocument(&document);
    QApplication::sendEvent(&view, &key);
    QVERIFY(!key.isAccepted());
    QTest::keyClick(&view, Qt::Key_End);  // moves still work
    QCOMPARE(view.carets().primary().position, 2u);
  }

  void tripleClickSelectsTheLineAndAFourthPlacesACaret() {
    Bound bound("first line\nsecond line\nthird");
    // Offset 3 lies inside "second", so the same point gives a caret, then the word, bytes 0 to 6
    // of the line, then the whole line.
    const QPoint at = bound.point_of(1, 3);
    const std::uint64_t start = bound.document.table().offset_of_line(1);
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::at(start + 3)});
    QTest::mouseDClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::range(start, start + 6)});
    QCOMPARE(bound.view.click_count(), 2);
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(2, 1));
    // "second line" is 11 bytes, and the twelfth is the newline, which a line selection includes.
    // The click is 2 px right and 1 px down from the last one and still counts as the third.
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::range(start, start + 12)});
    QVERIFY(!bound.view.drag_selecting());
    // A fourth click starts over as a single one, so the caret returns to offset 3 and the count
    // to 1.
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::at(start + 3)});

    QCOMPARE(bound.view.click_count(), 1);
    // Further away than 4 px the count starts again.
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(3, 2));
    // The two offsets add up to 5 px, past the limit, although the straight distance is only about
    // 3.6. The third click above added up to 3.
    QCOMPARE(bound.view.click_count(), 1);
  }

  void altClickAddsCaretsAndShiftClickExtends() {
    Bound bound("abcdefgh");
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, bound.point_of(0, 2));
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::AltModifier, bound.point_of(0, 6));
    // Alt-clicking where a caret already stands adds no duplicate and does not remove the one
    // there.
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::AltModifier, bound.point_of(0, 2));  // already there
    QCOMPARE(bound.carets(), positions({2, 6}));
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::ShiftModifier, bound.point_of(0, 4));
    // Shift extends the primary caret from its anchor at 2 to the click at 4 and leaves the added
    // caret at 6 alone.
    QCOMPARE(bound.carets(), (std::vector<Caret>{Caret::range(2, 4), Caret::at(6)}));
  }

  void dragSelectsWithoutScrollingOrCaretSignals() {
    Bound bound("abcdefgh\nijkl");
    QSignalSpy moved(&bound.view, &TextView::caretMoved);
    QTest::mousePress(bound.viewport(), Qt::LeftButton, Qt::NoModifier, bound.point_of(0, 1));
    QVERIFY(bound.view.drag_selecting());
    send_move(bound.viewport(), bound.point_of(1, 2), Qt::LeftButton);
    // The second line starts at byte 9, after eight letters and a newline, so its offset 2 is byte
    // 11. The anchor stays where the button went down.
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::range(1, 11)});
    QCOMPARE(moved.count(), 1);  // the press only
    QTest::mouseRelease(bound.viewport(), Qt::LeftButton, Qt::NoModifier, bound.point_of(1, 2));
    QVERIFY(!bound.view.drag_selecting());
    // A move with no button held after the release must not stretch the selection any further.
    send_move(bound.viewport(), bound.point_of(0, 3));
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::range(1, 11)});
  }

  void gutterPressesToggleBreakpointsAndSelectLines() {
    Bound bound(view_test::numbered_lines(5));
    QSignalSpy breakpoint(&bound.view, &TextView::breakpointToggleRequested);
    const int lh = bound.view.line_height();
    // One pixel inside the breakpoint column, which starts where the gutter's left margin ends.
    const int breakpoint_x = TextView::kGutterLeftMargin + 1;
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(breakpoint_x, 2 * lh + 1));
    QCOMPARE(breakpoint.count(), 1);
    // The signal carries the line number counted from 0, so the third row reports 2.
    QCOMPARE(breakpoint.at(0).at(0).value<editor::LineNumber>(), 2u);

    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 3 * lh + 1));  // the margin
    const editor::PieceTable& table = bound.document.table();
    // The selection runs to the start of the next line and so takes the newline with it.
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::range(table.offset_of_line(3), table.offset_of_line(4))});
    // A gutter press leaves the click count at 0, so it cannot serve as the first half of a double
    // click in the text.
    QCOMPARE(bound.view.click_count(), 0);
    // The view is ten rows high but the text has five lines, so this point lies in the gutter
    // below the last line. The press changes nothing there.
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 9 * lh + 1));  // no row
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::range(table.offset_of_line(3), table.offset_of_line(4))});

    // Without a breakpoint column (a large document) the press falls
    // through to the line rule.
    std::string large = view_test::numbered_lines(3) + "\n";
    // The padding goes into the last line, so the lines clicked stay short. The size is exactly
    // the limit, which already counts as large.
    large.resize(editor::kLargeTextBytes, 'x');
    Bound big(large);
    QCOMPARE(big.view.breakpoint_col_width(), 0);
    QSignalSpy big_breakpoint(&big.view, &TextView::breakpointToggleRequested);
    QTest::mouseClick(big.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(breakpoint_x, lh + 1));
    QCOMPARE(big_breakpoint.count(), 0);
    QCOMPARE(big.carets(), std::vector<Caret>{Caret::range(big.document.table().offset_of_line(1),
                                                           big.document.table().offset_of_line(2))});
  }

  void foldColumnPressTogglesAHeader() {
    Bound bound("head\n  body\n  body\ntail");
    // The fold column starts right after the breakpoint column; one more pixel is inside it.
    const int fold_x = TextView::kGutterLeftMargin + bound.view.breakpoint_col_width() + 1;
    bound.carets() = positions({8});
    QTest::keyClick(&bound.view, Qt::Key_A);
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(fold_x, 1));
    QCOMPARE(bound.view.collapsed_folds().size(), 1u);
    QCOMPARE(bound.carets(), positions({0}));  // out of the hidden lines, no line selection
    // The controller was told the caret moved: the next letter is a new step.
    QTest::keyClick(&bound.view, Qt::Key_B);
    QCOMPARE(bound.text(), "bhead\n  baody\n  body\ntail");
    // Undo goes straight to the document and is counted until nothing is left. Two steps mean that
    // the letters before and after the fold were not joined, and that filling the document in
    // Bound added no step of its own.
    int steps = 0;
    while (bound.document.undo()) ++steps;
    QCOMPARE(steps, 2);
    // The text changed behind the view's back, so it is given the document again. No fold is
    // collapsed after that: the next press collapses one and the press after it opens it.
    bound.view.setDocument(&bound.document);
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(fold_x, 1));
    QCOMPARE(bound.view.collapsed_folds().size(), 1u);
    QTest::mouseClick(bound.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(fold_x, 1));
    QVERIFY(bound.view.collapsed_folds().empty());
  }

  void diffMarkerHoverReportsLineAndLeave() {
    Bound bound(view_test::numbered_lines(8));
    bound.view.set_diff_markers({{DiffMarker::kModified, 2, 2}});
    QSignalSpy hovered(&bound.view, &TextView::gutterDiffHovered);
    QSignalSpy left(&bound.view, &TextView::gutterDiffHoverLeft);
    const int lh = bound.view.line_height();
    // Five pixels left of the text, where a marked line answers to the pointer.
    const int x = bound.view.gutter_width() - 5;
    send_move(bound.viewport(), QPoint(x, 3 * lh + 1));
    send_move(bound.viewport(), QPoint(x, 3 * lh + 3));  // the same line: nothing new
    QCOMPARE(hovered.count(), 1);
    QCOMPARE(hovered.at(0).at(0).toInt(), 3);
    QCOMPARE(hovered.at(0).at(1).toRect(), bound.view.diff_row_rect(3));
    QCOMPARE(bound.viewport()->cursor().shape(), Qt::ArrowCursor);
    send_move(bound.viewport(), QPoint(x, 5 * lh + 1));
    // Moving to an unmarked line reports the leave once.
    QCOMPARE(left.count(), 1);
    // Hovers a marked line again, so that the Leave event has something to end. The pointer
    // leaving the widget then counts like moving off the marker and resets the hovered line to -1.
    send_move(bound.viewport(), QPoint(x, 2 * lh + 1));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bound.view, &leave);
    QCOMPARE(left.count(), 2);
    QCOMPARE(bound.view.hovered_diff_line(), -1);
    // This is 25 px past the gutter's edge, over the text, where the pointer becomes a text
    // cursor.
    send_move(bound.viewport(), QPoint(x + 30, lh));
    QCOMPARE(bound.viewport()->cursor().shape(), Qt::IBeamCursor);
  }

  void gutterDiffHitCoversMarkedLines_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("hit");
    QTest::newRow("added, first line") << int(DiffMarker::kAdded) << 4 << 4;
    QTest::newRow("added, last covered") << int(DiffMarker::kAdded) << 6 << 6;
    QTest::newRow("added, past the count") << int(DiffMarker::kAdded) << 7 << -1;
    // A deletion leaves no lines of its own in the text, so it answers on its start line only and
    // the count of 3 is ignored.
    QTest::newRow("deleted covers its line") << int(DiffMarker::kDeleted) << 4 << 4;
    QTest::newRow("deleted, the next line") << int(DiffMarker::kDeleted) << 5 << -1;
    QTest::newRow("before") << int(DiffMarker::kModified) << 3 << -1;
    QTest::newRow("negative line") << int(DiffMarker::kModified) << -1 << -1;
  }
  void gutterDiffHitCoversMarkedLines() {
    QFETCH(int, kind);
    QFETCH(int, line);
    QFETCH(int, hit);
    const std::vector<DiffMarker> markers{{static_cast<std::uint32_t>(kind), 4, 3}};
    QCOMPARE(TextView::gutter_diff_hit(line, markers), hit);
  }

  void dropsAnnounceFilesAndInsertText() {
    Bound bound("abcdef");
    QSignalSpy dropped(&bound.view, &TextView::fileDropped);
    auto files = std::make_unique<QMimeData>();
    files->setUrls({QUrl::fromLocalFile("/tmp/one.txt"), QUrl::fromLocalFile("/tmp/two.txt")});
    // The data offers text as well as URLs. The URLs win: one signal per file, in order, and
    // "names" is not inserted, as the unchanged text checked below shows.
    files->setText("names");
    send_drop(bound.viewport(), files.get(), bound.point_of(0, 2));
    QCOMPARE(dropped.count(), 2);
    QCOMPARE(dropped.at(1).at(0).toString(), "/tmp/two.txt");

    // A URL that is no local file is still accepted, but it neither announces a file nor inserts
    // its address as text.
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl("https://example.org/page")});
    send_drop(bound.viewport(), web.get(), bound.point_of(0, 2));
    QCOMPARE(dropped.count(), 2);
    QCOMPARE(bound.text(), "abcdef");

    auto text = std::make_unique<QMimeData>();
    text->setText("XY");
    send_drop(bound.viewport(), text.get(), bound.point_of(0, 2));
    QCOMPARE(bound.text(), "abXYcdef");
    // The inserted text ends up selected, from the drop point at 2 to 4.
    QCOMPARE(bound.carets(), std::vector<Caret>{Caret::range(2, 4)});

    auto nothing = std::make_unique<QMimeData>();
    nothing->setData("application/x-other", "1");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, nothing.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bound.viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    // The counterpart at the same point: text is accepted there, so the refusal above comes from
    // the format and not from the position.
    QDragEnterEvent enter_text(QPoint(5, 5), Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bound.viewport(), &enter_text);
    QVERIFY(enter_text.isAccepted());
  }

  void inputMethodCommitsAndReplacesThroughTheController() {
    Bound bound("hello world");
    bound.carets() = positions({5});
    QInputMethodEvent replace;
    // The start is relative to the caret: from 5, two back and two long removes bytes 3 and 4. The
    // empty commit string makes this a pure deletion and leaves the caret at 3.
    replace.setCommitString(QString(), -2, 2);
    QApplication::sendEvent(&bound.view, &replace);
    QCOMPARE(bound.text(), "hel world");
    QCOMPARE(bound.carets(), positions({3}));

    QInputMethodEvent commit;
    // One character to the input method but three bytes in the document, so the space after it
    // moves from 3 to 6.
    commit.setCommitString(QString::fromUtf8("\xE4\xBD\xA0"));
    QApplication::sendEvent(&bound.view, &commit);
    QCOMPARE(bound.text(), "hel\xE4\xBD\xA0 world");

    // A replacement with a commit replaces the characters after the caret.
    bound.carets() = positions({6});
    QInputMethodEvent swap;
    // From the caret at 6, one character on is 7, the start of "world", and its five characters
    // give way to "W". The space between stays.
    swap.setCommitString("W", 1, 5);
    QApplication::sendEvent(&bound.view, &swap);
    QCOMPARE(bound.text(), "hel\xE4\xBD\xA0 W");
  }

  void inputMethodKeepsTheComposition() {
    Bound bound("ab");
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    QTextCharFormat highlight;
    highlight.setBackground(Qt::yellow);
    QTextCharFormat plain;
    // The ranges count characters of the composition. The last format has neither underline nor
    // background and so yields no segment, which leaves two; a background is what marks a segment
    // as highlighted.
    const QList<QInputMethodEvent::Attribute> attributes{
        {QInputMethodEvent::TextFormat, 0, 2, underline},
        {QInputMethodEvent::TextFormat, 2, 1, highlight},
        {QInputMethodEvent::TextFormat, 3, 1, plain},
        {QInputMethodEvent::Cursor, 1, 1, QVariant()},
    };
    QInputMethodEvent compose("nihao", attributes);
    QApplication::sendEvent(&bound.view, &compose);
    QCOMPARE(bound.view.preedit(), "nihao");
    QCOMPARE(bound.view.preedit_cursor(), 1);
    QCOMPARE(bound.view.preedit_segments().size(), 2u);
    QVERIFY(!bound.view.preedit_segments()[0].highlighted);
    QCOMPARE(bound.view.preedit_segments()[1].start, 2);
    QVERIFY(bound.view.preedit_segments()[1].highlighted);
    // The composition lives in the view alone; the document is untouched until a commit.
    QCOMPARE(bound.text(), "ab");
    QVERIFY(bound.view.preedit_width(2) > 0);
    // A length past the end is cut to the composition's five characters.
    QCOMPARE(bound.view.preedit_width(99), bound.view.preedit_width(5));
    // The input method's rectangle stands at the composition's cursor.
    const QRect cursor = bound.view.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const TextView::CaretSpot spot = bound.view.caret_spot(bound.carets()[0], bound.view.layout_manager()->fold_view());
    // The spot is in viewport coordinates while the query answers in the view's, hence the
    // mapping. The caret is on the first row, so y is 0, and the composition's first character
    // shifts x.
    QCOMPARE(cursor, QRect(bound.view.viewport()->mapTo(&bound.view, QPoint(spot.x + bound.view.preedit_width(1), 0)),
                           QSize(1, bound.view.line_height())));

    // A cursor attribute of length 0 means that the cursor is hidden, which the view reports as
    // -1. The event after it carries no composition and no commit, which ends the composition.
    QInputMethodEvent hidden("ni", {{QInputMethodEvent::Cursor, 0, 0, QVariant()}});
    QApplication::sendEvent(&bound.view, &hidden);
    QCOMPARE(bound.view.preedit_cursor(), -1);
    QInputMethodEvent done;
    QApplication::sendEvent(&bound.view, &done);
    QVERIFY(bound.view.preedit().isEmpty());
  }

  void inputMethodIsRefusedWhenReadOnly() {
    Bound bound("ab");
    QVERIFY(bound.view.inputMethodQuery(Qt::ImEnabled).toBool());
    // The view has no flag of its own set here: turning the controller read-only is enough to
    // switch the input method off. A commit sent regardless is left unaccepted and changes
    // nothing.
    bound.controller->set_read_only(true);
    QVERIFY(!bound.view.inputMethodQuery(Qt::ImEnabled).toBool());
    QInputMethodEvent commit;
    commit.setCommitString("x");
    QApplication::sendEvent(&bound.view, &commit);
    QVERIFY(!commit.isAccepted());
    QCOMPARE(bound.text(), "ab");
  }

  void surroundingTextIsThePrimaryCaretsLine() {
    Bound bound("first\n\xC3\xA9t\xC3\xA9 line\nlast");
    bound.carets() = {Caret::range(8, 11)};  // after "é" to after "té"
    const TextView::SurroundingText around = bound.view.surrounding_text();
    QCOMPARE(around.text, QString::fromUtf8("\xC3\xA9t\xC3\xA9 line"));
    // The base is a byte offset, but cursor and anchor count UTF-16 units from it: bytes 8 and 11
    // are 2 and 5 bytes into the line, yet 1 and 3 units.
    QCOMPARE(around.base, 6u);
    QCOMPARE(around.cursor, 3);
    QCOMPARE(around.anchor, 1);
    QCOMPARE(bound.view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    // 6 for the first line and its newline plus 3 units gives 9, not the byte offset 11.
    QCOMPARE(bound.view.inputMethodQuery(Qt::ImAbsolutePosition).toLongLong(), 9);
    // The text before and after the cursor stops at the line's ends; the neighbouring lines are
    // not included.
    QCOMPARE(bound.view.inputMethodQuery(Qt::ImTextBeforeCursor).toString(), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    QCOMPARE(bound.view.inputMethodQuery(Qt::ImTextAfterCursor).toString(), " line");
    QCOMPARE(bound.view.inputMethodQuery(Qt::ImFont).value<QFont>(), bound.view.font());

    // A long line of 3-byte characters: 1024 bytes either side of the
    // caret, both ends moved off continuation bytes towards the caret.
    std::string long_line = "x";
    for (int i = 0; i < 3000; ++i) long_line += "\xE2\x82\xAC";
    Bound long_bound(long_line);
    // Characters start at 1, 4, 7 and so on, and 3001 is one of those starts. 1024 bytes back is
    // 1977, a continuation byte, so the start moves up to 1978; 1024 forward is 4025, also inside
    // a character, so the end moves down to 4024.
    long_bound.carets() = positions({3001});
    const TextView::SurroundingText window = long_bound.view.surrounding_text();
    QCOMPARE(window.base, 1978u);
    QCOMPARE(window.text, QString::fromStdString(long_line.substr(1978, 4024 - 1978)));
    // All characters in the window are three bytes and one UTF-16 unit, so the 1023 bytes before
    // the caret make 341 units.
    QCOMPARE(window.cursor, (3001 - 1978) / 3);
  }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// where no header is left for moc to compile separately.
KIV_APP_TEST_MAIN(TextViewInputTest)
#include "TextViewInputTest.moc"
