/*
 * Drives a real HelpWindow over a set of fixture articles and checks history, links, tree, search,
 * article styling, scrolling and a theme change. init builds a fresh window before each test and
 * cleanup drops it. The tests act through show_target, set_query, clicks and emitted link signals,
 * and reach the inner widgets by object name. The page stack is told apart by index: 0 is the
 * article, 1 the search results, 2 the missing-article page. Searches start after a pause, so
 * their outcome is polled for, not compared at once.
 */
#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

#include "AppTest.h"
#include "app/help/ChipObject.h"
#include "app/help/HelpResourceRoot.h"
#include "app/help/HelpSearch.h"
#include "app/help/HelpWindow.h"
#include "app/theme/ThemeManager.h"

using namespace kiv_app::help;
using kiv_app::ThemeManager;

namespace {

const QString kFirstSteps = QStringLiteral("00-basics/first-steps");
const QString kEditing = QStringLiteral("00-basics/editing");
const QString kFinding = QStringLiteral("10-search/finding");

// Searches all top-level widgets, so it would also find the fixture's own window; the test that
// uses it resets that one first.
HelpWindow* the_help_window() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<HelpWindow*>(widget)) return window;
  return nullptr;
}

// Ends the whole run when the widget is absent, so callers may use the result without a null
// check. Both the object name and the type T have to match.
template <typename T>
T* part(const QWidget* window, const char* name) {
  T* found = window->findChild<T*>(QLatin1String(name));
  if (found == nullptr) qFatal("no %s in the help window", name);
  return found;
}

// Returns the heading blocks in document order; body text has level 0 and is left out. Tests pick
// headings by index, so adding a heading to the fixture article can shift them.
QList<QTextBlock> headings(const QTextDocument* document) {
  QList<QTextBlock> found;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    if (block.blockFormat().headingLevel() > 0) found << block;
  return found;
}

// The fragment of `block` whose text is `text`.
QTextFragment fragment_of(const QTextBlock& block, const QString& text) {
  // A fragment is a run of text in one format, so `text` has to equal the whole run, trailing
  // space included. Without a match the result is an invalid fragment with a default format.
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (it.fragment().text() == text) return it.fragment();
  return {};
}

}  // namespace

class HelpWindowTest : public QObject {
  Q_OBJECT

  ScopedHelpResourceRoot root{QStringLiteral(":/help-fixture")};
  // Fresh for each test. The accessors below dereference it, so they can't be used after a test
  // has reset it.
  std::unique_ptr<HelpWindow> window;
  // Filled by captureUrl with what the window handed to the desktop; init empties it so that tests
  // don't see each other's links.
  QList<QUrl> opened_urls;

  QTextBrowser* view() const { return part<QTextBrowser>(window.get(), "helpArticle"); }
  QStackedWidget* pages() const { return part<QStackedWidget>(window.get(), "helpPages"); }
  QTreeWidget* tree() const { return part<QTreeWidget>(window.get(), "helpTree"); }
  QLineEdit* field() const { return part<QLineEdit>(window.get(), "helpSearch"); }
  QListWidget* results() const { return part<QListWidget>(window.get(), "helpResults"); }
  QToolButton* back_button() const { return part<QToolButton>(window.get(), "helpBack"); }
  QToolButton* forward_button() const { return part<QToolButton>(window.get(), "helpForward"); }

  // setFocus gives a widget the keyboard focus only once its window is active, so the keyboard
  // tests call this first.
  void activate() {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }

  // The rows of the results page after the search field's pause.
  void search_for(const QString& text) {
    // Both waits below can be met at once by an earlier search whose page is still on show, so a
    // second search in one test has to poll for its own result as well.
    window->set_query(text);
    QTRY_COMPARE(pages()->currentIndex(), 1);
    QTRY_VERIFY(!part<QLabel>(window.get(), "helpSummary")->text().isEmpty());
  }

  // An item view takes mouse events on its viewport, and visualItemRect is in viewport
  // coordinates, so the click goes there and not to the list itself.
  void click_result(int row) {
    QListWidgetItem* item = results()->item(row);
    QVERIFY(item != nullptr);
    QTest::mouseClick(results()->viewport(), Qt::LeftButton, {}, results()->visualItemRect(item).center());
  }

 public slots:
  // QDesktopServices calls this by name, so it must be a slot. It is a public one because Qt Test
  // runs private slots as tests.
  void captureUrl(const QUrl& url) { opened_urls << url; }

 private slots:
  // While the handler is set, opening an https address calls captureUrl and starts no browser. It
  // has to be unset before this object goes, as the registration is process-wide.
  void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "captureUrl"); }
  void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

  // Waits for the window to be exposed, because the tests read viewport sizes, scroll positions
  // and item rectangles that depend on a finished layout.
  void init() {
    window = std::make_unique<HelpWindow>(QStringLiteral("en"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    opened_urls.clear();
  }
  void cleanup() { window.reset(); }

  // The first test: the process-wide window does not exist before it.
  void openHelpKeepsOneWindowAndItsPage() {
    // init has already made a window; it must go, or the lookup would find it in place of the one
    // open_help makes.
    window.reset();
    QVERIFY(the_help_window() == nullptr);
    open_help({});
    HelpWindow* help = the_help_window();
    QVERIFY(help != nullptr);
    QCOMPARE(help->windowTitle(), "Help — Kiv");
    QVERIFY(help->isVisible());
    // With the attribute off, a help window left open doesn't keep the application from quitting
    // once its other windows are closed.
    QVERIFY(!help->testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(help->current_target(), HelpTarget{});
    QCOMPARE(part<QTextBrowser>(help, "helpArticle")->document()->begin().text(), "Fixture help");
    // 960 x 720 within the screen's available area: the offscreen screen
    // is 800 x 800; a run on another screen names the size it expects.
    const QList<QByteArray> expected = qgetenv("KIV_HELP_EXPECTED_SIZE").split('x');
    // With the variable unset, the split gives one empty part and the offscreen size applies: the
    // width of 960 is cut to 800, the height of 720 fits. A value such as 1024x768 gives two parts
    // and is used instead.
    QCOMPARE(help->size(), expected.size() == 2 ? QSize(expected[0].toInt(), expected[1].toInt()) : QSize(800, 720));

    open_help({kFinding, {}});
    // An empty target for a window that exists just brings it forward: the page stays at kFinding
    // and does not go home.
    open_help({});
    QCOMPARE(the_help_window(), help);
    QCOMPARE(help->current_target().slug, kFinding);

    help->showMinimized();
    open_help({});
    QVERIFY(!help->isMinimized());
    QVERIFY(help->isVisible());

    // Closing only hides the window. The same object comes back with its page and history, which
    // the pointer and slug checks below rely on.
    QVERIFY(help->close());
    QVERIFY(!help->isVisible());
    QCOMPARE(the_help_window(), help);
    open_help({});
    QVERIFY(help->isVisible());
    QCOMPARE(help->current_target().slug, kFinding);
    // One step back from kFinding reaches the home page, so the calls with an empty target added
    // no history entries.
    part<QToolButton>(help, "helpBack")->click();
    QCOMPARE(help->current_target(), HelpTarget{});
    // The window from open_help is not the one cleanup resets, so it is deleted here; otherwise it
    // would live on through the other tests.
    delete help;
  }

  // After 60 pages the window shows page-59 with 59 pages behind it. Fifty are kept, page-58 down
  // to page-9, so the loop takes 50 steps and the nine oldest, page-0 to page-8, are gone.
  void historyKeepsFiftyPagesBehind() {
    for (int i = 0; i < 60; ++i) window->show_target({QStringLiteral("00-pages/page-%1").arg(i), {}});
    for (int i = 58; i >= 9; --i) {
      QVERIFY(back_button()->isEnabled());
      back_button()->click();
      QCOMPARE(window->current_target().slug, QStringLiteral("00-pages/page-%1").arg(i));
    }
    QVERIFY(!back_button()->isEnabled());
    // click() on a disabled button does nothing, so the page must stay at page-9.
    back_button()->click();
    QCOMPARE(window->current_target().slug, "00-pages/page-9");
    QVERIFY(forward_button()->isEnabled());
  }

  // Going back leaves kFinding ahead; following a link from there starts a new branch, so that
  // forward entry has to be dropped.
  void followingALinkAfterBackClearsForward() {
    window->show_target({kEditing, {}});
    window->show_target({kFinding, {}});
    back_button()->click();
    QCOMPARE(window->current_target().slug, kEditing);
    QVERIFY(forward_button()->isEnabled());
    // Emitting the signal takes the window's link path without having to hit the text with the
    // mouse. The link is relative to the article on show: first-steps.md seen from
    // 00-basics/editing becomes 00-basics/first-steps, and the part after # becomes the anchor.
    emit view()->anchorClicked(QUrl("first-steps.md#far-below"));
    QCOMPARE(window->current_target(), (HelpTarget{kFirstSteps, "far-below"}));
    QVERIFY(!forward_button()->isEnabled());

    // The page on show, once more: an entry of its own.
    emit view()->anchorClicked(QUrl("first-steps.md"));
    // The two entries share a slug and differ in the anchor, so the first step back stays in the
    // same article and only the second reaches kEditing.
    back_button()->click();
    QCOMPARE(window->current_target(), (HelpTarget{kFirstSteps, "far-below"}));
    back_button()->click();
    QCOMPARE(window->current_target().slug, kEditing);
  }

  // A target that can't be shown still gets a history entry, so Back leads to the article the link
  // was in, at the scroll position the reader had.
  void aLinkThatLeadsNowhereShowsTheMissingPage() {
    window->show_target({kFirstSteps, {}});
    view()->verticalScrollBar()->setValue(120);
    QCOMPARE(window->scroll(), 120);
    // A mailto link is neither an article nor handed to the desktop here, so it ends on the
    // missing page, which quotes the link in full.
    emit view()->anchorClicked(QUrl("mailto:x@y.example"));
    QCOMPARE(pages()->currentIndex(), 2);
    QCOMPARE(part<QLabel>(window.get(), "helpMissingMessage")->text(),
             "The link leads to mailto:x@y.example, and this help has no such article.");
    QVERIFY(back_button()->isEnabled());
    back_button()->click();
    QCOMPARE(pages()->currentIndex(), 0);
    QCOMPARE(window->current_target().slug, kFirstSteps);
    QCOMPARE(window->scroll(), 120);

    // The message puts the target back together as slug, #, anchor.
    window->show_target({"10-search/missing", "part"});
    QCOMPARE(part<QLabel>(window.get(), "helpMissingMessage")->text(),
             "The link leads to 10-search/missing#part, and this help has no such article.");
  }

  // A web link is handed to the desktop and leaves page and history as they were.
  void aWebLinkGoesToTheDesktop() {
    window->show_target({kEditing, {}});
    window->show_target({kFinding, {}});
    emit view()->anchorClicked(QUrl("https://example.org/a"));
    QCOMPARE(opened_urls, QList<QUrl>{QUrl("https://example.org/a")});
    QCOMPARE(window->current_target().slug, kFinding);
    QCOMPARE(pages()->currentIndex(), 0);
    // Two pages were shown, so one step back reaches the first and empties the history. An entry
    // made for the web link would leave the window at kFinding here.
    back_button()->click();
    QCOMPARE(window->current_target().slug, kEditing);
    QVERIFY(!back_button()->isEnabled());
  }

  // Covers both directions: a click in the tree changes the page, and a page shown by other means
  // moves the tree's current row.
  void treeOpensEntriesAndFollowsThePage() {
    QCOMPARE(tree()->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) QVERIFY(!tree()->topLevelItem(i)->isExpanded());
    QCOMPARE(tree()->topLevelItem(1)->text(0), "2  Searching");
    QCOMPARE(tree()->topLevelItem(1)->child(0)->text(0), "2.1  Finding text");
    // Section rows are enabled but not selectable, so the selection can only rest on an article.
    QCOMPARE(tree()->topLevelItem(0)->flags(), Qt::ItemIsEnabled);

    window->show_target({});
    activate();
    tree()->setFocus();
    // Return on a section row must not navigate; the window stays on the home page.
    tree()->setCurrentItem(tree()->topLevelItem(1));
    QTest::keyClick(tree(), Qt::Key_Return);
    QCOMPARE(window->current_target(), HelpTarget{});

    // A child of a collapsed row has no visible rectangle to click, so the section is opened
    // first.
    tree()->topLevelItem(0)->setExpanded(true);
    QTreeWidgetItem* editing = tree()->topLevelItem(0)->child(1);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(editing).center());
    QCOMPARE(window->current_target().slug, kEditing);
    QCOMPARE(tree()->currentItem(), editing);
    QVERIFY(editing->isSelected());

    window->show_target({kFinding, {}});
    // Showing an article opens its section, which nothing in this test had expanded before.
    QVERIFY(tree()->topLevelItem(1)->isExpanded());
    QCOMPARE(tree()->currentItem(), tree()->topLevelItem(1)->child(0));
    window->show_target({});
    // The home page has no row in the tree, so both the current item and the selection are
    // cleared.
    QCOMPARE(tree()->currentItem(), nullptr);
    QVERIFY(tree()->selectedItems().isEmpty());
  }

  void searchRunsAfterThePauseAndSummarises() {
    window->show_target({kEditing, {}});
    QElapsedTimer clock;
    clock.start();
    window->set_query("caret");
    // Checked before any events are handled: set_query alone must not switch the page.
    QCOMPARE(pages()->currentIndex(), 0);
    QTRY_COMPARE(pages()->currentIndex(), 1);
    // Polling can only add to the time measured, so just the lower bound of the pause is checked.
    QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
    // Editing's row below shows 3 of the 5 matches, which leaves 2 for the other article.
    QCOMPARE(part<QLabel>(window.get(), "helpSummary")->text(), "Articles: 2 · matches: 5");
    QCOMPARE(results()->count(), 2);
    QCOMPARE(results()->item(0)->data(Qt::UserRole).toString(), kEditing);

    const auto& tokens = ThemeManager::instance().tokens();
    const QString row = qobject_cast<QLabel*>(results()->itemWidget(results()->item(0)))->text();
    // The row is rich text in three lines: title, then section with match count in the faint
    // colour, then the excerpt. Colours come from the current theme's tokens, so the check holds
    // in either mode.
    QVERIFY2(row.startsWith("<b>Editing</b><br><span style=\"color:" + tokens.textFaint.name(QColor::HexRgb) +
                            "\">1. Basics · 3</span><br>Editing The "),
             qPrintable(row));
    // The match colour is written with its alpha, unlike the faint text colour above.
    QVERIFY2(row.contains("<span style=\"background:" + tokens.match.name(QColor::HexArgb) + "\">caret</span>"),
             qPrintable(row));
    // A list does not take a row's height from its item widget, so without a size hint the rows
    // would not fit their text.
    QVERIFY(results()->item(0)->sizeHint().height() > 0);

    search_for("zzz");
    // The results page and the summary for the earlier query are still up, so search_for may
    // return before the new search has run; the new text is polled for.
    QTRY_COMPARE(part<QLabel>(window.get(), "helpSummary")->text(), "Nothing found for “zzz”");
    QCOMPARE(results()->count(), 0);

    // One character: the hint, and the page before the results again.
    QLabel* hint = part<QLabel>(window.get(), "helpHint");
    window->set_query("z");
    QTRY_VERIFY(hint->isVisible());
    QCOMPARE(pages()->currentIndex(), 0);
    QCOMPARE(window->current_target().slug, kEditing);
    // Two characters are enough for a search, so the hint goes.
    window->set_query("zz");
    QTRY_VERIFY(!hint->isVisible());
  }

  // Opening a result shows the article with the query still in the field and its matches marked.
  // The breadcrumb is generated, not article text, so its own match must stay unmarked.
  void openingAHitMarksTheQueryBelowTheBreadcrumb() {
    window->show_target({kEditing, {}});
    search_for("basics");
    QCOMPARE(results()->count(), 1);
    click_result(0);
    QCOMPARE(window->current_target().slug, kFirstSteps);
    QCOMPARE(pages()->currentIndex(), 0);
    QCOMPARE(field()->text(), "basics");

    QTextDocument* document = view()->document();
    QVERIFY(document->begin().text().contains("Basics"));  // the breadcrumb
    const QList<QTextEdit::ExtraSelection> marks = view()->extraSelections();
    // Two matches in the article proper; marking the breadcrumb's as well would give three.
    QCOMPARE(marks.size(), 2);
    for (const QTextEdit::ExtraSelection& mark : marks) {
      QCOMPARE(mark.cursor.selectedText(), "basics");
      // The same as requiring the mark to start at or after the first position of the second
      // block, which is where the breadcrumb has ended.
      QVERIFY(mark.cursor.selectionStart() > document->begin().next().position() - 1);
      QCOMPARE(mark.format.background().color(), ThemeManager::instance().tokens().match);
    }
    // The text cursor is put on the first match.
    QCOMPARE(view()->textCursor().selectionStart(), marks[0].cursor.selectionStart());

    // Escape anywhere empties the field, which drops the marks and leaves
    // the results page for the page before it.
    search_for("caret");
    activate();
    tree()->setFocus();
    // The key goes to the tree, not the field, to show that Escape works wherever the focus is.
    QTest::keyClick(tree(), Qt::Key_Escape);
    QCOMPARE(field()->text(), "");
    QTRY_COMPARE(pages()->currentIndex(), 0);
    QVERIFY(view()->extraSelections().isEmpty());
    QCOMPARE(window->current_target().slug, kFirstSteps);
  }

  void searchingFromTheMissingPageReturnsThere() {
    // The page before the results is the missing page this time, so emptying the field has to lead
    // back to index 2 and not to the article.
    window->show_target({"10-search/missing", {}});
    search_for("caret");
    window->set_query("");
    QTRY_COMPARE(pages()->currentIndex(), 2);
  }

  // One row for each heading level: the font size adjustment in steps relative to the body text,
  // then the top and bottom margins. Levels 4 to 6 share one look.
  void headingsTakeTheirLevelsLook_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::newRow("1") << 1 << 3 << 8 << 12;
    QTest::newRow("2") << 2 << 1 << 26 << 6;
    QTest::newRow("3") << 3 << 0 << 18 << 4;
    QTest::newRow("4") << 4 << 0 << 14 << 4;
    QTest::newRow("5") << 5 << 0 << 14 << 4;
    QTest::newRow("6") << 6 << 0 << 14 << 4;
  }
  // Checks the first heading of the level and returns. Reaching the end of the loop is a failure,
  // so a level absent from the fixture can't pass unnoticed.
  void headingsTakeTheirLevelsLook() {
    QFETCH(int, level);
    QFETCH(int, size);
    QFETCH(int, top);
    QFETCH(int, bottom);
    window->show_target({kFirstSteps, {}});
    for (const QTextBlock& block : headings(view()->document())) {
      if (block.blockFormat().headingLevel() != level) continue;
      QCOMPARE(block.blockFormat().topMargin(), top);
      QCOMPARE(block.blockFormat().bottomMargin(), bottom);
      const QTextCharFormat format = block.begin().fragment().charFormat();
      QCOMPARE(format.intProperty(QTextFormat::FontSizeAdjustment), size);
      QCOMPARE(format.fontWeight(), 600);
      return;
    }
    QFAIL("no heading of that level");
  }

  // The generated header surrounds the article's title: breadcrumb, title, a line of chips with
  // the date, and then the lead paragraph in its own style.
  void articleHeaderHasBreadcrumbChipsDateAndLead() {
    const auto& tokens = ThemeManager::instance().tokens();
    window->show_target({kFirstSteps, {}});
    QTextDocument* document = view()->document();
    const QTextBlock breadcrumb = document->begin();
    QCOMPARE(breadcrumb.text(), "Help / 1. Basics");
    // The breadcrumb is plain text to the document, so headings() and the anchors built on
    // headings don't count it.
    QCOMPARE(breadcrumb.blockFormat().headingLevel(), 0);
    QCOMPARE(breadcrumb.begin().fragment().charFormat().foreground().color(), tokens.textFaint);
    QCOMPARE(breadcrumb.next().text(), "First steps");
    QCOMPARE(breadcrumb.next().blockFormat().headingLevel(), 1);

    const QTextBlock chip_line = breadcrumb.next().next();
    const QString object(QChar::ObjectReplacementCharacter);
    // Each chip is an inline object and takes up exactly one replacement character, so three of
    // them precede the date.
    QCOMPARE(chip_line.text(), object.repeated(3) + "updated 2026-07-31");
    QStringList chips;
    for (auto it = chip_line.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.objectType() != kChipObjectType) continue;
      // Neighbouring objects may share a fragment, so each character is looked at by itself.
      for (int i = 0; i < it.fragment().length(); ++i) {
        QTextCursor at(chip_line);
        // A cursor's charFormat is that of the character before it, hence the 1 added to reach the
        // character at i.
        at.setPosition(it.fragment().position() + i + 1);
        chips << at.charFormat().stringProperty(kChipLabelProperty) + '|' +
                     at.charFormat().stringProperty(kChipValueProperty);
      }
    }
    // Label and value are joined with a bar; the first chip has no label.
    QCOMPARE(chips, QStringList({"|Concept", "Applies to|text · csv", "Modes|Normal · LargeText"}));

    const QTextBlock lead = chip_line.next();
    QVERIFY(lead.text().startsWith("The basics in one lead paragraph"));
    // The run ends with a space because the link that follows has its own format and starts a new
    // fragment.
    const QTextCharFormat plain = fragment_of(lead, "The basics in one lead paragraph, with ").charFormat();
    QCOMPARE(plain.foreground().color(), tokens.textDim);
    QCOMPARE(plain.intProperty(QTextFormat::FontSizeAdjustment), 1);
    const QTextCharFormat link = fragment_of(lead, "a link").charFormat();
    QVERIFY(link.isAnchor());
    // The lead's larger size applies to the link too, but its dim colour must not, or the link
    // would look like plain text.
    QVERIFY(link.foreground().color() != tokens.textDim);
    QCOMPARE(link.intProperty(QTextFormat::FontSizeAdjustment), 1);
  }

  // An article without metadata keeps its three chips with empty values, and the line ends there,
  // as there is no date to add.
  void headerWithoutMetaStillHasThreeChipsAndNoDate() {
    window->show_target({kEditing, {}});
    const QTextBlock chip_line = view()->document()->begin().next().next();
    QCOMPARE(chip_line.text(), QString(QChar::ObjectReplacementCharacter).repeated(3));
    QTextCursor at(chip_line);
    QStringList values;
    for (int i = 1; i <= 3; ++i) {
      at.setPosition(chip_line.position() + i);
      values << at.charFormat().stringProperty(kChipValueProperty);
    }
    QCOMPARE(values, QStringList({"", "", ""}));
  }

  // The header hangs on a title heading with an article behind it. The home page and the glossary
  // get none, so their first block is their own text.
  void pagesWithoutATitleHeadingGetNoHeader() {
    window->show_target({});
    QCOMPARE(view()->document()->begin().text(), "Fixture help");
    QVERIFY(!view()->document()->toPlainText().contains(QChar::ObjectReplacementCharacter));
    // The home page is restyled all the same.
    QCOMPARE(view()->document()->begin().blockFormat().bottomMargin(), 12);

    window->show_target({"99-reference/glossary", {}});
    QVERIFY(view()->document()->begin().text().startsWith("Terms come first"));
    QVERIFY(!view()->document()->toPlainText().contains("Help / "));
  }

  // Checks how tables, inline code and code blocks take the theme's colours and spacing, on the
  // article that has all three.
  void tablesAndCodeAreRestyled() {
    const auto& tokens = ThemeManager::instance().tokens();
    window->show_target({kFirstSteps, {}});
    QTextDocument* document = view()->document();
    QTextTable* table = nullptr;
    // Tables are child frames of the root frame; the first that casts to a table is used.
    for (QTextFrame* frame : document->rootFrame()->childFrames())
      if ((table = qobject_cast<QTextTable*>(frame))) break;
    QVERIFY(table != nullptr);
    QVERIFY(table->format().borderCollapse());
    const QTextTableCellFormat header = table->cellAt(0, 0).format().toTableCellFormat();
    QCOMPARE(header.background().color(), tokens.chrome2);
    // The line under the header row is stronger than the one under body rows.
    QCOMPARE(header.bottomBorderBrush().color(), tokens.borderStrong);
    QCOMPARE(table->cellAt(1, 0).format().toTableCellFormat().bottomBorderBrush().color(), tokens.border);
    QCOMPARE(table->cellAt(0, 0).firstCursorPosition().block().begin().fragment().charFormat().foreground().color(),
             tokens.textDim);
    const QTextBlock cell = table->cellAt(1, 1).firstCursorPosition().block();
    QCOMPARE(fragment_of(cell, "first").charFormat().background().color(), tokens.chrome2);
    QCOMPARE(cell.blockFormat().lineHeight(), 150);

    const QList<QTextBlock> found = headings(document);
    // The second heading contains inline code, which must follow the heading's look apart from its
    // background.
    const QTextCharFormat inline_code = fragment_of(found[1], "inline").charFormat();
    QCOMPARE(inline_code.background().color(), tokens.chrome2);
    QCOMPARE(inline_code.fontFamilies().toStringList(), view()->font().families());
    // Without a point size of its own, the code scales with the heading around it.
    QVERIFY(!inline_code.hasProperty(QTextFormat::FontPointSize));

    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      if (block.text() != "fixed text in a block") continue;
      QCOMPARE(block.blockFormat().background().color(), tokens.chrome2);
      // The block paints the background across its width, so the text inside carries none of its
      // own.
      QCOMPARE(block.begin().fragment().charFormat().background().style(), Qt::NoBrush);
      QCOMPARE(block.next().textList() != nullptr, true);
      // The list after the code block starts with its own small top margin.
      QCOMPARE(block.next().blockFormat().topMargin(), 4);
      return;
    }
    QFAIL("no code block");
  }

  // The right margin takes what is left after 48 on the left and 740 for the column, but at least
  // 48. For 836 that is 836 - 48 - 740 = 48, for 1000 it is 212, and for 600 the rest is negative,
  // so 48 stands and the column narrows.
  void theColumnIsAtMost740Wide_data() {
    QTest::addColumn<int>("viewport");
    QTest::addColumn<int>("right");
    QTest::newRow("narrow") << 600 << 48;
    QTest::newRow("exactly wide enough") << 836 << 48;
    QTest::newRow("wide") << 1000 << 212;
  }
  void theColumnIsAtMost740Wide() {
    QFETCH(int, viewport);
    QFETCH(int, right);
    window->show_target({kFirstSteps, {}});
    // The window grows by what the viewport lacks; the rest of the layout
    // keeps its width.
    window->resize(window->width() + viewport - view()->viewport()->width(), 600);
    // The resize reaches the viewport through events, so its width is polled for before the
    // margins are read.
    QTRY_COMPARE(view()->viewport()->width(), viewport);
    const QTextFrameFormat format = view()->document()->rootFrame()->frameFormat();
    QCOMPARE(format.rightMargin(), right);
    QCOMPARE(format.leftMargin(), 48);
    QCOMPARE(format.topMargin(), 30);
    QCOMPARE(format.bottomMargin(), 40);
  }

  // Showing a target with an anchor puts its heading at the top of the view and highlights it for
  // a short time.
  void anAnchorScrollsToItsHeadingAndFlashesIt() {
    window->show_target({kFirstSteps, "far-below"});
    QTextDocument* document = view()->document();
    // Index 6 is the seventh heading of the article. value() gives an invalid block when there are
    // fewer, which then fails the text check.
    const QTextBlock heading = headings(document).value(6);
    QCOMPARE(heading.text(), "Far below");
    QVERIFY(window->scroll() > 0);
    QCOMPARE(window->scroll(), int(document->documentLayout()->blockBoundingRect(heading).top()));
    QList<QTextEdit::ExtraSelection> marks = view()->extraSelections();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks[0].cursor.block().text(), "Far below");
    QVERIFY(marks[0].format.boolProperty(QTextFormat::FullWidthSelection));
    QCOMPARE(marks[0].format.background().color(), ThemeManager::instance().tokens().accentDim);
    // The highlight removes itself; 3000 ms is only the limit for waiting.
    QTRY_VERIFY_WITH_TIMEOUT(view()->extraSelections().isEmpty(), 3000);

    // A missing anchor: the top of the article, no flash.
    window->show_target({kFirstSteps, "nowhere"});
    QCOMPARE(window->scroll(), 0);
    QVERIFY(view()->extraSelections().isEmpty());
  }

  // The flash and the query marks share the view's extra selections. When the flash's time runs
  // out, it must not clear marks that have taken its place in the meantime.
  void aFlashLeavesTheQueryMarksAlone() {
    window->show_target({kFirstSteps, "far-below"});
    // Started after the flash's timer with the same delay, so it fires after it.
    QTimer flash_over;
    flash_over.setSingleShot(true);
    flash_over.start(1500);
    search_for("basics");
    click_result(0);
    // The two marks have replaced the single selection of the flash.
    QCOMPARE(view()->extraSelections().size(), 2);
    QSignalSpy over(&flash_over, &QTimer::timeout);
    QVERIFY(over.wait(3000));
    QCOMPARE(view()->extraSelections().size(), 2);
  }

  // The colours are part of the document's formats, so a theme change has to restyle the article.
  // Scroll position, query marks and page must come through that unchanged.
  void aThemeChangeKeepsTheScrollAndTheMarks() {
    window->show_target({kEditing, {}});
    search_for("basics");
    click_result(0);
    view()->verticalScrollBar()->setValue(150);
    const QColor chrome2 = ThemeManager::instance().tokens().chrome2;
    ThemeManager& themes = ThemeManager::instance();
    // Picks the mode that is not in use, so a real change happens whichever one the run started
    // with.
    themes.setMode(themes.mode() == kiv_app::ThemeMode::dark ? kiv_app::ThemeMode::light : kiv_app::ThemeMode::dark);
    QVERIFY(ThemeManager::instance().tokens().chrome2 != chrome2);
    QCOMPARE(window->scroll(), 150);
    QCOMPARE(view()->extraSelections().size(), 2);
    // The heading is looked up after the change, so the check reads the restyled document.
    const QTextBlock heading = headings(view()->document()).value(1);
    QCOMPARE(fragment_of(heading, "inline").charFormat().background().color(),
             ThemeManager::instance().tokens().chrome2);
    QCOMPARE(window->current_target().slug, kFirstSteps);
  }
};

KIV_APP_TEST_MAIN(HelpWindowTest)
#include "HelpWindowTest.moc"
