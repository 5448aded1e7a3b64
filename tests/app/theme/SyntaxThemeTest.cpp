/*
 * Checks how syntax themes are built in, read from JSON, judged complete and turned into text
 * styles. Themes are compared through described(), which makes one line of text per token class,
 * so that a failure shows the class and the attribute at fault. Expected themes come from kTable
 * or from the built-in dark theme with one entry replaced. The active theme is shared by all
 * slots, and QtTest runs them in the order of declaration, so a slot that depends on it must
 * either run before the first set_active or set the theme itself.
 */
#include "AppTest.h"
#include "ThemeTestSupport.h"

#include "app/theme/SyntaxTheme.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>

using kiv_app::SyntaxTheme;
using Theme = SyntaxTheme::Theme;
using Entry = SyntaxTheme::Theme::Entry;

namespace {

// A class has one colour for each mode, but its three flags hold for both.
struct Column {
  const char* dark;
  const char* light;
  bool bold;
  bool italic;
  bool underline;
};

// Both columns of the token-class table, in class order; null: no colour.
constexpr Column kTable[16] = {
    {nullptr, nullptr, false, false, false},      // plain
    {"#6a9955", "#008000", false, true, false},   // comment
    {"#569cd6", "#0000ff", true, false, false},   // keyword
    {"#4ec9b0", "#267f99", false, false, false},  // type
    {"#ce9178", "#a31515", false, false, false},  // string
    {"#b5cea8", "#098658", false, false, false},  // number
    {"#d4d4d4", "#000000", false, false, false},  // operator
    {"#dcdcaa", "#795e26", false, false, false},  // function
    {"#9cdcfe", "#001080", false, false, false},  // variable
    {"#b4b4b4", "#303030", false, false, false},  // punctuation
    {"#569cd6", "#0000ff", true, false, false},   // heading
    {"#569cd6", "#0000ee", false, false, true},   // link
    {nullptr, nullptr, false, true, false},       // emphasis
    {nullptr, nullptr, true, false, false},       // strong
    {"#ce9178", "#a31515", false, false, false},  // code_inline
    {"#dcdcaa", "#795e26", true, false, false},   // table_header
};

Theme table_theme(bool dark) {
  Theme theme;
  for (std::uint32_t token_class = 0; token_class < 16; ++token_class) {
    const Column& column = kTable[token_class];
    Entry entry{std::nullopt, column.bold, column.italic, column.underline};
    // A null colour leaves the optional empty, which described() tells apart from a colour that is
    // present but invalid.
    if (const char* color = dark ? column.dark : column.light)
      entry.color = QColor::fromString(QLatin1StringView(color));
    theme.entries.insert(token_class, entry);
  }
  return theme;
}

// One line per entry, so a failed comparison names the class that differs.
QStringList described(const Theme& theme) {
  QStringList lines;
  QList<std::uint32_t> classes = theme.entries.keys();
  // The lists are compared by position, so the order must not depend on how the container returns
  // its keys.
  std::sort(classes.begin(), classes.end());
  for (const std::uint32_t token_class : classes) {
    const Entry& entry = theme.entries.value(token_class);
    // The name includes alpha, so transparent (#00000000) and black (#ff000000) give different
    // lines.
    const QString color = !entry.color             ? QStringLiteral("no colour")
                          : entry.color->isValid() ? entry.color->name(QColor::HexArgb)
                                                   : QStringLiteral("invalid");
    // kNames is indexed only for classes below 16; a class beyond that is shown by its number.
    lines << QStringLiteral("%1: %2%3%4%5")
                 .arg(token_class < 16 ? QString(SyntaxTheme::kNames[token_class])
                                       : QString::number(token_class),
                      color, entry.bold ? QStringLiteral(" bold") : QString(),
                      entry.italic ? QStringLiteral(" italic") : QString(),
                      entry.underline ? QStringLiteral(" underline") : QString());
  }
  return lines;
}

// The entry is replaced as a whole, so callers must repeat the flags that are meant to stay, such
// as bold for keyword.
Theme dark_with(std::uint32_t token_class, const Entry& entry) {
  Theme theme = Theme::builtin_dark();
  theme.entries.insert(token_class, entry);
  return theme;
}

// A JSON that gives all 16 classes a colour, with `patch` (class name to
// style object) laid over it.
QByteArray all_coloured(const QJsonObject& patch = {}) {
  QJsonObject root;
  for (const QLatin1StringView name : SyntaxTheme::kNames)
    root.insert(name, QJsonObject{{QStringLiteral("color"), QStringLiteral("#123456")}});
  // A patched class loses its whole default style, colour included. A patch without "color" would
  // therefore make the theme incomplete.
  for (auto it = patch.begin(); it != patch.end(); ++it)
    root.insert(it.key(), it.value());
  return QJsonDocument(root).toJson();
}

const QByteArray kRedKeyword = R"({"keyword": {"color": "#ff0000"}})";
const QByteArray kLinkUnderlineText = R"({"link": {"underline": "yes"}})";
const QByteArray kNumberColour = R"({"keyword": {"color": 5, "bold": false}})";
// Only "comment" has an effect here: "Keyword" differs in case from the known name, "unknown" is
// no class, and the value of "type" is not an object.
const QByteArray kRestyledAndIgnored = R"({"Keyword": {"color": "#ff0000"}, "unknown": {},
    "comment": {"color": "transparent", "italic": false, "underline": true}, "type": 7})";
const QByteArray kColourNames =
    R"({"plain": {"color": "red"}, "string": {"color": "transparent"}})";
// The value contains a bracket followed by a quote, which would end a plain R"( literal early; the
// delimiter j prevents that.
const QByteArray kRgbaColour = R"j({"plain": {"color": "rgba(1,2,3,0.5)"}})j";
const QByteArray kFlagsOfAnyKind = R"({"plain": {"color": "#fff", "bold": "x", "italic": 1}})";

}  // namespace

// Lets a Theme be stored in a test data column and fetched again. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(kiv_app::SyntaxTheme::Theme)

class SyntaxThemeTest : public QObject {
  Q_OBJECT

 private slots:
  // Has to stay the first slot: later ones call set_active, after which the initial theme can no
  // longer be observed.
  void activeThemeStartsAsBuiltinDark() {
    QCOMPARE(described(SyntaxTheme::active()), described(Theme::builtin_dark()));
  }

  void builtinThemesMatchTheTable() {
    QCOMPARE(described(Theme::builtin_dark()), described(table_theme(true)));
    for (const bool dark : {true, false}) {
      // from_json starts from the dark theme, so the light resource matches its column only if it
      // overrides each class whose colour differs.
      const QByteArray json =
          theme_test::resource(dark ? kiv_app::kDarkSyntaxThemeResource : kiv_app::kLightSyntaxThemeResource);
      QString error;
      const std::optional<Theme> theme = Theme::from_json(json, &error);
      QVERIFY2(theme, qPrintable(error));
      QCOMPARE(described(*theme), described(table_theme(dark)));
    }
  }

  void readsJsonOverTheDarkTheme_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Theme>("expected");
    const QColor red(255, 0, 0);
    // The JSON names only the colour; bold comes from the dark theme underneath.
    QTest::newRow("keyword red keeps bold")
        << kRedKeyword << dark_with(2, {red, true, false, false});
    QTest::newRow("flag that is not a boolean") << kLinkUnderlineText << Theme::builtin_dark();
    // A colour of the wrong type does not keep the dark theme's blue: the entry holds an invalid
    // colour. A flag of the wrong type, as in the row above, leaves the old value.
    QTest::newRow("colour that is a number")
        << kNumberColour << dark_with(2, {QColor(), false, false, false});
    QTest::newRow("unknown keys, non-object style")
        << kRestyledAndIgnored << dark_with(1, {QColor(Qt::transparent), false, false, true});
    QTest::newRow("empty object") << QByteArray("{}") << Theme::builtin_dark();
  }

  void readsJsonOverTheDarkTheme() {
    QFETCH(QByteArray, json);
    QFETCH(Theme, expected);
    QString error;
    const std::optional<Theme> theme = Theme::from_json(json, &error);
    QVERIFY2(theme, qPrintable(error));
    QCOMPARE(described(*theme), described(expected));
  }

  void rejectsJsonThatIsNotAnObject_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    const QByteArray broken = R"({"keyword": )";
    // The expected text is obtained from the same bytes through a helper, so the parser's wording
    // is not repeated here.
    QTest::newRow("broken") << broken << theme_test::json_parse_error(broken);
    QTest::newRow("array root") << QByteArray("[]") << "theme root is not a JSON object";
  }

  void rejectsJsonThatIsNotAnObject() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString message;
    QVERIFY(!Theme::from_json(json, &message));
    QCOMPARE(message, error);
    // The error argument may be left out, and the result must be the same.
    QVERIFY(!Theme::from_json(json));
  }

  void checksThemesForCompleteness_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("complete");
    // The built-in themes count as incomplete because plain, emphasis and strong have no colour in
    // them; completeness asks for a colour in all 16 classes.
    QTest::newRow("built-in dark") << theme_test::resource(kiv_app::kDarkSyntaxThemeResource) << false;
    QTest::newRow("built-in light") << theme_test::resource(kiv_app::kLightSyntaxThemeResource) << false;
    QTest::newRow("16 colours") << all_coloured() << true;
    QTest::newRow("colour names") << all_coloured(QJsonDocument::fromJson(kColourNames).object())
                                  << true;
    // Completeness looks at colours only, so flags of the wrong type do not matter.
    QTest::newRow("flags of any kind")
        << all_coloured(QJsonDocument::fromJson(kFlagsOfAnyKind).object()) << true;
    // QColor reads names and # notation but not the CSS form rgba(), so this class has no usable
    // colour.
    QTest::newRow("rgba colour") << all_coloured(QJsonDocument::fromJson(kRgbaColour).object())
                                 << false;
    QTest::newRow("colour that is a number")
        << all_coloured(QJsonDocument::fromJson(kNumberColour).object()) << false;
    QJsonObject without_last = QJsonDocument::fromJson(all_coloured()).object();
    without_last.remove(QStringLiteral("table_header"));
    QTest::newRow("15 classes") << QJsonDocument(without_last).toJson() << false;
    QTest::newRow("array") << QByteArray("[]") << false;
    QTest::newRow("broken") << QByteArray("{") << false;
  }

  void checksThemesForCompleteness() {
    QFETCH(QByteArray, json);
    QFETCH(bool, complete);
    QCOMPARE(SyntaxTheme::is_complete_theme_json(json), complete);
  }

  void stylesFallBackToThePaletteText_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("tokenClass");
    QTest::addColumn<QColor>("color");  // invalid: the palette's text colour
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");
    // Class 11 is link and 13 is strong, counted from 0 in kTable; 99 has no entry at all and must
    // give plain text without flags.
    QTest::newRow("coloured class") << QByteArray("{}") << 11 << QColor(0x569cd6) << false << true;
    QTest::newRow("class without colour") << QByteArray("{}") << 13 << QColor() << true << false;
    QTest::newRow("class 99") << QByteArray("{}") << 99 << QColor() << false << false;
    QTest::newRow("colour that is a number") << kNumberColour << 2 << QColor() << false << false;
  }

  void stylesFallBackToThePaletteText() {
    QFETCH(QByteArray, json);
    QFETCH(int, tokenClass);
    QFETCH(QColor, color);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    // The text colour comes from the palette's current group.
    QPalette palette;
    // The groups get different text colours, so a lookup that always used Active would return (1,
    // 1, 1) and fail.
    palette.setColor(QPalette::Active, QPalette::Text, QColor(1, 1, 1));
    palette.setColor(QPalette::Inactive, QPalette::Text, QColor(2, 2, 2));
    palette.setCurrentColorGroup(QPalette::Inactive);
    const QColor expected = color.isValid() ? color : QColor(2, 2, 2);

    const std::optional<Theme> theme = Theme::from_json(json);
    QVERIFY(theme);
    SyntaxTheme::set_active(*theme);
    // The member function and the static one, which goes through the active theme set just above,
    // must agree.
    for (const SyntaxTheme::Style& style :
         {theme->style_for(std::uint32_t(tokenClass), palette),
          SyntaxTheme::style_for(std::uint32_t(tokenClass), palette)}) {
      QCOMPARE(style.color, expected);
      QCOMPARE(style.bold, bold);
      // No row uses an italic class, so the expected value is fixed instead of being a column.
      QCOMPARE(style.italic, false);
      QCOMPARE(style.underline, underline);
    }
  }

  void loadsTheActiveThemeFromAFile() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Returns the path of the written file. QVERIFY cannot be used here, since it returns without
    // a value on failure, so a failed write stops the program. The QFile is closed, and its buffer
    // flushed, when the lambda ends.
    const auto write = [&folder](const char* name, const QByteArray& bytes) {
      QFile file(folder.filePath(QLatin1StringView(name)));
      if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", name);
      return file.fileName();
    };
    // The slot before leaves its last row's theme active, so this one starts from a known state.
    SyntaxTheme::set_active(Theme::builtin_dark());

    QString error;
    QVERIFY(SyntaxTheme::load_active(write("red.json", kRedKeyword), &error));
    const QStringList red = described(dark_with(2, {QColor(255, 0, 0), true, false, false}));
    QCOMPARE(described(SyntaxTheme::active()), red);

    // Each of the three failures, a missing file, a wrong root and broken JSON, must leave the red
    // theme active, which the last comparison checks.
    QVERIFY(!SyntaxTheme::load_active(QStringLiteral("missing"), &error));
    QCOMPARE(error, QStringLiteral("cannot open missing"));
    QVERIFY(!SyntaxTheme::load_active(write("root.json", "[1]"), &error));
    QCOMPARE(error, QStringLiteral("theme root is not a JSON object"));
    // A null error pointer is accepted even when loading fails.
    QVERIFY(!SyntaxTheme::load_active(write("broken.json", "{"), nullptr));
    QCOMPARE(described(SyntaxTheme::active()), red);
  }
};

KIV_APP_TEST_MAIN(SyntaxThemeTest)
#include "SyntaxThemeTest.moc"
