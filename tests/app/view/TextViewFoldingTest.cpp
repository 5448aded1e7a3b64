// Folding in the text view: collapsing and expanding, how collapsed folds
// follow edits and structural ranges, the caret and the settings, and the
// view's queries over folded rows.
#include "AppTest.h"

#include <QScrollBar>

#include <functional>
#include <string>
#include <vector>

#include "TextViewTestSupport.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"

using editor::FoldRange;
using kiv_app::Caret;
using kiv_app::SettingsStore;
using kiv_app::TextView;
using kiv_app::VisibleRun;
namespace settings = kiv_app::settings;

namespace {

using Folds = std::vector<FoldRange>;

// 40 lines: plain lines, a header on line 10 whose indented body runs to
// line 20, another on line 30 running to line 35.
std::string indented_text() {
  std::string text;
  for (int line = 0; line < 40; ++line) {
    const bool body = (line > 10 && line <= 20) || (line > 30 && line <= 35);
    // The last line gets no break, since a break there would start an empty 41st line and upset
    // the row counts of 40.
    text += (body ? "    body " : "plain ") + std::to_string(line) + (line < 39 ? "\n" : "");
  }
  return text;
}

// Looks the offset up in the current table, so a call after an edit gives the line's new start.
std::uint64_t start_of(const editor::Document& document, editor::LineNumber line) {
  return document.table().offset_of_line(line);
}

// indented_text() bound to a view that is not shown.
struct IndentedView {
  IndentedView() {
    document.replace_all(indented_text());
    view.setDocument(&document);
  }
  // Declared before the view so that it is destroyed after it: the view was given a pointer to
  // this document.
  editor::Document document;
  TextView view;
};

}  // namespace

// Lets QTest carry the edit functions in a data column, which stores its values as QVariant. The
// macro specializes a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::function<void(editor::Document&)>)

class TextViewFoldingTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and data row. The settings store is shared by the
  // whole process, so without the reset the slot that turns fold markers off would leave folding
  // off for those after it.
  void init() { SettingsStore::instance().setValue(settings::kEditorFoldMarkers, true); }

  void collapsingMovesCaretsOutOfTheHiddenLines() {
    IndentedView indented;
    editor::Document& document = indented.document;
    TextView& view = indented.view;
    QVERIFY(view_test::show_with_rows(view, 10));
    view.carets().carets = {Caret::at(start_of(document, 15) + 2), Caret::at(start_of(document, 10) + 3)};
    // The carets were written straight into the vector, the later one first, so the set is put in
    // order before the view works on it.
    view.carets().normalize_and_dedup();
    view.toggle_fold_for_header(10, true);
    QCOMPARE(view.collapsed_folds(), (Folds{{10, 20}}));
    QCOMPARE(view.carets().carets,
             (std::vector<Caret>{Caret::at(start_of(document, 10)), Caret::at(start_of(document, 10) + 3)}));
    QCOMPARE(view.layout_manager()->total_rows(), 30);

    view.toggle_fold_for_header(10, true);
    QVERIFY(view.collapsed_folds().empty());
    QCOMPARE(view.layout_manager()->total_rows(), 40);
    view.toggle_fold_for_header(0, true);  // not a header
    QVERIFY(view.collapsed_folds().empty());
  }

  // Each row has an edit made while {10, 20} is collapsed, and the folds that should be left.
  void collapsedFoldsFollowEdits_data() {
    using Edit = std::function<void(editor::Document&)>;
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<Folds>("folds");
    QTest::newRow("line break typed above") << Edit([](editor::Document& d) { d.insert(start_of(d, 2), "\n", 0); })
                                            << Folds{{11, 21}};
    QTest::newRow("typing in the header") << Edit([](editor::Document& d) { d.insert(start_of(d, 10) + 2, "x", 0); })
                                          << Folds{{10, 20}};
    QTest::newRow("line break erased above") << Edit([](editor::Document& d) { d.erase(start_of(d, 3) - 1, 1, 0); })
                                             << Folds{{9, 19}};
    QTest::newRow("line break typed in the body")
        << Edit([](editor::Document& d) { d.insert(start_of(d, 15), "    new\n", 0); }) << Folds{{10, 21}};
    QTest::newRow("header line erased") << Edit([](editor::Document& d) {
      d.erase(start_of(d, 10), start_of(d, 11) - start_of(d, 10), 0);
    }) << Folds{};
    // The new text is identical, so the same header exists afterwards; replacing the text expands
    // the fold all the same.
    QTest::newRow("text replaced") << Edit([](editor::Document& d) { d.replace_all(indented_text()); }) << Folds{};
  }
  void collapsedFoldsFollowEdits() {
    QFETCH(std::function<void(editor::Document&)>, edit);
    QFETCH(Folds, folds);
    IndentedView indented;
    editor::Document& document = indented.document;
    TextView& view = indented.view;
    view.toggle_fold_for_header(10, true);
    edit(document);
    // The view and its layout manager each report a fold view. Both have to follow the edit, or
    // the rows laid out would differ from the folds the view reports.
    QCOMPARE(view.current_fold_view().folded(), folds);
    QCOMPARE(view.layout_manager()->fold_view().folded(), folds);
  }

  void structuralFoldsReplaceIndentationFolds() {
    IndentedView indented;
    TextView& view = indented.view;
    view.toggle_fold_for_header(10, true);
    QCOMPARE(view.collapsed_folds(), (Folds{{10, 20}}));

    // The first structural ranges expand everything, even a matching fold.
    view.set_structural_folds({{10, 20}, {25, 28}}, view.text_generation());
    QVERIFY(view.fold_source().structural());
    QVERIFY(view.collapsed_folds().empty());
    view.toggle_fold_for_header(25, true);
    view.toggle_fold_for_header(10, true);
    // The list is in the order of collapsing, not of lines: 25 was collapsed before 10.
    QCOMPARE(view.collapsed_folds(), (Folds{{25, 28}, {10, 20}}));

    // Later updates keep the folds they still have, with their new extent.
    view.set_structural_folds({{10, 22}}, view.text_generation());
    // Folds are matched by their header line: {10, 20} takes the new end 22, while {25, 28} has no
    // counterpart in the new ranges and is expanded.
    QCOMPARE(view.current_fold_view().folded(), (Folds{{10, 22}}));

    view.clear_structural_folds();
    QVERIFY(!view.fold_source().structural());
    QVERIFY(view.collapsed_folds().empty());
    QVERIFY(view.layout_manager()->fold_view().folded().empty());
  }

  void staleStructuralRangesKeepCollapsedFolds() {
    editor::Document document;
    document.replace_all(view_test::numbered_lines(30));
    TextView view;
    view.setDocument(&document);
    view.set_structural_folds({{2, 5}, {8, 12}, {20, 24}}, view.text_generation());
    view.toggle_fold_for_header(8, true);
    view.toggle_fold_for_header(20, true);
    // Kept from before the edit, this plays the part of an analysis that finishes after the text
    // has changed.
    const std::uint64_t analysed = view.text_generation();
    document.insert(start_of(document, 1) + 2, "x", 0);
    QVERIFY(view.structural_stale());

    view.set_structural_folds({{2, 5}}, analysed);  // made for the text before the edit
    QVERIFY(view.structural_stale());
    QCOMPARE(view.current_fold_view().folded(), (Folds{{8, 12}, {20, 24}}));

    // An erasure that takes the lines from the top to a header's line
    // pushes that header out of the document: dropped even while stale.
    document.erase(0, start_of(document, 9), 0);
    QCOMPARE(view.collapsed_folds(), (Folds{{11, 15}}));

    view.set_structural_folds({{2, 5}}, view.text_generation());
    QVERIFY(!view.structural_stale());
    QVERIFY(view.current_fold_view().folded().empty());
  }

  void movingTheCaretIntoAHiddenLineExpandsItsFold() {
    IndentedView indented;
    editor::Document& document = indented.document;
    TextView& view = indented.view;
    view.toggle_fold_for_header(10, true);
    view.toggle_fold_for_header(30, true);
    view.carets().reset_to(start_of(document, 15));
    view.after_user_action(true);
    QCOMPARE(view.collapsed_folds(), (Folds{{30, 35}}));
    QCOMPARE(view.layout_manager()->total_rows(), 35);
  }

  void toggleAtTheCaret_data() {
    QTest::addColumn<int>("caret_line");
    QTest::addColumn<Folds>("folds");
    QTest::newRow("on a header") << 10 << Folds{{10, 20}};
    QTest::newRow("inside a range") << 33 << Folds{{30, 35}};
    QTest::newRow("on a plain line") << 5 << Folds{};
  }
  void toggleAtTheCaret() {
    QFETCH(int, caret_line);
    QFETCH(Folds, folds);
    IndentedView indented;
    editor::Document& document = indented.document;
    TextView& view = indented.view;
    view.carets().reset_to(start_of(document, static_cast<editor::LineNumber>(caret_line)));
    view.toggle_fold_at_caret();
    QCOMPARE(view.collapsed_folds(), folds);
  }

  void toggleAtACaretInACollapsedFoldExpandsIt() {
    IndentedView indented;
    editor::Document& document = indented.document;
    TextView& view = indented.view;
    view.toggle_fold_for_header(10, true);
    view.carets().reset_to(start_of(document, 15));  // placed without after_user_action
    view.toggle_fold_at_caret();
    QVERIFY(view.collapsed_folds().empty());
  }

  void largeDocumentsDoNotFold() {
    std::string text = indented_text();
    while (text.size() < 5u << 20) text += "\n" + indented_text();
    editor::Document document;
    document.replace_all(text);
    QCOMPARE(document.mode(), editor::DocumentMode::LargeText);
    TextView view;
    view.setDocument(&document);
    QVERIFY(!view.folding_active());
    QCOMPARE(view.fold_marker_width(), 0);
    view.toggle_fold_for_header(10, true);
    view.carets().reset_to(start_of(document, 10));
    view.toggle_fold_at_caret();
    QVERIFY(view.collapsed_folds().empty());
    QVERIFY(view.current_fold_view().hidden().empty());
    QCOMPARE(view.layout_manager()->total_rows(), document.table().line_count());
  }

  void theFoldSourceIsAskedWithTabWidthFour() {
    // A tab indents 4 columns at width 4 and 8 at width 8: the next lines'
    // six spaces are deeper only at 4.
    editor::Document document;
    document.replace_all("\tx\n      y\n      z\nw");
    TextView view;
    view.set_tab_width(8);
    view.setDocument(&document);
    view.toggle_fold_for_header(0, true);
    QCOMPARE(view.collapsed_folds(), (Folds{{0, 2}}));
  }

  void turningFoldMarkersOffExpandsEveryFold() {
    IndentedView indented;
    TextView& view = indented.view;
    view.toggle_fold_for_header(10, true);
    view.toggle_fold_for_header(30, true);
    // The view is not told directly and no event loop runs before the checks, so the folds have to
    // be gone as soon as the value is set.
    SettingsStore::instance().setValue(settings::kEditorFoldMarkers, false);
    QVERIFY(view.collapsed_folds().empty());
    QCOMPARE(view.layout_manager()->total_rows(), 40);
  }

  // Rows of lines 10, 11, 11, 30, 31, 32 (line 11 wraps once, a fold hides
  // 12 to 29) and of 10, 11, 30, 31.
  void visibleAnchorIsTheLongestRunAcrossFoldGaps_data() {
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("length");
    QTest::newRow("10 11 11 30 31 32") << true << 6 << 30 << 3;
    // Both runs have two lines here, and the tie goes to the later one.
    QTest::newRow("10 11 30 31") << false << 4 << 30 << 2;
  }
  void visibleAnchorIsTheLongestRunAcrossFoldGaps() {
    QFETCH(bool, wrapped);
    QFETCH(int, rows);
    QFETCH(int, first);
    QFETCH(int, length);
    std::string text;
    for (int line = 0; line < 40; ++line) {
      std::string content = "plain " + std::to_string(line);
      if (line == 11) content = "header";
      if (line > 11 && line < 30) content = "    body " + std::to_string(line);
      text += content + "\n";
    }
    editor::Document document;
    document.replace_all(text);
    TextView view;
    view.set_word_wrap(true);
    view.setDocument(&document);
    QVERIFY(view_test::show_with_rows(view, rows, 500));
    if (wrapped) {
      // A row's worth of letters more than fit beside "header": two rows.
      const auto per_row = static_cast<std::size_t>(view.layout_manager()->effective_wrap_width() / view.char_width());
      document.insert(start_of(document, 12) - 1, std::string(per_row, 'h'), 0);
    }
    view.toggle_fold_for_header(11, true);
    QCOMPARE(view.collapsed_folds(), (Folds{{11, 29}}));
    view.layout_manager()->lay_out_all();
    QCOMPARE(view.layout_manager()->index().row_count(11), wrapped ? 2 : 1);
    // The row count has changed with the fold and the wrapping, and a scroll bar clamps its value
    // to its range, so the range is brought up to date before scrolling.
    view.recompute_scrollbars();
    view.verticalScrollBar()->setValue(10);
    QCOMPARE(view.visible_anchor(), (VisibleRun{static_cast<editor::LineNumber>(first), length}));
  }
};

KIV_APP_TEST_MAIN(TextViewFoldingTest)
#include "TextViewFoldingTest.moc"
