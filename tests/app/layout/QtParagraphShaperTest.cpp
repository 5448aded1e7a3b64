/*
 * Checks the rows that QtParagraphShaper makes of a paragraph against three yardsticks: the tiling
 * rules of a layout, a QTextLayout built by hand, and the core's wrap_paragraph. broken_invariant
 * and cursor_xs supply the first two, and the tests compare them with what layout() returns. The
 * last two tests turn to CellSnapCache, which yields the letter spacing that puts wide characters
 * on the cell grid and remembers characters that need none. No shaper or cache is shared between
 * tests, so none depends on what another has left behind.
 */
#include "AppTest.h"

#include "LayoutTestFonts.h"
#include "app/layout/CellSnapCache.h"
#include "app/layout/QtGraphemeSegmenter.h"
#include "app/layout/QtParagraphShaper.h"
#include "app/layout/QtWidthMeasurer.h"
#include "editor/layout/Wrap.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLine>
#include <QTextOption>

#include <cmath>
#include <string>

using editor::layout::ParagraphLayout;
using editor::layout::VisualLine;
using editor::layout::WrapIndentMode;
using kiv_app::CellSnapCache;
using kiv_app::QtParagraphShaper;

namespace {

// Far wider than the short texts laid out with it, so they stay on one row and wrapping does not
// enter the result.
constexpr float kWide = 1e6f;
const std::string kCjk = "\xE4\xB8\xAD";  // U+4E2D

// Rows must tile the paragraph, and each row's boundaries must run from its
// start to its end with x from 0 to its width (not always rising: right to
// left runs go back).
QString broken_invariant(const ParagraphLayout& layout, std::size_t text_size) {
  // Has to come first: front() and back() below are undefined on an empty vector. An empty string
  // as the result means that nothing is broken.
  if (layout.rows.empty()) return QStringLiteral("no rows");
  if (layout.rows.front().start != 0) return QStringLiteral("row 0 does not start at 0");
  if (layout.rows.back().end != text_size) return QStringLiteral("the last row does not end at the text's end");
  for (std::size_t i = 0; i < layout.rows.size(); ++i) {
    const VisualLine& row = layout.rows[i];
    const QString at = QStringLiteral("row %1: ").arg(i);
    if (i > 0 && row.start != layout.rows[i - 1].end) return at + QStringLiteral("gap or overlap");
    // Equal sizes and a non-empty xs together mean that offsets is not empty either, which the
    // front() and back() calls below rely on.
    if (row.xs.size() != row.offsets.size() || row.xs.empty()) return at + QStringLiteral("boundary lists differ");
    if (row.offsets.front() != row.start || row.offsets.back() != row.end) return at + QStringLiteral("bad ends");
    // Compared without a tolerance: the last x must be the very float stored as the width, not one
    // recomputed from other sums.
    if (row.xs.front() != 0.f || row.xs.back() != row.width) return at + QStringLiteral("x does not span the width");
    // Offsets must rise strictly, so a repeated offset, which would stand for an empty cluster,
    // fails as well as a falling one.
    for (std::size_t b = 1; b < row.xs.size(); ++b)
      if (row.offsets[b] <= row.offsets[b - 1]) return at + QStringLiteral("boundary %1 goes back").arg(b);
  }
  return {};
}

// An absolute tolerance in pixels, for float positions compared with sums computed in double.
bool near(double a, double b) { return std::abs(a - b) < 0.05; }

// Every row's boundary x positions as QTextLine::cursorToX gives them on a
// layout of the paragraph made the way the shaper makes its own.
std::vector<std::vector<float>> cursor_xs(const std::string& bytes, const QFont& font, int tab_width, float width,
                                          float indent) {
  const QString text = QString::fromStdString(bytes);
  QTextLayout layout(text, font);
  QTextOption option;
  // The "OrAnywhere" part allows a break inside a word that is longer than the row, which the text
  // of 60 letters without a space needs.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Qt takes the stop distance in pixels, so a tab width of 4 becomes four space advances.
  option.setTabStopDistance(tab_width * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // x stays 0 on indented rows too, so tab stops count from the row's text start. The position
    // has to be set before the width, because setting the width is what lays the line out, tabs
    // included.
    line.setPosition(QPointF(0, y));
    // The indent narrows the later rows instead of moving them: at width 120 and indent 30 the
    // first row gets 120 pixels, the others 90.
    line.setLineWidth(line.lineNumber() == 0 ? width : width - indent);
    y += line.height();
  }
  layout.endLayout();
  std::vector<std::vector<float>> rows;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const int start = line.textStart();
    const int end = start + line.textLength();
    std::vector<float> xs{0.f};
    graphemes.setPosition(start);
    // toNextBoundary returns -1 past the end of the text. Accepting next == end adds the row's
    // closing boundary, and subtracting cursorToX(start) makes x relative to where the row's text
    // begins.
    for (qsizetype next = graphemes.toNextBoundary(); next != -1 && next <= end; next = graphemes.toNextBoundary())
      xs.push_back(static_cast<float>(line.cursorToX(static_cast<int>(next)) - line.cursorToX(start)));
    rows.push_back(std::move(xs));
  }
  return rows;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without the suffix then runs once per table row.
class QtParagraphShaperTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before the tests, and a failure here keeps them from running. With a family missing, Qt
  // would substitute another font and the widths would no longer be those of the fonts named.
  void initTestCase() {
    const QString missing = layout_test::missing_families();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("fonts missing: ") + missing));
  }

  // An empty paragraph still gives one row with a single boundary at offset 0. The layout reports
  // the width asked for, 100, while the row's own width is 0. Deep adds no indent, since the first
  // row is not indented.
  void emptyParagraphIsOneEmptyRow() {
    QtParagraphShaper shaper(layout_test::font_of(layout_test::kMonoFamily), 4, true);
    const ParagraphLayout layout = shaper.layout("", 100.f, WrapIndentMode::Deep);
    QCOMPARE(layout.rows.size(), std::size_t{1});
    const VisualLine& row = layout.rows[0];
    QCOMPARE(row.start, std::uint64_t{0});
    QCOMPARE(row.end, std::uint64_t{0});
    QCOMPARE(row.width, 0.f);
    QCOMPARE(row.indent, 0.f);
    QCOMPARE(row.xs, std::vector<float>{0.f});
    QCOMPARE(row.offsets, std::vector<std::uint64_t>{0});
    QCOMPARE(layout.width, 100.f);
    // The epoch, generation and stamp are expected to be 0 in what the shaper returns.
    QCOMPARE(layout.layout_epoch, std::uint64_t{0});
    QCOMPARE(layout.font_generation, std::uint64_t{0});
    QCOMPARE(layout.indent_stamp, std::uint64_t{0});
    QCOMPARE(shaper.line_count("", 100.f, WrapIndentMode::Deep), 1);
  }

  void rowsTileTheParagraph_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("text");
    const QByteArray words = "the quick brown fox jumps over the lazy dog and keeps running far away";
    QTest::newRow("words, proportional") << layout_test::kSansFamily << words;
    QTest::newRow("words, monospaced") << layout_test::kMonoFamily << words;
    QTest::newRow("CJK") << layout_test::kMonoFamily << QByteArray(kCjk.c_str()).repeated(30);
    QTest::newRow("one long word") << layout_test::kSansFamily << QByteArray(60, 'm');
    // The literal is split after \xFF because a hex escape takes as many hex digits as follow, and
    // the "c" would become part of it.
    QTest::newRow("stray bytes and marks")
        << layout_test::kSansFamily << QByteArray("ab\xFF" "c e\xCC\x81 \xE4\xB8 x\x80y ").repeated(6);
    QTest::newRow("emoji and tabs")
        << layout_test::kSansFamily << QByteArray("\t\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD go\t").repeated(8);
    // The letter pairs in "office", "flow" and "fifty" can be drawn as a single glyph, yet there
    // must still be a boundary between the letters.
    QTest::newRow("ligatures") << layout_test::kSansFamily << QByteArray("office flow fifty ").repeated(6);
    QTest::newRow("right to left")
        << layout_test::kSansFamily << QByteArray("abc \xD9\x84\xD8\xA7 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 12 ").repeated(8);
    QTest::newRow("trailing spaces") << layout_test::kMonoFamily << QByteArray("word    ").repeated(20);
  }
  void rowsTileTheParagraph() {
    QFETCH(QString, family);
    QFETCH(QByteArray, text);
    // The cell grid is off because cursor_xs applies no snapping; with it on, the CJK row would
    // differ from the expected positions.
    QtParagraphShaper shaper(layout_test::font_of(family), 4, false);
    const std::string bytes = text.toStdString();
    const ParagraphLayout layout = shaper.layout(bytes, 120.f, WrapIndentMode::Same);
    const QString broken = broken_invariant(layout, bytes.size());
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
    // A single row would pass the gap and overlap check without testing anything, so the text must
    // really wrap.
    QVERIFY(layout.rows.size() > 1);
    QCOMPARE(shaper.line_count(bytes, 120.f, WrapIndentMode::Same), int(layout.rows.size()));

    // The indent comes from the layout under test, so this compares the positions inside the rows
    // and not the indent itself.
    const auto expected = cursor_xs(bytes, layout_test::font_of(family), 4, 120.f, layout.indent_px);
    QCOMPARE(layout.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const std::vector<float>& xs = layout.rows[i].xs;
      QCOMPARE(xs.size(), expected[i].size());
      for (std::size_t b = 0; b < xs.size(); ++b)
        QVERIFY2(std::abs(xs[b] - expected[i][b]) < 0.01f,
                 qPrintable(QStringLiteral("row %1 boundary %2: %3, cursorToX says %4")
                                .arg(i).arg(b).arg(xs[b]).arg(expected[i][b])));
    }
  }

  void strayBytesKeepTheirOffsets() {
    QtParagraphShaper shaper(layout_test::font_of(layout_test::kSansFamily), 4, false);
    // Five bytes give six boundaries: "a", the stray \xFF, the two bytes of the cut-short sequence
    // one by one, then "b". Decoding must not merge or drop bytes, or the offsets would no longer
    // index the original text.
    const ParagraphLayout layout = shaper.layout("a\xFF\xE4\xB8" "b", kWide, WrapIndentMode::None);
    QCOMPARE(layout.rows.size(), std::size_t{1});
    QCOMPARE(layout.rows[0].offsets, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
  }

  void wrapsAfterSpacesAndIndentsContinuationRows() {
    const QFont font = layout_test::font_of(layout_test::kMonoFamily);
    QtParagraphShaper shaper(font, 4, false);
    const double space = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    // In 40 columns the first row holds 8 columns of tabs and six words of five columns, 38 in
    // all. The later rows have 40 - 12 = 28 columns, enough for five words with their spaces.
    const std::string text = "\t\tword word word word word word word word word word word word";
    const float width = static_cast<float>(space * 40);
    const ParagraphLayout layout = shaper.layout(text, width, WrapIndentMode::Deep);
    // Two tabs to the second stop, then one tab width more: 12 spaces.
    QVERIFY(near(layout.indent_px, 12 * space));
    QVERIFY(layout.rows.size() > 2);
    QCOMPARE(layout.rows[0].indent, 0.f);
    for (std::size_t i = 1; i < layout.rows.size(); ++i) {
      QCOMPARE(layout.rows[i].indent, layout.indent_px);
      // The break comes after a space, which stays on the row above; a row starting with the space
      // or in the middle of a word would fail here.
      QCOMPARE(text[layout.rows[i].start - 1], ' ');
      QVERIFY(layout.rows[i].width <= width - layout.indent_px + 0.01f);
    }
    // The indent would again be 12 spaces, but half of 16 columns is 8. At 40 columns the limit
    // was 20 and had no effect.
    const ParagraphLayout narrow = shaper.layout(text, static_cast<float>(space * 16), WrapIndentMode::Deep);
    QVERIFY(near(narrow.indent_px, 8 * space));  // at most half the width
  }

  // After an indent of two spaces, a tab on a continuation row stops at a
  // multiple of the tab width from the row's text start, as the core
  // wrapper counts it, not from the layout's left edge.
  void continuationTabsStopWhereTheCoreWrapperStopsThem() {
    const QFont font = layout_test::font_of(layout_test::kMonoFamily);
    QtParagraphShaper shaper(font, 4, false);
    const kiv_app::QtWidthMeasurer measurer(font);
    const kiv_app::QtGraphemeSegmenter segmenter;
    const double space = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    const std::string text = "  aaaa bbbb cccc dddd e\tf\tg eeee ffff g\th\tijk llll";
    // Less the indent of 2, continuation rows have 12 columns. A tab after the first letter of
    // such a row must end 4 columns into it; counted from the layout's left edge, it would end
    // only 2 columns in.
    const float width = static_cast<float>(space * 14);
    const ParagraphLayout shaped = shaper.layout(text, width, WrapIndentMode::Same);
    const ParagraphLayout wrapped =
        editor::layout::wrap_paragraph(text, width, measurer, segmenter, 4, WrapIndentMode::Same, false);
    QVERIFY(near(shaped.indent_px, 2 * space));
    QCOMPARE(shaped.rows.size(), wrapped.rows.size());
    int tabs_checked = 0;
    // Row 0 is skipped: it has no indent, so both ways of counting tab stops agree there.
    for (std::size_t r = 1; r < shaped.rows.size(); ++r) {
      const VisualLine& row = shaped.rows[r];
      QCOMPARE(row.offsets, wrapped.rows[r].offsets);
      for (std::size_t b = 0; b + 1 < row.offsets.size(); ++b) {
        QVERIFY2(near(row.xs[b + 1], wrapped.rows[r].xs[b + 1]),
                 qPrintable(QStringLiteral("row %1 byte %2: %3, the core says %4")
                                .arg(r)
                                .arg(row.offsets[b + 1])
                                .arg(row.xs[b + 1])
                                .arg(wrapped.rows[r].xs[b + 1])));
        // A tab that ends its row is left out of the stop check, though its x was compared with
        // the core's above. Dividing by four spaces turns x into a number of stops, which must be
        // whole.
        if (text[row.offsets[b]] == '\t' && row.offsets[b + 1] < row.end) {
          const double stop = row.xs[b + 1] / (4 * space);
          QVERIFY2(near(stop, std::round(stop)), qPrintable(QStringLiteral("a tab ends at %1").arg(row.xs[b + 1])));
          ++tabs_checked;
        }
      }
    }
    // Keeps the test from passing on nothing if a changed text or width moves the tabs to row ends
    // or to row 0.
    QVERIFY(tabs_checked >= 2);
  }

  void cellWidth_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("cell_grid");
    QTest::addColumn<bool>("snaps");
    QTest::newRow("monospaced with the grid") << layout_test::kMonoFamily << true << true;
    QTest::newRow("monospaced without the grid") << layout_test::kMonoFamily << false << false;
    QTest::newRow("proportional with the grid") << layout_test::kSansFamily << true << false;
  }
  void cellWidth() {
    QFETCH(QString, family);
    QFETCH(bool, cell_grid);
    QFETCH(bool, snaps);
    const QFont font = layout_test::font_of(family);
    QtParagraphShaper shaper(font, 4, cell_grid);
    const double space = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    // A cell width of 0 means no snapping; it takes both a monospaced font and the grid switched
    // on to get anything else.
    QCOMPARE(shaper.cell_width(), snaps ? space : 0.0);
    const double cjk = QFontMetricsF(font).horizontalAdvance(QString::fromStdString(kCjk));
    QVERIFY2(!near(cjk, 2 * space), "the CJK glyph fills two cells by itself, so the case proves nothing");

    const ParagraphLayout layout = shaper.layout("a" + kCjk + "b", kWide, WrapIndentMode::None);
    const std::vector<float>& xs = layout.rows[0].xs;
    QCOMPARE(xs.size(), std::size_t{4});
    // The boundaries lie before "a", after "a", after the CJK character and after "b", so the
    // second gap is the CJK advance.
    const double cjk_x = xs[2] - xs[1];
    QVERIFY2(near(cjk_x, snaps ? 2 * space : cjk), qPrintable(QString::number(cjk_x)));
  }

  void snapFormatStretchesWideClustersToTheirCells() {
    const QFont font = layout_test::font_of(layout_test::kMonoFamily);
    const double cell = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    const QString text = QStringLiteral("a\t") + QString::fromStdString(kCjk) + QStringLiteral("b");
    CellSnapCache snap;
    const QList<QTextLayout::FormatRange> ranges = snap.formats(text, font, cell);
    // One range, for the CJK character alone; "a", the tab and "b" get none. Start 2 and length 1
    // count UTF-16 units of the QString, where UTF-8 would need three bytes for the character.
    QCOMPARE(ranges.size(), qsizetype{1});
    QCOMPARE(ranges[0].start, 2);
    QCOMPARE(ranges[0].length, 1);
    QCOMPARE(ranges[0].format.fontLetterSpacingType(), QFont::AbsoluteSpacing);
    const double advance = QFontMetricsF(font).horizontalAdvance(QString::fromStdString(kCjk));
    // The spacing is what the glyph lacks to two cells: with a cell of 10 and an advance of 17 it
    // would be 3 pixels. Absolute spacing is needed, as a percentage would scale the advance
    // instead.
    QVERIFY(near(ranges[0].format.fontLetterSpacing(), 2 * cell - advance));
    // A cell of 0, the value cell_width() gives without a grid, yields no formats even for a text
    // with a wide character.
    QVERIFY(snap.formats(text, font, 0.0).isEmpty());
    QVERIFY(snap.formats(QString(), font, cell).isEmpty());
  }

  void flatCharactersAreRememberedPerFont() {
    const QFont font = layout_test::font_of(layout_test::kMonoFamily);
    const double cell = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    const QString flat = QStringLiteral("\u00E9\u0436");  // é and ж: one cell each in DejaVu Sans Mono
    CellSnapCache snap;
    // ASCII is known to be flat from the start; other characters become known once formats() has
    // measured them, as the calls below show.
    QVERIFY(snap.all_known_flat(QStringLiteral("plain ascii")));
    QVERIFY(!snap.all_known_flat(flat));
    QVERIFY(snap.formats(flat, font, cell).isEmpty());
    QVERIFY(snap.all_known_flat(flat));
    QFont bigger = font;
    bigger.setPixelSize(layout_test::kPixelSize * 2);
    // The text passed with the new font holds neither flat character, so they cannot be learned
    // again by this call, and the check below sees whether the old knowledge is gone.
    snap.formats(QString::fromStdString(kCjk), bigger, cell * 2);
    QVERIFY2(!snap.all_known_flat(flat), "a font change kept what was known of the old font");
  }
};

// moc writes its output for a Q_OBJECT class in a .cpp file to a .moc file, which has to be
// included after the class.
KIV_APP_TEST_MAIN(QtParagraphShaperTest)
#include "QtParagraphShaperTest.moc"
