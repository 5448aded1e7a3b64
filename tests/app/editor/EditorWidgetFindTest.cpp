/*
 * Drives the find and replace bar of a shown EditorWidget and checks what reaches the tab's match
 * list, the view's highlights, the selection and the count label. Opening the bar searches at
 * once, while later edits only schedule a refresh, which the tests wait for with QTRY macros.
 * Small documents are searched whole. Large ones are searched around the view, up to a limit, or
 * in slices that run between turns of the event loop, so several tests check the pending state
 * before they let the loop run.
 */
#include "AppTest.h"
#include "EditorTabTestSupport.h"

#include "app/editor/EditorWidget.h"
#include "app/find/FindBar.h"
#include "app/view/TextView.h"
#include "editor/find/SearchEngine.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

using editor::SearchMatch;
using editor_tab_test::no_plugins;
using kiv_app::EditorWidget;
using kiv_app::FindBar;

namespace {

using Matches = std::vector<SearchMatch>;
constexpr std::uint64_t kMiB = 1'048'576;

// Builds a tab on a text without a file. The fixed size and the wait for exposure matter because
// some searches depend on the number of visible rows. A failure ends the program, since the
// QVERIFY macros cannot return from a function that has a result.
std::unique_ptr<EditorWidget> shown_tab(std::string text) {
  auto tab = std::make_unique<EditorWidget>(no_plugins(), nullptr);
  tab->document()->replace_all(std::move(text));
  tab->resize(800, 600);
  tab->show();
  if (!QTest::qWaitForWindowExposed(tab.get())) qFatal("editor tab not exposed");
  return tab;
}

// Copies the whole document, which is up to 24 MiB in the large tests.
std::string text_of(const EditorWidget& tab) {
  const editor::PieceTable& table = tab.document()->table();
  return table.substr(0, table.size());
}

// Reads the label the user sees, so the checks cover the wording and the digit grouping as well as
// the count.
QString status(const EditorWidget& tab) { return tab.find_bar()->findChild<QLabel*>("findCount")->text(); }

// Works for a built-in property such as a button's "text" and for a "role" set on the control. A
// property that is not there reads as an empty string and so matches no value asked for here.
// Finding nothing ends the program, so callers need no null check.
template <typename Widget>
Widget* with_property(const FindBar& bar, const char* property, const QString& value) {
  for (Widget* widget : bar.findChildren<Widget*>()) {
    if (widget->property(property).toString() == value) return widget;
  }
  qFatal("no control with %s \"%s\"", property, qPrintable(value));
}

QToolButton* toggle(const EditorWidget& tab, const char* role) {
  return with_property<QToolButton>(*tab.find_bar(), "role", QString::fromLatin1(role));
}

QPushButton* button(const EditorWidget& tab, const char* text) {
  return with_property<QPushButton>(*tab.find_bar(), "text", QString::fromLatin1(text));
}

QLineEdit* replace_field(const EditorWidget& tab) {
  return with_property<QLineEdit>(*tab.find_bar(), "role", QStringLiteral("replace"));
}

// Clicks only if the state differs, so setting the same state twice is harmless. click() runs the
// same signals as a user's click, which setChecked() does not.
void set_toggle(const EditorWidget& tab, const char* role, bool on) {
  if (toggle(tab, role)->isChecked() != on) toggle(tab, role)->click();
}

// Opens the bar on `needle` and searches at once.
void search(EditorWidget& tab, const QString& needle) {
  // The needle goes in before the bar opens, because opening starts the search and would otherwise
  // take a one-line selection as the needle.
  tab.find_bar()->setNeedle(needle);
  tab.show_find_bar();
}

// Puts the two ends in order whichever way the selection was made; a bare caret at 5 gives {5, 5}.
SearchMatch selection(const EditorWidget& tab) {
  const kiv_app::Caret& primary = tab.view()->carets().primary();
  return {primary.selection_start(), primary.selection_end()};
}

// `size` bytes of lines of filler, with "needle" written over the start of
// the line at or after each of `at`.
std::string filler_with_needles(std::uint64_t size, const std::vector<std::uint64_t>& at) {
  const std::string line = "filler text line\n";
  std::string text;
  // The loop can pass `size` by up to 16 bytes, as it adds whole lines of 17; the reserve covers
  // that.
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  // Goes back to the start of the line that holds the offset: 4 MiB is 4'194'304, which leaves 13
  // when divided by 17, so the needle stands at 4'194'291. "needle" is as long as "filler", so no
  // other offset moves.
  for (const std::uint64_t offset : at) text.replace(offset - offset % line.size(), 6, "needle");
  return text;
}

}  // namespace

class EditorWidgetFindTest : public QObject {
  Q_OBJECT

 private slots:
  // Grouped counts such as "100,000+" depend on the locale; fixing it makes them the same on every
  // machine.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void statusTellsTheCountOrWhatWentWrong_data() {
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");
    QTest::newRow("found") << "one" << false << "1 of 3" << 3;
    QTest::newRow("absent") << "zzz" << false << "No results" << 0;
    QTest::newRow("empty needle") << "" << false << "" << 0;
    QTest::newRow("regex") << "t\\w+" << true << "1 of 2" << 2;
    // The expected text is taken from the engine itself, so the test does not depend on how an
    // error is worded. The needle has an unclosed group, so there is an error to read.
    const std::string error = *editor::SearchEngine::regex_error("(one", {.regex = true});
    QTest::newRow("invalid regex") << "(one" << true << QString::fromStdString(error) << 0;
  }
  // For each row the label, the tab's own list and the highlights handed to the view must agree.
  // The regex row finds "two" and "three".
  void statusTellsTheCountOrWhatWentWrong() {
    QFETCH(QString, needle);
    QFETCH(bool, regex);
    QFETCH(QString, expected);
    QFETCH(int, count);
    const auto tab = shown_tab("one two one three one");
    set_toggle(*tab, "regex", regex);
    search(*tab, needle);
    QCOMPARE(status(*tab), expected);
    QCOMPARE(tab->matches().size(), std::size_t(count));
    QCOMPARE(tab->view()->search_matches().size(), std::size_t(count));
  }

  void openingTheBarTakesAOneLineSelectionAsTheNeedle_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("selection_end");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("found");
    QTest::newRow("one line") << "" << 5 << "alpha" << "1 of 2";
    // The first line is 11 bytes with its line break, so a selection of 14 bytes reaches into the
    // second line and is not taken as a needle.
    QTest::newRow("two lines") << "" << 14 << "" << "";
    QTest::newRow("typed needle") << "gamma" << 5 << "gamma" << "1 of 1";
  }
  void openingTheBarTakesAOneLineSelectionAsTheNeedle() {
    QFETCH(QString, typed);
    QFETCH(int, selection_end);
    QFETCH(QString, expected);
    QFETCH(QString, found);
    const auto tab = shown_tab("alpha beta\ngamma alpha\n");
    // The selection is read when the bar opens, so it has to be in place before. A needle that is
    // already typed wins over it.
    tab->view()->carets().set_primary_range(0, selection_end);
    tab->find_bar()->setNeedle(typed);
    tab->show_find_bar();
    QCOMPARE(tab->find_bar()->needle(), expected);
    QCOMPARE(status(*tab), found);
  }

  // The match list stops at 100,000 entries, but Replace All must not stop there: all 120,000
  // letters change, and one undo brings them back.
  void aCappedSearchShowsAPlusAndReplaceAllReachesEveryMatch() {
    constexpr std::size_t kHits = 120'000;
    const auto tab = shown_tab(std::string(kHits, 'a'));
    search(*tab, "a");
    QVERIFY(tab->matches_capped());
    QCOMPARE(status(*tab), QStringLiteral("1 of 100,000+"));
    QCOMPARE(tab->view()->search_matches().size(), std::size_t{100'000});
    QCOMPARE(tab->view()->search_matches().back(), (SearchMatch{99'999, 100'000}));

    tab->handle_replace_all("a", "b", false, false);
    QCOMPARE(text_of(*tab), std::string(kHits, 'b'));
    // The refresh after the edit is delayed, so the old count may still stand for a moment.
    QTRY_COMPARE(status(*tab), QStringLiteral("No results"));
    tab->undo();
    QCOMPARE(text_of(*tab), std::string(kHits, 'a'));
  }

  // In a large document only the visible lines and a margin of 200 on each side are searched for a
  // literal, so the label counts what is in view.
  void aLargeDocumentCountsTheLinesAroundTheView() {
    const auto tab = shown_tab(editor_tab_test::numbered_lines(5 * kMiB).toStdString());
    QCOMPARE(tab->document()->mode(), editor::DocumentMode::LargeText);
    search(*tab, "line");
    QVERIFY(!tab->matches_whole_document());
    const int rows = tab->view()->visible_anchor().row_count;
    QVERIFY(rows > 0);
    // Lines 0 to rows + 200, one match each.
    const std::size_t window = std::size_t(rows) + EditorWidget::kScanMarginLines + 1;
    QCOMPARE(tab->matches().size(), window);
    QCOMPARE(status(*tab), QStringLiteral("%1 in view").arg(window));

    tab->view()->scroll_line_to_top_offset(100'000, 0);
    QTRY_COMPARE(tab->matches().size(), window + EditorWidget::kScanMarginLines);
    const editor::PieceTable& table = tab->document()->table();
    QCOMPARE(tab->matches().front().start, table.offset_of_line(100'000 - EditorWidget::kScanMarginLines));
    QCOMPARE(status(*tab), QStringLiteral("%1 in view").arg(window + EditorWidget::kScanMarginLines));
  }

  void aRegexInALargeDocumentTellsThatItReadOnlyTheFirstLines_data() {
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("expected");
    // The LargeText limit, 10,000, bounds the lines read too: a match on
    // every line fills it; none in the lines read leaves a lower bound.
    QTest::newRow("a match on every line") << "line \\d+" << "1 of 10,000+";
    // Matches only the lines from 20000 to 29999, all beyond the 10,000 lines that are read. The
    // plus says that zero is a lower bound, not a result for the whole document.
    QTest::newRow("matches past the lines read") << "line 2\\d{4}\\b" << "0+ matches";
  }
  void aRegexInALargeDocumentTellsThatItReadOnlyTheFirstLines() {
    QFETCH(QString, needle);
    QFETCH(QString, expected);
    const auto tab = shown_tab(editor_tab_test::numbered_lines(5 * kMiB).toStdString());
    set_toggle(*tab, "regex", true);
    search(*tab, needle);
    // Capped in both rows: once because the list is full, once because the lines allowed were used
    // up without a match.
    QVERIFY(tab->matches_capped());
    QCOMPARE(status(*tab), expected);
  }

  void aRegexInALargeDocumentOfLongLinesIsSearchedASliceAtATime() {
    // Lines of 64 KiB: the first slice reads only a few of them, and the
    // one match lies in the last line.
    const std::string long_line = std::string(65'535, 'x') + '\n';
    std::string text;
    while (text.size() < 24 * kMiB) text += long_line;
    // The text is 384 lines of 65,536 bytes, so the last one starts at 25,100,288. The needle
    // replaces 7 bytes of it and leaves the length alone.
    const std::uint64_t at = text.size() - long_line.size();
    text.replace(at, 7, "needle7");
    const auto tab = shown_tab(std::move(text));
    QCOMPARE(tab->document()->mode(), editor::DocumentMode::LargeText);
    set_toggle(*tab, "regex", true);
    search(*tab, "needle\\d");
    // No event loop has run since the search began, so it can only have done its first slice.
    QVERIFY(tab->search_pending());
    QCOMPARE(status(*tab), QStringLiteral("Searching…"));

    // An edit drops what the search found at the old offsets. Find Next
    // before the refresh has run searches the new text at once (a wait for
    // the refresh's own start could miss a search that ends within one
    // wait), waits for the complete list, then moves.
    tab->document()->insert(1, "ab", 0);
    QVERIFY(!tab->search_pending());
    tab->find_next();
    QVERIFY(tab->search_pending());
    QCOMPARE(selection(*tab), (SearchMatch{0, 0}));
    // Reading 24 MiB a slice at a time can take longer than the default wait, hence the wider
    // limit.
    QTRY_VERIFY_WITH_TIMEOUT(!tab->search_pending(), 60'000);
    QCOMPARE(tab->matches(), (Matches{{at + 2, at + 9}}));
    QCOMPARE(selection(*tab), (SearchMatch{at + 2, at + 9}));
    QCOMPARE(status(*tab), QStringLiteral("1 of 1"));
  }

  void findNextInALargeDocumentSearchesOutwardWithinItsBudget_data() {
    QTest::addColumn<std::uint64_t>("needle_at");
    QTest::addColumn<std::uint64_t>("caret");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("found");
    QTest::newRow("past the view") << 3 * kMiB << std::uint64_t{0} << false << true;
    // Together with the row above this brackets the budget: a match 3 MiB ahead is within reach,
    // one 11 MiB ahead is not.
    QTest::newRow("beyond the budget") << 11 * kMiB << std::uint64_t{0} << false << false;
    // From 4 MiB the search first runs the 8 MiB to the end, then starts again at the top and
    // finds the needle after 1 MiB.
    QTest::newRow("wrapped with a fresh budget") << 1 * kMiB << 4 * kMiB << true << true;
  }
  void findNextInALargeDocumentSearchesOutwardWithinItsBudget() {
    QFETCH(std::uint64_t, needle_at);
    QFETCH(std::uint64_t, caret);
    QFETCH(bool, wrap);
    QFETCH(bool, found);
    const auto tab = shown_tab(filler_with_needles(12 * kMiB, {needle_at}));
    const std::string text = text_of(*tab);
    // The needle stands at the start of a line, not exactly at `needle_at`, so its real offset is
    // looked up.
    const std::uint64_t start = text.find("needle");
    tab->view()->carets().set_primary_range(caret, caret);
    set_toggle(*tab, "wrap", wrap);
    search(*tab, "needle");
    QCOMPARE(status(*tab), QStringLiteral("No matches in view"));

    tab->find_next();
    if (!found) {
      QCOMPARE(status(*tab), QStringLiteral("No nearby match"));
      // A search that gives up leaves the caret where it was, so the user does not lose the place.
      QCOMPARE(selection(*tab), (SearchMatch{caret, caret}));
      return;
    }
    QCOMPARE(selection(*tab), (SearchMatch{start, start + 6}));
    // The highlights follow the view to the match.
    QTRY_COMPARE(status(*tab), QStringLiteral("1 in view"));
  }

  void findNextAndPreviousStepThroughTheMatches_data() {
    QTest::addColumn<std::uint64_t>("anchor");
    QTest::addColumn<std::uint64_t>("position");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<std::uint64_t>("expected");
    // "foo" at 0, 8 and 16.
    QTest::newRow("next at the last, no wrap") << std::uint64_t{16} << std::uint64_t{19} << 1 << false
                                               << std::uint64_t{16};
    QTest::newRow("next at the last, wrap") << std::uint64_t{16} << std::uint64_t{19} << 1 << true
                                            << std::uint64_t{0};
    // The caret is inside the match at 8. Going back skips that match and selects the one at 0.
    QTest::newRow("previous inside a match") << std::uint64_t{9} << std::uint64_t{9} << -1 << true
                                             << std::uint64_t{0};
    QTest::newRow("next from between") << std::uint64_t{5} << std::uint64_t{5} << 1 << true << std::uint64_t{8};
  }
  void findNextAndPreviousStepThroughTheMatches() {
    QFETCH(std::uint64_t, anchor);
    QFETCH(std::uint64_t, position);
    QFETCH(int, direction);
    QFETCH(bool, wrap);
    QFETCH(std::uint64_t, expected);
    const auto tab = shown_tab("foo bar foo baz foo");
    tab->find_bar()->setNeedle("foo");
    set_toggle(*tab, "wrap", wrap);
    tab->view()->carets().set_primary_range(anchor, position);
    // With the bar closed the command only opens it.
    tab->find_next();
    QVERIFY(!tab->find_bar()->isHidden());
    // The selection must be unchanged after this first call; the step that is tested comes from
    // the second one.
    QCOMPARE(selection(*tab), (SearchMatch{std::min(anchor, position), std::max(anchor, position)}));

    direction > 0 ? tab->find_next() : tab->find_prev();
    QCOMPARE(selection(*tab), (SearchMatch{expected, expected + 3}));
    QCOMPARE(tab->matches().at(*tab->current_match()), (SearchMatch{expected, expected + 3}));
    // The matches are 8 bytes apart, so the offset gives the ordinal: 0, 8 and 16 become 1, 2 and
    // 3.
    QCOMPARE(status(*tab), QStringLiteral("%1 of 3").arg(expected / 8 + 1));
  }

  void theMatchAtOrAfterAnOffset() {
    const auto tab = shown_tab("foo bar foo baz foo");
    // There is no match list before a search, and so no index to return.
    QCOMPARE(tab->find_match_at_or_after(0), std::nullopt);
    search(*tab, "foo");
    // "foo" at 0, 8 and 16: the match holding the offset, the next one, or the last.
    const std::pair<std::uint64_t, std::size_t> cases[] = {{0, 0}, {2, 0}, {3, 1}, {9, 1}, {12, 2}, {19, 2}, {99, 2}};
    for (const auto& [offset, index] : cases) {
      QCOMPARE(tab->find_match_at_or_after(offset), std::optional<std::size_t>(index));
    }
  }

  void theInSelectionRangeFollowsEdits() {
    const auto tab = shown_tab(editor_tab_test::numbered_lines(300).toStdString());
    editor::Document& document = *tab->document();
    const std::uint64_t start = document.table().offset_of_line(10);
    const std::uint64_t end = document.table().offset_of_line(21);
    tab->view()->carets().set_primary_range(start, end);
    search(*tab, "line");
    // The text ends with a line break, so its last line is empty and has no match.
    QCOMPARE(tab->matches().size(), std::size_t{document.table().line_count() - 1});
    set_toggle(*tab, "inSelection", true);
    QVERIFY(tab->insel_active());
    QTRY_COMPARE(tab->matches().size(), std::size_t{11});
    QCOMPARE(tab->matches().front().start, start);

    using Range = std::pair<std::uint64_t, std::uint64_t>;
    document.insert(0, "xx", 0);  // before the range: it moves along
    QCOMPARE(tab->insel_range(), (Range{start + 2, end + 2}));
    document.insert(start + 2, "yy", 0);  // at its start: outside
    QCOMPARE(tab->insel_range(), (Range{start + 4, end + 4}));
    document.insert(end + 4, "zz", 0);  // at its end: inside
    QCOMPARE(tab->insel_range(), (Range{start + 4, end + 6}));
    // The caret, at the selection's end, makes the last match current.
    QTRY_COMPARE(status(*tab), QStringLiteral("11 of 11"));

    // A regular expression searches the whole document.
    set_toggle(*tab, "regex", true);
    // The restriction is given up in regex mode, and the count goes back to the whole document.
    QTRY_COMPARE(tab->matches().size(), std::size_t{document.table().line_count() - 1});
    QVERIFY(!tab->insel_active());
    set_toggle(*tab, "regex", false);
    // Selects the range as the three insertions left it, since switching regex on dropped the old
    // restriction.
    tab->view()->carets().set_primary_range(start + 4, end + 6);
    set_toggle(*tab, "inSelection", true);
    QCOMPARE(tab->insel_range(), (Range{start + 4, end + 6}));
    // The length is (end + 6) - (start + 4), which is end + 2 - start. With nothing left inside,
    // the restriction ends instead of staying on as an empty range.
    document.erase(start + 4, end + 2 - start, 0);  // the whole range
    QVERIFY(!tab->insel_active());
  }

  void replaceSelectsFirstThenReplacesAndMovesOn() {
    const auto tab = shown_tab("cat dog cat dog cat");
    tab->show_replace_bar();
    tab->find_bar()->setNeedle("cat");
    replace_field(*tab)->setText("cow");
    // The needle was changed while the bar was already open, so the search waits on the timer; the
    // label is valid only once it has run.
    QTRY_VERIFY(!tab->search_timer()->isActive());
    QCOMPARE(status(*tab), QStringLiteral("1 of 3"));
    QPushButton* replace = button(*tab, "Replace");
    // The match is not selected yet, so this click only selects it and the user sees what will be
    // replaced.
    replace->click();
    QCOMPARE(selection(*tab), (SearchMatch{0, 3}));
    QCOMPARE(text_of(*tab), std::string("cat dog cat dog cat"));

    replace->click();
    QCOMPARE(text_of(*tab), std::string("cow dog cat dog cat"));
    // The replacement is an edit like any other and schedules a search. Until it has run, the
    // count is that of the old text.
    QVERIFY(tab->search_timer()->isActive());
    QTRY_COMPARE(status(*tab), QStringLiteral("1 of 2"));
    // "cow" is as long as "cat", so the next match is still at 8. It is now the first of the two
    // that remain.
    QCOMPARE(tab->matches().at(*tab->current_match()), (SearchMatch{8, 11}));
  }

  // The replacement follows each match: capitalised, lower case or all capitals. "cOLOUR" fits
  // none of these and gets the text as typed.
  void replaceAllTakesEachMatchsCaseInOneUndoStep() {
    const std::string original = "Colour colour COLOUR cOLOUR";
    const auto tab = shown_tab(original);
    tab->show_replace_bar();
    tab->find_bar()->setNeedle("colour");
    replace_field(*tab)->setText("color");
    set_toggle(*tab, "preserveCase", true);
    button(*tab, "Replace All")->click();
    QCOMPARE(text_of(*tab), std::string("Color color COLOR color"));
    tab->undo();
    QCOMPARE(text_of(*tab), original);
  }

  // The range from 4 to 11 covers the second and third word. Each replacement is one byte longer,
  // so the end moves from 11 to 13 and the outer words stay.
  void replaceAllInTheSelectionKeepsTheRange() {
    const auto tab = shown_tab("cat cat cat cat");
    tab->view()->carets().set_primary_range(4, 11);
    search(*tab, "cat");
    set_toggle(*tab, "inSelection", true);
    tab->handle_replace_all("cat", "lion", false, false);
    QCOMPARE(text_of(*tab), std::string("cat lion lion cat"));
    QVERIFY(tab->insel_active());
    QCOMPARE(tab->insel_range(), (std::pair<std::uint64_t, std::uint64_t>{4, 13}));
  }

  void replaceAllInALargeDocumentReachesPastTheView() {
    std::string text = filler_with_needles(5 * kMiB, {0, 4 * kMiB});
    const std::string original = text;
    const auto tab = shown_tab(std::move(text));
    search(*tab, "needle");
    QCOMPARE(status(*tab), QStringLiteral("1 in view"));
    // Must also reach the needle that the label does not count. That one starts at 4'194'291 and
    // ends up at 4'194'288, because the first replacement is three bytes shorter than its match.
    tab->handle_replace_all("needle", "pin", false, false);
    QTRY_VERIFY(!tab->replace_all_pending());
    QCOMPARE(text_of(*tab).find("needle"), std::string::npos);
    // The second needle's line start, moved by the first replacement.
    QCOMPARE(text_of(*tab).rfind("pin"), 4 * kMiB - 4 * kMiB % 17 - 3);
    tab->undo();
    QCOMPARE(text_of(*tab), original);
  }

  // The key returns before a large document is read through; the matches
  // are replaced once all are found, and an edit meanwhile drops them.
  void replaceAllInALargeDocumentFindsItsMatchesASliceAtATime_data() {
    QTest::addColumn<bool>("regex");
    QTest::newRow("literal") << false;
    QTest::newRow("regular expression") << true;
  }
  void replaceAllInALargeDocumentFindsItsMatchesASliceAtATime() {
    QFETCH(bool, regex);
    const std::uint64_t last = 24 * kMiB - 100;
    std::string text = filler_with_needles(24 * kMiB, {0, 12 * kMiB, last});
    const std::string original = text;
    const auto tab = shown_tab(std::move(text));
    QCOMPARE(tab->document()->mode(), editor::DocumentMode::LargeText);
    tab->show_replace_bar();
    set_toggle(*tab, "regex", regex);
    tab->find_bar()->setNeedle(regex ? "ne+dle" : "needle");
    // Lets the bar's own search finish first, so that what is pending afterwards is the
    // replacement alone.
    QTRY_VERIFY(!tab->search_pending());

    tab->handle_replace_all({}, "pin", false, false);
    QVERIFY(tab->replace_all_pending());
    QCOMPARE(status(*tab), QStringLiteral("Replacing…"));
    // Nothing is changed while matches are still being collected; the text is edited only when the
    // list is complete.
    QCOMPARE(text_of(*tab), original);
    QSignalSpy messages(tab.get(), &EditorWidget::statusMessage);
    // Even an edit at the very end, past every needle, makes the collected offsets void, so the
    // whole run is dropped.
    tab->document()->insert(original.size(), "x", 0);
    QTRY_VERIFY(!tab->replace_all_pending());
    QVERIFY(!messages.isEmpty());
    QVERIFY(messages.last().first().toString().startsWith(QStringLiteral("Replace All stopped")));
    // Only the "x" was added: a stopped run leaves no partial replacement behind.
    QCOMPARE(text_of(*tab), original + "x");

    tab->handle_replace_all({}, "pin", false, false);
    QVERIFY(tab->replace_all_pending());
    QTRY_VERIFY_WITH_TIMEOUT(!tab->replace_all_pending(), 60'000);
    const std::string replaced = text_of(*tab);
    QCOMPARE(replaced.find("needle"), std::string::npos);
    // One byte for the "x", less three bytes for each of the three replacements.
    QCOMPARE(replaced.size(), original.size() + 1 - 3 * 3);
    // The last needle started at 25'165'712; the two replacements before it move it back by six
    // bytes.
    QCOMPARE(replaced.rfind("pin"), last - last % 17 - 6);
    // One undo takes back all three replacements and leaves the earlier "x", which is a step of
    // its own.
    tab->undo();
    QCOMPARE(text_of(*tab), original + "x");
  }

  void wordOccurrencesFollowTheCaret() {
    const auto tab = shown_tab("alpha beta alpha alphabet Alpha alpha");
    // Whole words in the same case only: "alphabet" at 17 and "Alpha" at 26 are left out.
    const Matches alphas{{0, 5}, {11, 16}, {32, 37}};
    tab->view()->carets().set_primary_range(1, 1);
    // Moving the carets from code does not count as a user action; this call reports it and starts
    // the delay after which the word is looked up.
    tab->view()->after_user_action(false);
    QVERIFY(tab->word_timer()->isActive());
    QVERIFY(tab->view()->word_occurrences().empty());
    QTRY_COMPARE(tab->view()->word_occurrences(), alphas);

    // With the word selected instead of a bare caret in it, the marks go away.
    tab->view()->carets().set_primary_range(0, 5);
    tab->view()->after_user_action(false);
    QTRY_VERIFY(tab->view()->word_occurrences().empty());

    // From the last occurrence, next wraps round to the first and previous wraps back. Each step
    // leaves a bare caret at the start of the word.
    tab->view()->carets().set_primary_range(33, 33);
    tab->next_word_occurrence();
    QCOMPARE(selection(*tab), (SearchMatch{0, 0}));
    tab->prev_word_occurrence();
    QCOMPARE(selection(*tab), (SearchMatch{32, 32}));
    tab->prev_word_occurrence();
    QCOMPARE(selection(*tab), (SearchMatch{11, 11}));
  }

  void aWordStepInALargeDocumentLooksInTheBackgroundOfTheKey_data() {
    QTest::addColumn<bool>("forward");
    QTest::newRow("next, to the end") << true;
    QTest::newRow("previous, wrapping round") << false;
  }
  void aWordStepInALargeDocumentLooksInTheBackgroundOfTheKey() {
    QFETCH(bool, forward);
    // The word at the start and once more in the middle: either way more
    // text lies between them than one turn of the event loop searches.
    const std::uint64_t size = 24 * kMiB;
    const auto tab = shown_tab(filler_with_needles(size, {0, size / 2}));
    const std::uint64_t middle = text_of(*tab).rfind("needle");
    // The needles are about 12 MiB apart in both directions. If one slice covered that, the step
    // would be over at once and the pending state below could not be seen.
    QCOMPARE_GT(middle, 2 * EditorWidget::kOccurrenceSliceBytes);
    QCOMPARE_GT(size - middle, 2 * EditorWidget::kOccurrenceSliceBytes);
    QSignalSpy messages(tab.get(), &EditorWidget::statusMessage);
    tab->view()->carets().set_primary_range(2, 2);

    forward ? tab->next_word_occurrence() : tab->prev_word_occurrence();
    QVERIFY(tab->occurrence_step_pending());
    QCOMPARE(selection(*tab), (SearchMatch{2, 2}));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.front().front().toString(), forward ? QStringLiteral("Searching for the next occurrence…")
                                                          : QStringLiteral("Searching for the previous occurrence…"));
    QTRY_VERIFY_WITH_TIMEOUT(!tab->occurrence_step_pending(), 60'000);
    QCOMPARE(selection(*tab), (SearchMatch{middle, middle}));
    // An empty message at the end clears the "Searching" text from the status line.
    QCOMPARE(messages.back().front().toString(), QString());

    // Back to the start, but the caret moved meanwhile drops the step.
    tab->prev_word_occurrence();
    QVERIFY(tab->occurrence_step_pending());
    tab->view()->carets().set_primary_range(10, 10);
    // The step is dropped when the view reports the caret's move. Otherwise a late result would
    // pull the caret away from where the user has put it.
    tab->view()->after_user_action(false);
    QVERIFY(!tab->occurrence_step_pending());
    QCOMPARE(selection(*tab), (SearchMatch{10, 10}));
  }

  void aLoadedFileIsSearchedAndFollowed() {
    QTemporaryDir dir;
    const QString path = editor_tab_test::write_file(dir, "loaded.txt", "one one one");
    const auto tab = shown_tab("one two");
    search(*tab, "one");
    QCOMPARE(status(*tab), QStringLiteral("1 of 1"));
    QVERIFY(tab->load_file(editor_tab_test::fs(path)));
    // Checked without waiting: loading a file searches the new text before load_file returns.
    QCOMPARE(status(*tab), QStringLiteral("1 of 3"));
    // The edit shows that the search follows the loaded text as well, not just the one the bar was
    // opened on.
    tab->document()->insert(0, "one ", 0);
    QTRY_COMPARE(status(*tab), QStringLiteral("1 of 4"));
  }

  void closingTheBarClearsTheHighlightsAndFocusesTheView() {
    const auto tab = shown_tab("one two one");
    // A widget has the focus only while its window is active, so the focus checks need this first.
    tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.get()));
    search(*tab, "one");
    QCOMPARE(tab->view()->search_matches().size(), std::size_t{2});
    QVERIFY(!tab->view()->hasFocus());

    tab->find_bar()->findChild<QToolButton*>("findClose")->click();
    QVERIFY(tab->find_bar()->isHidden());
    QVERIFY(tab->view()->search_matches().empty());
    QVERIFY(tab->matches().empty());
    QVERIFY(tab->view()->hasFocus());
    // No listener any more: an edit schedules no search.
    tab->document()->insert(0, "one ", 0);
    // The timer may not exist, which also means that no search is scheduled.
    QVERIFY(!tab->search_timer() || !tab->search_timer()->isActive());
  }
};

KIV_APP_TEST_MAIN(EditorWidgetFindTest)
#include "EditorWidgetFindTest.moc"
