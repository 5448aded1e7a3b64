/*
 * Checks the reading of ui-theme JSON from the smallest piece upward: one CSS colour text, a
 * colour block for one mode, a whole file with its metrics, and finally the slate and graphite
 * resources. Block cases start from required_block() and patch or remove members, so a rejection
 * can be traced to that change. File cases put such a block under "dark" or "light" in the root
 * object. Error messages are compared word for word, so rewording one in the parser means changing
 * it here too.
 */
#include "AppTest.h"
#include "ThemeTestSupport.h"

#include "app/theme/UiTheme.h"

#include <QJsonArray>
#include <QJsonDocument>

using kiv_app::ThemeMode;
using kiv_app::ThemeTokens;
using theme_test::json_parse_error;
using theme_test::resource;

namespace {

// This message and the next tell apart the two groups of colours, which also lets a case with two
// faults show which group is checked first.
const QString kMissingColor = QStringLiteral("ui-theme JSON has a missing or malformed color");
const QString kOptionalColor = QStringLiteral("ui-theme JSON has a malformed optional color");

// Alpha is a fraction from 0 to 1. setAlphaF stores it with 16 bits, finer than the 0 to 255 alpha
// of the QColor constructor.
QColor rgba(int red, int green, int blue, float alpha) {
  QColor color(red, green, blue);
  color.setAlphaF(alpha);
  return color;
}

// A colour block with the 25 required colours and nothing else.
QJsonObject required_block() {
  QJsonObject block;
  for (const auto& role : kiv_app::kRequiredColorRoles)
    block.insert(role.key, QStringLiteral("#102030"));
  return block;
}

// required_block() with the members of `patch` (a JSON object text) set.
QJsonObject patched_block(const QByteArray& patch) {
  // Members of the patch replace those of the same name and add new ones. A patch text that does
  // not parse gives an empty object, which leaves the block unpatched.
  QJsonObject block = required_block();
  const QJsonObject members = QJsonDocument::fromJson(patch).object();
  for (auto it = members.begin(); it != members.end(); ++it)
    block.insert(it.key(), it.value());
  return block;
}

QByteArray theme_file(const QJsonObject& root) { return QJsonDocument(root).toJson(); }

}  // namespace

class UiThemeTest : public QObject {
  Q_OBJECT

 private slots:
  void parsesCssColours_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");
    const QColor unset;
    QTest::newRow("hex with spaces") << " #4c8dff " << QColor(0x4c, 0x8d, 0xff);
    QTest::newRow("hex upper case") << "#4C8DFF" << QColor(0x4c, 0x8d, 0xff);
    QTest::newRow("hex 3") << "#fa0" << QColor(0xff, 0xaa, 0x00);
    // Eight digits follow QColor's order with alpha first, not the CSS order with alpha last:
    // "#80ff0000" is half-transparent red.
    QTest::newRow("hex 8 is AARRGGBB") << "#80ff0000" << QColor(255, 0, 0, 0x80);
    // Nine digits are three per channel, here fff, 000 and 000; the twelve digits of the next row
    // are four per channel.
    QTest::newRow("hex 9") << "#fff000000" << QColor(255, 0, 0);
    QTest::newRow("hex 12") << "#ffff00000000" << QColor(255, 0, 0);
    QTest::newRow("hex 5") << "#12345" << unset;
    QTest::newRow("hash only") << "#" << unset;
    QTest::newRow("rgb") << "rgb(1,2,3)" << QColor(1, 2, 3);
    QTest::newRow("rgb with alpha") << "rgb(1,2,3,0.5)" << rgba(1, 2, 3, 0.5f);
    QTest::newRow("rgba without alpha") << "rgba(1,2,3)" << QColor(1, 2, 3);
    QTest::newRow("rgba spaced") << "  rgba( 255 , 0,0 , .035 ) " << rgba(255, 0, 0, 0.035f);
    // An alpha above 1 is clamped to opaque, while a negative alpha or a channel above 255 makes
    // the whole colour invalid.
    QTest::newRow("alpha above one clamps") << "rgba(0,0,0,1.5)" << QColor(0, 0, 0);
    // The function name must be lower case and touch its parenthesis, though hex digits may have
    // either case and spaces are allowed around the numbers.
    QTest::newRow("upper-case name") << "RGB(1,2,3)" << unset;
    QTest::newRow("space before parenthesis") << "rgb (1,2,3)" << unset;
    QTest::newRow("red above 255") << "rgb(256,0,0)" << unset;
    // The number does not fit an int, so it must be refused and not wrapped into some valid
    // channel value.
    QTest::newRow("component past int") << "rgb(99999999999,0,0)" << unset;
    QTest::newRow("negative alpha") << "rgba(0,0,0,-0.5)" << unset;
    QTest::newRow("trailing text") << "rgb(1,2,3);" << unset;
    // QColor itself knows this name, so the parser must not hand over to it text that is neither
    // hex nor rgb().
    QTest::newRow("colour name") << "red" << unset;
    QTest::newRow("empty") << "" << unset;
  }

  void parsesCssColours() {
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    const QColor color = kiv_app::parse_css_color(text);
    // An invalid colour still has channel values, so validity is compared first and the channels
    // only for valid colours. rgba64() keeps the 16-bit alpha: 0.035 is about 2294 of 65535,
    // whereas 9 of 255 would give 2313, so rounding to 8 bits would be noticed.
    QCOMPARE(color.isValid(), expected.isValid());
    if (expected.isValid())
      QCOMPARE(color.rgba64(), expected.rgba64());
  }

  void rejectsMalformedColourBlocks_data() {
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("error");
    const QString none;
    // One entry short of the seven a rainbow needs; a later row appends a bad seventh. The raw
    // string has the delimiter j because the text contains )" and would otherwise end at its first
    // colour.
    const QByteArray six = R"j("rgb(1,1,1)","rgb(2,2,2)","rgb(3,3,3)","rgb(4,4,4)","rgb(5,5,5)","rgb(6,6,6)")j";
    QTest::newRow("missing warn") << QByteArray("{}") << "warn" << kMissingColor;
    QTest::newRow("required colour as number") << QByteArray(R"({"bg":5})") << none << kMissingColor;
    QTest::newRow("required colour name") << QByteArray(R"({"text":"red"})") << none << kMissingColor;
    // Holds two faults, a missing scroll and a null rainbow. The expected message shows that
    // required colours are checked before optional parts.
    QTest::newRow("missing colour before bad rainbow")
        << QByteArray(R"({"rainbow":null})") << "scroll" << kMissingColor;
    QTest::newRow("rainbow of six") << R"({"rainbow":[)" + six + "]}" << none << kOptionalColor;
    // A null member counts as present and malformed, not as left out. The same holds for the null
    // file dot, optional role and syn below.
    QTest::newRow("rainbow null") << QByteArray(R"({"rainbow":null})") << none << kOptionalColor;
    QTest::newRow("rainbow text") << QByteArray(R"j({"rainbow":"rgb(1,1,1)"})j") << none << kOptionalColor;
    QTest::newRow("rainbow bad seventh") << R"({"rainbow":[)" + six + R"(,"nope"]})" << none << kOptionalColor;
    QTest::newRow("bad file dot") << QByteArray(R"({"fileDots":{"md":"nope"}})") << none << kOptionalColor;
    QTest::newRow("null file dot") << QByteArray(R"({"fileDots":{"rtf":null}})") << none << kOptionalColor;
    QTest::newRow("bad optional role") << QByteArray(R"({"danger":"red"})") << none << kOptionalColor;
    QTest::newRow("null optional role") << QByteArray(R"({"sheetCanvas":null})") << none << kOptionalColor;
    QTest::newRow("syn array") << QByteArray(R"({"syn":[]})") << none
                               << QStringLiteral("ui-theme JSON: syn must be an object");
    QTest::newRow("syn null") << QByteArray(R"({"syn":null})") << none
                              << QStringLiteral("ui-theme JSON: syn must be an object");
  }

  void rejectsMalformedColourBlocks() {
    QFETCH(QByteArray, patch);
    QFETCH(QString, removed);
    QFETCH(QString, error);
    QJsonObject block = patched_block(patch);
    // Removing a key the block does not have changes nothing, so rows with `none` keep their
    // patched block whole.
    block.remove(removed);
    ThemeTokens tokens;
    QString message;
    QVERIFY(!kiv_app::parse_scheme_colors(block, ThemeMode::dark, &tokens, &message));
    QCOMPARE(message, error);
    // The message pointer may be omitted, and the block must be refused just the same.
    QVERIFY(!kiv_app::parse_scheme_colors(block, ThemeMode::dark, &tokens));
  }

  void readsTheOptionalPartsOfABlock() {
    ThemeTokens tokens;
    // A fileDots member that is no object is treated as absent, whereas a bad colour inside a
    // fileDots object is an error.
    QVERIFY(kiv_app::parse_scheme_colors(patched_block(R"({"fileDots":5})"), ThemeMode::dark, &tokens));
    for (const QColor& dot : tokens.fileDots)
      QVERIFY(!dot.isValid());

    // Unknown members, both in the block and inside fileDots, must not make the parse fail.
    const QJsonObject block = patched_block(R"json({
        "rainbow": ["rgb(1,1,1)", "rgb(2,2,2)", "rgb(3,3,3)", "rgb(4,4,4)",
                    "rgb(5,5,5)", "rgb(6,6,6)", "rgb(7,7,7)"],
        "fileDots": {"md": "rgb(10,11,12)", "unknown": "rgb(0,0,0)"},
        "projectMark": "rgba(1,2,3,0.5)",
        "syn": {"keyword": {"color": "red", "bold": true}, "comment": {}},
        "other": "ignored"})json");
    // A fresh record keeps colours from the dark parse above out of the checks for light.
    tokens = ThemeTokens();
    QString error;
    QVERIFY2(kiv_app::parse_scheme_colors(block, ThemeMode::light, &tokens, &error), qPrintable(error));
    for (std::size_t i = 0; i < tokens.rainbow.size(); ++i)
      QCOMPARE(tokens.rainbow[i], QColor(int(i + 1), int(i + 1), int(i + 1)));
    // Only the dot named in the block is set. The next check fixes "md" at index 3, so reordering
    // the file dot keys breaks it.
    for (std::size_t i = 0; i < tokens.fileDots.size(); ++i)
      QCOMPARE(tokens.fileDots[i].isValid(), kiv_app::kFileDotKeys[i] == QLatin1String("md"));
    QCOMPARE(tokens.fileDots[3], QColor(0x0a, 0x0b, 0x0c));
    QCOMPARE(tokens.projectMark, rgba(1, 2, 3, 0.5f));
    // syn is kept as compact JSON text with sorted keys, since QJsonObject orders its members:
    // "comment" comes before "keyword", and "bold" before "color". The "red" inside it passes
    // although a theme colour may not be a name.
    QCOMPARE(tokens.syn, QByteArray(R"({"comment":{},"keyword":{"bold":true,"color":"red"}})"));
    // The defaults of the block's own mode fill what it left out.
    QCOMPARE(tokens.hover, QColor(0, 0, 0, 11));
    QCOMPARE(tokens.accent, QColor(0x10, 0x20, 0x30));
  }

  void rejectsBrokenThemeFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("error");
    const QString parse_error = QStringLiteral("ui-theme JSON parse error: ");
    const QString missing_block = QStringLiteral("ui-theme JSON missing dark/light color block");
    const int dark = int(ThemeMode::dark);
    const int light = int(ThemeMode::light);
    const QByteArray broken = R"({"dark": )";
    QTest::newRow("broken JSON") << broken << dark << parse_error + json_parse_error(broken);
    // "[]" is valid JSON, so the parser has no fault to report. The expected text is therefore the
    // parse error prefix followed by the parser's message for a good document, obtained here from
    // "{}".
    QTest::newRow("root array") << QByteArray("[]") << dark << parse_error + json_parse_error("{}");
    QTest::newRow("no blocks") << QByteArray("{}") << dark << missing_block;
    // An empty block and a block of another type give the same message as no block at all, not the
    // one for a missing colour.
    QTest::newRow("empty block") << QByteArray(R"({"dark":{}})") << dark << missing_block;
    QTest::newRow("block of another type")
        << QByteArray(R"j({"dark":"rgb(0,0,0)"})j") << dark << missing_block;
    // A file with only a dark block is refused for light; the other mode is not used as a
    // substitute.
    QTest::newRow("only the other mode")
        << theme_file({{QStringLiteral("dark"), required_block()}}) << light << missing_block;
    QJsonObject without_warn = required_block();
    without_warn.remove(QStringLiteral("warn"));
    // An error found inside the block reaches the caller unchanged, without a prefix.
    QTest::newRow("block error") << theme_file({{QStringLiteral("light"), without_warn}}) << light
                                 << kMissingColor;
  }

  void rejectsBrokenThemeFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, mode);
    QFETCH(QString, error);
    QString message;
    QVERIFY(!kiv_app::parse_theme_tokens(bytes, ThemeMode(mode), &message));
    QCOMPARE(message, error);
    QVERIFY(!kiv_app::parse_theme_tokens(bytes, ThemeMode(mode)));
  }

  void readsMetricsOrKeepsTheirDefaults_data() {
    QTest::addColumn<QByteArray>("metrics");
    QTest::addColumn<int>("rowH");
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<QString>("density");
    QTest::newRow("none") << QByteArray("{}") << 24 << 13.5 << QString();
    QTest::newRow("given") << QByteArray(R"({"rowH":20,"fontSize":12.25,"density":"dense"})") << 20 << 12.25
                           << "dense";
    // JSON has a single number type, so 20.0 is the whole number 20 and is accepted for an int
    // metric.
    QTest::newRow("whole number with a point") << QByteArray(R"({"rowH":20.0})") << 20 << 13.5 << QString();
    // A fraction is not rounded: 20.5 leaves rowH at its default 24.
    QTest::newRow("fraction") << QByteArray(R"({"rowH":20.5})") << 24 << 13.5 << QString();
    // 3000000000 is above the int maximum of 2147483647, so the default stays in place of a
    // wrapped value.
    QTest::newRow("past int") << QByteArray(R"({"rowH":3000000000})") << 24 << 13.5 << QString();
    // A metric of the wrong type keeps its default without failing the file, unlike a malformed
    // colour.
    QTest::newRow("wrong types") << QByteArray(R"({"rowH":"20","fontSize":"12","density":5})") << 24 << 13.5
                                 << QString();
  }

  void readsMetricsOrKeepsTheirDefaults() {
    QFETCH(QByteArray, metrics);
    QFETCH(int, rowH);
    QFETCH(double, fontSize);
    QFETCH(QString, density);
    QJsonObject root = QJsonDocument::fromJson(metrics).object();
    // Metrics sit in the root beside the colour blocks. The dark block is needed because a file
    // without one for the requested mode is refused before its metrics can be checked.
    root.insert(QStringLiteral("dark"), required_block());
    QString error;
    const auto tokens = kiv_app::parse_theme_tokens(theme_file(root), ThemeMode::dark, &error);
    QVERIFY2(tokens, qPrintable(error));
    QCOMPARE(tokens->rowH, rowH);
    QCOMPARE(tokens->fontSize, fontSize);
    QCOMPARE(tokens->density, density);
  }

  // Slate exists twice, as code and as a resource, and the two must agree in every field for both
  // modes. A change to one has to be made in the other.
  void builtinSlateEqualsTheSlateResource() {
    const QByteArray slate = resource(kiv_app::kSlateThemeResource);
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      QString error;
      const auto parsed = kiv_app::parse_theme_tokens(slate, mode, &error);
      QVERIFY2(parsed, qPrintable(error));
      QCOMPARE(theme_test::differences(kiv_app::builtin_slate(mode), *parsed), QStringList());
    }
    // Fixed values catch the case in which code and resource changed together and so still agree.
    const ThemeTokens dark = kiv_app::builtin_slate(ThemeMode::dark);
    QCOMPARE(dark.bg, QColor(0x1b, 0x1e, 0x24));
    QCOMPARE(dark.border, rgba(255, 255, 255, 0.07f));
    QCOMPARE(kiv_app::builtin_slate(ThemeMode::light).accent, QColor(0x2f, 0x6f, 0xe0));
  }

  void graphiteResourceHasTheDenseMetrics() {
    const QByteArray graphite = resource(kiv_app::kGraphiteThemeResource);
    // Both modes must give the same metrics from one file; of the values checked here only the
    // accent depends on the mode.
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      QString error;
      const auto tokens = kiv_app::parse_theme_tokens(graphite, mode, &error);
      QVERIFY2(tokens, qPrintable(error));
      QCOMPARE(tokens->rowH, 20);
      QCOMPARE(tokens->fontSize, 12.5);
      QCOMPARE(tokens->uiFont, 12);
      QCOMPARE(tokens->tabH, 32);
      QCOMPARE(tokens->radius, 3);
      QCOMPARE(tokens->railW, 44);
      QCOMPARE(tokens->railIcon, 19);
      QCOMPARE(tokens->statusH, 22);
      QCOMPARE(tokens->density, QStringLiteral("dense"));
      QCOMPARE(tokens->mono, QStringLiteral("IBM Plex Mono, ui-monospace, monospace"));
      QCOMPARE(tokens->chromeKind, QStringLiteral("win"));
      QCOMPARE(tokens->accent, mode == ThemeMode::dark ? QColor(0x22, 0xd3, 0xc0) : QColor(0x09, 0x77, 0x6a));
    }
  }
};

KIV_APP_TEST_MAIN(UiThemeTest)
#include "UiThemeTest.moc"
