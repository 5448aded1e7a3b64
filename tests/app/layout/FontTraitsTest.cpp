/*
 * Checks through Qt's own shaping that disable_ligatures() splits "fi" and "fl" into two glyphs
 * while advances, kerning, joined Arabic letters and composed accents stay as they were. The
 * comparisons set a plain font against a copy that went through without_ligatures(), after the
 * plain font has shown that it has the effect in question. is_monospace() is tested separately, on
 * one fixed-pitch and one proportional family. initTestCase() has to pass first, because a missing
 * family would be replaced by another font with different shaping.
 */
#include "AppTest.h"

#include "LayoutTestFonts.h"
#include "app/layout/FontTraits.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTextLine>

namespace {

// The glyphs Qt shapes `text` into on one unwrapped line.
qsizetype glyph_count(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  // Far wider than the samples, so the single line takes the entire text. Lines can be created
  // just between beginLayout() and endLayout().
  layout.createLine().setLineWidth(1e6);
  layout.endLayout();
  qsizetype glyphs = 0;
  // Qt splits the glyphs into several runs, for instance where a fallback font steps in, so the
  // sizes are summed.
  for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes().size();
  return glyphs;
}

// Works on its own copy, so the caller's font keeps its ligatures and can serve as the reference.
QFont without_ligatures(QFont font) {
  kiv_app::disable_ligatures(font);
  return font;
}

}  // namespace

class FontTraitsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const QString missing = layout_test::missing_families();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("fonts missing: ") + missing));
  }

  void isMonospace_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("monospace");
    QTest::newRow("DejaVu Sans Mono") << layout_test::kMonoFamily << true;
    QTest::newRow("DejaVu Sans") << layout_test::kSansFamily << false;
  }
  void isMonospace() {
    QFETCH(QString, family);
    QFETCH(bool, monospace);
    QCOMPARE(kiv_app::is_monospace(layout_test::font_of(family)), monospace);
  }

  // DejaVu Sans has standard ligatures for "fi" and "fl".
  void ligaturePairsStayTwoGlyphs_data() {
    QTest::addColumn<QString>("pair");
    QTest::newRow("fi") << QStringLiteral("fi");
    QTest::newRow("fl") << QStringLiteral("fl");
  }
  void ligaturePairsStayTwoGlyphs() {
    QFETCH(QString, pair);
    const QFont plain = layout_test::font_of(layout_test::kSansFamily);
    QCOMPARE(glyph_count(pair, plain), qsizetype{1});  // the font does ligate the pair
    const QFont disabled = without_ligatures(plain);
    QCOMPARE(glyph_count(pair, disabled), qsizetype{2});
    // Background tasks rebuild the font from its description.
    QFont rebuilt;
    // Fails if the ligature setting lives in a part of the font that toString() does not write
    // out.
    QVERIFY(rebuilt.fromString(disabled.toString()));
    QCOMPARE(glyph_count(pair, rebuilt), qsizetype{2});
  }

  void advancesAndKerningStay() {
    const QFont plain = layout_test::font_of(layout_test::kSansFamily);
    const QFontMetricsF plain_metrics(plain), disabled_metrics(without_ligatures(plain));
    const QString kerned = QStringLiteral("AV");
    QVERIFY2(plain_metrics.horizontalAdvance(kerned) <
                 plain_metrics.horizontalAdvance(QLatin1Char('A')) + plain_metrics.horizontalAdvance(QLatin1Char('V')),
             "\"AV\" is not kerned in this font, so the sample proves nothing");
    // The CJK character covers a glyph that DejaVu Sans lacks and a fallback font supplies.
    for (const QString& text : {kerned, QStringLiteral("To Wa yo"), QStringLiteral("f"), QStringLiteral("\u4E2D")})
      QCOMPARE(disabled_metrics.horizontalAdvance(text), plain_metrics.horizontalAdvance(text));
  }

  // Everything else shaping does stays, unlike with QFont::PreferNoShaping,
  // which on this Qt leaves lam and alef unjoined and puts a combining mark
  // after its letter instead of on it.
  void otherShapingStays_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("glyphs");
    QTest::newRow("lam alef join") << QStringLiteral("\u0644\u0627") << qsizetype{1};
    QTest::newRow("e and combining acute compose") << QStringLiteral("e\u0301") << qsizetype{1};
  }
  void otherShapingStays() {
    QFETCH(QString, text);
    QFETCH(qsizetype, glyphs);
    const QFont plain = layout_test::font_of(layout_test::kSansFamily);
    // Pins the count for the plain font first, so a failure on the next line points at
    // disable_ligatures() and not at the font.
    QCOMPARE(glyph_count(text, plain), glyphs);
    QCOMPARE(glyph_count(text, without_ligatures(plain)), glyphs);
  }
};

KIV_APP_TEST_MAIN(FontTraitsTest)
#include "FontTraitsTest.moc"
