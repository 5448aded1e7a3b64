// Switching, plug-in themes and windows on one manager. init() brings it
// back to what a fresh manager holds after a start with empty settings
// (slate dark, no plug-in themes, the built-in resources, no settings
// written); the start from stored settings has programs of its own.
#include "AppTest.h"
#include "ThemeDocumentFixtures.h"
#include "ThemeManagerFixtures.h"

#include "app/theme/SyntaxTheme.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "editor/PluginAPI.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using kiv_app::SyntaxTheme;
using kiv_app::ThemeDirection;
using kiv_app::ThemeDocument;
using kiv_app::ThemeManager;
using kiv_app::ThemeMode;
using theme_test::named_scheme;
using theme_test::paper_document;
using theme_test::with_schemes;

namespace {

ThemeManager& manager() { return ThemeManager::instance(); }

ThemeDocument paper() { return theme_test::parsed(paper_document()); }

// "paper" with the schemes "parchment" (light) and "ink" (dark), or only "ink".
ThemeDocument paper_with_named_schemes(bool with_light) {
  // The light scheme goes in first, so with both present "ink" is at index 1. A theme switch in
  // dark mode that lands on "ink" has then looked at the mode and not just taken the first scheme.
  QJsonArray schemes;
  if (with_light)
    schemes.append(named_scheme(QStringLiteral("parchment"), QStringLiteral("Parchment"),
                                QStringLiteral("light")));
  schemes.append(
      named_scheme(QStringLiteral("ink"), QStringLiteral("Ink"), QStringLiteral("dark")));
  return theme_test::parsed(with_schemes(paper_document(), schemes));
}

// Makes the vector for setPluginThemes() from a braced list. Elements of an initializer_list are
// const, so each document is copied.
std::vector<ThemeDocument> documents(std::initializer_list<ThemeDocument> list) { return list; }

// Reads the theme id and the scheme id back from the settings. A key that is not there gives an
// empty string, so {"", ""} means that nothing was written since the last clear().
QStringList stored_selection() {
  const QSettings settings;
  return {settings.value(kiv_app::kThemeIdKey).toString(),
          settings.value(kiv_app::kSchemeIdKey).toString()};
}

// In the same order as stored_selection(), theme before scheme, so both can be held against the
// same kind of list.
QStringList selection() { return {manager().themeId(), manager().schemeId()}; }

QStringList theme_ids(const std::vector<kiv_app::ThemeInfo>& themes) {
  QStringList ids;
  for (const kiv_app::ThemeInfo& theme : themes)
    ids << theme.id;
  return ids;
}

// Writes a syntax theme as one line per token class, so that a failed comparison shows which class
// differs. The three digits are bold, italic and underline: a red class that is bold only ends in
// "#ff0000 100", and one without a colour has "none" there. QColor::name() leaves out the alpha,
// so alpha is not compared.
QStringList described(const SyntaxTheme::Theme& theme) {
  QStringList lines;
  for (std::uint32_t token_class = 0; token_class < SyntaxTheme::kNames.size(); ++token_class) {
    const auto entry = theme.entries.value(token_class);
    lines << QStringLiteral("%1 %2 %3%4%5")
                 .arg(SyntaxTheme::kNames[token_class])
                 .arg(entry.color ? entry.color->name() : QStringLiteral("none"))
                 .arg(int(entry.bold))
                 .arg(int(entry.italic))
                 .arg(int(entry.underline));
  }
  return lines;
}

// qFatal() ends the program on an unreadable resource, so the dereference below is reached only
// with a theme.
SyntaxTheme::Theme syntax_resource(const char* path) {
  const std::optional<SyntaxTheme::Theme> theme =
      SyntaxTheme::Theme::from_json(theme_test::resource(path));
  if (!theme)
    qFatal("cannot read %s", path);
  return *theme;
}

// ignoreMessage() compares the whole text, so this must match the manager's warning to the letter.
// One text serves for each of the reasons; %1 takes the id of the skipped document.
const QString kSkipped = QStringLiteral(
    "theme '%1' skipped: its id is reserved or already taken, it has no schemes, or its syntax "
    "theme does not define all 16 classes");

// Differs from anything build_stylesheet() gives, so a window that still has it was left alone by
// the manager.
const QString kOwnSheet = QStringLiteral("QWidget { color: red; }");

}  // namespace

class ThemeManagerTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, before the first init(), which then only has to undo what the tests change.
  void initTestCase() { manager().initFromSettings(); }

  // QtTest calls this before each test function and each data row. The files come first, so that
  // the switches after them read the built-in resources again and not the temporary file of the
  // resource test. The settings are cleared last because the switches above may write the
  // selection, and the tests count on finding it empty.
  void init() {
    manager().setUiThemeFiles(QString::fromLatin1(kiv_app::kSlateThemeResource),
                              QString::fromLatin1(kiv_app::kGraphiteThemeResource));
    manager().setPluginThemes({});
    manager().setTheme(QStringLiteral("slate"));
    manager().setMode(ThemeMode::dark);
    QSettings().clear();
    // If this fails, QtTest skips the test function that would have followed.
    QCOMPARE(selection(), QStringList({"slate", "dark"}));
  }

  // Each of the two switches keeps the other half of the selection: slate dark becomes slate
  // light, then graphite light. That makes two signals.
  void switchesBuiltinThemesAndModes() {
    QSignalSpy changed(&manager(), &ThemeManager::themeChanged);
    manager().setMode(ThemeMode::light);
    manager().setDirection(ThemeDirection::graphite);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(selection(), QStringList({"graphite", "light"}));
    QCOMPARE(manager().direction(), ThemeDirection::graphite);
    QCOMPARE(manager().mode(), ThemeMode::light);
    QCOMPARE(stored_selection(), QStringList({"graphite", "light"}));
    QCOMPARE(theme_test::differences(
                 manager().tokens(),
                 theme_test::resource_tokens(kiv_app::kGraphiteThemeResource, ThemeMode::light)),
             QStringList());
    // The syntax colours of a built-in theme follow the mode: the light resource belongs to
    // graphite light here, and the dark one has to come in with the scheme below.
    QCOMPARE(described(SyntaxTheme::active()),
             described(syntax_resource(kiv_app::kLightSyntaxThemeResource)));

    // The schemes of a built-in theme have the ids "light" and "dark", so choosing one by id does
    // the same as setMode().
    manager().setScheme(QStringLiteral("dark"));
    QCOMPARE(selection(), QStringList({"graphite", "dark"}));
    QCOMPARE(described(SyntaxTheme::active()),
             described(syntax_resource(kiv_app::kDarkSyntaxThemeResource)));
  }

  void ignoresSwitchesToNothing() {
    // With "ink" as the only scheme the theme has no light side, which is what the setMode() call
    // below needs.
    manager().setPluginThemes(documents({paper_with_named_schemes(false)}));
    manager().setTheme(QStringLiteral("paper"));
    QCOMPARE(selection(), QStringList({"paper", "ink"}));
    // Clears what the switch to paper wrote, so the selection read at the end can only come from
    // the calls below.
    QSettings().clear();
    QSignalSpy changed(&manager(), &ThemeManager::themeChanged);

    manager().setMode(ThemeMode::light);  // the theme has no light scheme
    // "dark" is the mode of "ink" but not the id of a scheme in this theme. Scheme ids are matched
    // literally and not taken as modes.
    manager().setScheme(QStringLiteral("dark"));
    manager().setTheme(QStringLiteral("nothing"));
    // Choosing the theme that is already current is no change either, so it sends no signal.
    manager().setTheme(QStringLiteral("paper"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(selection(), QStringList({"paper", "ink"}));
    QCOMPARE(manager().mode(), ThemeMode::dark);

    // The one real switch of this part, and the reason for the count of 1. Slate has no "ink",
    // which belongs to paper, and no "purple", so the next two calls do nothing.
    manager().setTheme(QStringLiteral("slate"));
    manager().setScheme(QStringLiteral("ink"));
    manager().setScheme(QStringLiteral("purple"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(selection(), QStringList({"slate", "dark"}));
    QCOMPARE(stored_selection(), QStringList({"slate", "dark"}));
  }

  void builtinThemeKeepsTheModeOfAPluginScheme() {
    manager().setPluginThemes(documents({paper_with_named_schemes(true)}));
    manager().setTheme(QStringLiteral("paper"));
    // No scheme is called "dark", so the first of the current mode is taken.
    QCOMPARE(selection(), QStringList({"paper", "ink"}));
    // Choosing a scheme also sets the mode: "parchment" is light, so the manager leaves dark mode
    // without a call to setMode().
    manager().setScheme(QStringLiteral("parchment"));
    QCOMPARE(manager().mode(), ThemeMode::light);

    // Graphite has no scheme "parchment", so the mode decides and gives "light". Were only the
    // scheme id carried over, the light mode would be lost here.
    manager().setTheme(QStringLiteral("graphite"));
    QCOMPARE(selection(), QStringList({"graphite", "light"}));
    QCOMPARE(manager().mode(), ThemeMode::light);
    QCOMPARE(stored_selection(), QStringList({"graphite", "light"}));
  }

  void pluginSchemeHasItsColoursAndItsBaseMetrics() {
    QJsonObject document = paper_document();
    // Sets the base to graphite, so that metrics taken from slate by mistake would show up in the
    // comparison.
    document.insert(QStringLiteral("base"), QStringLiteral("graphite"));
    manager().setPluginThemes(documents({theme_test::parsed(document)}));
    manager().setTheme(QStringLiteral("paper"));

    QCOMPARE(selection(), QStringList({"paper", "dark"}));
    // For a plug-in theme direction() names the built-in theme it is based on, while themeId()
    // stays "paper".
    QCOMPARE(manager().direction(), ThemeDirection::graphite);
    QCOMPARE(stored_selection(), QStringList({"paper", "dark"}));
    // The expected tokens are put together by hand: colours from the dark scheme, which is at
    // index 1 in this document, then the metrics of graphite dark copied over them. The tokens are
    // a copy, so the installed theme is not changed.
    kiv_app::ThemeTokens expected =
        manager().plugin_theme(QStringLiteral("paper"))->schemes[1].tokens;
    kiv_app::copy_metrics(
        theme_test::resource_tokens(kiv_app::kGraphiteThemeResource, ThemeMode::dark), &expected);
    QCOMPARE(theme_test::differences(manager().tokens(), expected), QStringList());
    // A plain number as a second check, because the expected tokens above went through
    // copy_metrics() and would share a mistake made there.
    QCOMPARE(manager().tokens().rowH, 20);
    QCOMPARE(SyntaxTheme::active().entries.value(EDITOR_TOKEN_KEYWORD).color,
             QColor::fromString(QLatin1StringView(theme_test::kPaperKeyword)));
  }

  void reinstallingKeepsOrReplacesTheCurrentTheme() {
    manager().setPluginThemes(documents({paper()}));
    manager().setTheme(QStringLiteral("paper"));
    manager().setMode(ThemeMode::light);
    QCOMPARE(selection(), QStringList({"paper", "light"}));
    // Clears the choice of paper light just stored, so that any write by the reinstall would be
    // seen.
    QSettings().clear();
    QSignalSpy changed(&manager(), &ThemeManager::themeChanged);
    QSignalSpy listed(&manager(), &ThemeManager::themesChanged);

    // Installing an equal document again announces a new list but no new theme, and it writes no
    // settings.
    manager().setPluginThemes(documents({paper()}));
    QCOMPARE(listed.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(stored_selection(), QStringList({"", ""}));

    // With its document gone, paper cannot stay current. The manager goes to slate, keeps the
    // light mode, sends one themeChanged and, unlike at a start with a pending theme, stores the
    // new selection.
    manager().setPluginThemes({});
    QCOMPARE(listed.count(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(selection(), QStringList({"slate", "light"}));
    QCOMPARE(stored_selection(), QStringList({"slate", "light"}));
    QCOMPARE(theme_test::differences(
                 manager().tokens(),
                 theme_test::resource_tokens(kiv_app::kSlateThemeResource, ThemeMode::light)),
             QStringList());
    // The fallback has to reach the application's palette too, not just the manager's tokens.
    QVERIFY(QApplication::palette() == kiv_app::build_palette(manager().tokens()));
  }

  // Installs seven documents of which five must be refused, each for a reason named in the
  // warning. Only the first "paper" and "plain" remain.
  void skipsDocumentsThatMayNotBeInstalled() {
    // Has the same id as the first document but another name, so the caption "Paper" below proves
    // that the first one with an id wins.
    QJsonObject second = paper_document();
    second.insert(QStringLiteral("name"), QStringLiteral("Second"));
    QJsonObject slate = paper_document();
    slate.insert(QStringLiteral("id"), QStringLiteral("slate"));
    QJsonObject graphite = paper_document();
    graphite.insert(QStringLiteral("id"), QStringLiteral("graphite"));
    // Takes one class out of the syntax colours of the second scheme only. One incomplete scheme
    // is enough to refuse the whole theme.
    QJsonObject incomplete = theme_test::with_scheme(paper_document(), 1, [](QJsonObject& scheme) {
      QJsonObject syn = scheme.value(QStringLiteral("syn")).toObject();
      syn.remove(QStringLiteral("table_header"));
      scheme.insert(QStringLiteral("syn"), syn);
    });
    incomplete.insert(QStringLiteral("id"), QStringLiteral("incomplete"));
    // Emptied after parsing, so the manager itself is tested with a document that has no schemes.
    ThemeDocument empty = paper();
    empty.id = QStringLiteral("empty");
    empty.schemes.clear();
    // Has no syntax colours at all, which is allowed, unlike a syntax theme with a class missing.
    QJsonObject plain = with_schemes(paper_document(), {named_scheme("x", "X", "light")});
    plain.insert(QStringLiteral("id"), QStringLiteral("plain"));
    plain = theme_test::with_scheme(
        plain, 0, [](QJsonObject& scheme) { scheme.remove(QStringLiteral("syn")); });

    // Each announced warning must arrive or the test fails. The "paper" here is for the second
    // document with that id; "plain" is absent because it is installed.
    for (const char* id : {"paper", "slate", "graphite", "incomplete", "empty"})
      QTest::ignoreMessage(QtWarningMsg, qPrintable(kSkipped.arg(QLatin1StringView(id))));
    manager().setPluginThemes(
        documents({paper(), theme_test::parsed(second), theme_test::parsed(slate),
                   theme_test::parsed(graphite), theme_test::parsed(incomplete), empty,
                   theme_test::parsed(plain)}));

    const auto themes = manager().themes(QStringLiteral("en"));
    // Built-in themes come first, then the plug-in themes in the order they were given.
    QCOMPARE(theme_ids(themes), QStringList({"slate", "graphite", "paper", "plain"}));
    QCOMPARE(themes[2].caption, QStringLiteral("Paper"));
    QVERIFY(manager().plugin_theme(QStringLiteral("plain")));
    // plugin_theme() finds plug-in themes only, so the refused document did not slip in under the
    // built-in id.
    QVERIFY(!manager().plugin_theme(QStringLiteral("slate")));
  }

  void listsThemesInTheInterfaceLanguage() {
    // Only built-in themes are listed here, and they give no plug-in caption.
    QCOMPARE(kiv_app::plugin_theme_caption(manager().themes(QStringLiteral("en"))), QString());

    QJsonObject parchment = named_scheme("parchment", "Parchment", "light");
    parchment.insert(QStringLiteral("i18n"),
                     QJsonObject{{"ru", QJsonObject{{"name", QStringLiteral("Пергамент")}}}});
    // Without a description and a translation of its own, this theme must show its plain name and
    // an empty description in Russian too, while its scheme still has a translated name.
    QJsonObject sepia = with_schemes(paper_document(), {parchment});
    sepia.insert(QStringLiteral("id"), QStringLiteral("sepia"));
    sepia.insert(QStringLiteral("name"), QStringLiteral("Sepia"));
    sepia.remove(QStringLiteral("description"));
    sepia.remove(QStringLiteral("i18n"));
    manager().setPluginThemes(documents({paper(), theme_test::parsed(sepia)}));

    const auto english = manager().themes(QStringLiteral("en"));
    // Two plug-in themes are installed, yet the caption names just the first, with its description
    // after the dash.
    QCOMPARE(kiv_app::plugin_theme_caption(english), QStringLiteral(" · Paper — warm parchment"));
    const auto russian = manager().themes(QStringLiteral("ru"));
    QCOMPARE(theme_ids(russian), QStringList({"slate", "graphite", "paper", "sepia"}));
    const struct {
      const char* caption;
      const char* description;
      bool builtin;
      const char* schemes;  // id:caption:mode, mode 0 dark, 1 light
    } expected[] = {
        {"Slate", "", true, "light::1 dark::0"},
        {"Graphite", "", true, "light::1 dark::0"},
        {"Бумага", "тёплый пергамент", false, "light::1 dark::0"},
        {"Sepia", "", false, "parchment:Пергамент:1"},
    };
    // The comparison of ids above ends the test unless there are exactly four themes, so the index
    // stays inside the expected table.
    for (std::size_t i = 0; i < russian.size(); ++i) {
      QCOMPARE(russian[i].caption, QString::fromUtf8(expected[i].caption));
      QCOMPARE(russian[i].description, QString::fromUtf8(expected[i].description));
      QCOMPARE(russian[i].builtin, expected[i].builtin);
      QStringList schemes;
      for (const kiv_app::ThemeSchemeInfo& scheme : russian[i].schemes)
        schemes << QStringLiteral("%1:%2:%3").arg(scheme.id, scheme.caption).arg(int(scheme.mode));
      // An empty middle field is a scheme without a caption, as in "light::1".
      QCOMPARE(schemes.join(u' '), QString::fromUtf8(expected[i].schemes));
    }
  }

  // The handlers note what the palette, the tokens and the list hold at the moment of the signal.
  // A spy alone would count signals but not show that one came too early.
  void signalsComeAfterTheChange() {
    QColor base_when_changed;
    QColor tokens_when_changed;
    std::size_t themes_when_listed = 0;
    const auto on_changed = connect(&manager(), &ThemeManager::themeChanged, this, [&] {
      base_when_changed = QApplication::palette().color(QPalette::Base);
      tokens_when_changed = manager().tokens().bg;
    });
    const auto on_listed = connect(&manager(), &ThemeManager::themesChanged, this, [&] {
      themes_when_listed = manager().themes(QStringLiteral("en")).size();
    });
    QSignalSpy changed(&manager(), &ThemeManager::themeChanged);
    QSignalSpy listed(&manager(), &ThemeManager::themesChanged);

    manager().setMode(ThemeMode::light);
    // Compared with the compiled-in slate, so this also requires the slate resource to have the
    // same light background.
    const QColor light_bg = kiv_app::builtin_slate(ThemeMode::light).bg;
    QCOMPARE(tokens_when_changed, light_bg);
    QCOMPARE(base_when_changed, light_bg);
    manager().setPluginThemes(documents({paper()}));
    // Slate, graphite and the new paper. Installing a theme that is not current sends
    // themesChanged only, so the other count stays at 1.
    QCOMPARE(themes_when_listed, std::size_t(3));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(listed.count(), 1);
    // The handlers write to local variables by reference, so they are cut off before those go out
    // of scope.
    disconnect(on_changed);
    disconnect(on_listed);
  }

  void windowsTakeTheSheetUnlessTheyHaveTheirOwn() {
    // Declared before the other windows so that it is destroyed after them. A child still held by
    // a unique_ptr would otherwise be deleted twice.
    QWidget parent;
    auto probe = std::make_unique<theme_test::ShowProbe>();
    probe->show();
    QVERIFY(probe->shown);
    // The sheet must be there when the window is first shown, not put on afterwards, which is why
    // the probe keeps its copy from inside showEvent().
    QCOMPARE(probe->sheetWhenShown, kiv_app::build_stylesheet(manager().tokens()));

    auto own = std::make_unique<QWidget>();
    own->setStyleSheet(kOwnSheet);
    own->show();
    auto adopted = std::make_unique<QWidget>();
    adopted->show();
    QVERIFY(!adopted->styleSheet().isEmpty());
    auto unshown = std::make_unique<QWidget>();  // never polished: picked up by the switch
    QVERIFY(unshown->styleSheet().isEmpty());
    // Becoming a child makes it stop being a window. The next switch must take the manager's sheet
    // off it instead of giving it the new one.
    adopted->setParent(&parent);

    manager().setMode(ThemeMode::light);
    const QString light_sheet = kiv_app::build_stylesheet(manager().tokens());
    // Makes sure the two modes give different sheets; otherwise the comparisons below could pass
    // without any update.
    QVERIFY(light_sheet != probe->sheetWhenShown);
    QCOMPARE(probe->styleSheet(), light_sheet);
    QCOMPARE(unshown->styleSheet(), light_sheet);
    QCOMPARE(own->styleSheet(), kOwnSheet);
    QCOMPARE(adopted->styleSheet(), QString());
    adopted.reset();  // a window that is gone is dropped, not touched
    manager().setDirection(ThemeDirection::graphite);
    QCOMPARE(own->styleSheet(), kOwnSheet);
    QCOMPARE(probe->styleSheet(), kiv_app::build_stylesheet(manager().tokens()));
  }

  void missingOrBrokenResourceGivesBuiltinSlate_data() {
    QTest::addColumn<QByteArray>("content");  // empty: no file
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("namesThePath");  // the path ends the warning
    QTest::newRow("missing") << QByteArray() << "ui-theme resource missing: " << true;
    QString error;
    // Takes the parser's own message for the same bytes, so the test does not depend on its
    // wording.
    kiv_app::parse_theme_tokens("{", ThemeMode::dark, &error);
    QTest::newRow("broken") << QByteArray("{") << "ui-theme parse failed: " + error << false;
  }

  void missingOrBrokenResourceGivesBuiltinSlate() {
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    QFETCH(bool, namesThePath);
    // Each data row gets a fresh folder, so the file of one row cannot be found by the other.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("ui-graphite.json"));
    if (!content.isEmpty()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    // Slate keeps its good resource; only the graphite file is missing or broken, and it is not
    // current yet.
    manager().setUiThemeFiles(QString::fromLatin1(kiv_app::kSlateThemeResource), path);

    // Announced right before the switch, because the file is read when graphite is chosen. The
    // path is added here since the folder is not known when the rows are made.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(namesThePath ? warning + path : warning));
    manager().setDirection(ThemeDirection::graphite);
    // The choice stands although its file failed: the direction is graphite while the tokens are
    // those of the compiled-in slate in the current mode.
    QCOMPARE(manager().direction(), ThemeDirection::graphite);
    QCOMPARE(theme_test::differences(manager().tokens(), kiv_app::builtin_slate(ThemeMode::dark)),
             QStringList());
  }
};

KIV_APP_TEST_MAIN(ThemeManagerTest)
#include "ThemeManagerTest.moc"
