/*
 * Checks how theme tokens turn into Qt styling: colours into text, then whole token sets into a
 * palette and a style sheet. Most tests start from the compiled-in slate dark tokens and need no
 * files; the last reads the graphite resource to see a value that differs from slate. The tests
 * share no state and no manager, so they can run in any order. Expected results are literals or
 * the tokens themselves, so a changed slate colour that reaches the sheet needs a matching change
 * here.
 */
#include "AppTest.h"

#include "app/theme/ThemeStyle.h"
#include "app/theme/UiTheme.h"

#include <QFile>
#include <QMetaEnum>

using kiv_app::ThemeMode;
using kiv_app::ThemeTokens;

class ThemeStyleTest : public QObject {
  Q_OBJECT

 private slots:
  void formatsColoursAsRgba_data() {
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");
    const ThemeTokens slate_dark = kiv_app::builtin_slate(ThemeMode::dark);
    // The hex parts come out as decimals, 0x1b as 27, 0x1e as 30 and 0x24 as 36, and the alpha has
    // three decimals even when it is opaque.
    QTest::newRow("opaque") << QColor(0x1b, 0x1e, 0x24) << "rgba(27,30,36,1.000)";
    QTest::newRow("translucent border") << slate_dark.border << "rgba(255,255,255,0.070)";
    // An unset QColor holds black with full alpha, so it is written as opaque black and not as
    // transparent or empty text.
    QTest::newRow("unset") << QColor() << "rgba(0,0,0,1.000)";
  }

  void formatsColoursAsRgba() {
    QFETCH(QColor, color);
    QFETCH(QString, text);
    QCOMPARE(kiv_app::css_rgba(color), text);
    // For a plain colour both functions must give the same text.
    QCOMPARE(kiv_app::css(color), text);
  }

  void paletteTakesTheTokenRolesInEveryGroup() {
    const ThemeTokens tokens = kiv_app::builtin_slate(ThemeMode::dark);
    // The token column holds for the active and the inactive group. The disabled column differs
    // only for WindowText, Text and ButtonText, which turn faint; highlighted and tool-tip text
    // keep their colour.
    const struct {
      QPalette::ColorRole role;
      QColor token;
      QColor disabled;
    } roles[] = {
        {QPalette::Window, tokens.chrome, tokens.chrome},
        {QPalette::WindowText, tokens.text, tokens.textFaint},
        {QPalette::Base, tokens.bg, tokens.bg},
        {QPalette::AlternateBase, tokens.panel, tokens.panel},
        {QPalette::Text, tokens.text, tokens.textFaint},
        {QPalette::Button, tokens.chrome2, tokens.chrome2},
        {QPalette::ButtonText, tokens.text, tokens.textFaint},
        {QPalette::BrightText, tokens.accentText, tokens.accentText},
        {QPalette::Highlight, tokens.sel, tokens.sel},
        {QPalette::HighlightedText, tokens.text, tokens.text},
        {QPalette::ToolTipBase, tokens.overlay, tokens.overlay},
        {QPalette::ToolTipText, tokens.text, tokens.text},
        {QPalette::PlaceholderText, tokens.textFaint, tokens.textFaint},
        {QPalette::Link, tokens.accent, tokens.accent},
        {QPalette::Mid, tokens.border, tokens.border},
        {QPalette::Dark, tokens.borderStrong, tokens.borderStrong},
    };
    const QPalette palette = kiv_app::build_palette(tokens);
    const QMetaEnum role_names = QMetaEnum::fromType<QPalette::ColorRole>();
    for (const auto& [role, token, disabled] : roles) {
      // Used as the failure message, since the line number alone would not tell which role of the
      // loop failed.
      const char* name = role_names.valueToKey(role);
      QVERIFY2(palette.brush(QPalette::Active, role) == QBrush(token), name);
      QVERIFY2(palette.brush(QPalette::Inactive, role) == QBrush(token), name);
      QVERIFY2(palette.brush(QPalette::Disabled, role) == QBrush(disabled), name);
    }
    // The four roles below have no token, so build_palette() must leave them as a
    // default-constructed palette has them, in all three groups.
    const QPalette untouched;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      for (const QPalette::ColorRole role :
           {QPalette::Light, QPalette::Midlight, QPalette::Shadow, QPalette::LinkVisited})
        QVERIFY2(palette.brush(group, role) == untouched.brush(group, role),
                 role_names.valueToKey(role));
    }
  }

  // Compares the whole sheet as one string, so the order of the rules and each space count. There
  // is nothing between one rule's closing brace and the next selector. The accent shows up twice,
  // at 0.160 as the selection and at 1.000 as the border of a focused line edit.
  void slateDarkStyleSheet() {
    QCOMPARE(kiv_app::build_stylesheet(kiv_app::builtin_slate(ThemeMode::dark)),
             QStringLiteral(
                 "QMenu { background:rgba(35,39,47,1.000); color:rgba(203,209,218,1.000); "
                 "border:1px solid rgba(255,255,255,0.070); }"
                 "QMenu::item:selected { background:rgba(76,141,255,0.160); }"
                 "QMenu::item:disabled { color:rgba(89,96,103,1.000); }"
                 "QMenuBar { background:rgba(22,24,29,1.000); color:rgba(203,209,218,1.000); }"
                 "QMenuBar::item:selected { background:rgba(76,141,255,0.160); }"
                 "QToolBar { background:rgba(22,24,29,1.000); border:0; }"
                 "QStatusBar { background:rgba(22,24,29,1.000); color:rgba(136,143,155,1.000); }"
                 "QLineEdit { background:rgba(27,30,36,1.000); color:rgba(203,209,218,1.000); "
                 "border:1px solid rgba(255,255,255,0.070); border-radius:6px; }"
                 "QLineEdit:focus { border:1px solid rgba(76,141,255,1.000); }"
                 "QScrollBar::handle { background:rgba(255,255,255,0.130); border-radius:6px; }"
                 "QTabBar::tab { background:rgba(22,24,29,1.000); color:rgba(136,143,155,1.000); "
                 "padding:4px 10px; }"
                 "QTabBar::tab:selected { background:rgba(35,39,47,1.000); color:rgba(203,209,218,1.000); }"));
  }

  void graphiteStyleSheetUsesItsRadius() {
    QFile file(QString::fromLatin1(kiv_app::kGraphiteThemeResource));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // No error text is asked for; a failed parse shows as an empty optional in the check below.
    const auto tokens = kiv_app::parse_theme_tokens(file.readAll(), ThemeMode::light);
    QVERIFY(tokens);
    const QString sheet = kiv_app::build_stylesheet(*tokens);
    // Slate has 6px in the line edit and the scroll bar handle; graphite must have 3px in both.
    QCOMPARE(sheet.count(QStringLiteral("border-radius:3px")), 2);
    // Counts a radius of any size. As this is also 2, no rule is left with another radius, such as
    // a fixed 6px.
    QCOMPARE(sheet.count(QStringLiteral("border-radius:")), 2);
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated .moc has to be included
// below for the test slots to be found.
KIV_APP_TEST_MAIN(ThemeStyleTest)
#include "ThemeStyleTest.moc"
