// Carets without a view: column and word mapping inside a line, and the
// caret set's document-level moves and semantic selection.
#include "AppTest.h"

#include <string>
#include <vector>

#include "app/view/CaretSet.h"
#include "app/view/TextHitTest.h"
#include "editor/document/Document.h"

using kiv_app::Caret;
using kiv_app::CaretSet;
using kiv_app::TextHitTest;

namespace {

// Reduces each caret to anchor and position, in the set's order, so that one comparison covers
// both. The preferred column and x are left out and checked separately where they matter.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_of(const CaretSet& set) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const Caret& caret : set.carets) out.emplace_back(caret.anchor, caret.position);
  return out;
}

}  // namespace

class CaretSetTest : public QObject {
  Q_OBJECT

 private slots:
  void visualColumnsFollowTabStopsAndCharacters_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("column");
    QTest::newRow("ascii") << QByteArray("abcdef") << 4 << 4;
    // With a tab width of 4 the tab starts in column 1 and runs to the next multiple of 4, so it
    // adds three columns, not four.
    QTest::newRow("tab from column 1 to 4") << QByteArray("a\tb") << 2 << 4;
    QTest::newRow("after a tab's stop") << QByteArray("a\tb") << 3 << 5;
    QTest::newRow("two-byte character is one column") << QByteArray("\xC3\xA9x") << 2 << 1;
    // The character takes three bytes and offset 2 lies inside it, so the column stays at 0.
    QTest::newRow("a character ending past the offset is not counted") << QByteArray("\xE4\xB8\xAD") << 2 << 0;
    // Four bytes make one column and the exclamation mark a second, so offset 5 is column 2.
    QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80!") << 5 << 2;
    QTest::newRow("offset past the end") << QByteArray("ab") << 9 << 2;
  }
  void visualColumnsFollowTabStopsAndCharacters() {
    QFETCH(QByteArray, line);
    QFETCH(int, offset);
    QFETCH(int, column);
    const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
    QCOMPARE(TextHitTest::visual_col_of_position(text, static_cast<std::uint64_t>(offset), 4), column);
  }

  void positionsOfColumnsStopBeforeATabThatPassesThem_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("offset");
    QTest::newRow("below 1") << QByteArray("abc") << 0 << 0;
    QTest::newRow("exact") << QByteArray("abc") << 2 << 2;
    QTest::newRow("past the end") << QByteArray("abc") << 7 << 3;
    // The tab covers columns 2 and 3. Column 3 falls inside it, so the answer is offset 2, before
    // the tab; only column 4 gives offset 3, after it.
    QTest::newRow("inside a tab") << QByteArray("ab\tc") << 3 << 2;
    QTest::newRow("at the tab's stop") << QByteArray("ab\tc") << 4 << 3;
    QTest::newRow("after a multi-byte character") << QByteArray("\xC3\xA9z") << 1 << 2;
  }
  void positionsOfColumnsStopBeforeATabThatPassesThem() {
    QFETCH(QByteArray, line);
    QFETCH(int, column);
    QFETCH(int, offset);
    const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
    QCOMPARE(TextHitTest::position_of_visual_col(text, column, 4), static_cast<std::uint64_t>(offset));
  }

  void pixelColumnsRoundToTheNearest() {
    struct Case {
      int x, width, column;
    };
    // The change comes at half a column: with a width of 8, x = 3 is still column 0 and x = 4 is
    // column 1, and 11 and 12 part in the same way. A width of 0 and a negative x both give column
    // 0.
    for (const Case& c : {Case{0, 8, 0}, Case{3, 8, 0}, Case{4, 8, 1}, Case{11, 8, 1}, Case{12, 8, 2},
                          Case{20, 0, 0}, Case{-5, 8, 0}}) {
      QVERIFY2(TextHitTest::visual_col_of_pixel_x(c.x, c.width) == c.column,
               qPrintable(QStringLiteral("x %1 width %2").arg(c.x).arg(c.width)));
    }
    QCOMPARE(TextHitTest::pixel_x_of_visual_col(3, 8), 24);
  }

  void wordBoundariesSkipSeparatorsAndTakeNonAsciiBytes() {
    const std::string_view line = "abc  def";
    // Offset 4 lies between the two spaces. Going back skips one space and then takes abc to 0;
    // going forward skips the other and takes def to 8.
    QCOMPARE(TextHitTest::word_start_before(line, 4), 0u);
    QCOMPARE(TextHitTest::word_end_after(line, 4), 8u);
    QCOMPARE(TextHitTest::word_start_before(line, 0), 0u);
    // Only separators before: the line start.
    QCOMPARE(TextHitTest::word_start_before("  x", 2), 0u);
    QCOMPARE(TextHitTest::word_end_after(line, 8), 8u);
    // No word after: the line end.
    QCOMPARE(TextHitTest::word_end_after("ab  ", 2), 4u);
    // Every byte above ASCII counts as part of a word, so words of multi-byte characters stay
    // whole without being decoded.
    for (int byte = 0x80; byte <= 0xFF; ++byte) QVERIFY(TextHitTest::is_word_char(static_cast<unsigned char>(byte)));
    QVERIFY(TextHitTest::is_word_char('_'));
    QVERIFY(!TextHitTest::is_word_char('-'));
    const std::string_view cyrillic = "\xD0\xB4\xD0\xBE\xD0\xBC x";  // a Cyrillic word, a space, x
    // Three letters of two bytes each, so the word ends at byte 6. Offsets are bytes, not
    // characters.
    QCOMPARE(TextHitTest::word_end_after(cyrillic, 0), 6u);
    QCOMPARE(TextHitTest::word_start_before(cyrillic, 6), 0u);
  }

  void normalizeSortsAndDropsOnlyExactDuplicates() {
    CaretSet set;
    set.carets = {Caret::at(5), Caret::at(5), Caret::at(2)};
    set.normalize_and_dedup();
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{2, 2}, {5, 5}}));

    set.carets = {Caret::range(1, 5), Caret::range(3, 5)};
    set.normalize_and_dedup();
    // Same position, other anchors: both stay.
    QCOMPARE(set.carets.size(), 2u);

    // All three have position 5, so ordering by position alone could leave the two equal carets
    // apart, where a comparison of neighbours would miss them.
    set.carets = {Caret::range(5, 5), Caret::range(1, 5), Caret::range(5, 5)};
    set.normalize_and_dedup();
    // Duplicates separated by an equal position still go.
    QCOMPARE(set.carets.size(), 2u);

    // A set is never left empty: normalising one without carets puts a single caret at the
    // document start.
    set.carets.clear();
    set.normalize_and_dedup();
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}}));
  }

  void primaryRangeRemovesOtherCaretsAtItsPosition() {
    CaretSet set;
    set.carets = {Caret::at(1), Caret::at(9), Caret::at(4), Caret::at(9)};
    set.carets[0].preferred_column = 3;
    // The primary is the first caret. It becomes 2 to 9, both other carets at 9 go and the one at
    // 4 stays. The result is not sorted, so the primary keeps its place in front.
    set.set_primary_range(2, 9);
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{2, 9}, {4, 4}}));
    // Setting a range forgets the remembered column; -1 means that none is set.
    QCOMPARE(set.primary().preferred_column, -1);

    set.carets = {Caret::range(3, 7), Caret::at(1)};
    set.carets[0].preferred_x = 12.f;
    set.collapse_to_primary();
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 7}}));
    QCOMPARE(set.primary().preferred_x, -1.f);
  }

  void verticalMovesKeepThePreferredColumn() {
    editor::Document document;
    // Line 0: 10 columns, line 1: 3, line 2: 10, line 3: a tab over columns 5 to 8.
    document.replace_all("0123456789\nabc\nABCDEFGHIJ\nxyzab\tQ");
    CaretSet set;
    // The lines start at 0, 11, 15 and 26. The first move remembers column 7, and the later ones
    // aim for it although the short line ends at column 3.
    set.reset_to(7);
    set.move_vertical(false, document, 1);
    // Lands at the end of the short line.
    QCOMPARE(set.primary().position, 14u);
    set.move_vertical(false, document, 1);
    // Back at column 7.
    QCOMPARE(set.primary().position, 15u + 7);
    QCOMPARE(set.primary().preferred_column, 7);
    set.move_vertical(false, document, 1);
    // Before the tab that spans column 7.
    QCOMPARE(set.primary().position, 26u + 5);

    set.reset_to(2);
    set.move_vertical(true, document, -1);
    // Above the first line: the document start.
    QCOMPARE(set.primary().position, 0u);
    // Extending keeps the anchor.
    QCOMPARE(set.primary().anchor, 2u);
    // Moving further down than there are lines ends at the document's size, not at the same column
    // of the last line.
    set.reset_to(2);
    set.move_vertical(false, document, 10);
    QCOMPARE(set.primary().position, document.table().size());

    // The first caret lands on 11 + 1 = 12, where the second one stood, and the second goes to 15
    // + 1 = 16. Merging before both have moved would lose one.
    set.carets = {Caret::at(1), Caret::at(12)};
    set.move_vertical(false, document, 1);
    // Every caret moves and the set is normalised.
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{12, 12}, {16, 16}}));
  }

  void wordMovesCrossLineBreaks() {
    editor::Document document;
    document.replace_all("one two\nthree four\nfive");
    CaretSet set;
    // The lines start at 0, 8 and 19, and the document is 23 bytes long.
    set.reset_to(8);  // start of line 1
    set.move_word_prev(false, document);
    // The last word of the line above.
    QCOMPARE(set.primary().position, 4u);
    set.reset_to(7);  // end of line 0
    set.move_word_next(false, document);
    // The end of the first word of the line below.
    QCOMPARE(set.primary().position, 13u);
    // Starts inside the last word, one byte after its beginning. Extending moves only the
    // position, to the word's end, and leaves the anchor at 20.
    set.reset_to(20);
    set.move_word_next(true, document);
    QCOMPARE(set.primary().position, 23u);
    QCOMPARE(set.primary().anchor, 20u);
    set.reset_to(23);
    set.move_word_next(false, document);
    // The document end stays.
    QCOMPARE(set.primary().position, 23u);
    set.reset_to(0);
    set.move_word_prev(false, document);
    QCOMPARE(set.primary().position, 0u);
  }

  void lineSelectionGrowsByWholeLines() {
    editor::Document document;
    document.replace_all("ab\ncd\nef");
    CaretSet set;
    // The lines are 0 to 3, 3 to 6 and 6 to 8, each with its line break where it has one. The
    // caret at 7 disappears: only the primary's line is selected.
    set.carets = {Caret::at(1), Caret::at(7)};
    set.expand_selection_to_line(document);
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 3}}));
    // A selection that is already made of whole lines grows by the next line instead of staying as
    // it is.
    set.expand_selection_to_line(document);
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 6}}));
    set.expand_selection_to_line(document);
    // The last line ends at the document size.
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 8}}));
    set.reset_to(4);
    set.primary().anchor = 2;
    set.expand_selection_to_line(document);
    // A selection not made of whole lines restarts at the position's line.
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 6}}));
  }

  void semanticChainsGrowShrinkAndExpireWhenCaretsDiffer() {
    CaretSet set;
    set.carets = {Caret::at(5)};
    CaretSet::SelectionChain chain;
    // The ranges go from the innermost to the outermost, and the origin is the caret as it was
    // before the first step. A set needs one chain for each caret.
    chain.ranges = {{4, 6}, {2, 9}, {0, 20}};
    chain.origin = {5, 5};
    set.set_selection_chains({chain});
    QVERIFY(set.expand_selection_semantic());
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4, 6}}));
    QVERIFY(set.expand_selection_semantic());
    QVERIFY(set.expand_selection_semantic());
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 20}}));
    // Outermost reached.
    QVERIFY(!set.expand_selection_semantic());
    // Failing to grow any further does not drop the chain, which is still needed for shrinking.
    QCOMPARE(set.chains.size(), 1u);
    // Two steps lead from 0 to 20 over 2 to 9 down to 4 to 6. The third leaves the ranges and
    // restores the origin, and after that there is nothing to shrink to.
    QVERIFY(set.shrink_selection_semantic());
    QVERIFY(set.shrink_selection_semantic());
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4, 6}}));
    QVERIFY(set.shrink_selection_semantic());
    // Back to the origin.
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{5, 5}}));
    QVERIFY(!set.shrink_selection_semantic());

    CaretSet::SelectionChain with_equal;
    // The first range equals the caret itself, so stepping to it would change nothing that the
    // user could see.
    with_equal.ranges = {{5, 5}, {4, 6}};
    with_equal.origin = {5, 5};
    set.set_selection_chains({with_equal});
    QVERIFY(set.expand_selection_semantic());
    // A range no larger than the selection is skipped.
    QCOMPARE(ranges_of(set), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4, 6}}));

    // The caret is now 4 to 7, while the chain last selected 4 to 6. The mismatch shows that the
    // selection was changed by other means.
    set.primary().position = 7;
    QVERIFY(!set.expand_selection_semantic());
    // A caret that no longer shows its chain drops the chains.
    QVERIFY(set.chains.empty());

    // Two chains for a single caret cannot be matched up, so none is kept.
    set.set_selection_chains({chain, chain});
    // A chain count other than the caret count is refused.
    QVERIFY(set.chains.empty());
  }
};

KIV_APP_TEST_MAIN(CaretSetTest)
#include "CaretSetTest.moc"
