/*
 * Feeds theme documents to the parser and checks what is read, what is refused and the exact
 * message given. Most inputs are the accepted paper document with one member changed, so a row's
 * result can be put down to that change. Slots ending in _data supply the rows for the slot of the
 * same name, which QtTest runs once per row. The helpers behind the parser, resolve_aliases,
 * alias_target and localized, are also called directly, so their limits can be tested without a
 * whole document.
 */
#include "AppTest.h"
#include "ThemeDocumentFixtures.h"
#include "ThemeTestSupport.h"

#include "app/theme/ThemeDocument.h"
#include "editor/PluginAPI.h"

#include <QJsonArray>
#include <QJsonDocument>

using kiv_app::ThemeDirection;
using kiv_app::ThemeDocument;
using kiv_app::ThemeMode;
using theme_test::named_scheme;
using theme_test::paper_document;
using theme_test::with_scheme;
using theme_test::with_schemes;

namespace {

// One message covers several faults, so rows that expect it show that the document is refused, but
// not which of the conditions failed.
const QString kThemeNeeds = QStringLiteral(
    "a theme needs an id, a name of at most 32 characters and a description of at most 80");
const QString kSchemeNeeds = QStringLiteral(
    "a scheme needs an id, and a name of at most 32 characters unless its id is light or dark");

QJsonObject with(QJsonObject document, const QString& key, const QJsonValue& value) {
  // insert replaces an existing member, and the document is a copy, so the caller's stays as it
  // was. A default QJsonValue is null, not undefined: the key then remains with a null value
  // instead of being removed.
  document.insert(key, value);
  return document;
}

QJsonObject with_i18n(const QJsonObject& document, const QString& key, const QString& translation) {
  // Replaces the whole i18n member: the Russian texts of the paper document are gone, and the
  // Spanish one is the only translation that can break a limit.
  return with(document, QStringLiteral("i18n"),
              QJsonObject{{QStringLiteral("es"), QJsonObject{{key, translation}}}});
}

// `document` with its dark scheme's member `key` set to `value`.
QJsonObject with_dark(const QJsonObject& document, const QString& key, const QJsonValue& value) {
  // Index 1 is the dark scheme in paper_document(); for a document with other schemes this helper
  // would change the wrong one.
  return with_scheme(document, 1, [&](QJsonObject& scheme) { scheme.insert(key, value); });
}

QString letters(qsizetype count) { return QString(count, u'n'); }

// A scheme whose "bg" needs `links` alias lookups: a1 names a2, ... and the
// last link names the colour.
QJsonObject alias_chain(int links) {
  QJsonObject scheme = theme_test::scheme_object(QStringLiteral("dark"), QStringLiteral("#000000"));
  // With links = 3 this gives bg = {a1}, a1 = {a2}, a2 = {a3} and a3 = #0a0b0c. With links = 1 the
  // loop does not run, and a1 holds the colour itself.
  scheme.insert(QStringLiteral("bg"), QStringLiteral("{a1}"));
  for (int i = 1; i < links; ++i)
    scheme.insert(QStringLiteral("a%1").arg(i), QStringLiteral("{a%1}").arg(i + 1));
  scheme.insert(QStringLiteral("a%1").arg(links), QStringLiteral("#0a0b0c"));
  return scheme;
}

}  // namespace

class ThemeDocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void readsTheFixtureDocument() {
    QString error;
    const std::optional<ThemeDocument> theme =
        kiv_app::parse_theme_document(theme_test::json_bytes(paper_document()), &error);
    QVERIFY2(theme, qPrintable(error));
    QCOMPARE(theme->id, QStringLiteral("paper"));
    QCOMPARE(theme->name.text, QStringLiteral("Paper"));
    QCOMPARE(theme->name.translations.value(QStringLiteral("ru")), QStringLiteral("Бумага"));
    QCOMPARE(theme->description.translations.value(QStringLiteral("ru")),
             QStringLiteral("тёплый пергамент"));
    QCOMPARE(theme->base, ThemeDirection::slate);
    QCOMPARE(theme->schemes.size(), std::size_t(2));
    // Neither scheme in the fixture states a kind, so the expected kind follows from the id, and
    // the name stays empty.
    const struct {
      const char* id;
      ThemeMode kind;
      const char* bg;
    } expected[] = {{"light", ThemeMode::light, theme_test::kPaperLightBg},
                    {"dark", ThemeMode::dark, theme_test::kPaperDarkBg}};
    for (std::size_t i = 0; i < 2; ++i) {
      const kiv_app::ThemeScheme& scheme = theme->schemes[i];
      QCOMPARE(scheme.id, QLatin1StringView(expected[i].id));
      QCOMPARE(scheme.kind, expected[i].kind);
      QVERIFY(scheme.name.text.isEmpty());
      QCOMPARE(scheme.tokens.bg, QColor::fromString(QLatin1StringView(expected[i].bg)));
      QVERIFY(kiv_app::SyntaxTheme::is_complete_theme_json(scheme.tokens.syn));
      // Defaults of the scheme's kind fill the optional roles.
      QCOMPARE(scheme.tokens.sheetCanvas,
               expected[i].kind == ThemeMode::dark ? scheme.tokens.bg : QColor(0xe7e6ea));
    }
    // Called without an error pointer, which the parser has to accept.
    const auto graphite = kiv_app::parse_theme_document(theme_test::json_bytes(
        with(paper_document(), QStringLiteral("base"), QStringLiteral("graphite"))));
    QVERIFY(graphite);
    QCOMPARE(graphite->base, ThemeDirection::graphite);
  }

  void checksTheDocument_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");  // empty: accepted
    const QJsonObject paper = paper_document();
    // Takes an object and serialises it; the two rows whose bytes are not a JSON object cannot use
    // it and are added directly.
    const auto row = [](const char* name, const QJsonObject& document, const QString& error) {
      QTest::newRow(name) << theme_test::json_bytes(document) << error;
    };
    const QString id = QStringLiteral("id");
    const QString name = QStringLiteral("name");
    const QString description = QStringLiteral("description");
    const QString base = QStringLiteral("base");
    const QString accepted;

    const QByteArray broken = "{\"id\": ";
    QTest::newRow("not JSON") << broken
                              << "theme document is not a JSON object (" + theme_test::json_parse_error(broken) +
                                     ")";
    QTest::newRow("array root") << QByteArray("[]")
                                << "theme document is not a JSON object (" + theme_test::json_parse_error("[]") +
                                       ")";

    // An id of the wrong type is treated like a missing one.
    row("no id", with(paper, id, 5), kThemeNeeds);
    row("empty name", with(paper, name, QString()), kThemeNeeds);
    // The limits are inclusive: 32 characters pass and 33 fail. The same limits hold for each
    // translation, as the i18n rows show.
    row("name of 32", with(paper, name, letters(32)), accepted);
    row("name of 33", with(paper, name, letters(33)), kThemeNeeds);
    row("translated name of 32", with_i18n(paper, name, letters(32)), accepted);
    row("translated name of 33", with_i18n(paper, name, letters(33)), kThemeNeeds);
    row("description of 80", with(paper, description, letters(80)), accepted);
    row("description of 81", with(paper, description, letters(81)), kThemeNeeds);
    row("translated description of 81", with_i18n(paper, description, letters(81)), kThemeNeeds);
    // Unlike id, name and base, the description may be absent.
    row("no description", with(paper, description, QJsonValue()), accepted);

    const QString bad_base = QStringLiteral("theme base must be slate or graphite");
    // The comparison is case-sensitive, so "Slate" is not taken for "slate".
    row("base Slate", with(paper, base, QStringLiteral("Slate")), bad_base);
    row("no base", with(paper, base, QJsonValue()), bad_base);

    const QString no_scheme = QStringLiteral("a theme needs at least one scheme");
    row("no schemes", with(paper, QStringLiteral("schemes"), QJsonValue()), no_scheme);
    // A value of the wrong type and an empty array give the same message as no schemes at all.
    row("schemes not an array", with(paper, QStringLiteral("schemes"), QJsonObject()), no_scheme);
    row("empty schemes", with_schemes(paper, {}), no_scheme);

    const QString x = QStringLiteral("x");
    row("scheme not an object", with_schemes(paper, {5}), kSchemeNeeds);
    // This scheme lacks a kind as well, yet the message is about the name, so the name must be
    // checked before the kind.
    row("scheme without name", with_schemes(paper, {theme_test::scheme_object(x, "#000000")}),
        kSchemeNeeds);
    row("scheme name of 32", with_schemes(paper, {named_scheme(x, letters(32), "dark")}), accepted);
    row("scheme name of 33", with_schemes(paper, {named_scheme(x, letters(33), "dark")}),
        kSchemeNeeds);
    row("translated scheme name of 33",
        with_schemes(paper, {with_i18n(named_scheme(x, x, "dark"), name, letters(33))}),
        kSchemeNeeds);
    // Only the ids light and dark imply a kind; a scheme with id x has to state it.
    row("scheme without kind", with_schemes(paper, {named_scheme(x, x)}),
        QStringLiteral("scheme 'x' needs kind light or dark"));
    row("scheme of kind purple", with_schemes(paper, {named_scheme(x, x, "purple")}),
        QStringLiteral("scheme 'x' needs kind light or dark"));
    // The two differ in kind, which does not help: ids must be unique within the document.
    row("scheme id used twice",
        with_schemes(paper, {named_scheme(x, x, "dark"), named_scheme(x, x, "light")}),
        QStringLiteral("scheme id 'x' is used twice"));
    // A scheme with id light may state a kind of its own, even the opposite one.
    row("named light scheme of kind dark", with_schemes(paper, {named_scheme("light", x, "dark")}),
        accepted);

    const QString bg = QStringLiteral("bg");
    row("alias to a missing key", with_dark(paper, bg, QStringLiteral("{nope}")),
        QStringLiteral("scheme 'dark': alias {nope} does not lead to a colour"));
    // An alias has to end at a text. A number, like an object in the next row, is refused while
    // aliases are resolved, before colours are read.
    row("alias to a number", with_dark(with_dark(paper, "n", 5), bg, QStringLiteral("{n}")),
        QStringLiteral("scheme 'dark': alias {n} does not lead to a colour"));
    row("alias to an object", with_dark(paper, bg, QStringLiteral("{syn}")),
        QStringLiteral("scheme 'dark': alias {syn} does not lead to a colour"));
    // Aliases are also resolved in members that hold no colour, and inside arrays as in the next
    // row, so a bad one anywhere in these refuses the theme.
    row("alias in the name", with_dark(paper, name, QStringLiteral("{nope}")),
        QStringLiteral("scheme 'dark': alias {nope} does not lead to a colour"));
    row("alias inside the rainbow", with_dark(paper, "rainbow", QJsonArray{"{nope}"}),
        QStringLiteral("scheme 'dark': alias {nope} does not lead to a colour"));
    const QString missing_colour =
        QStringLiteral("scheme 'dark': ui-theme JSON has a missing or malformed color");
    // The alias itself resolves, to "zzz", so the failure comes later, when colours are read, and
    // has a different message.
    row("alias to a text that is no colour",
        with_dark(with_dark(paper, "z", "zzz"), bg, QStringLiteral("{z}")), missing_colour);
    // Without a name between two braces the text is no alias. It is read as a colour as it stands,
    // and fails as one.
    row("braces only", with_dark(paper, bg, QStringLiteral("{}")), missing_colour);
    row("open brace", with_dark(paper, bg, QStringLiteral("{bg")), missing_colour);
    row("alias to a malformed optional colour",
        with_dark(with_dark(paper, "z", "zzz"), "sheetCanvas", QStringLiteral("{z}")),
        QStringLiteral("scheme 'dark': ui-theme JSON has a malformed optional color"));
  }

  void checksTheDocument() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QString message;
    const std::optional<ThemeDocument> theme = kiv_app::parse_theme_document(bytes, &message);
    // The parser's message is printed on a mismatch, which tells why a document expected to pass
    // was refused.
    QVERIFY2(bool(theme) == error.isEmpty(), qPrintable(message));
    // Also covers accepted documents: on success the message must stay empty.
    QCOMPARE(message, error);
    QCOMPARE(bool(kiv_app::parse_theme_document(bytes)), error.isEmpty());
  }

  void resolvesAliasesInsideTheScheme() {
    // The second alias is a path: each dot steps into a nested object, here syn, then keyword,
    // then color.
    QJsonObject document = with_dark(
        with_dark(paper_document(), QStringLiteral("sheetCanvas"), QStringLiteral("{bg}")),
        QStringLiteral("accent"), QStringLiteral("{syn.keyword.color}"));
    // The alias sits inside syn but names bg, a member of the scheme, so names are looked up from
    // the scheme's root and not from the enclosing object.
    document = with_scheme(document, 1, [](QJsonObject& scheme) {
      QJsonObject syn = scheme.value(QStringLiteral("syn")).toObject();
      syn.insert(QStringLiteral("comment"),
                 QJsonObject{{QStringLiteral("color"), QStringLiteral("{bg}")}});
      scheme.insert(QStringLiteral("syn"), syn);
    });
    QString error;
    const std::optional<ThemeDocument> theme =
        kiv_app::parse_theme_document(theme_test::json_bytes(document), &error);
    QVERIFY2(theme, qPrintable(error));
    const kiv_app::ThemeTokens& dark = theme->schemes[1].tokens;
    QCOMPARE(dark.sheetCanvas, QColor::fromString(QLatin1StringView(theme_test::kPaperDarkBg)));
    QCOMPARE(dark.accent, QColor::fromString(QLatin1StringView(theme_test::kPaperKeyword)));
    // Aliases inside the syntax theme are resolved before it is stored.
    const auto syntax = kiv_app::SyntaxTheme::Theme::from_json(dark.syn);
    QVERIFY(syntax);
    QCOMPARE(syntax->entries.value(EDITOR_TOKEN_COMMENT).color, dark.bg);
  }

  void followsAtMostEightAliases_data() {
    QTest::addColumn<QJsonObject>("scheme");
    QTest::addColumn<QString>("error");  // empty: resolves to #0a0b0c
    QTest::newRow("one") << alias_chain(1) << QString();
    QTest::newRow("eight") << alias_chain(8) << QString();
    // The eighth lookup reads a8 and finds {a9}, which may not be followed any more; that is why
    // the message names a9 and not a1.
    QTest::newRow("nine") << alias_chain(9) << "alias {a9} does not lead to a colour";
    // An alias that names itself never reaches a colour; it must end in an error instead of going
    // round forever.
    QJsonObject loop = alias_chain(1);
    loop.insert(QStringLiteral("a1"), QStringLiteral("{a1}"));
    QTest::newRow("loop") << loop << "alias {a1} does not lead to a colour";
    // "{.}" splits into two empty names, so the lookup goes to the member with the empty key and,
    // inside it, to the empty key again. Empty parts must not be dropped.
    QJsonObject empty_names = alias_chain(1);
    empty_names.insert(QStringLiteral("bg"), QStringLiteral("{.}"));
    empty_names.insert(QString(), QJsonObject{{QString(), QStringLiteral("#0a0b0c")}});
    QTest::newRow("empty names between dots") << empty_names << QString();
  }

  void followsAtMostEightAliases() {
    QFETCH(QJsonObject, scheme);
    QFETCH(QString, error);
    // The value is changed in place, while the separate scheme stays as the object in which names
    // are looked up.
    QJsonValue value = scheme;
    QString message;
    QCOMPARE(kiv_app::resolve_aliases(scheme, &value, &message), error.isEmpty());
    QCOMPARE(message, error);
    if (error.isEmpty())
      QCOMPARE(value.toObject().value(QStringLiteral("bg")).toString(), QStringLiteral("#0a0b0c"));
  }

  void findsAliasTargets_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("target");
    QTest::newRow("key") << QJsonValue("{bg}") << "bg";
    QTest::newRow("path") << QJsonValue("{syn.keyword.color}") << "syn.keyword.color";
    // Three characters are the shortest alias; with braces alone there is nothing to name.
    QTest::newRow("one character") << QJsonValue("{x}") << "x";
    // An empty result means that the value is not an alias, whatever its type.
    QTest::newRow("braces only") << QJsonValue("{}") << "";
    QTest::newRow("no closing brace") << QJsonValue("{x") << "";
    QTest::newRow("no opening brace") << QJsonValue("x}") << "";
    QTest::newRow("colour") << QJsonValue("#ffffff") << "";
    QTest::newRow("number") << QJsonValue(5) << "";
  }

  void findsAliasTargets() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, target);
    QCOMPARE(kiv_app::alias_target(value), target);
  }

  void keepsOnlyNonEmptyTranslations() {
    // Only ru has a usable name: the es one is empty, the de one is a number, and fr is a text
    // where an object is expected. Such entries are dropped without an error.
    const QJsonObject object = QJsonDocument::fromJson(R"({"name": "Paper", "i18n": {
        "ru": {"name": "Бумага"}, "es": {"name": ""}, "de": {"name": 5}, "fr": "Papier"}})")
                                   .object();
    const kiv_app::LocalizedText text = kiv_app::localized(object, QStringLiteral("name"));
    QCOMPARE(text.text, QStringLiteral("Paper"));
    QCOMPARE(text.translations.keys(), QStringList{QStringLiteral("ru")});
    QCOMPARE(text.translations.value(QStringLiteral("ru")), QStringLiteral("Бумага"));
    // A missing member gives an empty text instead of a failure; whether that is allowed is for
    // the caller to decide.
    QVERIFY(kiv_app::localized(object, QStringLiteral("description")).text.isEmpty());
  }
};

KIV_APP_TEST_MAIN(ThemeDocumentTest)
#include "ThemeDocumentTest.moc"
