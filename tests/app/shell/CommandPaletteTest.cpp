// The command palette: what it collects from a menu bar, how it matches and
// ranks, and the overlay's keys, closing and geometry on a hand-built menu
// bar.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <memory>

#include "AppTest.h"
#include "app/shell/CommandPalette.h"

namespace kiv_app {

namespace {

QAction* add(QMenu* menu, const QString& text, const QString& name = {}) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  return action;
}

// File and Edit menus with a separator, a disabled and a hidden row, a
// submenu and the palette's own row.
struct SampleMenus {
  QMenuBar bar;
  QAction* disabled = nullptr;
  QAction* go_to_line = nullptr;

  SampleMenus() {
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menuFile"));
    add(file, QStringLiteral("&Open…"), QStringLiteral("open"));
    file->addSeparator();
    QMenu* encodings = file->addMenu(QStringLiteral("Reopen with &Encoding"));
    encodings->setObjectName(QStringLiteral("encodingMenu"));
    add(encodings, QStringLiteral("UTF-8"));
    disabled = add(file, QStringLiteral("&Revert"));
    disabled->setEnabled(false);
    add(file, QStringLiteral("Hidden"))->setVisible(false);
    // In menu text && is a literal ampersand and a single & marks the mnemonic, so the expected
    // label is "Save & Quit".
    add(file, QStringLiteral("Save && &Quit"));

    QMenu* edit = bar.addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("menuEdit"));
    go_to_line = add(edit, QStringLiteral("&Go to Line…"), QStringLiteral("goToLine"));
    go_to_line->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    add(edit, QStringLiteral("&Find…"), QStringLiteral("findInFiles"));
    add(edit, QStringLiteral("Re&place"), QStringLiteral("replace"));
    // Carries the palette's own object name; the expected list has no entry for it, though the row
    // is enabled and visible.
    add(edit, QStringLiteral("Command Palette"), QString(kCommandPaletteName));
  }
};

QStringList labels(const QList<Command>& commands) {
  QStringList result;
  for (const Command& command : commands) result << command.label;
  return result;
}

// A window holding a palette over a menu bar of `count` actions "Run 1" ...
struct PaletteHost {
  // Must be declared before elsewhere and palette: members initialise in declaration order and
  // both take it as parent, which also deletes them.
  QWidget window;
  QLineEdit* elsewhere = new QLineEdit(&window);
  CommandPalette* palette = new CommandPalette(&window);
  QMenuBar bar;
  QList<QAction*> actions;

  PaletteHost(int width, int count) {
    window.resize(width, 600);
    QMenu* menu = bar.addMenu(QStringLiteral("Run"));
    // The text counts from 1 and the list from 0, so actions[1] is "Task 2".
    for (int i = 1; i <= count; ++i) actions << menu->addAction(QStringLiteral("Task %1").arg(i));
    // A child that was not explicitly hidden would appear with its parent, so this has to come
    // before show().
    palette->hide();
    window.show();
    window.activateWindow();
  }

  QLineEdit* input() const { return palette->findChild<QLineEdit*>(QStringLiteral("cmdInput")); }
  QListWidget* list() const { return palette->findChild<QListWidget*>(QStringLiteral("cmdList")); }
  QWidget* panel() const { return palette->findChild<QWidget*>(QStringLiteral("cmdPanel")); }

  // Opens the palette and waits for the window to become active, because hasFocus() is true only
  // in an active window. Cases that send keys or move the focus check its result first.
  bool open() {
    palette->open_for(&bar);
    return QTest::qWaitForWindowActive(&window) && input()->hasFocus();
  }
};

}  // namespace

class CommandPaletteTest : public QObject {
  Q_OBJECT

 private slots:
  // Rows come out in menu order with the submenu's row in its place, and each label is prefixed by
  // its innermost menu's title, hence "Reopen with Encoding: UTF-8" without "File". The separator,
  // the disabled row and the hidden row are left out.
  void collectsTheEnabledVisibleRowsWithTheirMenuTitles() {
    SampleMenus menus;
    QList<Command> commands = collect_commands(&menus.bar);
    QCOMPARE(labels(commands), (QStringList{"File: Open…", "Reopen with Encoding: UTF-8", "File: Save & Quit",
                                            "Edit: Go to Line…", "Edit: Find…", "Edit: Replace"}));
    QCOMPARE(commands[0].glyph, CommandGlyph::Document);
    // UTF-8 sits below File, yet its direct menu is encodingMenu, not menuFile, so it gets the
    // general glyph.
    QCOMPARE(commands[1].glyph, CommandGlyph::Prompt);
    QCOMPARE(commands[3].glyph, CommandGlyph::Lines);
    QCOMPARE(commands[4].glyph, CommandGlyph::Find);
    QCOMPARE(commands[5].glyph, CommandGlyph::Find);
    // Shortcut text uses the platform's native form, so the expected value is built the same way
    // instead of spelled out.
    QCOMPARE(commands[3].shortcut, QKeySequence(QStringLiteral("Ctrl+G")).toString(QKeySequence::NativeText));
    QVERIFY(commands[0].shortcut.isEmpty());
    QCOMPARE(commands[3].action.data(), menus.go_to_line);

    menus.disabled->setEnabled(true);
    commands = collect_commands(&menus.bar);
    QVERIFY(labels(commands).contains(QStringLiteral("File: Revert")));
    QVERIFY(collect_commands(nullptr).isEmpty());
  }

  void glyphsFollowTheObjectNames_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<CommandGlyph>("glyph");
    // The action name wins over the menu: menuFile alone would give Document, as the save row
    // shows.
    QTest::newRow("go to line") << "goToLine" << "menuFile" << CommandGlyph::Lines;
    QTest::newRow("find anywhere in the name") << "findNext" << "menuEdit" << CommandGlyph::Find;
    QTest::newRow("find is case-sensitive") << "Findings" << "menuEdit" << CommandGlyph::Prompt;
    QTest::newRow("replace") << "replace" << "menuEdit" << CommandGlyph::Find;
    QTest::newRow("file menu") << "save" << "menuFile" << CommandGlyph::Document;
    QTest::newRow("other") << "" << "menuView" << CommandGlyph::Prompt;
  }
  void glyphsFollowTheObjectNames() {
    QFETCH(QString, action);
    QFETCH(QString, menu);
    QFETCH(CommandGlyph, glyph);
    QCOMPARE(glyph_for(action, menu), glyph);
  }

  // The expected scores fit 1 point per matched character, 10 more at the start of the text or
  // after a separator, and 5 more when it directly follows the previous match. "sa" on "Save"
  // gives 11 + 6 = 17; "gtl" hits three word starts, 3 x 11 = 33; "ac" on "abc" gives 11 + 1 = 12.
  void fuzzyMatchScoresWordStartsAndRuns_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<int>("score");
    QTest::newRow("start and run") << "sa" << "Save" << true << QList<int>{0, 1} << 17;
    QTest::newRow("order matters") << "as" << "Save" << false << QList<int>{} << 0;
    QTest::newRow("greedy, no backtracking") << "of" << "File: Open…" << false << QList<int>{} << 0;
    QTest::newRow("word starts") << "gtl" << "Edit: Go to Line…" << true << QList<int>{6, 9, 12} << 33;
    QTest::newRow("upper-case query") << "SA" << "save" << true << QList<int>{0, 1} << 17;
    QTest::newRow("after a parenthesis") << "b" << "a(b" << true << QList<int>{2} << 11;
    QTest::newRow("after a dash") << "b" << "a-b" << true << QList<int>{2} << 11;
    QTest::newRow("after a slash") << "b" << "a/b" << true << QList<int>{2} << 11;
    QTest::newRow("after a dot") << "b" << "a.b" << true << QList<int>{2} << 11;
    QTest::newRow("inside a word") << "b" << "ab" << true << QList<int>{1} << 1;
    QTest::newRow("a broken run") << "ac" << "abc" << true << QList<int>{0, 2} << 12;
    // An empty query is a match with score 0, unlike the failing rows, which return no value at
    // all.
    QTest::newRow("empty query") << "" << "Save" << true << QList<int>{} << 0;
    QTest::newRow("query longer than text") << "saves" << "Save" << false << QList<int>{} << 0;
  }
  void fuzzyMatchScoresWordStartsAndRuns() {
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QFETCH(QList<int>, positions);
    QFETCH(int, score);
    const std::optional<FuzzyMatch> match = fuzzy_match(query, text);
    QCOMPARE(match.has_value(), matches);
    // Positions and score exist only on a match, so the table's fillers in failing rows are not
    // compared.
    if (!match) return;
    QCOMPARE(match->positions, positions);
    QCOMPARE(match->score, score);
  }

  // Ab and ab tie at 11 + 6 and keep their input order, while Xab, first in the input, drops to
  // last because its a is inside a word: 1 + 6 = 7. zzz does not match and is dropped.
  void filteringRanksByScoreAndKeepsMenuOrderForTies() {
    QList<Command> commands;
    for (const char* label : {"Xab", "Ab", "Alpha Beta", "ab", "zzz"}) commands.append({nullptr, label});
    // Alpha Beta 22, Ab 17, ab 17, Xab 7.
    QCOMPARE(labels(filter_commands(commands, QStringLiteral("ab"))), (QStringList{"Alpha Beta", "Ab", "ab", "Xab"}));
    QCOMPARE(filter_commands(commands, QStringLiteral("ab")).at(0).positions, (QList<int>{0, 6}));
    QCOMPARE(labels(filter_commands(commands, QString())), labels(commands));
  }

  // Keys go to the input field, which has the focus, while the list's current row moves. With 3
  // rows, Up from row 0 lands on row 2 and Down from there returns to 0.
  void arrowsWrapAtBothEnds() {
    PaletteHost host(800, 3);
    QVERIFY(host.open());
    QCOMPARE(host.list()->currentRow(), 0);
    QTest::keyClick(host.input(), Qt::Key_Up);
    QCOMPARE(host.list()->currentRow(), 2);
    QTest::keyClick(host.input(), Qt::Key_Down);
    QCOMPARE(host.list()->currentRow(), 0);
    QTest::keyClick(host.input(), Qt::Key_Down);
    QCOMPARE(host.list()->currentRow(), 1);
  }

  void returnHidesThenTriggersTheSelectedActionOnce() {
    PaletteHost host(800, 3);
    QSignalSpy closed(host.palette, &CommandPalette::closed);
    int triggered = 0;
    // The order is checked inside the handler, since afterwards the hidden palette and the closed
    // count would look the same whether the action ran first or last. The counter goes up before
    // the checks because a failing QVERIFY returns from the lambda.
    connect(host.actions[1], &QAction::triggered, this, [&] {
      ++triggered;
      QVERIFY(!host.palette->isVisible());
      QCOMPARE(closed.count(), 1);
    });
    QVERIFY(host.open());
    QTest::keyClicks(host.input(), QStringLiteral("task 2"));
    QCOMPARE(host.list()->count(), 1);
    QTest::keyClick(host.input(), Qt::Key_Return);
    QCOMPARE(triggered, 1);
    QCOMPARE(closed.count(), 1);
  }

  void returnWithoutResultsKeepsThePaletteOpen() {
    PaletteHost host(800, 3);
    QSignalSpy closed(host.palette, &CommandPalette::closed);
    QVERIFY(host.open());
    QTest::keyClicks(host.input(), QStringLiteral("qqq"));
    QCOMPARE(host.list()->count(), 0);
    QTest::keyClick(host.input(), Qt::Key_Enter);
    QVERIFY(host.palette->isVisible());
    QCOMPARE(closed.count(), 0);
  }

  void eachWayOfLeavingEmitsClosedOnce_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("escape") << 0;
    QTest::newRow("press outside the panel") << 1;
    QTest::newRow("focus loss") << 2;
    QTest::newRow("dismiss") << 3;
  }
  void eachWayOfLeavingEmitsClosedOnce() {
    QFETCH(int, way);
    PaletteHost host(800, 3);
    QSignalSpy closed(host.palette, &CommandPalette::closed);
    QVERIFY(host.open());
    if (way == 0) QTest::keyClick(host.input(), Qt::Key_Escape);
    // The panel starts 64 pixels down, so this point is on the overlay above it.
    if (way == 1) QTest::mouseClick(host.palette, Qt::LeftButton, {}, QPoint(5, 5));
    if (way == 2) host.elsewhere->setFocus(Qt::MouseFocusReason);
    if (way == 3) host.palette->dismiss();
    QVERIFY(!host.palette->isVisible());
    // A second dismissal while hidden must not emit closed again, hence the count of 1 below.
    host.palette->dismiss();
    QCOMPARE(closed.count(), 1);

    // The next opening starts over: no query, every command, closed again once.
    QVERIFY(host.open());
    QVERIFY(host.input()->text().isEmpty());
    QCOMPARE(host.list()->count(), 3);
    QTest::keyClick(host.input(), Qt::Key_Escape);
    QCOMPARE(closed.count(), 2);
  }

  void aPressInsideThePanelKeepsItOpen() {
    PaletteHost host(800, 3);
    QVERIFY(host.open());
    // Sent to the palette itself, not to the panel, so the palette has to tell inside from outside
    // by the position.
    QTest::mouseClick(host.palette, Qt::LeftButton, {}, host.panel()->geometry().topLeft() + QPoint(3, 3));
    QVERIFY(host.palette->isVisible());
  }

  // The expected width is the window's less 32, held between 320 and 580, and centred: 500 gives
  // 468 at x 16, 300 gives 320 at x -10, 1000 gives 580 at x 210. A row is 34 high and the list
  // shows 1 to 10 of them; the panel adds 64, so 3 rows make 102 and 166.
  void thePanelIsClampedAndTheListShowsAtMostTenRows_data() {
    QTest::addColumn<int>("window_width");
    QTest::addColumn<int>("count");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<int>("list_height");
    QTest::newRow("narrow window") << 300 << 3 << QRect(-10, 64, 320, 166) << 102;
    QTest::newRow("wide window, 15 results") << 1000 << 15 << QRect(210, 64, 580, 404) << 340;
    QTest::newRow("no results still one row") << 500 << 0 << QRect(16, 64, 468, 98) << 34;
  }
  void thePanelIsClampedAndTheListShowsAtMostTenRows() {
    QFETCH(int, window_width);
    QFETCH(int, count);
    QFETCH(QRect, panel);
    QFETCH(int, list_height);
    PaletteHost host(window_width, count);
    host.palette->open_for(&host.bar);
    QCOMPARE(host.palette->geometry(), QRect(0, 0, window_width, 600));
    QCOMPARE(host.panel()->geometry(), panel);
    QTRY_COMPARE(host.list()->height(), list_height);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::CommandPaletteTest)
#include "CommandPaletteTest.moc"
