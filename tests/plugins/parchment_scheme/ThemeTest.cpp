// The parchment_scheme plug-in as the host sees it: its record, and its
// theme document as the application reads and installs it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstring>

#include "AppTest.h"
#include "PluginLibrary.h"
#include "RecordChecks.h"
#include "RichPluginHarness.h"
#include "app/theme/SyntaxTheme.h"
#include "app/theme/ThemeDocument.h"
#include "app/theme/ThemeManager.h"

using kiv_app::ThemeMode;

namespace {

// KIV_PLUGIN_DIR has to be a string literal, because the compiler joins it to the file name inside
// QStringLiteral.
const QString kPlugin = QStringLiteral(KIV_PLUGIN_DIR "/parchment_scheme.so");
const QString kThemeId = QStringLiteral("paper-gradients");

// The syntax classes whose flag is set; every other flag is false.
struct SynFlags {
  // Has to match an entry of SyntaxTheme::kNames letter for letter. The test looks classes up by
  // this name, and a class it does not find here is expected to have all three flags false.
  const char* name;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};
constexpr SynFlags kSetFlags[] = {
    {"comment", false, true, false},  {"keyword", true, false, false}, {"heading", true, false, false},
    {"link", false, false, true},     {"emphasis", false, true, false}, {"strong", true, false, false},
    {"table_header", true, false, false},
};

// Copies the text into a QByteArray while `plugin` is still alive, so callers keep no pointer into
// the library. Without a record or a theme the result is empty, which no JSON parser accepts as a
// document.
QByteArray theme_json() {
  rich_test::LoadedPlugin plugin(kPlugin.toStdString());
  return plugin.info() && plugin.info()->theme_json ? QByteArray(plugin.info()->theme_json) : QByteArray();
}

// The schemes as written in the JSON, before the application's own parser has filled in or
// resolved anything. Text that does not parse, or has no "schemes", gives an empty array rather
// than an error, so a loop over it runs zero times.
QJsonArray scheme_objects() {
  return QJsonDocument::fromJson(theme_json()).object().value("schemes").toArray();
}

// Ends the whole program on a rejected theme: QVERIFY returns without a value on failure, so it
// cannot be used in a function that returns one. The move spares a copy, since `*theme` on its own
// would be copied into the return value.
kiv_app::ThemeDocument parsed_theme() {
  QString error;
  std::optional<kiv_app::ThemeDocument> theme = kiv_app::parse_theme_document(theme_json(), &error);
  if (!theme) qFatal("the plug-in's theme was rejected: %s", qUtf8Printable(error));
  return std::move(*theme);
}

// Every alias string anywhere in `value`.
void collect_aliases(const QJsonValue& value, QStringList& aliases) {
  // Goes down depth first and looks at member values only, never at keys. `aliases` is appended to
  // and not cleared, and an alias used in two places is listed twice.
  if (value.isObject()) {
    for (const QJsonValue member : value.toObject()) collect_aliases(member, aliases);
  } else if (value.isArray()) {
    for (const QJsonValue element : value.toArray()) collect_aliases(element, aliases);
  } else if (!kiv_app::alias_target(value).isEmpty()) {
    aliases << value.toString();
  }
}

}  // namespace

// The tests look at the theme from two sides: scheme_objects() shows what the file states,
// parsed_theme() what the application makes of it. Both load the plug-in anew on each call, so the
// tests share no fixture. Only the last one changes lasting state, that of the ThemeManager
// singleton.
class ThemeTest : public QObject {
  Q_OBJECT

 private slots:
  void recordCarriesTheThemeDocument() {
    rich_test::LoadedPlugin plugin(kPlugin.toStdString());
    const EditorPluginInfo* info = plugin.info();
    QVERIFY(info);
    QCOMPARE(info->api_version, 19u);
    QCOMPARE(info->id, "com.editor.theme.paper-gradients");
    // The two escaped bytes are the UTF-8 form of U+00B7, the middle dot. The space after them
    // also ends the hex escape.
    QCOMPARE(info->name, "Paper \xC2\xB7 Gradients");
    QCOMPARE(info->version, "1.0.0");
    QCOMPARE(info->author, "editor");
    QCOMPARE(info->description, "Warm paper colour theme, light and dark.");
    QCOMPARE(info->capabilities, 0x8u);
    QVERIFY(info->theme_json);

    // Works on a copy of the record: the fields checked above are blanked, and whatever is left
    // must be zero. A field the plug-in fills without a check above therefore fails here.
    EditorPluginInfo rest;
    std::memcpy(&rest, info, sizeof rest);
    rest.api_version = 0;
    rest.id = rest.name = rest.version = rest.author = rest.description = nullptr;
    rest.capabilities = 0;
    rest.theme_json = nullptr;
    QVERIFY(plugin_test::all_zero(rest));

    // The registration function is the one symbol the library may export.
    QCOMPARE(plugin_test::defined_dynamic_symbols(kPlugin), QSet<QString>{EDITOR_PLUGIN_REGISTER_SYMBOL});
    const QString libraries = plugin_test::linked_libraries(kPlugin);
    // An empty list would pass the next check without proving anything, so it is ruled out first.
    QVERIFY(!libraries.isEmpty());
    QVERIFY2(!libraries.contains("libQt"), qPrintable(libraries));
  }

  void theDocumentIsALightAndADarkScheme() {
    QJsonParseError error;
    QVERIFY(QJsonDocument::fromJson(theme_json(), &error).isObject());
    QCOMPARE(error.error, QJsonParseError::NoError);

    const kiv_app::ThemeDocument theme = parsed_theme();
    QCOMPARE(theme.id, kThemeId);
    QCOMPARE(theme.name.text, QStringLiteral("Paper"));
    QVERIFY(theme.name.translations.isEmpty());
    QCOMPARE(theme.description.text, QStringLiteral("warm parchment"));
    QCOMPARE(theme.description.translations,
             (QHash<QString, QString>{{"ru", QStringLiteral("тёплый пергамент")},
                                      {"es", QStringLiteral("pergamino cálido")}}));
    QCOMPARE(theme.base, kiv_app::ThemeDirection::slate);
    // Comes before the indexing below: a failed QCOMPARE leaves the function, so schemes[1] is not
    // touched when there are fewer than two.
    QCOMPARE(theme.schemes.size(), 2u);
    QCOMPARE(theme.schemes[0].id, QStringLiteral("light"));
    QCOMPARE(theme.schemes[0].kind, ThemeMode::light);
    QCOMPARE(theme.schemes[1].id, QStringLiteral("dark"));
    QCOMPARE(theme.schemes[1].kind, ThemeMode::dark);
    // The file has no "kind" member, so the light and dark kinds compared above were not read from
    // one.
    for (const QJsonValue scheme : scheme_objects()) {
      QVERIFY(!scheme.toObject().contains("kind"));
      QVERIFY(!scheme.toObject().contains("name"));
    }
  }

  // Each alias leads, inside its own scheme, to a colour: never to the
  // other scheme's value nor to nothing.
  void everyAliasResolvesWithinItsScheme() {
    // Keeps the test from passing on nothing: with no schemes or no aliases the loops below would
    // check nothing.
    int aliases_seen = 0;
    for (const QJsonValue element : scheme_objects()) {
      const QJsonObject scheme = element.toObject();
      QStringList aliases;
      collect_aliases(scheme, aliases);
      aliases_seen += aliases.size();
      for (const QString& alias : aliases) {
        // resolve_aliases replaces the value in place, so it works on a copy and `alias` stays
        // intact for the message. Passing only this scheme as the place to look keeps the other
        // scheme out of reach.
        QJsonValue value(alias);
        QString error;
        QVERIFY2(kiv_app::resolve_aliases(scheme, &value, &error), qPrintable(error));
        // A value that is no string turns into an empty one, and an alias left unresolved is no
        // colour name; both give an invalid QColor and fail.
        QVERIFY2(QColor::fromString(value.toString()).isValid(), qPrintable(alias + " -> " + value.toString()));
      }
    }
    QVERIFY(aliases_seen > 0);
  }

  void dangerAndThePdfDotAreTheDeletionColour_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("colour");
    // The number is the index into ThemeDocument::schemes, where light comes first and dark
    // second.
    QTest::newRow("light") << 0 << "#793534";
    QTest::newRow("dark") << 1 << "#dc958d";
  }

  void dangerAndThePdfDotAreTheDeletionColour() {
    QFETCH(int, scheme);
    QFETCH(QString, colour);
    const kiv_app::ThemeTokens tokens = parsed_theme().schemes[std::size_t(scheme)].tokens;
    // fileDots runs parallel to kFileDotKeys, so the position of "pdf" among the keys is the index
    // of its colour. The key has to be present for that index to be valid.
    const auto pdf = std::find(kiv_app::kFileDotKeys.begin(), kiv_app::kFileDotKeys.end(), QLatin1String("pdf"));
    QCOMPARE(tokens.del, QColor::fromString(colour));
    QCOMPARE(tokens.danger, QColor::fromString(colour));
    QCOMPARE(tokens.fileDots[std::size_t(pdf - kiv_app::kFileDotKeys.begin())], QColor::fromString(colour));
  }

  void everySyntaxClassStatesItsThreeFlags() {
    for (const QJsonValue element : scheme_objects()) {
      const QJsonObject scheme = element.toObject();
      const QJsonObject syn = scheme.value("syn").toObject();
      // Equal counts, together with the lookup of each known name below, rule out both a missing
      // class and an unknown extra one.
      QCOMPARE(syn.size(), qsizetype(kiv_app::SyntaxTheme::kNames.size()));
      for (const QLatin1StringView name : kiv_app::SyntaxTheme::kNames) {
        const QJsonObject style = syn.value(name).toObject();
        SynFlags expected{};
        for (const SynFlags& flags : kSetFlags)
          if (name == QLatin1StringView(flags.name)) expected = flags;
        const QString where = scheme.value("id").toString() + "." + name;
        for (const auto& [flag, set] :
             {std::pair{"bold", expected.bold}, std::pair{"italic", expected.italic},
              std::pair{"underline", expected.underline}}) {
          // Has to be checked apart from the value: toBool() gives false for a missing member too,
          // so a flag left out would pass as a stated false.
          QVERIFY2(style.value(flag).isBool(), qPrintable(where + " does not state " + flag));
          QVERIFY2(style.value(flag).toBool() == set, qPrintable(where + "." + flag));
        }
      }
    }
  }

  // What the application does with a loaded theme plug-in's document.
  void theManagerInstallsTheTheme() {
    // From here to the end of this function, a logged warning that contains "skipped" fails the
    // test.
    QTest::failOnWarning(QRegularExpression("skipped"));
    kiv_app::ThemeManager& manager = kiv_app::ThemeManager::instance();
    std::vector<kiv_app::ThemeDocument> themes;
    themes.push_back(parsed_theme());
    manager.setPluginThemes(std::move(themes));
    // The theme has to be installed before setTheme() below can select it by its id.
    QVERIFY(manager.plugin_theme(kThemeId));

    manager.setTheme(kThemeId);
    manager.setMode(ThemeMode::light);
    QCOMPARE(manager.themeId(), kThemeId);
    QCOMPARE(manager.schemeId(), QStringLiteral("light"));
    QCOMPARE(manager.tokens().bg, QColor::fromString("#f4eee4"));
    QCOMPARE(manager.tokens().sheetCanvas, QColor::fromString("#f4eee4"));
    // Changes the mode alone: the theme stays selected and its other scheme takes over.
    manager.setMode(ThemeMode::dark);
    QCOMPARE(manager.schemeId(), QStringLiteral("dark"));
    QCOMPARE(manager.tokens().bg, QColor::fromString("#2c2d30"));

    // The active syntax theme is the scheme's: headings in the keyword
    // colour, bold.
    const kiv_app::SyntaxTheme::Style heading = kiv_app::SyntaxTheme::style_for(EDITOR_TOKEN_HEADING, QPalette());
    // Dark was the last mode set, so this is the dark scheme's value. style_for() is given no
    // theme, which makes it a check of what the manager activated.
    QCOMPARE(heading.color, QColor::fromString("#dc958d"));
    QVERIFY(heading.bold && !heading.italic && !heading.underline);
  }
};

KIV_APP_TEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
