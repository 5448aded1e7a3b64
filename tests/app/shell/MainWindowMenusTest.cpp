// The main window's menu bar: its rows and keys, that each key reaches its
// action from the text view (offscreen and, through a second run, on X11),
// the appearance and view settings, the help entries, the About box, and
// the encoding and line-ending commands on real files.
#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "AppTest.h"
#include "PlainTab.h"
#include "app/editor/EditorWidget.h"
#include "app/find/FindBar.h"
#include "app/help/HelpTarget.h"
#include "app/io/FsPath.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/AboutBox.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/tabs/DocumentTab.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/theme/ThemeManager.h"
#include "app/view/TextView.h"
#include "app/widgets/EditorStatusBar.h"
#include "editor/document/Document.h"
#include "tests/app/editor/EditorTabTestSupport.h"

namespace kiv_app {

using editor::encoding::TextEncoding;
using editor_tab_test::sparse_file;
using editor_tab_test::write_file;

namespace {

// A tab that is no text tab, with a Ctrl+G of its own (a PDF tab's go to
// page).
class OtherTab : public kiv_app_test::PlainTab {
 public:
  // The shortcut context limits this key to times when the focus is in this tab or a child of it.
  // It deliberately equals the window's Go to Line key, so both can claim the same press unless
  // one of them is disabled.
  OtherTab() {
    own_key = new QAction(this);
    own_key->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    own_key->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // An action's shortcut works only once the action is attached to a widget; having the tab as
    // its parent is not enough.
    addAction(own_key);
    setFocusPolicy(Qt::StrongFocus);
  }

  QAction* own_key = nullptr;
};

// Every action under `menu`, submenus' own actions included, in menu order.
void collect_actions(const QMenu* menu, QList<QAction*>& out) {
  // Depth first: a submenu's own action goes in before the rows below it, so a menu holding x and
  // a submenu with y gives x, the submenu's action, y. Separators are actions too and are
  // collected with the rest.
  for (QAction* action : menu->actions()) {
    out << action;
    if (action->menu() != nullptr) collect_actions(action->menu(), out);
  }
}

// One line per row: "<menu>/<text>", "-" for a separator, "<text>>" for a
// submenu, "#<object name>" when it has one.
void walk(const QMenu* menu, const QString& prefix, QStringList& out) {
  // Each level passes its own path down as the prefix. Under "&Edit/" the encoding submenu gives
  // "&Edit/Encod&ing> #encodingMenu", and its rows then start with "&Edit/Encod&ing/".
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      out << prefix + QStringLiteral("-");
      continue;
    }
    QString row = prefix + action->text();
    // For a submenu the name is read from the QMenu, not from the action that opens it, because
    // the two are separate objects with separate object names.
    const QString name = action->menu() != nullptr ? action->menu()->objectName() : action->objectName();
    if (action->menu() != nullptr) row += QLatin1Char('>');
    if (!name.isEmpty()) row += QStringLiteral(" #") + name;
    out << row;
    // The appearance submenu is listed but not entered: its rows depend on the current theme and
    // scheme, and they have a test of their own.
    if (action->menu() != nullptr && !action->text().startsWith(QStringLiteral("&Appearance")))
      walk(action->menu(), prefix + action->text() + QLatin1Char('/'), out);
  }
}

// Compared as a whole list, so a row added, moved or renamed in the menus, or a separator shifted,
// must be repeated here. The text must match to the character: "..." and "…" are different
// strings, and the ampersands count.
const QStringList kExpectedRows = {
    "&File> #menuFile", "&File/&New", "&File/&Open File...", "&File/Open &Folder...", "&File/Open &Recent>",
    "&File/&Project> #menuProject", "&File/&Project/&New Project…", "&File/&Project/&Open Project…",
    "&File/&Project/&Recent Projects>", "&File/&Project/-", "&File/&Project/&Close Project",
    "&File/&Project/Close O&ther Projects", "&File/&Project/Close &All Projects", "&File/&Project/Rena&me Project…",
    "&File/&Project/-", "&File/&Project/Re&build Content Index", "&File/-", "&File/&Save", "&File/Save &As...",
    "&File/-", "&File/Export to PDF…", "&File/-", "&File/File &Associations…", "&File/-", "&File/&New Window",
    "&File/-", "&File/E&xit",
    "&Edit> #menuEdit", "&Edit/&Undo", "&Edit/&Redo", "&Edit/-", "&Edit/Cu&t", "&Edit/&Copy", "&Edit/&Paste",
    "&Edit/-", "&Edit/Select &All", "&Edit/-", "&Edit/&Find... #find", "&Edit/Find &Next #findNext",
    "&Edit/Find Pre&vious #findPrev", "&Edit/Next &Occurrence", "&Edit/Previous O&ccurrence",
    "&Edit/Go to Next Change #nextChange", "&Edit/Go to Previous Change #prevChange", "&Edit/Toggle &Fold",
    "&Edit/Go to &Matching Bracket #goToMatchingBracket", "&Edit/&Expand Selection #expandSelection",
    "&Edit/Shrin&k Selection #shrinkSelection", "&Edit/Select &Line #selectLine",
    "&Edit/Find in &Files... #findInFiles", "&Edit/&Replace... #replace", "&Edit/Go to &Line… #goToLine",
    "&Edit/Line Separators>", "&Edit/Line Separators/Windows (CRLF)", "&Edit/Line Separators/Unix (LF)",
    "&Edit/Line Separators/Mac (CR)", "&Edit/Encod&ing> #encodingMenu", "&Edit/Encod&ing/UTF-8",
    "&Edit/Encod&ing/UTF-8 with BOM", "&Edit/Encod&ing/UTF-16 LE", "&Edit/Encod&ing/UTF-16 BE",
    "&Edit/Encod&ing/Windows-1251", "&Edit/Encod&ing/CP866", "&Edit/Encod&ing/Windows-1252", "&Edit/Encod&ing/-",
    "&Edit/Encod&ing/&Reopen with Encoding>", "&Edit/Encod&ing/&Reopen with Encoding/UTF-8",
    "&Edit/Encod&ing/&Reopen with Encoding/UTF-8 with BOM", "&Edit/Encod&ing/&Reopen with Encoding/UTF-16 LE",
    "&Edit/Encod&ing/&Reopen with Encoding/UTF-16 BE", "&Edit/Encod&ing/&Reopen with Encoding/Windows-1251",
    "&Edit/Encod&ing/&Reopen with Encoding/CP866", "&Edit/Encod&ing/&Reopen with Encoding/Windows-1252",
    "&View> #menuView", "&View/Toggle &Side Bar", "&View/Command &Palette… #commandPalette",
    "&View/Settings #openSettings", "&View/&Source Control", "&View/&Preview", "&View/Show LSP Diagnostics",
    "&View/Ligatures", "&View/Refresh UE clangd Config", "&View/Wrap Indent>", "&View/Wrap Indent/None",
    "&View/Wrap Indent/Same as Line", "&View/Wrap Indent/Deep", "&View/&Appearance>", "&Help> #menuHelp",
    "&Help/Kiv &Help #openHelp", "&Help/&Keyboard Shortcuts", "&Help/&Troubleshooting", "&Help/-", "&Help/&About",
};

// Answers every modal dialog with `answer` and records its title and text.
struct Answers {
  // The installed function captures this object, so it must stay in place for as long as it is the
  // answerer. Initialising `previous` is what installs it, and as that member is declared last,
  // both lists already exist by then.
  explicit Answers(std::function<int(QDialog&)> answer = [](QDialog&) { return int(QMessageBox::Cancel); })
      : previous(modal::set_answerer([this, answer](QDialog& dialog) {
          titles << dialog.windowTitle();
          // Only message boxes have a text to record, so for other kinds of dialog `titles` grows
          // while `texts` does not.
          if (auto* box = qobject_cast<QMessageBox*>(&dialog)) texts << box->text();
          return answer(dialog);
        })) {}
  // Puts back the answerer that was there before, so nested uses must end in the reverse order of
  // their start; scopes take care of that.
  ~Answers() { modal::set_answerer(previous); }

  QStringList titles;
  QStringList texts;
  modal::Answerer previous;
};

// The document's text is read as UTF-8 whatever encoding the file has on disk, so tests can
// compare it with ordinary literals.
QString whole_text(const EditorWidget& tab) { return QString::fromStdString(editor_tab_test::text_of(tab)); }

}  // namespace

// Qt Test calls init() before and cleanup() after every test function, and once per row for those
// with a _data function, so each case has its own window and folder. ThemeManager and
// SettingsStore are reached through instance() and outlive a single case.
class MainWindowMenusTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<QTemporaryDir> dir;

  // Walks the menus anew on each call, so rows of a menu rebuilt in between are the current ones.
  // The entries of the menu bar itself are not in the list, only what lies below them.
  QList<QAction*> all_actions() const {
    QList<QAction*> actions;
    for (QAction* top : window->menuBar()->actions()) {
      if (top->menu() != nullptr) collect_actions(top->menu(), actions);
    }
    return actions;
  }

  // Matches the full text, ampersand included, and returns the first hit in menu order: "UTF-8"
  // finds the conversion row, which comes before the row of the same name under Reopen with
  // Encoding. Without a match the result is null, and callers use it unchecked.
  QAction* action(const QString& text) const {
    for (QAction* candidate : all_actions()) {
      if (candidate->text() == text) return candidate;
    }
    return nullptr;
  }

  // An empty path gives an untitled tab. The window's own signal connections are not made here, so
  // tests that look at the title, the tab text or the status bar after a change use
  // add_wired_tab().
  EditorWidget* add_tab(const QString& path, std::optional<TextEncoding> encoding = std::nullopt) {
    return editor_tab_test::add_text_tab(*window->tabs, MainWindow::plugin_manager(), path, encoding);
  }
  // Wired as the window wires the tabs it opens: the tab's signals reach the
  // window (and its recovery keeper).
  EditorWidget* add_wired_tab(const QString& path, std::optional<TextEncoding> encoding = std::nullopt) {
    EditorWidget* tab = add_tab(path, encoding);
    // A failed open is passed on as null, so that the calling test reports it instead of crashing
    // here.
    if (tab != nullptr) window->connect_editor_signals(tab);
    return tab;
  }
  // The status bar's segments as they are painted.
  QStringList segment_texts() const {
    QStringList texts;
    for (const EditorStatusBar::Seg& segment : window->status_segments->build_segments()) texts << segment.text;
    return texts;
  }

 private slots:
  // The settings are cleared before the window is built because the window reads them during
  // construction; the other way round, values left by an earlier test would decide its check
  // marks.
  void init() {
    QSettings().clear();
    dir = std::make_unique<QTemporaryDir>();
    // When a check fails inside init(), Qt Test skips the test function, so no test runs without a
    // folder.
    QVERIFY(dir->isValid());
    window = std::make_unique<MainWindow>();
  }

  // The window goes first, so that the tabs let go of their files before the folder holding them
  // is deleted. Left to the member order, destruction would run the other way.
  void cleanup() {
    window.reset();
    dir.reset();
  }

  void theMenuBarHoldsEveryRowInOrder() {
    QStringList rows;
    for (const QAction* top : window->menuBar()->actions()) {
      // walk() writes only the rows below a menu, so the row of the top-level menu is made here.
      // Every entry of the menu bar must therefore have a menu.
      rows << top->text() + QStringLiteral("> #") + top->menu()->objectName();
      walk(top->menu(), top->text() + QLatin1Char('/'), rows);
    }
    QCOMPARE(rows, kExpectedRows);
  }

  // Looks at all rows, enabled or not: two actions may not share a key even if they are never
  // enabled together. Several keys on one action are fine.
  void eachKeyIsBoundOnceAndTheRowsHoldTheirOwn() {
    QHash<QKeySequence, QString> owner;
    for (const QAction* candidate : all_actions()) {
      for (const QKeySequence& key : candidate->shortcuts()) {
        QVERIFY2(!owner.contains(key), qPrintable(key.toString() + " on " + owner.value(key) + " and " +
                                                  candidate->text()));
        owner.insert(key, candidate->text());
      }
    }
    // The plain literals become QString as UTF-8, which is why the "…" in a row's text still
    // matches.
    const auto keys = [&](const QString& text) { return action(text)->shortcuts(); };
    // Asking only whether the key is among the row's keys leaves room for further ones. The exact
    // lists for Ctrl+G and Ctrl+Shift+G below allow no second key.
    QVERIFY(keys("Find &Next").contains(QKeySequence(Qt::Key_F3)));
    QVERIFY(keys("Find Pre&vious").contains(QKeySequence(Qt::SHIFT | Qt::Key_F3)));
    QCOMPARE(keys("Go to &Line…"), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+G"))});
    QCOMPARE(keys("&Source Control"), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+G"))});
    // value(0) gives an empty key sequence for a row without keys, so the comparison fails with a
    // message instead of reading past the end of the list.
    QCOMPARE(keys("&Expand Selection").value(0), QKeySequence(QString(EditorWidget::kExpandSelectionShortcut)));
    QCOMPARE(keys("Shrin&k Selection").value(0), QKeySequence(QString(EditorWidget::kShrinkSelectionShortcut)));
    QCOMPARE(keys("Select &Line").value(0), QKeySequence(QString(EditorWidget::kSelectLineShortcut)));
    QCOMPARE(keys("Settings").value(0), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Where the platform binds nothing, the fallback.
    for (const char* text : {"Save &As...", "&Replace...", "E&xit", "&Undo", "&Copy", "&Find..."})
      QVERIFY2(!keys(QString::fromUtf8(text)).isEmpty(), text);
  }

  // Sends real key presses to the text view and watches all actions at once, so it catches a key
  // that the view swallows as well as one that fires the wrong row. The window must be active and
  // the view focused first, or window shortcuts would not be considered.
  void eachKeyOfAnEnabledActionFiresItOnceFromTheTextView() {
    const QString path = write_file(*dir, QStringLiteral("notes.md"), "# Notes\n\nSome (text) here.\n");
    EditorWidget* tab = add_tab(path);
    QVERIFY(tab);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    tab->view()->setFocus();
    QTRY_VERIFY(tab->view()->hasFocus());

    // When two enabled actions share a key, Qt prints this warning and triggers neither. Failing
    // on the warning names the real cause rather than just a count of zero.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous shortcut overload")));
    const QList<QAction*> actions = all_actions();
    // Only the keys are under test here: the actions do nothing.
    for (QAction* candidate : actions) disconnect(candidate, nullptr, window.get(), nullptr);
    // Spies cannot be copied or moved, hence the pointers. spies[i] belongs to actions[i], and the
    // counts below rely on that. They are created after the disconnect, which leaves them
    // untouched.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* candidate : actions) spies.push_back(std::make_unique<QSignalSpy>(candidate, &QAction::triggered));

    // Counts the presses so that the test cannot pass by sending none, for example when all
    // actions are disabled.
    int keys_sent = 0;
    for (qsizetype i = 0; i < actions.size(); ++i) {
      QAction* candidate = actions[i];
      // Disabled actions ignore their keys, so there is nothing to expect from them. The quit
      // action is left out because only connections to the window were cut above, and a quit may
      // be wired elsewhere.
      if (!candidate->isEnabled() || candidate->menuRole() == QAction::QuitRole) continue;
      for (const QKeySequence& key : candidate->shortcuts()) {
        // Cleared before each press, not each action: an action with two keys would otherwise show
        // a count of 2 after its second one.
        for (auto& spy : spies) spy->clear();
        QTest::keySequence(tab->view(), key);
        ++keys_sent;
        for (qsizetype j = 0; j < actions.size(); ++j) {
          // The action under test must have fired once and each of the others not at all. For i =
          // 3 that means a count of 1 at j = 3 and 0 everywhere else.
          QVERIFY2(spies[j]->count() == (i == j ? 1 : 0),
                   qPrintable(key.toString() + " fired " + actions[j]->text() + " " +
                              QString::number(spies[j]->count()) + " times; meant for " + candidate->text()));
        }
      }
    }
    QVERIFY(keys_sent > 10);
  }

  void theEditRowsReachTheTextTab() {
    EditorWidget* tab = add_tab(write_file(*dir, "rows.txt", "one two\none two\n"));
    QVERIFY(tab);
    action(QStringLiteral("&Find..."))->trigger();
    // The window is not shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the bar would show if the tab did.
    QVERIFY(tab->find_bar()->isVisibleTo(tab));
    tab->find_and_highlight("two");
    // The two matches start at offsets 4 and 12. The wait allows for a search that does not finish
    // within the call.
    QTRY_VERIFY(tab->matches().size() == 2);
    const auto primary = [&] { return tab->view()->carets().carets.front().position; };
    action(QStringLiteral("Find &Next"))->trigger();
    // The first position is only remembered, not compared with a number. The test then asks that a
    // second step moves away from it and that one step back returns to it, so it does not depend
    // on where the search starts.
    const std::uint64_t first = primary();
    action(QStringLiteral("Find &Next"))->trigger();
    QVERIFY(primary() != first);
    action(QStringLiteral("Find Pre&vious"))->trigger();
    QCOMPARE(primary(), first);

    tab->jump_to_line(0);
    action(QStringLiteral("Select &Line"))->trigger();
    QVERIFY(tab->has_selection());
  }

  // With a tab that is not a text tab in front, Ctrl+G must reach that tab alone. This holds
  // because the window disables its text actions, which the last line checks for each of them.
  void anotherTabsOwnKeyIsNotTakenByTextActions() {
    auto* other = new OtherTab;
    window->tabs->addTab(other, QStringLiteral("page"));
    window->tabs->setCurrentWidget(other);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous shortcut overload")));

    // Both owners of the key are watched: one count shows that the tab got the press, the other
    // that the window's row did not get it as well.
    QSignalSpy own(other->own_key, &QAction::triggered);
    QSignalSpy go_to_line(action(QStringLiteral("Go to &Line…")), &QAction::triggered);
    QTest::keySequence(other, QKeySequence(QStringLiteral("Ctrl+G")));
    QCOMPARE(own.count(), 1);
    QCOMPARE(go_to_line.count(), 0);
    for (QAction* text_action : window->text_actions) QVERIFY2(!text_action->isEnabled(), qPrintable(text_action->text()));
  }

  void theAppearanceMenuListsThemesAndTheCurrentThemesSchemes() {
    ThemeManager& themes = ThemeManager::instance();
    themes.setTheme(QString(kSlateThemeId));
    themes.setScheme(QStringLiteral("dark"));
    // Rebuilt by hand so that the first comparison can be made at once. After later theme changes
    // the menu is updated by the window itself, and the comparisons wait for it.
    window->rebuild_appearance_menu();
    // Marks a checked row with a star. The menu holds the themes, a separator, then the schemes of
    // the current theme, so row 0 is Slate, 2 the separator and 3 Light.
    const auto texts = [&] {
      QStringList out;
      for (const QAction* row : window->appearance_menu->actions())
        out << (row->isSeparator() ? QStringLiteral("-") : row->text() + (row->isChecked() ? "*" : ""));
      return out;
    };
    QCOMPARE(texts(), (QStringList{"Slate*", "Graphite", "-", "Light", "Dark*"}));

    themes.setTheme(QString(kGraphiteThemeId));
    QTRY_COMPARE(texts(), (QStringList{"Slate", "Graphite*", "-", "Light", "Dark*"}));
    // Rows are fetched by position at each step rather than kept in a variable, since a rebuild in
    // between may have replaced them.
    window->appearance_menu->actions().at(3)->trigger();
    QCOMPARE(themes.schemeId(), QStringLiteral("light"));
    QTRY_COMPARE(texts(), (QStringList{"Slate", "Graphite*", "-", "Light*", "Dark"}));
    window->appearance_menu->actions().at(0)->trigger();
    QCOMPARE(themes.themeId(), QString(kSlateThemeId));
  }

  void theViewTogglesReadTheirSettingsOnceAndStoreTriggers_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("checked");  // index in the group
    QTest::newRow("none") << "none" << 0;
    QTest::newRow("same") << "same" << 1;
    QTest::newRow("deep") << "deep" << 2;
    // The views wrap any other text as None.
    QTest::newRow("capitalised") << "Deep" << 0;
  }

  void theViewTogglesReadTheirSettingsOnceAndStoreTriggers() {
    QFETCH(QString, stored);
    QFETCH(int, checked);
    SettingsStore& store = SettingsStore::instance();
    store.setValue(settings::kEditorWrapIndent, stored);
    // The two switches start from opposite values, ligatures on and diagnostics off, so neither
    // check can pass on a fixed default and each trigger below has to change what is stored.
    store.setValue(settings::kEditorLigatures, true);
    store.setValue(settings::kLspEnabled, false);
    // The values must be stored before this second window is built, since its constructor reads
    // them. The new window is complete before the assignment destroys the old one, so for a moment
    // both exist.
    window = std::make_unique<MainWindow>();

    const QList<QAction*> wrap = window->wrap_indent_group->actions();
    // Checks every item, not just the expected one, so two check marks at once would fail as well.
    for (int i = 0; i < wrap.size(); ++i) QCOMPARE(wrap[i]->isChecked(), i == checked);
    QVERIFY(action(QStringLiteral("Ligatures"))->isChecked());
    QVERIFY(!action(QStringLiteral("Show LSP Diagnostics"))->isChecked());

    window->wrap_same_action->trigger();
    QCOMPARE(store.value(settings::kEditorWrapIndent).toString(), QStringLiteral("same"));
    action(QStringLiteral("Ligatures"))->trigger();
    QCOMPARE(store.value(settings::kEditorLigatures).toBool(), false);
    action(QStringLiteral("Show LSP Diagnostics"))->trigger();
    QCOMPARE(store.value(settings::kLspEnabled).toBool(), true);
  }

  // A change made elsewhere (the settings page, another window) moves the
  // check mark, to the mode the views then wrap with.
  void theWrapIndentItemsFollowTheStoredMode() {
    SettingsStore& store = SettingsStore::instance();
    const QList<QAction*> wrap = window->wrap_indent_group->actions();
    // Each step moves the mark to another item than the step before: 2, 0, 1, 0, 1. "unknown"
    // follows "deep", so falling back to None is a visible move, and the final "same" leaves the
    // mark away from None for the reset below.
    const std::pair<QString, int> steps[] = {{"deep", 2}, {"unknown", 0}, {"same", 1}, {"none", 0}, {"same", 1}};
    for (const auto& [stored, checked] : steps) {
      store.setValue(settings::kEditorWrapIndent, stored);
      // Compared without waiting: the mark has to have moved by the time setValue() returns.
      for (int i = 0; i < wrap.size(); ++i) QVERIFY2(wrap[i]->isChecked() == (i == checked), qPrintable(stored));
    }
    // Removing the stored value brings back the default, which is None, and the mark has to follow
    // that too.
    store.reset_key(settings::kEditorWrapIndent);
    QVERIFY(window->wrap_none_action->isChecked());
  }

  // The lookup starts at the given widget and climbs its parents until one carries a usable
  // context. With none on the way, or with no widget at all, the result is an empty target.
  void theHelpContextIsTheNearestTwoStrings() {
    QWidget parent;
    auto* panel = new QWidget(&parent);
    auto* inner = new QWidget(panel);
    QCOMPARE(help::context_of(inner), help::HelpTarget{});
    help::set_context(&parent, help::kFindLink);
    QCOMPARE(help::context_of(inner), help::kFindLink);
    // The panel is nearer to `inner` than the parent is, but three strings make no context, so the
    // search passes over it and still finds the parent's.
    panel->setProperty(help::kHelpContextProperty, QStringList{"a", "b", "c"});
    QCOMPARE(help::context_of(inner), help::kFindLink);
    // A list of variants holding two strings counts just like a string list, and now the nearer
    // widget wins over the parent.
    panel->setProperty(help::kHelpContextProperty, QVariantList{QStringLiteral("x/y"), QStringLiteral("z")});
    QCOMPARE(help::context_of(inner), (help::HelpTarget{"x/y", "z"}));
    QCOMPARE(help::context_of(nullptr), help::HelpTarget{});

    // F1 asks for the focus widget's context.
    help::set_context(window->tabs, help::kBigFileLink);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->tabs->setFocus();
    QTRY_VERIFY(window->tabs->hasFocus());
    QSignalSpy help_spy(window.get(), &MainWindow::helpRequested);
    QTest::keyClick(window->tabs, Qt::Key_F1);
    QCOMPARE(help_spy.count(), 1);
    QCOMPARE(help_spy.at(0).at(0).value<help::HelpTarget>(), help::kBigFileLink);
    // The help entry goes through the same signal as F1, but with a fixed target that does not
    // depend on the focus. It is the second emission, hence index 1.
    action(QStringLiteral("&Keyboard Shortcuts"))->trigger();
    QCOMPARE(help_spy.at(1).at(0).value<help::HelpTarget>(), help::kShortcutsLink);
  }

  void theAboutBoxShowsTheVersionsAndOpensEachTarget_data() {
    QTest::addColumn<int>("button");  // index among the box's buttons, in order
    QTest::addColumn<QString>("target");
    const QString folder = AboutBox::legal_folder();
    // Built from the same folder and file name constants as the box uses, so the row tests which
    // document a button opens, not where the documents are installed.
    QTest::newRow("notices") << 0 << QUrl::fromLocalFile(folder + "/" + AboutBox::kThirdPartyNotices).toString();
    QTest::newRow("lgpl") << 1 << QUrl::fromLocalFile(folder + "/" + AboutBox::kLgplCompliance).toString();
    QTest::newRow("qt sources") << 2 << AboutBox::qt_source_address();
    // Closing the box opens nothing, which an empty target stands for.
    QTest::newRow("close") << 3 << QString();
  }

  void theAboutBoxShowsTheVersionsAndOpensEachTarget() {
    QFETCH(int, button);
    QFETCH(QString, target);
    const QString qt_version = QString::fromLatin1(qVersion());
    // section('.', 0, 1) keeps the first two parts of the version, so a version a.b.c is looked
    // for in the folder a.b/a.b.c.
    QCOMPARE(AboutBox::qt_source_address(), "https://download.qt.io/archive/qt/" +
                                                qt_version.section('.', 0, 1) + "/" + qt_version + "/single/");
    QStringList opened;
    // Takes the place of the real opener, so that no browser or viewer starts during the test. It
    // writes to a local list, so it must be replaced again before this function returns; no check
    // that could return early stands in between.
    const AboutBox::UrlOpener previous = AboutBox::set_url_opener([&](const QUrl& url) {
      opened << url.toString();
      return true;
    });
    QStringList buttons;
    QString default_button;
    QString informative;
    // Runs while the About box would be waiting for the user: it notes what the box shows, then
    // presses the button this row is about.
    Answers answers([&](QDialog& dialog) {
      auto& box = static_cast<QMessageBox&>(dialog);
      // The action buttons in the order they were added, then the rest.
      QList<QAbstractButton*> ordered;
      // The box may return its buttons in another order than they were added between the groups,
      // so two passes put the action buttons at 0 to 2 and Close at 3, matching the indexes in the
      // data rows.
      for (QAbstractButton* candidate : box.buttons())
        if (box.buttonRole(candidate) == QMessageBox::ActionRole) ordered << candidate;
      for (QAbstractButton* candidate : box.buttons())
        if (box.buttonRole(candidate) != QMessageBox::ActionRole) ordered << candidate;
      for (QAbstractButton* candidate : ordered)
        buttons << (box.standardButton(candidate) == QMessageBox::Close ? QStringLiteral("[Close]") : candidate->text());
      default_button = box.standardButton(box.defaultButton()) == QMessageBox::Close ? QStringLiteral("[Close]")
                                                                                    : box.defaultButton()->text();
      informative = box.informativeText();
      // The choice is made by a click on the box itself; the 0 returned afterwards is
      // QMessageBox::NoButton and names no choice.
      ordered.at(button)->click();
      return 0;
    });
    window->on_action_about();
    AboutBox::set_url_opener(previous);

    QCOMPARE(answers.titles, QStringList{"About Kiv"});
    QVERIFY(answers.texts.value(0).contains(QStringLiteral("1.4.3")));
    QVERIFY(answers.texts.value(0).contains(QString::fromUtf8(AboutBox::kMakerLine)));
    QCOMPARE(buttons, (QStringList{"Third-Party Notices…", "LGPL Compliance…", "Qt Sources", "[Close]"}));
    QCOMPARE(default_button, QStringLiteral("[Close]"));
    QVERIFY2(informative.startsWith("This program uses the Qt toolkit " + qt_version + " under the terms"),
             qPrintable(informative));
    QVERIFY(informative.contains("Qt source code: " + AboutBox::qt_source_address() + "<br>"));
    // For the Close row the list has to be empty, which is not the same as holding one empty
    // string.
    QCOMPARE(opened, target.isEmpty() ? QStringList{} : QStringList{target});
    // The first two targets are files on disk and must really exist, so the legal documents have
    // to be in place where the test runs. The third is a web address and is not fetched.
    if (button < 2) QVERIFY(QFile::exists(QUrl(target).toLocalFile()));
  }

  // The name must be one that no installed document has. The message has to begin with that name
  // and also tell the user whom to contact.
  void aMissingLegalDocumentIsReported() {
    Answers answers([](QDialog&) { return int(QMessageBox::Ok); });
    AboutBox::open_legal_doc(window.get(), QStringLiteral("GONE.txt"));
    QCOMPARE(answers.titles, QStringList{"Document not found"});
    QVERIFY(answers.texts.value(0).startsWith(QStringLiteral("GONE.txt is missing from this installation.\n\n")));
    QVERIFY(answers.texts.value(0).contains(QString::fromLatin1(AboutBox::kLegalContact)));
  }

  void newWindowOpensAnEmptyWindow() {
    // The new window is not returned by anything, so it is found as the main window that was not
    // among the top-level widgets before the trigger.
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    action(QStringLiteral("&New Window"))->trigger();
    MainWindow* made = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* candidate = qobject_cast<MainWindow*>(widget); candidate && !before.contains(widget)) made = candidate;
    }
    QVERIFY(made);
    // The test takes the window over, so that it is destroyed on every way out of the function,
    // also when a check below fails.
    std::unique_ptr<MainWindow> owned(made);
    QVERIFY(made->isVisible());
    QCOMPARE(made->tabs->count(), 0);
  }

  void exitAsksAboutUnsavedChangesAndCancelKeepsTheProgram() {
    EditorWidget* tab = add_tab(write_file(*dir, "dirty.txt", "a\n"));
    QVERIFY(tab);
    tab->document()->insert(0, "x", 1);
    window->show();
    Answers answers;  // Cancel
    // The exit has to be triggered from inside a running event loop, because a quit requested
    // before exec() has no effect. The timer fires as soon as the loop starts.
    QTimer::singleShot(0, this, [this] {
      action(QStringLiteral("E&xit"))->trigger();
      // Ends the loop only if the quit did not.
      QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(7); });
    });
    // 7 can only come from the inner timer, so it shows that the loop was still running after
    // Cancel. A quit that went through would make exec() return 0.
    QCOMPARE(qApp->exec(), 7);
    QCOMPARE(answers.titles, QStringList{"Unsaved changes"});
    QVERIFY(window->isVisible());
    // A cancelled exit must also take back the closing state, not just leave the window on screen.
    QVERIFY(!window->is_closing());
  }

  // The three flags are separate on purpose: a big file can lose the line-ending rows and keep the
  // conversions, a mapped one can still be reopened, and an untitled tab has no file to read
  // again.
  void theEncodingMenusFollowTheCurrentTab_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("eol");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<bool>("reopen");
    QTest::newRow("small") << "small" << true << true << true;
    QTest::newRow("5 MiB cp1251") << "cp1251" << false << true << true;
    QTest::newRow("5 MiB UTF-8, mapped") << "utf8" << false << false << true;
    QTest::newRow("1 GiB sparse") << "sparse" << false << false << false;
    QTest::newRow("untitled") << "untitled" << true << true << false;
    QTest::newRow("not a text tab") << "other" << false << false << false;
  }

  void theEncodingMenusFollowTheCurrentTab() {
    QFETCH(QString, kind);
    QFETCH(bool, eol);
    QFETCH(bool, convert);
    QFETCH(bool, reopen);
    // 5 shifted left by 20 is 5,242,880 bytes.
    constexpr std::uint64_t kFiveMiB = 5ull << 20;
    // A text tab first, so that switching away from it must uncheck.
    QVERIFY(add_tab(write_file(*dir, "first.txt", "a\r\nb\r\n")));
    QVERIFY(window->eol_crlf_action->isChecked());

    if (kind == "small") {
      QVERIFY(add_tab(write_file(*dir, "small.txt", "x\n"), TextEncoding::Cp866));
    } else if (kind == "cp1251") {
      QByteArray text = editor_tab_test::numbered_lines(kFiveMiB);
      // These bytes are not valid UTF-8, so this file cannot pass for the UTF-8 case of the same
      // size below.
      text += "\xcf\xf0\xe8\xe2\xe5\xf2\n";
      QVERIFY(add_tab(write_file(*dir, "big1251.txt", text), TextEncoding::Windows1251));
    } else if (kind == "utf8") {
      QVERIFY(add_tab(write_file(*dir, "big.txt", editor_tab_test::numbered_lines(kFiveMiB))));
    } else if (kind == "sparse") {
      // The size is 1,073,741,824 bytes, but a sparse file takes up hardly any disk space, so the
      // case stays quick.
      QVERIFY(add_tab(sparse_file(*dir, "huge.txt", 1ull << 30, "head\n"), TextEncoding::Windows1251));
    } else if (kind == "untitled") {
      QVERIFY(add_tab(QString()));
    } else {
      auto* other = new OtherTab;
      window->tabs->addTab(other, "page");
      window->tabs->setCurrentWidget(other);
    }

    for (QAction* line_action : window->eol_group->actions()) QCOMPARE(line_action->isEnabled(), eol);
    for (QAction* encoding_action : window->encoding_actions) QCOMPARE(encoding_action->isEnabled(), convert);
    // Disabling the submenu's own action makes the whole submenu unreachable, so its rows need no
    // check one by one.
    QCOMPARE(window->reopen_menu->menuAction()->isEnabled(), reopen);
    if (EditorWidget* editor = window->current_editor()) {
      const auto position = static_cast<qsizetype>(editor->current_encoding());
      // The encoding's numeric value serves as the index into encoding_actions, so that list must
      // keep the order of the TextEncoding values. The other tests here index it in the same way.
      QCOMPARE(window->encoding_group->checkedAction(), window->encoding_actions.at(position));
      QVERIFY(window->eol_group->checkedAction() != nullptr);
    } else {
      // Without a text tab no item may stay checked, although the CRLF tab opened first had set
      // marks in both groups.
      QCOMPARE(window->encoding_group->checkedAction(), nullptr);
      QCOMPARE(window->eol_group->checkedAction(), nullptr);
    }
  }

  void theLineEndingAndConversionCommandsChangeTheDocument() {
    // The tab is wired because the star in the title and in the tab text reaches the window only
    // through the tab's signals.
    EditorWidget* tab = add_wired_tab(write_file(*dir, "lines.txt", "a\nb\n"));
    QVERIFY(tab);
    window->eol_crlf_action->trigger();
    QCOMPARE(tab->current_eol(), editor::EolKind::Crlf);
    QVERIFY(window->eol_crlf_action->isChecked());
    QVERIFY(tab->is_dirty());
    QCOMPARE(window->windowTitle(), QStringLiteral("lines.txt* — Kiv"));
    QCOMPARE(window->tabs->tabText(0), QStringLiteral("lines.txt*"));
    QVERIFY(segment_texts().contains(QStringLiteral("CRLF")));

    window->encoding_actions.at(static_cast<qsizetype>(TextEncoding::Utf16Le))->trigger();
    QCOMPARE(tab->current_encoding(), TextEncoding::Utf16Le);
    QVERIFY(window->encoding_actions.at(static_cast<qsizetype>(TextEncoding::Utf16Le))->isChecked());
    QVERIFY(segment_texts().contains(QStringLiteral("UTF-16 LE")));
  }

  // On a tab already dirty, an undo of a line-ending or encoding change
  // flips no dirty flag: the menus and the status bar follow the content.
  void anUndoneLineEndingOrEncodingChangeReachesTheMenusAndTheStatusBar() {
    EditorWidget* tab = add_wired_tab(write_file(*dir, "undo.txt", "a\nb\n"));
    QVERIFY(tab);
    // The typed letter makes the tab dirty first, so neither command nor either undo below changes
    // the dirty flag.
    QTest::keyClicks(tab->view(), "x");
    window->eol_crlf_action->trigger();
    window->encoding_actions.at(static_cast<qsizetype>(TextEncoding::Utf16Le))->trigger();
    const qsizetype utf8 = static_cast<qsizetype>(TextEncoding::Utf8);

    // Takes back only the last step, the encoding; the line endings stay CRLF until the second
    // undo.
    window->on_action_undo();
    QCOMPARE(tab->current_encoding(), TextEncoding::Utf8);
    QCOMPARE(window->encoding_group->checkedAction(), window->encoding_actions.at(utf8));
    QVERIFY(segment_texts().contains(QStringLiteral("UTF-8")));
    QVERIFY(segment_texts().contains(QStringLiteral("CRLF")));

    window->on_action_undo();
    QCOMPARE(tab->current_eol(), editor::EolKind::Lf);
    QVERIFY(window->eol_lf_action->isChecked());
    QVERIFY(segment_texts().contains(QStringLiteral("LF")));
    // contains() on a list compares whole entries, so the "LF" found above was not part of a
    // "CRLF". This line makes sure the old segment is gone and not just joined by a new one.
    QVERIFY(!segment_texts().contains(QStringLiteral("CRLF")));
    // The letter typed at the start has not been undone, so the tab still counts as changed.
    QVERIFY(tab->is_dirty());
    QCOMPARE(window->tabs->tabText(0), QStringLiteral("undo.txt*"));
  }

  void reopeningReadsTheFileInTheChosenEncoding() {
    // "Привет" in CP866.
    const QString path = write_file(*dir, "dos.txt", "\x8f\xe0\xa8\xa2\xa5\xe2\n");
    // Opened in the wrong encoding on purpose, so that the correct text below can only come from
    // reading the file again.
    EditorWidget* tab = add_wired_tab(path, TextEncoding::Windows1252);
    QVERIFY(tab);
    {
      Answers answers;  // a clean tab asks nothing
      window->on_action_reopen_with_encoding(TextEncoding::Cp866);
      QCOMPARE(answers.titles, QStringList{});
    }
    QCOMPARE(tab->current_encoding(), TextEncoding::Cp866);
    QCOMPARE(whole_text(*tab), QStringLiteral("Привет\n"));
    QVERIFY(window->encoding_actions.at(static_cast<qsizetype>(TextEncoding::Cp866))->isChecked());

    // The edit goes straight into the document. It gives the next two attempts something to lose,
    // so they have to ask first.
    tab->document()->insert(0, "x", 1);
    {
      // Each block has its own Answers, so its lists start empty and show only the dialogs of that
      // one attempt.
      Answers answers;  // Cancel
      window->on_action_reopen_with_encoding(TextEncoding::Windows1251);
      QCOMPARE(answers.titles, QStringList{"Reopen with Encoding"});
      QCOMPARE(answers.texts.value(0),
               QStringLiteral("Unsaved changes in dos.txt will be lost. Reopen it in Windows-1251?"));
    }
    QCOMPARE(tab->current_encoding(), TextEncoding::Cp866);
    QVERIFY(tab->is_dirty());
    {
      // Open is the answer that agrees to lose the edit: the file is read again, so the encoding
      // changes and the tab is no longer dirty.
      Answers answers([](QDialog&) { return int(QMessageBox::Open); });
      window->on_action_reopen_with_encoding(TextEncoding::Windows1251);
    }
    QCOMPARE(tab->current_encoding(), TextEncoding::Windows1251);
    QVERIFY(!tab->is_dirty());
  }

  void aFileTheEncodingCannotReadKeepsTheTab() {
    // UTF-16 is made of two-byte units, so three bytes cannot be read as such. The file is also
    // named "abc", which is the name at the start of the message.
    EditorWidget* tab = add_tab(write_file(*dir, "abc", "abc"));
    QVERIFY(tab);
    Answers answers([](QDialog&) { return int(QMessageBox::Ok); });
    window->on_action_reopen_with_encoding(TextEncoding::Utf16Le);
    QCOMPARE(answers.titles, QStringList{"Reopen with Encoding"});
    QCOMPARE(answers.texts, QStringList{"abc cannot be read as UTF-16 LE."});
    // The failed attempt must leave both the text and the encoding as they were, so the tab
    // remains usable.
    QCOMPARE(whole_text(*tab), QStringLiteral("abc"));
    QCOMPARE(tab->current_encoding(), TextEncoding::Utf8);
  }
};

}  // namespace kiv_app

// The class has Q_OBJECT but is defined in a source file, so the moc output has to be included
// here, after the full class definition.
KIV_APP_TEST_MAIN(kiv_app::MainWindowMenusTest)
#include "MainWindowMenusTest.moc"
