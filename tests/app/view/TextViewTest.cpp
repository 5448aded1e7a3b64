// The text view's geometry and state: gutter metrics, scrolling, the change
// listener, decorations, gutter clicks and the caret blink.
#include "AppTest.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "TextViewTestSupport.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/theme/ThemeManager.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"
#include "editor/text/BufferLineIndex.h"

using kiv_app::Caret;
using kiv_app::SettingsStore;
using kiv_app::TextView;
namespace settings = kiv_app::settings;

// Drives real TextView objects through setDocument(), their setters and document edits, then reads
// the outcome back from their getters, scroll bar and layout manager. Tests that need a view build
// their own; what they share is process-wide: the SettingsStore singleton, which init() resets,
// and the application's cursor flash time, which one test changes and restores. Tests that count
// whole rows call show_with_rows() first, because the scroll range follows from the viewport
// height. The scroll arithmetic is also checked alone, through static functions that need no view.
class TextViewTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function. gutterWidthAddsItsColumns() ends with both
  // settings off, so without the reset a later test that expects line numbers would measure a
  // narrower gutter.
  void init() {
    SettingsStore::instance().setValue(settings::kEditorLineNumbers, true);
    SettingsStore::instance().setValue(settings::kEditorFoldMarkers, true);
  }

  // The number column holds as many digits as the line count has, but at least three: 5 lines
  // still reserve 3. The pair 999 and 1000 pins the step from 3 digits to 4.
  void gutterReservesDigitsForTheLineCount() {
    struct Case {
      int lines;
      int digits;
    };
    for (const Case& c : {Case{5, 3}, Case{999, 3}, Case{1000, 4}, Case{12'345, 5}}) {
      editor::Document document;
      document.replace_all(view_test::numbered_lines(c.lines));
      TextView view;
      view.set_font_override(view_test::fixed_font());
      view.setDocument(&document);
      QVERIFY2(view.number_digits() == c.digits, qPrintable(QStringLiteral("%1 lines").arg(c.lines)));
    }
  }

  // With a character width of 8 px and both settings on, the small document needs 16 + 8 + 24 + 14
  // = 62 px. The large one loses the breakpoint and fold columns and needs 8 + 24 + 14 = 46 px.
  void gutterWidthAddsItsColumns() {
    editor::Document small;
    small.replace_all(view_test::numbered_lines(5));
    editor::Document large;  // LargeText: no fold markers, no breakpoint column
    // Exactly kLargeTextBytes bytes already count as large. The text has no line break, so its
    // number column stays at the minimum of three digits.
    large.replace_all(std::string(editor::kLargeTextBytes, 'x'));
    QCOMPARE(large.mode(), editor::DocumentMode::LargeText);

    TextView view;
    view.set_font_override(view_test::fixed_font());
    const int c = view.char_width();
    QVERIFY(c > 0);
    QCOMPARE(view.gutter_width(), 0);
    for (const bool numbers : {true, false}) {
      for (const bool folds : {true, false}) {
        SettingsStore::instance().setValue(settings::kEditorLineNumbers, numbers);
        SettingsStore::instance().setValue(settings::kEditorFoldMarkers, folds);
        const QString label = QStringLiteral("numbers %1, fold markers %2").arg(numbers).arg(folds);
        // The document is set again after the settings change, so the expected widths do not
        // depend on the view following a setting by itself.
        view.setDocument(&small);
        QVERIFY2(view.gutter_width() == (c + 8) + (folds ? c : 0) + (numbers ? 3 * c : 0) + 14, qPrintable(label));
        // The line number setting is absent from this sum because the numbers stand to the right
        // of this position; only the fold column moves it.
        QCOMPARE(view.diff_gutter_x0(), 8 + c + (folds ? c : 0));
        view.setDocument(&large);
        QVERIFY2(view.gutter_width() == 8 + (numbers ? 3 * c : 0) + 14, qPrintable(label));
        QCOMPARE(view.breakpoint_col_width(), 0);
        QCOMPARE(view.fold_marker_width(), 0);
      }
    }
    view.setDocument(nullptr);
    QCOMPARE(view.gutter_width(), 0);
    QCOMPARE(view.number_digits(), 0);
  }

  void tabWidthsBelowOneBecomeFour() {
    editor::Document document;
    document.replace_all("a\tb");
    TextView view;
    view.setDocument(&document);
    for (const int bad : {0, -3}) {
      // A valid width goes in first, so that the 4 read afterwards must come from the rejected
      // value and not from the initial state.
      view.set_tab_width(8);
      QCOMPARE(view.layout_manager()->tab_width(), 8);
      view.set_tab_width(bad);
      QCOMPARE(view.tab_width(), 4);
      // The view, its carets and the layout manager each report a tab width. The three must agree,
      // or caret columns would not match the laid-out text.
      QCOMPARE(view.carets().tab_width, 4);
      QCOMPARE(view.layout_manager()->tab_width(), 4);
    }
  }

  // An index equal to the list's size is already out of range: 3 with three matches gives no
  // current match, while 2 selects the last. The matches themselves are kept without a current
  // one.
  void currentMatchMustIndexTheList() {
    TextView view;
    const std::vector<editor::SearchMatch> three{{0, 1}, {4, 6}, {9, 12}};
    view.set_search_matches(three, 3);
    QCOMPARE(view.current_match(), std::nullopt);
    view.set_search_matches(three, 2);
    QCOMPARE(view.current_match(), std::optional<std::size_t>(2));
    view.set_search_matches(three, std::nullopt);
    QCOMPARE(view.current_match(), std::nullopt);
    QCOMPARE(view.search_matches().size(), 3u);
  }

  void matchFillsAreFixedUnlessTheThemeFillsAreOn() {
    TextView view;
    QCOMPARE(view.match_fill(true), QColor(255, 200, 30, 220));
    QCOMPARE(view.match_fill(false), QColor(200, 150, 30, 130));
    view.set_theme_match_fills(true);
    // Compared with the live theme tokens and not with literal colours, so the test holds
    // whichever theme is active.
    QCOMPARE(view.match_fill(true), kiv_app::ThemeManager::instance().tokens().matchActive);
    QCOMPARE(view.match_fill(false), kiv_app::ThemeManager::instance().tokens().match);
  }

  void ensureVisibleLeavesARowBelowTheCaret() {
    editor::Document document;
    document.replace_all(view_test::numbered_lines(40));
    TextView view;
    view.setDocument(&document);
    QVERIFY(view_test::show_with_rows(view, 10));
    QCOMPARE(view.visible_line_count(), 10);
    QScrollBar* bar = view.verticalScrollBar();
    view.ensure_visible(Caret::at(document.table().offset_of_line(9)));
    QCOMPARE(bar->value(), 1);  // line 9 is now the ninth row
    view.ensure_visible(Caret::at(document.table().offset_of_line(5)));
    QCOMPARE(bar->value(), 1);  // in view: nothing moves
    view.ensure_visible(Caret::at(0));
    QCOMPARE(bar->value(), 0);

    QVERIFY(view_test::show_with_rows(view, 1));
    view.ensure_visible(Caret::at(document.table().offset_of_line(5)));
    QCOMPARE(bar->value(), 0);  // a one-row viewport never scrolls down
    bar->setValue(20);
    view.ensure_visible(Caret::at(document.table().offset_of_line(3)));
    QCOMPARE(bar->value(), 3);  // but up, it does
  }

  void scrollTargetsOfARowAndAnX() {
    struct Vertical {
      std::int64_t row;
      int top, rows;
      std::optional<int> value;
    };
    // The top stays while the row lies between top and top + rows - 2. Above that range the row
    // itself becomes the top; below it the top becomes row - rows + 2, so row 30 in 10 rows gives
    // 22. Viewports of one or no rows give no downward target.
    for (const Vertical& c : {Vertical{9, 0, 10, 1}, Vertical{8, 0, 10, std::nullopt}, Vertical{3, 5, 10, 3},
                              Vertical{30, 5, 10, 22}, Vertical{7, 0, 1, std::nullopt}, Vertical{0, 0, 0, std::nullopt}}) {
      QVERIFY2(TextView::vertical_scroll_for_row(c.row, c.top, c.rows) == c.value,
               qPrintable(QStringLiteral("row %1 top %2 rows %3").arg(c.row).arg(c.top).arg(c.rows)));
    }
    // Text area 100 px, cells of 10 px.
    struct Horizontal {
      const char* name;
      int x;
      std::optional<int> anchor_x;
      int left;
      std::optional<int> value;
    };
    // A target left of the view leaves one cell before x, but never goes below 0: 30 gives 20 and
    // 5 gives 0. On the right a whole cell must fit at x and one more is left after it: 95 + 20 -
    // 100 = 15, while 90 + 10 just fits. With an anchor, both ends should show; a selection too
    // wide for that shows its left end, 20 - 10 = 10.
    const Horizontal cases[] = {
        {"in view", 50, std::nullopt, 0, std::nullopt},
        {"left of the view", 30, std::nullopt, 40, 20},
        {"left of the view near 0", 5, std::nullopt, 40, 0},
        {"in the last cell", 95, std::nullopt, 0, 15},
        {"at the last cell's start", 90, std::nullopt, 0, std::nullopt},
        {"selection in view", 60, 20, 0, std::nullopt},
        {"selection wider than the view", 150, 20, 0, 10},
        {"selection starting left of the view", 80, 30, 40, 20},
        {"selection ending right of the view", 140, 60, 40, 60},
    };
    for (const Horizontal& c : cases) {
      QVERIFY2(TextView::horizontal_scroll_for_x(c.x, c.anchor_x, c.left, 100, 10) == c.value, c.name);
    }
  }

  // Paging keeps one row of the previous page in view. The step has a floor of 1, since a one-row
  // viewport would otherwise get a step of 0 and paging would not move.
  void verticalPageStepIsOneLessThanTheVisibleRows() {
    editor::Document document;
    document.replace_all(view_test::numbered_lines(100));
    TextView view;
    view.setDocument(&document);
    struct Case {
      int rows, page_step;
    };
    for (const Case& c : {Case{10, 9}, Case{2, 1}, Case{1, 1}}) {
      QVERIFY(view_test::show_with_rows(view, c.rows));
      QCOMPARE(view.verticalScrollBar()->pageStep(), c.page_step);
      // At the maximum the last line sits in the bottom row, with no empty space scrolled in under
      // it.
      QCOMPARE(view.verticalScrollBar()->maximum(), 100 - c.rows);
    }
  }

  // If the wrap width followed the scroll bar, showing the bar would rewrap the text and could
  // change the row count that decides whether the bar is shown. The width must therefore stay
  // equal before and after the bar appears.
  void wrapWidthIgnoresTheVerticalScrollBar() {
    editor::Document document;
    document.replace_all(view_test::numbered_lines(3));
    TextView view;
    view.set_word_wrap(true);
    view.setDocument(&document);
    QVERIFY(view_test::show_with_rows(view, 10));
    // Scroll bar visibility may settle only after events are processed, hence the retrying check
    // before the widths are taken as reference.
    QTRY_VERIFY(!view.verticalScrollBar()->isVisible());
    const int wrap_width = view.wrap_layout_width();
    const int text_width = view.text_area_width();
    QCOMPARE(view.layout_manager()->viewport_width(), static_cast<float>(wrap_width));

    // The document grows to 53 lines in a viewport of 10 rows, which forces the bar to appear.
    document.insert(document.table().size(), "\n" + view_test::numbered_lines(50), 0);
    QTRY_VERIFY(view.verticalScrollBar()->isVisible());
    QVERIFY(view.text_area_width() < text_width);
    QCOMPARE(view.wrap_layout_width(), wrap_width);
    QCOMPARE(view.layout_manager()->viewport_width(), static_cast<float>(wrap_width));

    view.set_word_wrap(false);
    QCOMPARE(view.wrap_layout_width(), view.text_area_width());
  }

  void everyEditCountsAndRefreshesTheGutter() {
    editor::Document document;
    document.replace_all(view_test::numbered_lines(999));
    TextView view;
    view.set_font_override(view_test::fixed_font());
    view.setDocument(&document);
    const int narrow = view.gutter_width();
    QCOMPARE(view.number_digits(), 3);

    // An edit without a line break counts too, although the line count and the gutter stay as they
    // were.
    document.insert(0, "x", 0);
    QCOMPARE(view.text_generation(), 1u);
    // This adds the 1000th line, so the number column gains a digit and the gutter grows by
    // exactly one character width.
    document.insert(document.table().size(), "\nlast", 0);
    QCOMPARE(view.text_generation(), 2u);
    QCOMPARE(view.number_digits(), 4);
    QCOMPARE(view.gutter_width(), narrow + view.char_width());
    QCOMPARE(view.layout_manager()->total_rows(), 1000);
    QCOMPARE(view.verticalScrollBar()->maximum(), 1000 - view.visible_line_count());

    // Removes the five bytes of "\nlast", which brings the count back to 999 and must narrow the
    // gutter again.
    document.erase(document.table().size() - 5, 5, 0);
    QCOMPARE(view.text_generation(), 3u);
    QCOMPARE(view.number_digits(), 3);
    QCOMPARE(view.gutter_width(), narrow);
  }

  void encodingAndIndexProgressDoNotCountAsEdits() {
    editor::Document document;
    document.replace_all(view_test::numbered_lines(3));
    TextView view;
    view.set_font_override(view_test::fixed_font());
    view.setDocument(&document);
    document.set_encoding(editor::encoding::TextEncoding::Windows1251);
    QCOMPARE(document.encoding(), editor::encoding::TextEncoding::Windows1251);
    QCOMPARE(view.text_generation(), 0u);

    // 20,000 lines indexed progressively in blocks of 4 KiB: the first block
    // lets the estimate jump from one line to about 20,000.
    std::string text;
    // Two bytes a line make 40,000 bytes, of which one block of 4096 holds 2048 line feeds. Scaled
    // to the whole text that is about 20,000 lines, hence five digits.
    for (int i = 0; i < 20'000; ++i) text += "x\n";
    document.mutable_table().seed_progressive(text, 4096);
    QCOMPARE(document.table().line_count(), 1u);
    // The table was replaced behind the view's back through mutable_table(), so the document is
    // set again to make the view read it.
    view.setDocument(&document);
    QCOMPARE(view.number_digits(), 3);
    const editor::PieceTable& table = document.table();
    // The block is handed over with the version of the table it was scanned from. The gutter must
    // follow the better estimate while the edit counter stays at 0.
    document.ingest_index_block(0, editor::scan_block(table.original_block_bytes(0)), table.version());
    QCOMPARE(view.number_digits(), 5);
    QCOMPARE(view.text_generation(), 0u);
  }

  void gutterClickNeedsADiffMarkerOnTheRow() {
    editor::Document document;
    document.replace_all(view_test::numbered_lines(20));
    TextView view;
    view.setDocument(&document);
    QVERIFY(view_test::show_with_rows(view, 10));
    view.set_diff_markers({{TextView::DiffMarker::kModified, 3, 2}, {TextView::DiffMarker::kDeleted, 8, 5}});
    QSignalSpy clicks(&view, &TextView::gutterDiffClicked);
    const int lh = view.line_height();
    // The last pixel that still belongs to the gutter; one further right is text.
    const int x = view.gutter_width() - 1;
    QVERIFY(!view.try_emit_gutter_click(QPoint(x, 2 * lh)));
    QVERIFY(view.try_emit_gutter_click(QPoint(x, 4 * lh + 1)));
    QVERIFY(!view.try_emit_gutter_click(QPoint(x, 9 * lh)));      // a deleted marker covers only its line
    QVERIFY(!view.try_emit_gutter_click(QPoint(view.diff_gutter_x0() - 1, 4 * lh)));  // left of the numbers
    QVERIFY(!view.try_emit_gutter_click(QPoint(view.gutter_width(), 4 * lh)));     // in the text
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), 4);
    // The signal carries the line and its row rectangle in viewport coordinates, spanning the full
    // width and not just the gutter.
    QCOMPARE(clicks.at(0).at(1).toRect(), QRect(0, 4 * lh, view.viewport()->width(), lh));

    view.verticalScrollBar()->setValue(2);
    QCOMPARE(view.diff_row_rect(4), QRect(0, 2 * lh, view.viewport()->width(), lh));
    QVERIFY(view.try_emit_gutter_click(QPoint(x, 6 * lh)));  // row 8 of the document
    QCOMPARE(clicks.at(1).at(0).toInt(), 8);
  }

  // The flash time is a full on and off cycle, so the timer runs at half of it: 1000 ms gives 500
  // ms. It is read when the view is constructed, and 0 means a steady caret with no timer.
  void caretBlinksAtHalfTheFlashTimeWhileFocused() {
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(1000);
    auto view = std::make_unique<TextView>();
    QApplication::setCursorFlashTime(0);
    TextView steady;
    // Restored before the first check, because a failing QVERIFY returns at once and would leave
    // the changed value to later tests.
    QApplication::setCursorFlashTime(flash);
    QVERIFY(steady.blink_timer() == nullptr);
    QVERIFY(view->blink_timer() != nullptr);
    QCOMPARE(view->blink_timer()->interval(), 500);

    editor::Document document;
    document.replace_all("abc");
    view->setDocument(&document);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->activateWindow();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QVERIFY(view->blink_timer()->isActive());
    QVERIFY(view->caret_visible());
    // The tick is called directly, so the test need not wait half a second for the timer.
    view->on_blink_tick();
    QVERIFY(!view->caret_visible());
    view->after_user_action(false);
    QVERIFY(view->caret_visible());  // every caret move shows the caret

    view->clearFocus();
    QVERIFY(!view->caret_visible());
    QVERIFY(!view->blink_timer()->isActive());
  }

  void syntaxSpansAreCutAtLineStarts() {
    editor::Document document;
    document.replace_all("ab\ncd\nef\ngh");  // lines start at 0, 3, 6, 9
    TextView view;
    view.setDocument(&document);
    const std::uint64_t before = view.span_generation();
    view.set_syntax_spans({{4, 4, EDITOR_TOKEN_STRING}, {3, 1, EDITOR_TOKEN_KEYWORD}, {5, 0, EDITOR_TOKEN_COMMENT}});
    QCOMPARE(view.span_generation(), before + 1);
    QCOMPARE(view.bucket_first_line(), 1u);
    const auto& buckets = view.span_buckets();
    // Buckets run from the first line with a span to the last, and offsets inside them count from
    // the line's start.
    QCOMPARE(buckets.size(), 2u);  // lines 1 and 2
    QCOMPARE(buckets[0].size(), 2u);
    QCOMPARE(buckets[0][0].offset, 0u);  // "c" keyword
    QCOMPARE(buckets[0][0].token_class, EDITOR_TOKEN_KEYWORD);
    QCOMPARE(buckets[0][1].offset, 1u);  // "d\n" of the string
    QCOMPARE(buckets[0][1].length, 2u);
    QCOMPARE(buckets[1].size(), 1u);
    QCOMPARE(buckets[1][0].offset, 0u);  // "ef" of the string
    QCOMPARE(buckets[1][0].length, 2u);
    QCOMPARE(buckets[1][0].token_class, EDITOR_TOKEN_STRING);

    view.set_syntax_spans({{10, 50, EDITOR_TOKEN_COMMENT}});
    QCOMPARE(view.bucket_first_line(), 3u);
    QCOMPARE(view.span_buckets().size(), 1u);
    QCOMPARE(view.span_buckets()[0][0].length, 1u);  // cut at the document end

    // Clearing counts as a change as well, so the generation has risen by one for each of the
    // three calls.
    view.set_syntax_spans({});
    QVERIFY(view.span_buckets().empty());
    QCOMPARE(view.span_generation(), before + 3);
  }
};

KIV_APP_TEST_MAIN(TextViewTest)
#include "TextViewTest.moc"
