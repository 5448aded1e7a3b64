/*
 * Checks the theme record without any JSON: what a default record holds, what fill_token_defaults
 * puts into unset colours for each mode, and what copy_metrics carries from one record to another.
 * The fill cases start from required_only(), so optional colours are invalid until the fill runs.
 * Whole records are compared through theme_test::differences, which makes a failure list the
 * fields that differ.
 */
#include "AppTest.h"
#include "ThemeTestSupport.h"

#include "app/theme/ThemeTokens.h"

using kiv_app::ThemeMode;
using kiv_app::ThemeTokens;

namespace {

// A record as a colour block with only the 25 required colours leaves it,
// each colour distinct.
ThemeTokens required_only() {
  ThemeTokens tokens;
  int index = 0;
  for (const auto& role : kiv_app::kRequiredColorRoles) {
    // For index 0 to 24 red runs from 10 to 226 and green from 240 down to 24, so the channels
    // stay valid and a default copied from the wrong role shows. The formula has room up to index
    // 26; at 27 green would be -3 and the colour invalid.
    tokens.*role.field = QColor(10 + index * 9, 240 - index * 9, 100 + index);
    ++index;
  }
  return tokens;
}

// Lets a data row name a role by its JSON key while the test body reads the field through the
// returned member pointer. An unknown key ends the program in qFatal, so no return follows the
// loop.
QColor ThemeTokens::*optional_role(const QString& key) {
  for (const auto& role : kiv_app::kOptionalColorRoles) {
    if (role.key == key)
      return role.field;
  }
  qFatal("no optional role %s", qPrintable(key));
}

// Metrics and strings that differ from the record defaults in every field.
void set_dense_metrics(ThemeTokens* tokens) {
  tokens->rowH = 20;
  tokens->fontSize = 12.5;
  tokens->uiFont = 12;
  tokens->tabH = 32;
  tokens->radius = 3;
  tokens->railW = 44;
  tokens->railIcon = 19;
  tokens->statusH = 22;
  tokens->density = QStringLiteral("dense");
  tokens->mono = QStringLiteral("IBM Plex Mono, monospace");
  tokens->chromeKind = QStringLiteral("win");
}

// Alpha is on the 0 to 255 scale here, not a fraction: white(14) is about 5.5 percent opaque.
QColor white(int alpha) { return QColor(255, 255, 255, alpha); }
QColor black(int alpha) { return QColor(0, 0, 0, alpha); }

}  // namespace

class ThemeTokensTest : public QObject {
  Q_OBJECT

 private slots:
  void defaultRecordHasNoColoursAndTheSlateMetrics() {
    const ThemeTokens tokens;
    const auto colors = theme_test::named_colors(tokens);
    // Pins the number of colours too, so a role added to or dropped from the tables fails here and
    // not only in the loop.
    QCOMPARE(colors.size(), 55);
    for (const auto& [name, color] : colors)
      QVERIFY2(!color.isValid(), qPrintable(name));
    QVERIFY(tokens.syn.isEmpty());
    QVERIFY(tokens.density.isEmpty() && tokens.mono.isEmpty() && tokens.chromeKind.isEmpty());
    QCOMPARE(tokens.rowH, 24);
    QCOMPARE(tokens.fontSize, 13.5);
    QCOMPARE(tokens.uiFont, 13);
    QCOMPARE(tokens.tabH, 36);
    QCOMPARE(tokens.radius, 6);
    QCOMPARE(tokens.railW, 48);
    QCOMPARE(tokens.railIcon, 21);
    QCOMPARE(tokens.statusH, 24);
  }

  void fillGivesEachUnsetRoleItsDefault_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QColor>("expected");
    // Some defaults copy another role of the same record, for instance projectMark takes accent in
    // both modes but sheet takes elevated only in dark. The test body builds its record with the
    // same required_only(), so the colours read from `given` match.
    const ThemeTokens given = required_only();
    const struct {
      const char* role;
      QColor dark;
      QColor light;
    } rows[] = {
        {"hover", white(14), black(11)},
        {"scrim", black(71), QColor(20, 24, 32, 36)},
        {"diffPillUnstaged", white(13), black(10)},
        {"diffFiller", white(4), black(5)},
        {"placeholderStripe", white(13), black(11)},
        {"placeholderStripeAlt", white(5), black(5)},
        {"shadowDialog", black(150), black(56)},
        {"danger", QColor(0xe0, 0x77, 0x77), QColor(0xb3, 0x42, 0x3a)},
        {"projectMark", given.accent, given.accent},
        {"sheet", given.elevated, QColor(0xff, 0xfd, 0xfa)},
        {"sheetInk", QColor(0xcd, 0xd2, 0xda), QColor(0x2a, 0x26, 0x20)},
        {"sheetInkDim", given.textDim, QColor(0x6b, 0x63, 0x58)},
        {"sheetCanvas", given.bg, QColor(0xe7, 0xe6, 0xea)},
    };
    for (const auto& row : rows) {
      QTest::addRow("dark %s", row.role) << int(ThemeMode::dark) << row.role << row.dark;
      QTest::addRow("light %s", row.role) << int(ThemeMode::light) << row.role << row.light;
    }
  }

  void fillGivesEachUnsetRoleItsDefault() {
    QFETCH(int, mode);
    QFETCH(QString, role);
    QFETCH(QColor, expected);
    ThemeTokens tokens = required_only();
    kiv_app::fill_token_defaults(&tokens, ThemeMode(mode));
    QCOMPARE(tokens.*optional_role(role), expected);
  }

  void fillReplacesTheRainbowOnlyWhenItsFirstColourIsUnset() {
    const struct {
      ThemeMode mode;
      const char* palette;
    } modes[] = {
        {ThemeMode::dark, "#d9a55b #6fb3e0 #cf8bd0 #82c489 #e58a8a #9aa7e8 #5fc9c0"},
        {ThemeMode::light, "#9a6b1f #1f6fb0 #a23ba0 #2f8a3f #b03a3a #3f4fb0 #0f8a80"},
    };
    // The palette is first pinned as text; otherwise the comparison with rainbow_palette() below
    // would still pass after an unintended change to the palette.
    for (const auto& [mode, palette] : modes) {
      const bool dark = mode == ThemeMode::dark;
      QStringList names;
      for (const QColor& color : kiv_app::rainbow_palette(dark))
        names << color.name();
      QCOMPARE(names.join(u' '), QLatin1String(palette));

      ThemeTokens replaced = required_only();
      // Entry 0 stays unset, so the red in entry 3 is lost: the fill swaps the whole array.
      replaced.rainbow[3] = Qt::red;
      kiv_app::fill_token_defaults(&replaced, mode);
      QVERIFY(replaced.rainbow == kiv_app::rainbow_palette(dark));

      ThemeTokens kept = required_only();
      // With entry 0 set the fill leaves the array as it is and does not complete the six entries
      // that are still unset.
      kept.rainbow[0] = Qt::red;
      kiv_app::fill_token_defaults(&kept, mode);
      QCOMPARE(kept.rainbow[0], QColor(Qt::red));
      for (std::size_t i = 1; i < kept.rainbow.size(); ++i)
        QVERIFY(!kept.rainbow[i].isValid());
    }
  }

  void fillLeavesGivenColoursFileDotsAndSynAlone() {
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      // Marker colours unlike the defaults show any overwriting, and alpha 4 shows that a nearly
      // transparent colour still counts as given.
      ThemeTokens given = required_only();
      for (const auto& role : kiv_app::kOptionalColorRoles)
        given.*role.field = QColor(1, 2, 3, 4);
      given.rainbow.fill(QColor(5, 6, 7));
      given.fileDots[2] = QColor(8, 9, 10);
      given.syn = R"({"keyword":{}})";
      ThemeTokens filled = given;
      kiv_app::fill_token_defaults(&filled, mode);
      QCOMPARE(theme_test::differences(given, filled), QStringList());

      // File dots and syn have no default: after a fill they stay unset and empty.
      ThemeTokens bare = required_only();
      kiv_app::fill_token_defaults(&bare, mode);
      for (const QColor& dot : bare.fileDots)
        QVERIFY(!dot.isValid());
      QVERIFY(bare.syn.isEmpty());
    }
  }

  void copyMetricsTakesMetricsAndStringsButNoColours() {
    ThemeTokens source = required_only();
    // Gives the source optional colours and a rainbow as well, so that any colour leaking into the
    // nearly bare target shows up.
    kiv_app::fill_token_defaults(&source, ThemeMode::light);
    source.syn = R"({"a":1})";
    set_dense_metrics(&source);

    ThemeTokens target;
    target.bg = Qt::blue;
    target.rainbow[0] = Qt::green;
    target.syn = R"({"b":2})";
    // Copied before the metrics are set, so it keeps the target's own colours and its syn {"b":2}.
    // Although syn is text, copy_metrics must leave it behind like the colours.
    ThemeTokens expected = target;
    set_dense_metrics(&expected);

    kiv_app::copy_metrics(source, &target);
    QCOMPARE(theme_test::differences(expected, target), QStringList());
  }
};

KIV_APP_TEST_MAIN(ThemeTokensTest)
#include "ThemeTokensTest.moc"
