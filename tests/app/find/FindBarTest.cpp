/*
 * Drives a find bar with key presses and clicks, then checks its fields, signals, layout and
 * colours. Helpers pick out controls by property, QSignalSpy records what the bar asks of its
 * owner, and the search history is read straight from FindHistory. The history and the theme
 * belong to process-wide instances, so init() resets both before each test. A search text enters
 * the history when it is finished, for instance by Return or by typing a different word, and not
 * at each key.
 */
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>
#include <memory>

#include "AppTest.h"
#include "app/find/FindBar.h"
#include "app/find/FindHistory.h"
#include "app/help/HelpTarget.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/widgets/ElidingLabel.h"

using kiv_app::FindBar;
using kiv_app::FindHistory;
using kiv_app::ThemeDirection;
using kiv_app::ThemeManager;
using kiv_app::ThemeMode;

namespace {

// Controls are told apart the way a user tells them: by role, tooltip or text.
template <typename Widget>
Widget* with_property(const QWidget& bar, const char* property, const QString& value) {
  // Searches the children at all depths and returns the first match, so the value must be unique
  // among widgets of that type. QObject::property() reads declared properties such as toolTip and
  // ones set at run time alike.
  const QList<Widget*> all = bar.findChildren<Widget*>();
  for (Widget* widget : all) {
    if (widget->property(property).toString() == value) return widget;
  }
  // Ends the whole test program, which is why the helpers below can be used without a null check.
  qFatal("no control with %s \"%s\"", property, qPrintable(value));
}

QToolButton* toggle(const FindBar& bar, const char* role) {
  return with_property<QToolButton>(bar, "role", QString::fromLatin1(role));
}
QLineEdit* find_edit(const FindBar& bar) { return with_property<QLineEdit>(bar, "role", "find"); }
QLineEdit* replace_edit(const FindBar& bar) {
  return with_property<QLineEdit>(bar, "role", "replace");
}
// The tooltip must match in full, including the shortcuts in brackets, so a reworded tip stops the
// tests that look for it.
QToolButton* tool(const FindBar& bar, const QString& tooltip) {
  return with_property<QToolButton>(bar, "toolTip", tooltip);
}
// An exact match keeps "Replace" apart from "Replace All".
QPushButton* push_button(const FindBar& bar, const QString& text) {
  return with_property<QPushButton>(bar, "text", text);
}
QLabel* label(const FindBar& bar, const QString& text) {
  return with_property<QLabel>(bar, "text", text);
}
QToolButton* prev_button(const FindBar& bar) {
  return tool(bar, QStringLiteral("Previous match (Shift+Enter, Shift+F3)"));
}
QToolButton* next_button(const FindBar& bar) {
  return tool(bar, QStringLiteral("Next match (Enter, F3)"));
}

// The order matters to the PDF test, which gathers the visible roles in this order and compares
// the whole list.
const QStringList kToggleRoles{"regex",       "matchCase",    "wholeWord",   "wrap",
                               "inSelection", "highlightAll", "preserveCase"};

// A reference to the shared list itself: a test that assigns to it or clears it changes the
// history that the bar works with.
QList<QString>& needles() { return FindHistory::instance().needles; }
QList<QString>& replacements() { return FindHistory::instance().replacements; }

// The replace row is set before the size is asked for, so that the height has room for it. Waiting
// until the window is exposed lets visibility, positions and pixels be checked right after.
std::unique_ptr<FindBar> shown_bar(bool replace) {
  auto bar = std::make_unique<FindBar>();
  bar->set_replace_visible(replace);
  // As wide as the offscreen screen, so that menus open where they are asked to.
  bar->resize(800, bar->sizeHint().height());
  bar->show();
  if (!QTest::qWaitForWindowExposed(bar.get())) qFatal("find bar not exposed");
  return bar;
}

// Types into the field as a user does: one key at a time, then Backspaces.
void type(QLineEdit* edit, const QString& text) { QTest::keyClicks(edit, text); }
// Deletes from the cursor backwards, which takes the end of the text when the cursor stands there,
// as it does after typing.
void erase(QLineEdit* edit, int count) {
  for (int i = 0; i < count; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
}

}  // namespace

// Tests that look at properties, enabled states or toggles alone build a plain FindBar without
// showing it; checks of focus, visibility, geometry or painting need a shown one.
class FindBarTest : public QObject {
  Q_OBJECT

 private slots:
  // A fixed theme comes first because two tests switch it, and the switch would outlast them.
  void init() {
    ThemeManager::instance().setDirection(ThemeDirection::slate);
    ThemeManager::instance().setMode(ThemeMode::dark);
    needles().clear();
    replacements().clear();
  }

  void typingRecordsOnlyFinishedNeedles() {
    const auto bar = shown_bar(false);
    QLineEdit* edit = find_edit(*bar);
    // Each key extends the text before it, so "a", "al" and so on are steps of one unfinished
    // needle and none is recorded.
    type(edit, "alpha");
    QCOMPARE(needles(), QList<QString>());

    // A different word: the first one was finished.
    edit->selectAll();
    // The first key replaces the selected "alpha" with "b", which does not continue it; at that
    // moment "alpha" is recorded.
    type(edit, "beta");
    QCOMPARE(needles(), QList<QString>({"alpha"}));

    // Deleting from the end keeps the longest form for later.
    erase(edit, 3);
    QCOMPARE(edit->text(), QStringLiteral("b"));
    QCOMPARE(needles(), QList<QString>({"alpha"}));
    // The field is emptied, yet "beta" is still remembered as the longest form. It is recorded
    // once "g" shows that a different word has begun.
    erase(edit, 1);
    type(edit, "gamma");
    QCOMPARE(needles(), QList<QString>({"beta", "alpha"}));

    // Letter case counts: "Gamma" does not extend "gamma".
    edit->selectAll();
    type(edit, "Gamma");
    QCOMPARE(needles(), QList<QString>({"gamma", "beta", "alpha"}));
  }

  void needleChangedCarriesTheTextAndTwoOptions() {
    const auto bar = shown_bar(false);
    QSignalSpy changes(bar.get(), &FindBar::needleChanged);
    // Clicked while the spy is already listening, so the single signal counted below belongs to
    // setNeedle(): the toggle does not send needleChanged itself.
    toggle(*bar, "matchCase")->click();
    bar->setNeedle(QStringLiteral("x"));
    QCOMPARE(changes.count(), 1);
    // The arguments are the text, match case and whole word, in that order.
    QCOMPARE(changes.at(0), QVariantList({QStringLiteral("x"), true, false}));
    QCOMPARE(bar->needle(), QStringLiteral("x"));
  }

  void stepsThroughTheHistory() {
    const auto bar = shown_bar(false);
    QLineEdit* edit = find_edit(*bar);
    QSignalSpy changes(bar.get(), &FindBar::needleChanged);
    // With no history, Up leaves the field alone and sends no signal.
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(changes.count(), 0);

    needles() = {"newest", "middle", "oldest"};
    type(edit, "draft");
    // Down before any Up clears the field.
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(edit->text(), QString());

    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("newest"));
    QCOMPARE(edit->selectedText(), QStringLiteral("newest"));
    // There are three entries and the newest is showing, so two steps reach the oldest and the
    // other two stay there: stepping does not wrap around.
    for (int i = 0; i < 4; ++i) QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("oldest"));
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(edit->text(), QStringLiteral("middle"));
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(edit->text(), QStringLiteral("newest"));
    // Down from the newest entry clears the field.
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(edit->text(), QString());
    // Stepping sends needleChanged as typing does, here with the empty text.
    QCOMPARE(changes.last().at(0).toString(), QString());
    // Stepping wrote the field; it recorded nothing but the draft it replaced.
    QCOMPARE(needles(), QList<QString>({"newest", "middle", "oldest"}));

    // Typing over a chosen entry records it again and starts over from the
    // newest entry.
    QTest::keyClick(edit, Qt::Key_Up);
    // From the cleared field, two steps up reach "middle", which is selected whole, so the next
    // key replaces it.
    QTest::keyClick(edit, Qt::Key_Up);
    type(edit, "q");
    // "middle" moves to the front and its older place goes, so the list holds no duplicate.
    QCOMPARE(needles(), QList<QString>({"middle", "newest", "oldest"}));
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("middle"));
  }

  void replaceFieldStepsThroughReplacements() {
    const auto bar = shown_bar(true);
    // Both histories are filled, so that a field reading the wrong one would show "needle".
    replacements() = {"two", "one"};
    needles() = {"needle"};
    QLineEdit* edit = replace_edit(*bar);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("one"));
    // Stepping in one field leaves the other untouched.
    QCOMPARE(find_edit(*bar)->text(), QString());
  }

  void historyMenuListsNewestFirstAndFillsTheField() {
    const auto bar = shown_bar(false);
    QToolButton* chevron = tool(*bar, QStringLiteral("Recent searches"));
    // With nothing to list, the button opens no menu and puts the focus in the field instead.
    chevron->click();
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QVERIFY(find_edit(*bar)->hasFocus());

    needles() = {"a&b", "older"};
    chevron->click();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // The menu opens with its top left corner at the button's lower left one. This needs enough
    // room on the screen, or Qt would move the menu to fit.
    QCOMPARE(menu->pos(), chevron->mapToGlobal(QPoint(0, chevron->height())));
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    // A single & in an action's text marks a shortcut letter, so the menu shows it doubled. The
    // field must still receive the plain "a&b".
    QCOMPARE(actions.at(0)->text(), QStringLiteral("a&&b"));
    // Triggering the action from code does not close the popup as a mouse click would, so the menu
    // is closed by hand.
    actions.at(0)->trigger();
    menu->close();
    QCOMPARE(find_edit(*bar)->text(), QStringLiteral("a&b"));
    QCOMPARE(find_edit(*bar)->selectedText(), QStringLiteral("a&b"));
  }

  void regexAndInSelectionExcludeEachOther() {
    const auto bar = shown_bar(false);
    QToolButton* regex = toggle(*bar, "regex");
    QToolButton* in_selection = toggle(*bar, "inSelection");
    QSignalSpy options(bar.get(), &FindBar::optionsChanged);

    in_selection->click();
    QVERIFY(bar->find_in_selection());
    regex->click();
    QVERIFY(bar->use_regex());
    QVERIFY(!bar->find_in_selection());
    QVERIFY(!in_selection->isEnabled());
    // One signal for each click, although the second click also switched in-selection off.
    QCOMPARE(options.count(), 2);
    // A disabled button ignores the mouse, so the option stays off.
    QTest::mouseClick(in_selection, Qt::LeftButton);
    QVERIFY(!bar->find_in_selection());

    regex->click();
    QVERIFY(in_selection->isEnabled());
    // Programmatic checks keep the pair apart too: the later one wins.
    regex->setChecked(true);
    // Turning regex on has disabled this button, but setChecked() works on a disabled one too. The
    // exclusion must therefore hang on the checked state and not on clicks alone.
    in_selection->setChecked(true);
    QVERIFY(bar->find_in_selection());
    QVERIFY(!bar->use_regex());
  }

  void optionAccessorsFollowTheirToggles() {
    FindBar bar;
    // Wrapping and highlighting start out on, the other five options off.
    QCOMPARE(bar.wrap_around(), true);
    QCOMPARE(bar.highlight_matches(), true);
    QCOMPARE(bar.case_sensitive() || bar.whole_word() || bar.use_regex() ||
                 bar.find_in_selection() || bar.preserve_case(),
             false);
    // Flips each toggle from its default, so three go on and two go off. Regex and in-selection
    // are left out because they cannot both be on.
    for (const char* role : {"matchCase", "wholeWord", "wrap", "highlightAll", "preserveCase"})
      toggle(bar, role)->toggle();
    QCOMPARE(bar.case_sensitive() && bar.whole_word() && bar.preserve_case(), true);
    QCOMPARE(bar.wrap_around() || bar.highlight_matches(), false);
  }

  void escapeRecordsTheTextsBeforeClosing_data() {
    QTest::addColumn<bool>("replace_row");
    QTest::addColumn<bool>("in_replace_field");
    QTest::newRow("find only") << false << false;
    QTest::newRow("replace row, find field") << true << false;
    QTest::newRow("replace row, replace field") << true << true;
  }
  void escapeRecordsTheTextsBeforeClosing() {
    QFETCH(bool, replace_row);
    QFETCH(bool, in_replace_field);
    const auto bar = shown_bar(replace_row);
    find_edit(*bar)->setText(QStringLiteral("needle"));
    replace_edit(*bar)->setText(QStringLiteral("other"));
    QList<QString> seen_needles;
    QList<QString> seen_replacements;
    // Copies the histories while the signal is being delivered. Reading them after the key press
    // could not tell whether the texts were recorded before or after the owner was told to close.
    connect(bar.get(), &FindBar::closeRequested, this, [&] {
      seen_needles = needles();
      seen_replacements = replacements();
    });
    QSignalSpy closes(bar.get(), &FindBar::closeRequested);
    QTest::keyClick(in_replace_field ? replace_edit(*bar) : find_edit(*bar), Qt::Key_Escape);
    QCOMPARE(closes.count(), 1);
    QCOMPARE(seen_needles, QList<QString>({"needle"}));
    // The replacement field holds "other" in all three rows, but it counts only while its row is
    // shown.
    QCOMPARE(seen_replacements, replace_row ? QList<QString>({"other"}) : QList<QString>());

    // The close button does the same; typing on from there records nothing more.
    tool(*bar, QStringLiteral("Close (Esc)"))->click();
    QCOMPARE(closes.count(), 2);
    // The text becomes "needles", which continues the "needle" already recorded, so it is still
    // the same unfinished word.
    type(find_edit(*bar), "s");
    QCOMPARE(needles(), QList<QString>({"needle"}));
  }

  void returnFindsNextAndShiftReturnPrevious() {
    const auto bar = shown_bar(true);
    QSignalSpy finds(bar.get(), &FindBar::findRequested);
    QLineEdit* edit = find_edit(*bar);
    edit->setText(QStringLiteral("first"));

    // The keypad's Enter arrives as a key of its own with an extra modifier, and must act like
    // Return.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    QCOMPARE(finds.count(), 2);
    QCOMPARE(finds.at(0).at(0).toInt(), -1);
    QCOMPARE(finds.at(1).at(0).toInt(), -1);
    // Searching backwards leaves the needle out of the history; the plain Return below records it.
    QCOMPARE(needles(), QList<QString>());

    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(finds.count(), 3);
    QCOMPARE(finds.at(2).at(0).toInt(), +1);
    QCOMPARE(needles(), QList<QString>({"first"}));

    // Return in the replacement field finds the next match too.
    edit->setText(QStringLiteral("second"));
    // The key is pressed in the replacement field, but it is the needle that gets recorded.
    QTest::keyClick(replace_edit(*bar), Qt::Key_Return);
    QCOMPARE(finds.last().at(0).toInt(), +1);
    QCOMPARE(needles().first(), QStringLiteral("second"));

    // The arrows only move; the Find button records like Return.
    edit->setText(QStringLiteral("third"));
    prev_button(*bar)->click();
    next_button(*bar)->click();
    // The last two signals are those of the arrows, the previous match first.
    QCOMPARE(finds.at(finds.count() - 2).at(0).toInt(), -1);
    QCOMPARE(finds.last().at(0).toInt(), +1);
    QCOMPARE(needles().first(), QStringLiteral("second"));
    push_button(*bar, QStringLiteral("Find"))->click();
    QCOMPARE(needles().first(), QStringLiteral("third"));
    QCOMPARE(finds.last().at(0).toInt(), +1);
  }

  void replaceButtonsRecordAndCarryTheTexts() {
    const auto bar = shown_bar(true);
    QSignalSpy replaces(bar.get(), &FindBar::replaceRequested);
    QSignalSpy replace_alls(bar.get(), &FindBar::replaceAllRequested);
    find_edit(*bar)->setText(QStringLiteral("cat"));
    replace_edit(*bar)->setText(QStringLiteral("dog"));
    toggle(*bar, "wholeWord")->click();
    push_button(*bar, QStringLiteral("Replace"))->click();
    // Needle, replacement, match case and whole word. The two options differ, so swapped arguments
    // would be noticed.
    const QVariantList expected{QStringLiteral("cat"), QStringLiteral("dog"), false, true};
    QCOMPARE(replaces.count(), 1);
    QCOMPARE(replaces.at(0), expected);
    QCOMPARE(needles(), QList<QString>({"cat"}));
    QCOMPARE(replacements(), QList<QString>({"dog"}));

    replace_edit(*bar)->setText(QStringLiteral("bird"));
    push_button(*bar, QStringLiteral("Replace All"))->click();
    QCOMPARE(replace_alls.count(), 1);
    QCOMPARE(replace_alls.at(0).at(1).toString(), QStringLiteral("bird"));
    // The latest replacement comes first and the earlier one is kept.
    QCOMPARE(replacements(), QList<QString>({"bird", "dog"}));
  }

  void replaceRowTakesTheHighlightToggle() {
    const auto bar = shown_bar(false);
    QToolButton* highlight = toggle(*bar, "highlightAll");
    QToolButton* preserve = toggle(*bar, "preserveCase");
    QLabel* find_label = label(*bar, QStringLiteral("Find:"));
    QVERIFY(!preserve->isVisible());
    QVERIFY(!find_label->isVisible());
    // Without the replace row, the highlight toggle stands in the find row, level with regex.
    QCOMPARE(highlight->y(), toggle(*bar, "regex")->y());

    bar->set_replace_visible(true);
    // Waits, since the row appears and is laid out through the event loop. Once preserve case is
    // visible, the positions below can be compared.
    QTRY_VERIFY(preserve->isVisible());
    QVERIFY(find_label->isVisible());
    QVERIFY(highlight->isVisible());
    // Mapped to the bar, because y() counts from a widget's own parent and the two rows may have
    // different ones.
    QCOMPARE(highlight->mapTo(bar.get(), QPoint()).y(), preserve->mapTo(bar.get(), QPoint()).y());

    bar->set_replace_visible(false);
    QVERIFY(!preserve->isVisible());
    // Moving back to the find row must not leave the toggle hidden together with the replace row.
    QVERIFY(highlight->isVisible());
    QCOMPARE(highlight->mapTo(bar.get(), QPoint()).y(), toggle(*bar, "regex")->y());
  }

  void pdfModeKeepsTheThreeToggleThatWork() {
    const auto bar = shown_bar(true);
    // The bar starts with its replace row shown, so the mode has to hide that row as well as four
    // of the seven toggles.
    bar->set_pdf_mode(true);
    QStringList visible;
    for (const QString& role : kToggleRoles) {
      if (toggle(*bar, qPrintable(role))->isVisible()) visible << role;
    }
    QCOMPARE(visible, QStringList({"matchCase", "wholeWord", "wrap"}));
    QVERIFY(!replace_edit(*bar)->isVisible());
    QVERIFY(!label(*bar, QStringLiteral("Find:"))->isVisible());

    bar->set_pdf_mode(false);
    QVERIFY(toggle(*bar, "regex")->isVisible());
    QVERIFY(toggle(*bar, "inSelection")->isVisible());
    QVERIFY(toggle(*bar, "highlightAll")->isVisible());
    // Leaving the mode brings the toggles back but not the replace row, even though it was shown
    // before.
    QVERIFY(!replace_edit(*bar)->isVisible());
  }

  void searchCanBeDisabledWithoutTheReplaceControls() {
    FindBar bar;
    bar.set_search_enabled(false);
    for (const QString& role : kToggleRoles)
      QVERIFY2(!toggle(bar, qPrintable(role))->isEnabled(), qPrintable(role));
    QVERIFY(!find_edit(bar)->isEnabled());
    QVERIFY(!push_button(bar, QStringLiteral("Find"))->isEnabled());
    QVERIFY(!prev_button(bar)->isEnabled());
    // The history button of the replacement field goes off with the search controls, while the
    // field itself stays usable.
    QVERIFY(!tool(bar, QStringLiteral("Recent replacements"))->isEnabled());
    QVERIFY(replace_edit(bar)->isEnabled());
    QVERIFY(push_button(bar, QStringLiteral("Replace All"))->isEnabled());
    QVERIFY(tool(bar, QStringLiteral("Close (Esc)"))->isEnabled());

    // Enabling again leaves in-selection off while a regular expression is on.
    toggle(bar, "regex")->setChecked(true);
    bar.set_search_enabled(true);
    QVERIFY(toggle(bar, "matchCase")->isEnabled());
    QVERIFY(!toggle(bar, "inSelection")->isEnabled());
  }

  void layoutKeepsItsMetrics() {
    const auto bar = shown_bar(true);
    QCOMPARE(bar->layout()->contentsMargins(), QMargins(14, 9, 14, 9));
    QCOMPARE(bar->layout()->spacing(), 7);
    for (const QString& role : kToggleRoles) {
      QToolButton* button = toggle(*bar, qPrintable(role));
      QCOMPARE(button->size(), QSize(32, 28));
      QCOMPARE(button->iconSize(), QSize(15, 15));
      // Without focus of their own, the toggles leave the typing focus in the field when they are
      // clicked.
      QCOMPARE(button->focusPolicy(), Qt::NoFocus);
      QCOMPARE(button->objectName(), QStringLiteral("findToggle"));
    }
    QCOMPARE(next_button(*bar)->size(), QSize(32, 28));
    QCOMPARE(next_button(*bar)->iconSize(), QSize(15, 15));
    QToolButton* close = tool(*bar, QStringLiteral("Close (Esc)"));
    QCOMPARE(close->iconSize(), QSize(16, 16));
    QCOMPARE(close->objectName(), QStringLiteral("findClose"));
    QCOMPARE(tool(*bar, QStringLiteral("Recent searches"))->size(), QSize(19, 24));
    // The parent is the frame around the field, which sets the visible height and is also what the
    // alignment checks below measure.
    QCOMPARE(find_edit(*bar)->parentWidget()->height(), 30);

    QPushButton* find = push_button(*bar, QStringLiteral("Find"));
    QPushButton* replace = push_button(*bar, QStringLiteral("Replace"));
    QCOMPARE(find->height(), 28);
    QCOMPARE(find->parentWidget()->width(), 318);
    QCOMPARE(replace->parentWidget()->width(), 318);
    QCOMPARE(label(*bar, QStringLiteral("Find:"))->width(), 54);
    QCOMPARE(label(*bar, QStringLiteral("Replace:"))->width(), 165);
    // The label widths line the two fields up, and both blocks end together.
    const auto left_of = [&bar](QWidget* widget) { return widget->mapTo(bar.get(), QPoint()).x(); };
    QWidget* find_field = find_edit(*bar)->parentWidget();
    QWidget* replace_field = replace_edit(*bar)->parentWidget();
    QCOMPARE(left_of(find_field), left_of(replace_field));
    QCOMPARE(find_field->width(), replace_field->width());
    QCOMPARE(left_of(find->parentWidget()), left_of(replace->parentWidget()));
    // The button block ends at the right margin: in a bar 800 wide it starts at 468 and ends at
    // 786, which leaves 14.
    QCOMPARE(left_of(find->parentWidget()) + 318, bar->width() - 14);
  }

  void controlsCarryTheirTips() {
    FindBar bar;
    const QList<std::pair<const char*, QString>> tips{{"regex", "Regular expression (RE2 syntax)"},
                                                      {"matchCase", "Match case"},
                                                      {"wholeWord", "Whole word"},
                                                      {"wrap", "Wrap around"},
                                                      {"inSelection", "Find in selection"},
                                                      {"highlightAll", "Highlight all matches"},
                                                      {"preserveCase", "Preserve case"},
                                                      {"close", "Close (Esc)"}};
    // toggle() finds any tool button by its role, so the close button can be checked in the same
    // list.
    for (const auto& [role, tip] : tips) QCOMPARE(toggle(bar, role)->toolTip(), tip);
    QCOMPARE(toggle(bar, "regex")->text(), QStringLiteral(".*"));
    QCOMPARE(toggle(bar, "wholeWord")->text(), QStringLiteral("\u201C\u201D"));
    // This toggle shows a picture, where regex and whole word show text.
    QVERIFY(!toggle(bar, "wrap")->icon().isNull());
    QCOMPARE(push_button(bar, QStringLiteral("Replace All"))->toolTip(),
             QStringLiteral("Replace all matches in one undo group"));
    QCOMPARE(with_property<QPushButton>(bar, "role", "findNext")->text(), QStringLiteral("Find"));
    QCOMPARE(find_edit(bar)->placeholderText(), QStringLiteral("Find"));
    QCOMPARE(replace_edit(bar)->placeholderText(), QStringLiteral("Replace"));
    QCOMPARE(bar.objectName(), QStringLiteral("findBar"));
    // The property holds two strings, the slug of the find topic and an empty second one.
    QCOMPARE(bar.property(kiv_app::help::kHelpContextProperty).toStringList(),
             QStringList({kiv_app::help::kFindLink.slug, QString()}));
  }

  void focusNeedleSelectsTheWholeNeedle() {
    const auto bar = shown_bar(false);
    // A widget has the keyboard focus only in an active window, so the focus check below needs
    // this.
    bar->activateWindow();
    bar->setNeedle(QStringLiteral("word"));
    // Clears any selection that setNeedle() may have left, so that the one found below comes from
    // focusNeedle().
    find_edit(*bar)->deselect();
    bar->focusNeedle();
    QVERIFY(find_edit(*bar)->hasFocus());
    QCOMPARE(find_edit(*bar)->selectedText(), QStringLiteral("word"));
  }

  void statusColourFollowsErrorsAndTheTheme() {
    const auto bar = shown_bar(false);
    auto* count = bar->findChild<QLabel*>(QStringLiteral("findCount"));
    const auto colour = [count] {
      // A colour from a style sheet reaches the palette when the widget is polished, so reading it
      // earlier could give an old value.
      count->ensurePolished();
      return count->palette().color(QPalette::WindowText);
    };
    bar->setStatus(QStringLiteral("3 of 12"));
    QCOMPARE(count->text(), QStringLiteral("3 of 12"));
    // The tokens are asked for again at each check, because they change with the theme.
    QCOMPARE(colour(), ThemeManager::instance().tokens().textDim);
    bar->setErrorStatus(QStringLiteral("missing )"));
    QCOMPARE(colour(), ThemeManager::instance().tokens().warn);

    // An error keeps the warning colour of the new theme.
    ThemeManager::instance().setMode(ThemeMode::light);
    QCOMPARE(colour(), ThemeManager::instance().tokens().warn);
    bar->setStatus(QStringLiteral("No results"));
    QCOMPARE(colour(), ThemeManager::instance().tokens().textDim);
  }

  void longStatusIsElidedWithTheWholeTextAtHand() {
    const auto bar = shown_bar(false);
    const QString error = QStringLiteral("invalid escape sequence: \\q in the pattern");
    bar->setErrorStatus(error);
    // Looked up as an ElidingLabel because shown_text() gives the shortened text that is painted,
    // which an ordinary label does not offer.
    auto* count = bar->findChild<kiv_app::ElidingLabel*>(QStringLiteral("findCount"));
    QVERIFY(count);
    // The label keeps its slot beside the arrows and shows the start of the text.
    QVERIFY(count->geometry().right() <
            prev_button(*bar)->mapTo(count->parentWidget(), QPoint()).x());
    // The new text reaches the layout at the next turn of the event loop.
    QTRY_VERIFY(count->shown_text().endsWith(QChar(0x2026)));
    const QString shown = count->shown_text();
    // Without its last character, the ellipsis, the shown text must be an exact beginning of the
    // message.
    QVERIFY(error.startsWith(shown.chopped(1)));
    QVERIFY(count->fontMetrics().horizontalAdvance(shown) <= count->contentsRect().width());

    // Sends the tooltip event directly, so the test needs no mouse movement and no hover delay.
    QHelpEvent hover(QEvent::ToolTip, count->rect().center(),
                     count->mapToGlobal(count->rect().center()));
    QCoreApplication::sendEvent(count, &hover);
    QTRY_COMPARE(QToolTip::text(), error);

    bar->setStatus(QStringLiteral("3 of 12"));
    // A text that fits is shown whole again, with no ellipsis left over.
    QCOMPARE(count->shown_text(), QStringLiteral("3 of 12"));
  }

  void fieldsAndTogglesUseAMonospacedFont() {
    const auto bar = shown_bar(false);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{find_edit(*bar), toggle(*bar, "regex")}) {
      const QFontMetricsF metrics(widget->font());
      // The narrowest and widest of common letters take the same width only in a monospaced font.
      // QFontMetricsF compares the widths without rounding them to whole pixels.
      QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')),
               metrics.horizontalAdvance(QLatin1Char('W')));
    }
  }

  void themeReachesTheBarAtItsNextShow() {
    const auto bar = shown_bar(false);
    // Takes the colour from a painted image of the bar, at the middle of the field's frame. The
    // field is empty there, so no letter covers the background.
    const auto field_colour = [&bar] {
      const QImage image = bar->grab().toImage();
      QWidget* field = find_edit(*bar)->parentWidget();
      return image.pixelColor(field->geometry().center().x(), field->geometry().center().y());
    };
    const auto chrome_colour = [&bar] {
      // Three pixels from the left lies inside the margin of 14, where no control covers the bar's
      // own background.
      return bar->grab().toImage().pixelColor(3, bar->height() / 2);
    };
    QCOMPARE(field_colour(), ThemeManager::instance().tokens().bg);
    QCOMPARE(chrome_colour(), ThemeManager::instance().tokens().chrome2);

    bar->hide();
    ThemeManager::instance().setMode(ThemeMode::light);
    // Taken while the bar is hidden, then compared after a second theme change: a hidden bar keeps
    // its style sheet as it was.
    const QString stale = bar->styleSheet();
    ThemeManager::instance().setDirection(ThemeDirection::graphite);
    QCOMPARE(bar->styleSheet(), stale);
    bar->show();
    // Showing the bar applies the theme as it now stands, so the colours below must match the
    // tokens after both changes.
    QVERIFY(bar->styleSheet() != stale);
    QCOMPARE(field_colour(), ThemeManager::instance().tokens().bg);
    QCOMPARE(chrome_colour(), ThemeManager::instance().tokens().chrome2);
  }
};

KIV_APP_TEST_MAIN(FindBarTest)
#include "FindBarTest.moc"
