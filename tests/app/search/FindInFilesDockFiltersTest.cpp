// The search panel's file filter: sets stepped through the menu, typed
// patterns, the chips and their order, the query filter each folder gets in
// a real search, the project sets the menu offers, and the chips and popups
// of the project rules that restrict the searched folders.
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include "AppTest.h"
#include "WorkerReports.h"
#include "app/search/FileSets.h"
#include "app/search/FindInFilesDock.h"
#include "app/search/FindInFilesWorker.h"
#include "app/search/SearchFilterMenu.h"
#include "app/search/SearchResultModel.h"
#include "app/search/SearchToken.h"
#include "app/shell/UiLanguage.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "editor/plugins/PluginManager.h"

// Lets a ProjectRule, and lists of it, travel through the QVariant behind QTest's data columns and
// QFETCH. The macro has to stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(kiv_app::ProjectRule)

using kiv_app_test::WorkerReports;

namespace kiv_app {

namespace {

// Ids and titles differ, so a test can tell which of the two a chip shows. The last group stays
// empty.
FilterSetGroups base_sets() {
  return {{{"cpp", "C++", {"*.cpp", "*.h"}}, {"python", "Python", {"*.py"}}},
          {{"docs", "Docs", {"*.md"}}},
          {{"mine", "Mine", {"*.txt"}}},
          {}};
}

// A rule of the project "<name>" whose file is "/p/<name>.kivproject".
ProjectRule rule(const QString& name, bool active, const QString& warning = {}) {
  // An active rule admits two sets, one pattern and files without an extension, which the lock
  // chips count as "4 sets". An inactive one leaves all of that empty and may carry a warning.
  ProjectRule made;
  made.project_name = name;
  made.project_file = QStringLiteral("/p/%1.kivproject").arg(name);
  made.warning = warning;
  made.active = active;
  if (active) {
    made.sets = {"C++", "Shaders"};
    made.patterns = {"*.ush"};
    made.no_extension = true;
  }
  return made;
}

// Some pixel where a chip draws its cross holds `color`.
bool cross_drawn_in(SearchToken* chip, const QColor& color) {
  const QImage image = chip->grab().toImage();
  // The square the cross is drawn in: its left edge lies kIconInset before the chip's right edge,
  // and it is centred in height. QRect's right() and bottom() are the last pixels inside, hence
  // the `<=` in the loops.
  const QRect box(chip->width() - SearchToken::kIconInset, (chip->height() - SearchToken::kIconSize) / 2,
                  SearchToken::kIconSize, SearchToken::kIconSize);
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // The three channel differences are summed, so that smoothed pixels near the colour still
      // count: differences of 7, 8 and 8 make 23 and match, three of 8 make 24 and do not.
      if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
              std::abs(pixel.blue() - color.blue()) <
          24)
        return true;
    }
  return false;
}

}  // namespace

// Each test builds its own panel, drives it through its widgets and signals, and reads its members
// directly. The plugin manager is shared and, as a member, outlives these local panels.
class FindInFilesDockFiltersTest : public QObject {
  Q_OBJECT

  editor::PluginManager plugins_;

  // The chips of the row in layout order, as "<object name>:<text>".
  static QStringList row(const FindInFilesDock& panel) {
    // Every item of the layout has to hold a widget, since the pointer is used unchecked. The
    // typed text of the filter field is left out, so an open field reads "filterEdit:" whatever it
    // holds.
    QStringList chips;
    QLayout* layout = panel.token_row_->layout();
    for (int i = 0; i < layout->count(); ++i) {
      QWidget* widget = layout->itemAt(i)->widget();
      const QString text = widget == panel.filter_edit_ ? QString() : widget->property("text").toString();
      chips << widget->objectName() + QLatin1Char(':') + text;
    }
    return chips;
  }
  // The names of the files a search of `query` finds, sorted.
  static QStringList search(FindInFilesDock& panel, const QString& query) {
    // Made before the search starts, so that it is in place for whatever the worker reports.
    WorkerReports reports(panel.worker_);
    panel.search_edit_->setText(query);
    panel.start_search();
    // epoch_ is read after start_search(), so the wait is for the search just started. The texts
    // in angle brackets match no expected file name, so a search that hangs fails the caller's
    // comparison and shows where it stuck.
    if (!reports.wait_finished(panel.epoch_, 20000)) return {QStringLiteral("<no end>")};
    // The worker's end and the panel's own state are two steps: events run here until the panel
    // has left its running state, and only then is the store read.
    if (!QTest::qWaitFor([&] { return !panel.running_; })) return {QStringLiteral("<still running>")};
    QStringList names;
    const SearchResultStore& store = panel.model_->store();
    for (int f = 0; f < store.file_count(); ++f) names << QFileInfo(store.file(f).path).fileName();
    names.sort();
    return names;
  }
  // Each file gets the same content, so a search for "needle" would hit them all and only the
  // filter decides which names come back.
  static QString write(const QTemporaryDir& temp, const QString& name) {
    const QString path = temp.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("a needle here\n");
    return path;
  }

 private slots:
  // The tests compare visible texts such as "Project: 4 sets", so the language is fixed before any
  // panel is built.
  void initTestCase() { QVERIFY(install_ui_language(settings::UiLanguage::English)); }

  void aSetStepsThroughIncludedExcludedAndGone() {
    FindInFilesDock panel(plugins_);
    panel.set_filter_sets(base_sets());
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    // The menu's signal is emitted directly, with the set's id, so the menu need not be open. Each
    // further click moves the set on: included, excluded, gone.
    emit panel.filter_menu_->setClicked(QStringLiteral("cpp"));
    QCOMPARE(panel.filter_.include_sets, QStringList{"cpp"});
    QCOMPARE(panel.filter_tokens_.size(), 1);
    SearchToken* chip = panel.filter_tokens_.front();
    QCOMPARE(chip->kind(), TokenKind::Set);
    QCOMPARE(chip->text(), QStringLiteral("C++"));
    panel.token_row_->show();
    // The cross has the accent colour for an included set and the dim one for an excluded set.
    // Looking for the other colour as well proves that the two can be told apart.
    QVERIFY(cross_drawn_in(chip, tokens.accent));
    QVERIFY(!cross_drawn_in(chip, tokens.textDim));

    emit panel.filter_menu_->setClicked(QStringLiteral("cpp"));
    // The fields of a SearchFilter stand in the order included sets, included patterns, excluded
    // sets, excluded patterns.
    QCOMPARE(panel.filter_, (SearchFilter{{}, {}, {"cpp"}, {}}));
    // The chip is fetched anew, since a changed filter may have replaced the old object.
    chip = panel.filter_tokens_.front();
    // An excluded set takes the look of a pattern chip, with "!" before its title.
    QCOMPARE(chip->kind(), TokenKind::Pattern);
    QCOMPARE(chip->text(), QStringLiteral("!C++"));
    QVERIFY(cross_drawn_in(chip, tokens.textDim));
    QVERIFY(!cross_drawn_in(chip, tokens.accent));

    emit panel.filter_menu_->setClicked(QStringLiteral("cpp"));
    QVERIFY(panel.filter_.is_empty());
    QVERIFY(panel.filter_tokens_.isEmpty());
  }

  void typedPatterns() {
    FindInFilesDock panel(plugins_);
    panel.show();
    panel.add_token_->click();
    // isHidden() asks about the widget's own state, whatever its parents do, so it shows which of
    // the field and the button is switched off.
    QVERIFY(!panel.filter_edit_->isHidden());
    QVERIFY(panel.add_token_->isHidden());
    // The blanks around the text are trimmed and the "!" is taken off, so " !*.h " ends up as
    // "*.h" among the excluded patterns.
    QTest::keyClicks(panel.filter_edit_, QStringLiteral(" !*.h "));
    QTest::keyClick(panel.filter_edit_, Qt::Key_Return);
    QCOMPARE(panel.filter_, (SearchFilter{{}, {}, {}, {"*.h"}}));
    QVERIFY(panel.filter_edit_->text().isEmpty());
    QVERIFY(!panel.filter_edit_->isHidden());  // the field stays open for the next one

    // A pattern already in the filter is not added twice, and the field is not cleared.
    QTest::keyClicks(panel.filter_edit_, QStringLiteral("!*.h"));
    QTest::keyClick(panel.filter_edit_, Qt::Key_Return);
    QCOMPARE(panel.filter_.exclude_patterns, QStringList{"*.h"});
    QCOMPARE(panel.filter_edit_->text(), QStringLiteral("!*.h"));  // kept for mending

    // A lone "!" leaves no pattern to exclude, so the filter stays as it was.
    panel.filter_edit_->setText(QStringLiteral("!"));
    QTest::keyClick(panel.filter_edit_, Qt::Key_Return);
    QCOMPARE(panel.filter_.exclude_patterns, QStringList{"*.h"});
    QCOMPARE(panel.filter_edit_->text(), QStringLiteral("!"));

    panel.filter_edit_->setText(QStringLiteral("src/**"));
    // The menu's pattern entry does what Return does: it takes the field's text, here without "!"
    // and so into the included patterns.
    emit panel.filter_menu_->patternClicked();
    QCOMPARE(panel.filter_.include_patterns, QStringList{"src/**"});
    // A button turns a single '&' in its text into a shortcut, here Alt+D, so the chip must escape
    // it.
    panel.filter_edit_->setText(QStringLiteral("R&D/**"));
    QTest::keyClick(panel.filter_edit_, Qt::Key_Return);
    QVERIFY(panel.filter_tokens_.back()->shortcut().isEmpty());  // no mnemonic from the '&'

    // The event is handed to the filter directly to see its result: true means that the key goes
    // no further.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(panel.eventFilter(panel.filter_edit_, &escape));
    QVERIFY(panel.filter_edit_->isHidden());
    QVERIFY(!panel.add_token_->isHidden());
    QVERIFY(panel.eventFilter(panel.filter_edit_, &escape));  // consumed even with the field closed
  }

  void focusLeavingTheFieldClosesIt() {
    FindInFilesDock panel(plugins_);
    panel.show();
    panel.open_filter_field();
    // A popup that opens takes the focus with this reason, so the field has to stay, or opening
    // its own menu would close it.
    QFocusEvent to_popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QVERIFY(!panel.eventFilter(panel.filter_edit_, &to_popup));
    QVERIFY(!panel.filter_edit_->isHidden());
    QFocusEvent away(QEvent::FocusOut, Qt::MouseFocusReason);
    // The field and its menu close, yet the filter returns false, so the line edit still gets the
    // event and can do its own focus handling.
    QVERIFY(!panel.eventFilter(panel.filter_edit_, &away));
    QVERIFY(panel.filter_edit_->isHidden());
    QVERIFY(panel.filter_menu_->isHidden());
  }

  void chipsKeepTheirOrder() {
    FindInFilesDock panel(plugins_);
    panel.set_folders("/w/a", {"/w/a"}, {"/w/a"}, QStringLiteral("Game"), QStringLiteral("/p/Game.kivproject"));
    panel.set_filter_sets(base_sets());
    panel.set_project_rules({{"/w/a", {rule("Game", true)}}});
    // "nosuch" is in none of the groups, so its chip falls back to the id, while "docs" shows its
    // title.
    panel.set_filter({{"cpp", "nosuch"}, {"src/**"}, {"docs"}, {"*.h"}});
    // The order is scope, locks, included sets, included patterns, excluded sets, excluded
    // patterns, and the add button last.
    QCOMPARE(row(panel), (QStringList{"scopeToken:Folder a", "lockToken:Project: 4 sets", "setToken:C++",
                                      "setToken:nosuch", "patternToken:src/**", "patternToken:!Docs",
                                      "patternToken:!*.h", "addToken:Filter"}));
    panel.show();
    // The field takes the add button's place at the end, so the count stays at 8.
    panel.open_filter_field();
    QCOMPARE(row(panel).last(), QStringLiteral("filterEdit:"));
    QCOMPARE(row(panel).size(), 8);

    // A chip removes its own entry only.
    panel.filter_tokens_.at(1)->click();
    // filter_tokens_ holds the filter's chips only, so index 1 is "nosuch", not the lock. Events
    // run before the row is counted, so that work the click left queued can finish.
    QCoreApplication::processEvents();
    QCOMPARE(panel.filter_, (SearchFilter{{"cpp"}, {"src/**"}, {"docs"}, {"*.h"}}));
    QCOMPARE(row(panel).size(), 7);
  }

  void filtersNarrowRealSearches() {
    QTemporaryDir temp;
    for (const char* name : {"a.cpp", "b.h", "c.txt"}) write(temp, QString::fromLatin1(name));
    FindInFilesDock panel(plugins_);
    panel.set_folders(temp.path(), {temp.path()}, {}, QString(), QString());
    panel.set_filter({{}, {}, {}, {"*.h"}});
    // filter_for() gives a query filter only when there is something to narrow by.
    QVERIFY(panel.filter_for(temp.path()));
    QCOMPARE(search(panel, "needle"), (QStringList{"a.cpp", "c.txt"}));

    panel.set_filter({{}, {"*.cpp"}, {}, {}});
    QCOMPARE(search(panel, "needle"), QStringList{"a.cpp"});
    // The click empties the filter, so filter_for() has nothing to give and the next search finds
    // all three files.
    panel.filter_tokens_.front()->click();  // the pattern's chip
    QVERIFY(panel.filter_.is_empty());
    QVERIFY(!panel.filter_for(temp.path()));
    QCOMPARE(search(panel, "needle"), (QStringList{"a.cpp", "b.h", "c.txt"}));

    // Sets that nothing resolves admit nothing: the folder is not searched,
    // yet it is still one of the search's folders.
    panel.set_filter({{"cpp"}, {}, {}, {}});
    // filter_for() gives nothing here either, just as for an empty filter. Only
    // filter_admits_nothing() tells "search everything" from "search nothing", so both have to be
    // asked.
    QVERIFY(!panel.filter_for(temp.path()));
    QVERIFY(panel.filter_admits_nothing(temp.path()));
    QCOMPARE(search(panel, "needle"), QStringList());
    QCOMPARE(panel.last_targets_, QStringList{temp.path()});

    // The resolver takes effect without the filter being set again: cpp now stands for its shipped
    // patterns, which take a.cpp and b.h but not c.txt.
    panel.set_set_resolver(
        [](const QString&, const QStringList& sets) { return file_sets::expand(sets, {}, {}); });
    QVERIFY(!panel.filter_admits_nothing(temp.path()));
    QCOMPARE(search(panel, "needle"), (QStringList{"a.cpp", "b.h"}));
    // An exclusion beats an inclusion: cpp admits `*.h`, but b.h is dropped all the same.
    panel.set_filter({{"cpp"}, {}, {}, {"*.h"}});
    QCOMPARE(search(panel, "needle"), QStringList{"a.cpp"});
  }

  void changeFilterIgnoresTheSameFilter() {
    FindInFilesDock panel(plugins_);
    panel.set_filter({{}, {"*.cpp"}, {}, {}});
    // The address of the chip serves as the test: setting an equal filter must leave the very same
    // object in the row.
    SearchToken* chip = panel.filter_tokens_.front();
    panel.change_filter({{}, {"*.cpp"}, {}, {}});
    QCOMPARE(panel.filter_tokens_.front(), chip);
    panel.change_filter({{}, {"*.h"}, {}, {}});
    QCOMPARE(panel.filter_tokens_.front()->text(), QStringLiteral("*.h"));
  }

  void projectSetsAppearOncePerId() {
    FindInFilesDock panel(plugins_);
    panel.set_filter_sets(base_sets());
    panel.set_folders("/w/a", {"/w/a", "/w/b"}, {}, QString(), QString());
    // "Shaders" and "shaders" are one id. With both folders in scope the first folder's set wins,
    // so the menu holds "Shaders of A" and "Maps", and "Shaders of B" does not appear.
    panel.set_project_sets({{"/w/a", {{"Shaders", "Shaders of A", {"*.usf"}}}},
                            {"/w/b", {{"shaders", "Shaders of B", {"*.hlsl"}}, {"maps", "Maps", {"*.umap"}}}}});
    QCOMPARE(panel.menu_sets_.project.size(), 1);  // the folder scope holds only a's sets
    panel.choose_scope(FindInFilesDock::SearchScope::AllFolders);
    QCOMPARE(panel.menu_sets_.project.size(), 2);
    QCOMPARE(panel.menu_sets_.project[0].title, QStringLiteral("Shaders of A"));
    QCOMPARE(panel.menu_sets_.project[1].id, QStringLiteral("maps"));
    // Project sets go into a group of their own and leave the others as they were.
    QCOMPARE(panel.menu_sets_.languages, base_sets().languages);
  }

  void locksShowRestrictingProjects_data() {
    QTest::addColumn<QList<QList<ProjectRule>>>("rules");  // of /w/a, then /w/b
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<QList<bool>>("warn");
    // The same project on both folders gives one chip. As it is the only one, the chip says
    // "Project" instead of the name.
    QTest::newRow("one project, two folders") << QList<QList<ProjectRule>>{{rule("Game", true)}, {rule("Game", true)}}
                                              << QStringList{"Project: 4 sets"} << QList<bool>{false};
    // Tools also holds /w/a and has no active rule, so Game's rule does not restrict the folder
    // and no chip appears.
    QTest::newRow("one of two holders restricts")
        << QList<QList<ProjectRule>>{{rule("Game", true), rule("Tools", false)}, {}} << QStringList()
        << QList<bool>();
    // Game still gets no chip, but the warning of Tools does, so that a rule that failed to load
    // is not mistaken for a missing one.
    QTest::newRow("the other could not be read")
        << QList<QList<ProjectRule>>{{rule("Game", true), rule("Tools", false, "line 3: not JSON")}, {}}
        << QStringList{"Tools: rules not read"} << QList<bool>{true};
    // With two projects the chips carry names. Each project appears once, in the order it is first
    // met, although Game is on both folders.
    QTest::newRow("two projects")
        << QList<QList<ProjectRule>>{{rule("Game", true)}, {rule("Tools", true), rule("Game", true)}}
        << QStringList{"Game: 4 sets", "Tools: 4 sets"} << QList<bool>{false, false};
  }
  void locksShowRestrictingProjects() {
    QFETCH(QList<QList<ProjectRule>>, rules);
    QFETCH(QStringList, chips);
    QFETCH(QList<bool>, warn);
    FindInFilesDock panel(plugins_);
    panel.set_folders("/w/a", {"/w/a", "/w/b"}, {}, QString(), QString());
    panel.choose_scope(FindInFilesDock::SearchScope::AllFolders);
    // Each data row has to give exactly the two lists read here, one per folder.
    panel.set_project_rules({{"/w/a", rules[0]}, {"/w/b", rules[1]}});
    QStringList texts;
    QList<bool> warned;
    for (const SearchToken* chip : panel.lock_tokens_) {
      texts << chip->text();
      warned << chip->property("warn").toBool();
    }
    QCOMPARE(texts, chips);
    QCOMPARE(warned, warn);
  }

  void lockCountsEverythingARuleAdmits() {
    FindInFilesDock panel(plugins_);
    ProjectRule only = rule("Game", true);
    // 2 sets, 1 pattern and the files without an extension make 4, all called sets. The second
    // argument chooses the project's name over the word "Project".
    QCOMPARE(panel.lock_text(only, false), QStringLiteral("Project: 4 sets"));
    only.sets = {"C++"};
    only.patterns.clear();
    only.no_extension = false;
    // With one set left the text turns to the singular.
    QCOMPARE(panel.lock_text(only, true), QStringLiteral("Game: 1 set"));
  }

  void lockPopupTellsTheRule_data() {
    QTest::addColumn<ProjectRule>("shown");
    QTest::addColumn<QStringList>("labels");  // after the header, before the file name
    QTest::addColumn<QStringList>("looks");   // "body", "mono" or "warning" per label
    ProjectRule active = rule("Game", true);
    active.unknown_sets = {"Bogus"};
    QTest::newRow("active") << active
                            << QStringList{"Searches only in: C++, Shaders", "patterns: *.ush",
                                           "and in files without an extension", "Set \"Bogus\" is unknown to this version"}
                            << QStringList{"body", "mono", "body", "warning"};
    // The rule is active but all its lists are empty, which means that nothing is admitted, not
    // that everything is.
    ProjectRule empty = rule("Game", true);
    empty.sets.clear();
    empty.patterns.clear();
    empty.no_extension = false;
    QTest::newRow("admitting nothing") << empty << QStringList{"No file matches"} << QStringList{"body"};
    QTest::newRow("not read") << rule("Tools", false, "line 3: not JSON") << QStringList{"line 3: not JSON"}
                              << QStringList{"warning"};
  }
  void lockPopupTellsTheRule() {
    QFETCH(ProjectRule, shown);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, looks);
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    // Built from the current theme's tokens, so the test holds for any theme. The strings are
    // compared whole, so even a changed blank in the popup's style has to be repeated here.
    const QHash<QString, QString> styles{
        {"body", QStringLiteral("color:%1; font-size:12px;").arg(tokens.text.name())},
        {"mono", QStringLiteral("color:%1; font-family:%2; font-size:11px;")
                     .arg(tokens.textDim.name(), css_mono_families(tokens.mono))},
        {"warning", QStringLiteral("color:%1; font-size:11px;").arg(tokens.warn.name())}};
    FindInFilesDock panel(plugins_);
    panel.set_folders("/w/a", {"/w/a"}, {}, QString(), QString());
    panel.set_project_rules({{"/w/a", {shown}}});
    panel.show();
    QCOMPARE(panel.lock_tokens_.size(), 1);
    SearchToken* chip = panel.lock_tokens_.front();
    QSignalSpy configure(&panel, &FindInFilesDock::configureRulesRequested);
    chip->click();
    auto* popup = panel.findChild<QFrame*>(QStringLiteral("lockPopup"));
    QVERIFY(popup);
    QVERIFY(popup->windowFlags() & Qt::Popup);
    QVERIFY(popup->isVisible());
    QVERIFY(popup->minimumWidth() == 240 && popup->maximumWidth() == 380);
    // The popup opens under the chip, flush with its left edge and 4 pixels below it.
    QCOMPARE(popup->pos(), chip->mapToGlobal(QPoint(0, chip->height() + 4)));
    const QList<QLabel*> all = popup->findChildren<QLabel*>();
    // The header and the file name frame the labels: the active rule has 4, which makes 6 in all.
    QCOMPARE(all.size(), labels.size() + 2);
    QCOMPARE(all.front()->objectName(), QStringLiteral("lockHeader"));
    QCOMPARE(all.front()->text(), QStringLiteral("Project rule \"%1\"").arg(shown.project_name));
    // The capitals come from the font, so text() keeps the name as written.
    QCOMPARE(all.front()->font().capitalization(), QFont::AllUppercase);
    for (int i = 0; i < labels.size(); ++i) {
      QCOMPARE(all[i + 1]->text(), labels[i]);
      QCOMPARE(all[i + 1]->styleSheet(), styles.value(looks[i]));
      // By default a label guesses from its content whether it is rich text; plain text shows
      // names and warnings literally, even if they look like markup.
      QCOMPARE(all[i + 1]->textFormat(), Qt::PlainText);
    }
    QCOMPARE(all.back()->text(), QStringLiteral(".kiv/search.json"));

    popup->findChild<QToolButton*>(QStringLiteral("lockConfigure"))->click();
    QCOMPARE(configure.count(), 1);
    // The signal carries the file of the project whose rule was shown, so the receiver knows which
    // project to open.
    QCOMPARE(configure.front().value(0).toString(), shown.project_file);
    // The popup may go only once events have run, so the check is repeated until it does. `popup`
    // must not be used after the click.
    QTRY_VERIFY(!panel.findChild<QFrame*>(QStringLiteral("lockPopup")));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::FindInFilesDockFiltersTest)
#include "FindInFilesDockFiltersTest.moc"
