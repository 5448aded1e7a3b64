// Find and replace in the rich-text tab: the needle taken from a selection,
// regular expressions (empty matches, errors), the in-selection scope,
// stepping with and without wrap-around, replacing with the case kept, one
// undo step for Replace All, the description pane searched while it shows,
// and no replacement while a book still loads.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>

#include "AppTest.h"
#include "RichTabTestSupport.h"
#include "app/find/FindBar.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"

namespace kiv_app {

namespace {

// The bar's toggle whose tool tip starts with `tip`.
QToolButton* toggle(FindBar& bar, const QString& tip) {
  // Buttons that can't be checked are passed over, and the first toggle whose tip begins with
  // `tip` wins.
  for (QToolButton* button : bar.findChildren<QToolButton*>())
    if (button->isCheckable() && button->toolTip().startsWith(tip)) return button;
  return nullptr;
}

void set_option(FindBar& bar, const QString& tip, bool on) {
  QToolButton* button = toggle(bar, tip);
  // QVERIFY2 returns from this helper only. The failure is recorded, but the calling test runs on.
  QVERIFY2(button != nullptr, qPrintable(tip));
  // A click flips the toggle, so it is sent only when the state differs from `on`.
  if (button->isChecked() != on) button->click();
}

void set_replacement(FindBar& bar, const QString& text) {
  const QList<QLineEdit*> fields = bar.findChildren<QLineEdit*>();
  // The replacement field is taken to be the second line edit among the bar's children, so a field
  // added ahead of it would break this helper.
  QVERIFY(fields.size() >= 2);
  fields[1]->setText(text);
}

QString status_of(FindBar& bar) { return bar.findChild<QLabel*>(QStringLiteral("findCount"))->text(); }

void select(RichEditorWidget& tab, int start, int end) {
  QTextCursor cursor(tab.document());
  // The anchor goes to `start` and the caret to `end`, so after the call the caret stands at the
  // end of the selection.
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  tab.paper_view()->setTextCursor(cursor);
}

}  // namespace

class RichEditorFindTest : public QObject {
  Q_OBJECT

  std::unique_ptr<rich_tab_test::Plugins> plugins;
  // Declared after `plugins`, so it is destroyed before the manager it was given.
  std::unique_ptr<RichEditorWidget> tab;

  // Builds matches of equal length with the end exclusive: starts 0 and 8 with length 3 give {0,
  // 3} and {8, 11}.
  std::vector<RichEditorWidget::Match> matches_at(std::initializer_list<int> starts, int length) {
    std::vector<RichEditorWidget::Match> list;
    for (int start : starts) list.push_back({start, start + length});
    return list;
  }

 private slots:
  void initTestCase() { plugins = std::make_unique<rich_tab_test::Plugins>(); }
  void init() {
    tab = std::make_unique<RichEditorWidget>(nullptr, plugins->manager());
    // The tests count on these positions: "one" at 0, 8, 18, 27 and 36, "two" at 4 and "three" at
    // 12. Each paragraph break takes one position, here 11 and 21.
    tab->document()->setPlainText(QStringLiteral("one two one\nthree one\nlast one line one"));
  }
  void cleanup() { tab.reset(); }

  void aSelectionInOneParagraphBecomesTheNeedle() {
    select(*tab, 4, 7);
    tab->show_find();
    QCOMPARE(tab->find_bar()->needle(), QStringLiteral("two"));
    // The bar is closed first, so that the next show_find() opens it anew and looks at the new
    // selection.
    tab->hide_find_bar();
    // 8 to 15 covers "one", the paragraph break and "thr". A selection over two paragraphs is not
    // taken, so the earlier needle stays.
    select(*tab, 8, 15);
    tab->show_find();
    QCOMPARE(tab->find_bar()->needle(), QStringLiteral("two"));
  }

  void everyMatchIsListedAndTheOneAfterTheCaretIsCurrent() {
    QTextCursor caret(tab->document());
    // Position 12 is the start of "three". The matches at 0 and 8 lie before it, so the one at 18
    // is current: index 2, shown as "3 of 5".
    caret.setPosition(12);
    tab->paper_view()->setTextCursor(caret);
    tab->show_find();
    tab->find_bar()->setNeedle(QStringLiteral("one"));
    QCOMPARE(tab->matches(), matches_at({0, 8, 18, 27, 36}, 3));
    QCOMPARE(tab->current_match(), 2);
    QCOMPARE(status_of(*tab->find_bar()), QStringLiteral("3 of 5"));
    QCOMPARE(tab->paper_view()->extraSelections().size(), 5);
    tab->find_bar()->setNeedle(QStringLiteral("nowhere"));
    QCOMPARE(status_of(*tab->find_bar()), QStringLiteral("No results"));
    // An empty needle clears the status altogether, while a needle that isn't found says "No
    // results".
    tab->find_bar()->setNeedle(QString());
    QCOMPARE(status_of(*tab->find_bar()), QString());
    QVERIFY(tab->paper_view()->extraSelections().isEmpty());
  }

  void regularExpressions() {
    tab->show_find();
    set_option(*tab->find_bar(), QStringLiteral("Regular expression"), true);
    // The text has no x, so the pattern matches empty at 0 to 39. That makes 12 matches in the
    // first paragraph, 10 in the second and 18 in the third, 40 in all, and characterCount() is 40
    // too because it counts the closing paragraph mark.
    tab->find_bar()->setNeedle(QStringLiteral("x*"));
    // One empty match at every position, and the list ends.
    QCOMPARE(int(tab->matches().size()), tab->document()->characterCount());
    QVERIFY(tab->matches().front().start == tab->matches().front().end);

    // Matches "tw" of "two" at 4 and "th" of "three" at 12; the t of "last" is followed by a
    // space.
    tab->find_bar()->setNeedle(QStringLiteral("t[hw]"));
    QCOMPARE(tab->matches(), matches_at({4, 12}, 2));
    // The group is not closed, so the pattern is invalid. The matches and highlights of the
    // previous needle must go, and the status must say something.
    tab->find_bar()->setNeedle(QStringLiteral("(one"));
    QVERIFY(tab->matches().empty());
    QVERIFY(!status_of(*tab->find_bar()).isEmpty());
    QVERIFY(tab->paper_view()->extraSelections().isEmpty());
  }

  void theInSelectionScopeKeepsToTheSelection() {
    select(*tab, 2, 20);
    tab->show_find();
    tab->find_bar()->setNeedle(QStringLiteral("one"));
    set_option(*tab->find_bar(), QStringLiteral("Find in selection"), true);
    // "one" at 0 begins before the scope, the one at 18 crosses its end.
    QCOMPARE(tab->matches(), matches_at({8}, 3));
    // Stepping selects the match it lands on. The refresh after it must still use the scope 2 to
    // 20, not that new selection.
    tab->rich_navigate(1);
    tab->rich_refresh_matches();
    QCOMPARE(tab->matches(), matches_at({8}, 3));
  }

  void steppingPastTheEnds_data() {
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("status");
    QTest::newRow("without wrap-around") << false << "1 of 5";
    QTest::newRow("with wrap-around") << true << "5 of 5";
  }
  void steppingPastTheEnds() {
    QFETCH(bool, wrap);
    QFETCH(QString, status);
    tab->show_find();
    // Set both ways explicitly, so the result does not rest on the toggle's initial state.
    set_option(*tab->find_bar(), QStringLiteral("Wrap around"), wrap);
    tab->find_bar()->setNeedle(QStringLiteral("one"));
    QCOMPARE(tab->current_match(), 0);
    // From the first match backwards: without wrap-around it stays at "1 of 5", with it the last
    // match becomes current.
    tab->rich_navigate(-1);
    QCOMPARE(status_of(*tab->find_bar()), status);
  }

  void replacingSelectsFirstAndKeepsTheCase() {
    tab->document()->setPlainText(QStringLiteral("Hello there, hello."));
    tab->show_replace();
    tab->find_bar()->setNeedle(QStringLiteral("hello"));
    set_replacement(*tab->find_bar(), QStringLiteral("world"));
    set_option(*tab->find_bar(), QStringLiteral("Preserve case"), true);
    // The match is not selected yet, so this call only selects it. The needle "hello" finds
    // "Hello" because case is ignored here.
    tab->rich_replace_one();
    QCOMPARE(tab->document()->toPlainText(), QStringLiteral("Hello there, hello."));
    QCOMPARE(tab->paper_view()->textCursor().selectedText(), QStringLiteral("Hello"));
    // Now the selection is the match, so it is replaced. "world" takes the capital of "Hello", and
    // the next match, at 13, is selected but not yet replaced.
    tab->rich_replace_one();
    QCOMPARE(tab->document()->toPlainText(), QStringLiteral("World there, hello."));
    QCOMPARE(tab->paper_view()->textCursor().selectedText(), QStringLiteral("hello"));
  }

  void replaceAllIsOneUndoStep() {
    QString text;
    for (int i = 0; i < 100; ++i) text += QStringLiteral("word%1 ").arg(i);
    tab->document()->setPlainText(text);
    // Empties the history, so the single undo() below can take back nothing but Replace All.
    tab->document()->clearUndoRedoStacks();
    tab->show_replace();
    tab->find_bar()->setNeedle(QStringLiteral("word"));
    set_replacement(*tab->find_bar(), QStringLiteral("w"));
    QCOMPARE(tab->matches().size(), std::size_t(100));
    tab->rich_replace_all();
    QVERIFY(!tab->document()->toPlainText().contains(QStringLiteral("word")));
    // The list is refreshed by the replacement itself, and "w" does not contain the needle, so
    // nothing is left to find.
    QCOMPARE(status_of(*tab->find_bar()), QStringLiteral("No results"));
    tab->undo();
    QCOMPARE(tab->document()->toPlainText(), text);
  }

  void theDescriptionIsSearchedWhileItShows() {
    auto fb2 = std::make_unique<RichEditorWidget>(plugins->codec("fb2"), plugins->manager());
    QTemporaryDir dir;
    QVERIFY(fb2->load_file(to_fs_path(rich_tab_test::write_file(dir, "a.fb2", rich_tab_test::pandoc(rich_tab_test::kMarkdown, "fb2")))));
    // While the description pane shows, matches, highlights and stepping work on its text editor
    // instead of the page.
    fb2->toggle_description();
    fb2->show_find();
    fb2->find_bar()->setNeedle(QStringLiteral("book-title"));
    // The description's opening and closing tags, nothing of the page.
    QCOMPARE(fb2->matches().size(), std::size_t(2));
    QCOMPARE(fb2->description_editor()->extraSelections().size(), 2);
    QVERIFY(fb2->paper_view()->extraSelections().isEmpty());
    fb2->rich_navigate(1);
    QCOMPARE(fb2->description_editor()->textCursor().selectedText(), QStringLiteral("book-title"));
  }

  void nothingIsReplacedWhileABookLoads() {
    auto book = std::make_unique<RichEditorWidget>(plugins->codec("book"), plugins->manager());
    QTemporaryDir dir;
    QVERIFY(book->load_file(to_fs_path(rich_tab_test::write_file(dir, "long.book", "chapters:11"))));
    // load_file() returns before the whole book is in; the rest arrives while the event loop runs.
    QVERIFY(book->is_loading());
    book->show_replace();
    book->find_bar()->setNeedle(QStringLiteral("Chapter"));
    set_replacement(*book->find_bar(), QStringLiteral("Part"));
    // The search sees only what is on the page so far: 2 matches now, 11 once the book is
    // complete.
    QCOMPARE(book->matches().size(), std::size_t(2));
    book->rich_replace_all();
    QVERIFY(!book->document()->toPlainText().contains(QStringLiteral("Part")));
    QTRY_VERIFY(!book->is_loading());
    // Neither the arriving chapters nor the refused replacement may mark the book as changed.
    QVERIFY(!book->is_dirty());
    // The needle was not set again, so the match list has to follow the text as it is added.
    QCOMPARE(book->matches().size(), std::size_t(11));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::RichEditorFindTest)
#include "RichEditorFindTest.moc"
