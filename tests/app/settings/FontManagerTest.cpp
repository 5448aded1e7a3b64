/*
 * Checks how font specs and font settings become QFont objects, and that changing a font key is
 * announced once, with the application font already up to date. Registering the symbol font is
 * tested first, because it lasts for the whole process and that slot needs to see the font still
 * absent; QtTest runs slots in the order they are declared. The later slots build on it: their
 * checks that text does not resolve to the symbol font mean something only once that font is
 * installed.
 */
#include "AppTest.h"
#include "SymbolFontSupport.h"

#include "app/settings/FontManager.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

#include <QFontMetrics>
#include <QSettings>
#include <QSignalSpy>

using kiv_app::FontManager;
using kiv_app::SettingsStore;
using kiv_app::font_from_spec;
namespace settings = kiv_app::settings;

namespace {

// The code points of the file-type marks, which the symbol font must carry.
constexpr char32_t kMarkCodePoints[] = {
    0xE603, 0xE605, 0xE606, 0xE608, 0xE609, 0xE60B, 0xE60C, 0xE60D, 0xE60E, 0xE614, 0xE615, 0xE619,
    0xE620, 0xE625, 0xE627, 0xE628, 0xE634, 0xE646, 0xE649, 0xE64A, 0xE64D, 0xE64E, 0xE65D, 0xE66D,
    0xE672, 0xE67D, 0xE683, 0xE68B, 0xE691, 0xE697, 0xE699, 0xE6A0, 0xE6A5, 0xE6A8, 0xE6AA,
};

// In a font made from a spec this family comes last, after the named ones, and is left out when
// the spec names none.
const QString kSymbols = kiv_app::kSymbolFallbackFamily;

// In the table of specs: the font keeps the hint of the default font.
constexpr int kDefaultHint = -1;

}  // namespace

class FontManagerTest : public QObject {
  Q_OBJECT

  SettingsStore& store = SettingsStore::instance();
  FontManager& fonts = FontManager::instance();

 private slots:
  // The clear bypasses SettingsStore, so the application font is applied again by hand. Applying
  // it before the clear would bring back the values of the row just finished.
  void cleanup() {
    QSettings().clear();
    fonts.applyGlobal();
  }

  void registersTheSymbolFontOnce() {
    QVERIFY(!FontManager::symbolFontAvailable());
    FontManager::registerUserFonts();
    // The second call must add nothing: the list compared next has one entry with one family.
    FontManager::registerUserFonts();
    QCOMPARE(kiv_app_test::application_font_families(), QList<QStringList>{{kSymbols}});
    QVERIFY(FontManager::symbolFontAvailable());
    QVERIFY(QFontDatabase::families().contains(kSymbols));

    QFont font;
    font.setFamilies({kSymbols});
    font.setPointSize(16);
    // QFont only repeats the family asked for; QFontInfo tells which one is really used, so this
    // proves that the glyph checks below look at the symbol font.
    QCOMPARE(QFontInfo(font).family(), kSymbols);
    const QFontMetrics metrics(font);
    for (char32_t code_point : kMarkCodePoints)
      QVERIFY2(metrics.inFontUcs4(code_point), qPrintable(QString::number(uint(code_point), 16)));
  }

  void specsGiveFamiliesAndHints_data() {
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QStringList>("families");  // empty: the default family is kept
    QTest::addColumn<int>("hint");  // or kDefaultHint
    // The quotes are stripped, and the generic name becomes the style hint instead of a family, so
    // only Fira Code and the symbol font remain.
    QTest::newRow("quoted family, generic") << "'Fira Code', monospace" << false
                                            << QStringList{"Fira Code", kSymbols} << int(QFont::Monospace);
    QTest::newRow("double quotes") << "\"JetBrains Mono\"" << false << QStringList{"JetBrains Mono", kSymbols}
                                   << kDefaultHint;
    QTest::newRow("generic alone") << "monospace" << false << QStringList{} << int(QFont::Monospace);
    // Any hint from the spec outranks the monospace hint that an editor font otherwise gets: this
    // row ends at SansSerif although fixed is true. The row "editor without generic" shows the
    // other case.
    QTest::newRow("ui- name, editor") << "ui-monospace" << true << QStringList{} << int(QFont::SansSerif);
    QTest::newRow("system-ui") << "system-ui" << false << QStringList{} << int(QFont::SansSerif);
    // Generic names are recognized in any letter case, while Menlo keeps its spelling.
    QTest::newRow("generic in capitals") << "Serif, Menlo" << false << QStringList{"Menlo", kSymbols}
                                         << int(QFont::Serif);
    QTest::newRow("last generic wins") << "serif, sans-serif" << false << QStringList{} << int(QFont::SansSerif);
    QTest::newRow("blank pieces") << " , ,Menlo, ," << false << QStringList{"Menlo", kSymbols}
                                  << kDefaultHint;
    // A piece is judged blank after its quotes are removed, so this one adds no family with an
    // empty name.
    QTest::newRow("quoted blank") << "' ', Menlo" << false << QStringList{"Menlo", kSymbols}
                                  << kDefaultHint;
    QTest::newRow("editor without generic") << "Menlo" << true << QStringList{"Menlo", kSymbols}
                                            << int(QFont::Monospace);
    QTest::newRow("empty") << "" << false << QStringList{} << kDefaultHint;
  }
  void specsGiveFamiliesAndHints() {
    QFETCH(QString, spec);
    QFETCH(bool, fixed);
    QFETCH(QStringList, families);
    QFETCH(int, hint);
    QFont app_font = QApplication::font();
    app_font.setStyleHint(QFont::Fantasy);  // a hint no spec gives, so a kept hint shows
    // A default-constructed QFont takes after the application font, so the hint has to be planted
    // there to reach the font under test.
    QApplication::setFont(app_font);
    const QFont font = font_from_spec(spec, 10, fixed);
    if (families.isEmpty()) {
      QCOMPARE(font.families(), QFont().families());
      QCOMPARE(font.family(), QFont().family());
    } else {
      // The named families, the installed one they resolve to when it is
      // not among them, the symbol font; the text never gets the symbols.
      const QStringList named = families.mid(0, families.size() - 1);
      // For {"Menlo", kSymbols} the named part is {"Menlo"}. The result may be Menlo and the
      // symbols, or three entries with the installed family between them, but no more.
      QCOMPARE(font.families().mid(0, named.size()), named);
      QCOMPARE(font.families().last(), kSymbols);
      QVERIFY(font.families().size() <= families.size() + 1);
      QVERIFY2(QFontInfo(font).family() != kSymbols, qPrintable(font.families().join(u"|")));
    }
    if (hint == kDefaultHint) {
      QCOMPARE(font.styleHint(), QFont::Fantasy);
    } else {
      QCOMPARE(int(font.styleHint()), hint);
      QCOMPARE(font.styleStrategy(), QFont::PreferDefault);
    }
    // The pitch follows the argument, not the spec: "monospace" with fixed false gives the
    // Monospace hint but no fixed pitch.
    QCOMPARE(font.fixedPitch(), fixed);
    QCOMPARE(font.pointSize(), 10);
  }

  void defaultsGiveTheThreeFonts() {
    const QFont editor_font = fonts.editorFont();
    QCOMPARE(editor_font.families().mid(0, 2), (QStringList{"Menlo", "Consolas"}));
    QCOMPARE(editor_font.families().last(), kSymbols);
    QVERIFY(editor_font.fixedPitch());
    // Neither named family is installed here: the text and its metrics come
    // from the system's monospace font, not from the symbol font.
    QVERIFY(QFontInfo(editor_font).family() != kSymbols);
    const QFontMetrics editor_metrics(editor_font);
    QVERIFY(editor_metrics.inFont(QLatin1Char('a')));
    // A wide and a narrow letter with equal advance show that the font really in use is
    // monospaced.
    QCOMPARE(editor_metrics.horizontalAdvance(QLatin1Char('M')), editor_metrics.horizontalAdvance(QLatin1Char('i')));
    QCOMPARE(editor_font.styleHint(), QFont::Monospace);
    QCOMPARE(editor_font.pointSize(), 11);
    const struct {
      QFont font;
      int size;
    } side_fonts[] = {{fonts.uiFont(), 13}, {fonts.panelFont(), 12}};
    for (const auto& [font, size] : side_fonts) {
      QCOMPARE(font.pointSize(), size);
      QCOMPARE(font.styleHint(), QFont::SansSerif);
      QCOMPARE(font.family(), QFont().family());
      // These fonts keep the default family, so no symbol font is appended to them.
      QVERIFY(!font.families().contains(kSymbols));
      QVERIFY(!font.fixedPitch());
    }
    QCOMPARE(fonts.editorLineHeightMult(), 1.5);
  }

  void unusableSizeKeepsTheDefaultSize_data() {
    QTest::addColumn<QVariant>("size");
    QTest::newRow("0") << QVariant(0);
    QTest::newRow("-1") << QVariant(-1);
    QTest::newRow("x") << QVariant("x");
  }
  // The fallback is the size of a default-constructed font, not the 11 points the editor font has
  // when no size is stored.
  void unusableSizeKeepsTheDefaultSize() {
    QFETCH(QVariant, size);
    store.setValue(settings::kFontEditorSize, size);
    QCOMPARE(fonts.editorFont().pointSize(), QFont().pointSize());
  }

  // Inside the slot the application-wide font already follows the
  // interface-font keys and is untouched by the others.
  void fontKeysAnnounceAChange_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<int>("appSize");               // 0: as before
    QTest::addColumn<QStringList>("appFamilies");   // empty: as before
    const auto row = [](QLatin1StringView key, QVariant value, int emitted, int app_size,
                        QStringList app_families) {
      QTest::newRow(key.data()) << QString(key) << value << emitted << app_size << app_families;
    };
    row(settings::kFontUiSize, 17, 1, 17, {});
    // The exact list of two holds only where DejaVu Sans Mono is installed; otherwise the family
    // it resolves to could stand between them.
    row(settings::kFontUiFamily, "DejaVu Sans Mono", 1, 0, {"DejaVu Sans Mono", kSymbols});
    row(settings::kFontPanelSize, 15, 1, 0, {});
    row(settings::kFontPanelFamily, "DejaVu Sans Mono", 1, 0, {});
    row(settings::kFontEditorSize, 15, 1, 0, {});
    row(settings::kFontEditorFamily, "DejaVu Sans Mono", 1, 0, {});
    row(settings::kFontEditorLineHeight, 1.2, 1, 0, {});
    row(settings::kEditorWordWrap, true, 0, 0, {});
  }
  void fontKeysAnnounceAChange() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, emitted);
    QFETCH(int, appSize);
    QFETCH(QStringList, appFamilies);
    const QFont before = QApplication::font();
    QList<QFont> app_font_in_slot;
    // The font is recorded inside the slot, because a look after the store could not tell whether
    // it was set before or after the signal.
    connect(&fonts, &FontManager::fontsChanged, this, [&] { app_font_in_slot << QApplication::font(); });
    store.setValue(key, value);
    // The manager outlives this row and the lambda refers to local variables, so a later signal
    // would write to a dead list. It comes before the comparisons because a failing one returns at
    // once.
    disconnect(&fonts, &FontManager::fontsChanged, this, nullptr);
    QCOMPARE(app_font_in_slot.size(), emitted);
    // With no signal the list is empty, and front() must not be called on it.
    if (emitted == 0) return;
    const QFont seen = app_font_in_slot.front();
    QCOMPARE(seen.pointSize(), appSize ? appSize : before.pointSize());
    QCOMPARE(seen.families(), appFamilies.isEmpty() ? before.families() : appFamilies);
  }
};

KIV_APP_TEST_MAIN(FontManagerTest)
#include "FontManagerTest.moc"
