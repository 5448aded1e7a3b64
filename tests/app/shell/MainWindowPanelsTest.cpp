// The main window's activity bar and side panel in a real window: switching
// panels and the settings page, collapsing and restoring the side panel, the
// plug-in toggle with a version-control plug-in built by the suite, opening
// a search result, and the command palette handing the focus back.
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <memory>

#include "AppTest.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "app/editor/EditorWidget.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/ActivityBar.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/settingspage/SettingsView.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/view/TextView.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

using editor_tab_test::write_file;

namespace {

// Clicks through a real window's activity bar and calls its slots, then compares views of the same
// state: the window's active_activity, the bar's highlighted id, and the page and visibility of
// the stacks. Qt Test runs init and cleanup around each test, so no window state carries over. The
// plug-in manager and the settings store belong to the process, though, so the tests that expect
// no version-control provider have to run before the last one, which loads it.
const QString kDisabledKey = QStringLiteral("plugins/disabled");
const QString kVcsPluginId = QStringLiteral("test.vcs");


}  // namespace

class MainWindowPanelsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MainWindow> window;

  // Looks the item up by id and clicks the middle of its cell, so the bar's own mouse handling is
  // part of the test. An id that is not in the list clicks nothing and reports nothing; the test
  // then fails only at its next comparison.
  void click(QLatin1StringView id) {
    ActivityBar* bar = window->activity_bar;
    for (int i = 0; i < static_cast<int>(bar->item_list().size()); ++i)
      if (bar->item_list()[static_cast<std::size_t>(i)].id == id)
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->cell_rect(i).center());
  }
  QString highlighted() const { return window->activity_bar->active_id(); }
  // isVisible is true only if every ancestor is shown as well, so this depends on init having
  // shown the window.
  bool side_shown() const { return window->side_stack->isVisible(); }
  int side_page() const { return window->side_stack->currentIndex(); }
  int page() const { return window->page_stack->currentIndex(); }

 private slots:
  // Waits until the window is exposed, because the clicks and the splitter sizes need real
  // geometry. If the wait fails, Qt Test skips the test function.
  void init() {
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  // Resetting an empty pointer does nothing, so a test may destroy the window itself, as
  // closingThePaletteFocusesTheTextTab does.
  void cleanup() { window.reset(); }

  void startsWithTheFoldersPanelAndBookDisabled() {
    QCOMPARE(window->active_activity, QString(ActivityBar::kFiles));
    QCOMPARE(highlighted(), QString(ActivityBar::kFiles));
    QVERIFY(side_shown());
    QCOMPARE(side_page(), MainWindow::kFilesPage);
    QCOMPARE(window->side_stack->count(), 4);
    QCOMPARE(page(), MainWindow::kEditorPage);
    QCOMPARE(window->page_stack->count(), 2);
    QCOMPARE(window->centralWidget()->layout()->itemAt(0)->widget(), window->activity_bar);
  }

  void clickingTheShownPanelCollapsesAndAgainRestoresItsWidth() {
    window->main_splitter->setSizes({310, 900});
    // setSizes shares any surplus or lacking width between the panes, so the result is checked
    // before 310 serves as the expected value below.
    QCOMPARE(window->main_splitter->sizes().value(0), 310);
    click(ActivityBar::kFiles);
    QVERIFY(!side_shown());
    QVERIFY(window->active_activity.isEmpty());
    QVERIFY(highlighted().isEmpty());
    // The width has to be noted before the panel is hidden; it is what the next click gives back.
    QCOMPARE(window->side_width, 310);

    click(ActivityBar::kFiles);
    QVERIFY(side_shown());
    QCOMPARE(highlighted(), QString(ActivityBar::kFiles));
    // Polled, because the splitter may take the restored size only in a later layout pass.
    QTRY_COMPARE(window->main_splitter->sizes().value(0), 310);

    // Another item switches the page without collapsing.
    click(ActivityBar::kSearch);
    QVERIFY(side_shown());
    QCOMPARE(side_page(), MainWindow::kSearchPage);
    click(ActivityBar::kPlugin);
    QCOMPARE(side_page(), MainWindow::kPluginsPage);
    QCOMPARE(window->active_activity, QString(ActivityBar::kPlugin));
  }

  void aCollapseWithTheSidePanelDraggedShutKeepsTheLastWidth() {
    window->main_splitter->setSizes({300, 900});
    // This collapse puts 300 into side_width; the panel is then shown again so that it can be
    // squeezed to 0.
    window->collapse_panel();
    window->show_panel(QString(ActivityBar::kFiles));
    window->main_splitter->setSizes({0, 1200});
    QCOMPARE(window->main_splitter->sizes().value(0), 0);
    window->collapse_panel();
    // The second collapse finds a width of 0 and must not store it: with 0 in place of 300 the
    // panel would come back without any width.
    QCOMPARE(window->side_width, 300);
  }

  void thePanelItemsCloseTheSettingsPage_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("side");
    // Files is still the active panel behind the settings page, so this row shows that the click
    // only closes the settings and is not taken as a second click that collapses the panel.
    QTest::newRow("the panel shown before") << QString(ActivityBar::kFiles) << MainWindow::kFilesPage;
    QTest::newRow("another panel") << QString(ActivityBar::kSearch) << MainWindow::kSearchPage;
  }
  void thePanelItemsCloseTheSettingsPage() {
    QFETCH(QString, item);
    QFETCH(int, side);
    click(ActivityBar::kGear);
    QCOMPARE(page(), MainWindow::kSettingsPage);
    QCOMPARE(highlighted(), QString(ActivityBar::kGear));
    // The temporary byte array lives until the end of the full expression, so the view into it
    // stays valid during the whole click.
    click(QLatin1StringView(item.toLatin1()));
    QCOMPARE(page(), MainWindow::kEditorPage);
    QVERIFY(side_shown());
    QCOMPARE(side_page(), side);
    QCOMPARE(highlighted(), item);
  }

  void theGearTwiceOpensAndClosesTheSettings() {
    // Search rather than the starting panel, so that going back to the earlier highlight can be
    // told from falling back to Files.
    click(ActivityBar::kSearch);
    click(ActivityBar::kGear);
    QCOMPARE(page(), MainWindow::kSettingsPage);
    click(ActivityBar::kGear);
    QCOMPARE(page(), MainWindow::kEditorPage);
    QCOMPARE(highlighted(), QString(ActivityBar::kSearch));

    // Closed while collapsed: nothing is highlighted again.
    click(ActivityBar::kSearch);
    // The search click before this one hits the panel already shown and collapses it, so the
    // settings open with no panel to return to.
    click(ActivityBar::kGear);
    window->close_settings();
    QVERIFY(highlighted().isEmpty());
    QVERIFY(!side_shown());
  }

  void escapeOnTheSettingsPageReturnsToTheDocuments() {
    // QApplication::focusWidget reports a widget only while a window of the application is active,
    // so activation comes before the focus checks.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    click(ActivityBar::kGear);
    QCOMPARE(page(), MainWindow::kSettingsPage);
    QCOMPARE(window->page_stack->currentWidget(), window->settings_view);
    QTRY_COMPARE(QApplication::focusWidget(), window->settings_view);
    // Sent to whichever widget holds the focus, as a real key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(page(), MainWindow::kEditorPage);
    QCOMPARE(highlighted(), QString(ActivityBar::kFiles));
  }

  void bookAndGitWithoutAProviderDoNothing() {
    // A precondition: with a provider loaded, the Git item would open its panel and the loop below
    // would fail.
    QVERIFY(!MainWindow::plugin_manager().find_vcs_provider());
    for (QLatin1StringView item : {ActivityBar::kBook, ActivityBar::kGit}) {
      click(item);
      QCOMPARE(window->active_activity, QString(ActivityBar::kFiles));
      QCOMPARE(side_page(), MainWindow::kFilesPage);
      QCOMPARE(highlighted(), QString(ActivityBar::kFiles));
    }
  }

  void toggleSideBarCollapsesOrShowsTheFolders() {
    click(ActivityBar::kSearch);
    window->on_toggle_side_bar();
    QVERIFY(!side_shown());
    window->on_toggle_side_bar();
    QVERIFY(side_shown());
    // The toggle always comes back with Files here, although Search was the panel it collapsed.
    QCOMPARE(window->active_activity, QString(ActivityBar::kFiles));
    QCOMPARE(side_page(), MainWindow::kFilesPage);
  }

  void theMenuRowsReachThePanels() {
    QTemporaryDir dir;
    QVERIFY(window->open_file_in_tab(write_file(dir, "a.txt", "text\n")));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The key goes to the text view, so the window's shortcut has to work while the caret is in a
    // document.
    QTest::keyClick(window->current_editor()->view(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY(!side_shown());
    QTest::keyClick(window->current_editor()->view(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY(side_shown());
    QCOMPARE(window->active_activity, QString(ActivityBar::kFiles));

    window->on_action_find_in_files();
    QCOMPARE(side_page(), MainWindow::kSearchPage);
    QVERIFY(!window->source_control_action->isEnabled());
  }

  void thePaletteOffersTheWindowsMenuCommands() {
    QTemporaryDir dir;
    QVERIFY(window->open_file_in_tab(write_file(dir, "a.txt", "text\n")));
    const QStringList offered = [&] {
      QStringList labels;
      for (const Command& command : collect_commands(window->menuBar())) labels << command.label;
      return labels;
    }();
    // On failure the message prints every label offered, joined by bars. A label is made of the
    // menu's name, a colon and the command's text.
    QVERIFY2(offered.contains(QStringLiteral("Edit: Go to Line…")), qPrintable(offered.join(u'|')));
    QVERIFY2(offered.contains(QStringLiteral("Reopen with Encoding: UTF-8")), qPrintable(offered.join(u'|')));
    QVERIFY(!offered.contains(QStringLiteral("View: Command Palette…")));
    QVERIFY(!offered.contains(QStringLiteral("View: Source Control")));  // no provider: disabled
  }

  void aSearchResultIsRevealedOnTheNextTurnInTheTabItOpened() {
    QTemporaryDir dir;
    const QString other = write_file(dir, "other.txt", "one\ntwo\n");
    QByteArray lines;
    for (int i = 0; i < 200; ++i) lines += "line " + QByteArray::number(i) + "\n";
    const QString target = write_file(dir, "target.txt", lines);
    QVERIFY(window->open_file_in_tab(other));

    // Line and column count from zero here and from one in LineColumn, so 50 and 2 become {51, 3}.
    // Directly after the call the cursor is still at {1, 1}, since the move waits for the event
    // loop.
    window->open_search_result(target, 50, 2);
    EditorWidget* opened = window->current_editor();
    QVERIFY(opened);
    QCOMPARE(to_qstring(opened->current_path()), target);
    QCOMPARE(opened->cursor_line_col(), (LineColumn{1, 1}));
    QTRY_COMPARE(opened->cursor_line_col(), (LineColumn{51, 3}));
    QCOMPARE(opened->view()->first_visible_line(), 47u);
  }

  void aSearchResultNeverMovesAnotherTab() {
    QTemporaryDir dir;
    const QString other = write_file(dir, "other.txt", "one\ntwo\nthree\nfour\nfive\nsix\n");
    const QString target = write_file(dir, "target.txt", "a\nb\nc\nd\ne\nf\n");
    QVERIFY(window->open_file_in_tab(target));
    QVERIFY(window->open_file_in_tab(other));
    EditorWidget* other_tab = window->current_editor();
    QStringList asked;
    // Stands in for the user: it notes the title of each dialog and answers Ok, so the failed open
    // does not block the test.
    modal::set_answerer([&](QDialog& dialog) {
      asked << dialog.windowTitle();
      return int(QMessageBox::Ok);
    });

    // The file went away after the search.
    window->open_search_result(dir.filePath(QStringLiteral("gone.txt")), 4, 0);
    QCOMPARE(asked, QStringList{"Open"});
    // The tab the result opened is left before the next turn.
    window->open_search_result(target, 4, 0);
    // The target was already open, so the result brings its tab to the front; its move is still
    // pending when the next line switches away.
    auto* target_tab = window->current_editor();
    window->tabs->setCurrentWidget(other_tab);
    QCoreApplication::processEvents();
    // A second turn, so that work posted during the first one has run as well before the cursors
    // are compared.
    QCoreApplication::processEvents();
    // The lambda holds a reference to the local list, so the usual answerer has to be back before
    // this test ends.
    modal::set_answerer(&kiv_app_test::unanswered_modal);

    QCOMPARE(window->current_editor(), other_tab);
    QCOMPARE(other_tab->cursor_line_col(), (LineColumn{1, 1}));
    // The pending move is dropped once its tab is no longer in front; it is neither applied to the
    // tab now shown nor carried out in the background.
    QCOMPARE(target_tab->cursor_line_col(), (LineColumn{1, 1}));
  }

  void closingThePaletteFocusesTheTextTab() {
    QTemporaryDir dir;
    QVERIFY(window->open_file_in_tab(write_file(dir, "a.txt", "text\n")));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->on_action_command_palette();
    auto* input = window->command_palette->findChild<QLineEdit*>(QStringLiteral("cmdInput"));
    QVERIFY(window->command_palette->isVisible());
    QCOMPARE(window->command_palette->geometry(), window->centralWidget()->rect());
    QVERIFY(input->hasFocus());
    QTest::keyClick(input, Qt::Key_Escape);
    QVERIFY(!window->command_palette->isVisible());
    QWidget* focus = QApplication::focusWidget();
    // The focus may sit on the tab itself or on a widget inside it, such as its text view; both
    // count.
    QVERIFY(focus && (focus == window->current_editor() || window->current_editor()->isAncestorOf(focus)));

    // Left open, the palette loses its focus while the window's children
    // go; the window must not be called back by then.
    window->on_action_command_palette();
    QVERIFY(window->command_palette->isVisible());
    window.reset();
  }

  // Last: the loaded plug-in stays in the process's one plug-in manager.
  void thePluginToggleKeepsOneDisabledEntryAndFollowsTheProvider() {
    editor::PluginManager& plugins = MainWindow::plugin_manager();
    QVERIFY(plugins.load_one(KIV_TEST_PLUGIN_DIR "/vcs.so"));
    SettingsStore& store = SettingsStore::instance();

    window->on_plugin_toggled(kVcsPluginId, true);
    click(ActivityBar::kGit);
    QCOMPARE(window->active_activity, QString(ActivityBar::kGit));
    QCOMPARE(side_page(), MainWindow::kSourceControlPage);

    window->on_plugin_toggled(kVcsPluginId, false);
    // Disabling twice must leave one entry in the stored list, not two.
    window->on_plugin_toggled(kVcsPluginId, false);
    QCOMPARE(store.value(kDisabledKey).toStringList(), QStringList{kVcsPluginId});
    QVERIFY(!plugins.find_vcs_provider());
    QVERIFY(!side_shown());  // its panel went with the provider
    click(ActivityBar::kGit);
    QVERIFY(window->active_activity.isEmpty());

    // Starts from a list that holds the id twice around another entry. Enabling has to take out
    // both copies and keep the rest: {test.vcs, other, test.vcs} becomes {other}.
    store.setValue(kDisabledKey, QStringList{kVcsPluginId, QStringLiteral("other"), kVcsPluginId});
    window->on_plugin_toggled(kVcsPluginId, true);
    QCOMPARE(store.value(kDisabledKey).toStringList(), QStringList{"other"});
    QVERIFY(plugins.find_vcs_provider());
    QVERIFY(window->source_control_action->isEnabled());
    click(ActivityBar::kGit);
    QCOMPARE(window->active_activity, QString(ActivityBar::kGit));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowPanelsTest)
#include "MainWindowPanelsTest.moc"
