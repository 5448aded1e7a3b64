// The row counts of printable ASCII from cached advances against Qt's
// shaper, over lines made to meet every rule of Qt's line breaking: words
// and white space, numbers among punctuation, tabs, indentation, words
// wider than a row.
#include "AppTest.h"

#include "LayoutTestFonts.h"
#include "app/layout/AsciiWrapCounter.h"
#include "app/layout/FontTraits.h"
#include "app/layout/QtParagraphShaper.h"
#include "editor/layout/Wrap.h"

#include <QFontMetricsF>

#include <random>
#include <string>
#include <vector>

using editor::layout::WrapIndentMode;
using kiv_app::AsciiWrapCounter;
using kiv_app::QtParagraphShaper;

namespace {

// Given to the counter, the shaper and the indent calculation alike; their results can be compared
// only with equal tab stops.
constexpr int kTabWidth = 4;

// Eight fixed lines for known hard cases, then 1200 put together from the pieces at random. The
// seed is fixed, so a line that fails comes up again in the next run.
std::vector<std::string> sample_lines() {
  const char* const pieces[] = {"word", "a", "-", "--", "/", "(", ")", "[x]", ",", ".", "1", "12.5", "$5", "50%", "::",
                                "->", "==", "http://x.y/z?q=1", " ", "  ", "\t", "10.0.0.1", "17:00:00", "took=652ms",
                                "averyveryverylongtokenwithoutanyspacesatall", "\"q\"", "'s", "!", "?", ";", "{", "}",
                                "#", "@", "_", "+", "=", "<", ">", "&", "|", "~", "^", "`", "*", "\\", "e-5", "1,000"};
  std::mt19937 random(9);
  std::vector<std::string> lines = {"", " ", "\t", "    indented words that go on past the end of the row", "\t\tx = y;",
                                    std::string(300, ' ') + "after many spaces", std::string(200, 'w'),
                                    "2026-12-21 17:00:00 INFO [w13] GET /api/items/22739 status=200 took=652ms len=8127"};
  for (int i = 0; i < 1200; ++i) {
    std::string line;
    // About a quarter of the lines start with up to eight spaces or tabs, to exercise the wrap
    // indent modes.
    if (random() % 4 == 0) line.append(random() % 9, random() % 2 ? ' ' : '\t');
    // Takes 0 to 29 pieces, so some lines stay empty or hold nothing but indentation.
    for (int n = static_cast<int>(random() % 30); n > 0; --n) line += pieces[random() % std::size(pieces)];
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

class AsciiWrapCounterTest : public QObject {
  Q_OBJECT

 private slots:
  // Skipping here skips all tests of the class: with substituted fonts the advances would differ
  // from what the cases expect.
  void initTestCase() {
    const QString missing = layout_test::missing_families();
    if (!missing.isEmpty()) QSKIP(qPrintable(QStringLiteral("fonts missing: ") + missing));
  }

  void countsWhatTheShaperCounts_data() {
    QTest::addColumn<QFont>("font");
    QTest::addColumn<bool>("cell_grid");
    QFont mono = layout_test::font_of(layout_test::kMonoFamily);
    QTest::newRow("mono 14 px") << mono << true;
    QFont fractional(layout_test::kMonoFamily);
    fractional.setPointSizeF(10.5);  // advances that are not whole pixels
    QTest::newRow("mono 10.5 pt, no cell grid") << fractional << false;
    QFont plain = mono;
    kiv_app::disable_ligatures(plain);
    QTest::newRow("mono, ligatures off") << plain << true;
    QFont large = mono;
    large.setPixelSize(19);  // tab stops wider than narrow rows
    QTest::newRow("mono 19 px") << large << true;
  }
  // The counter may decline a line by returning nothing, and such a line is passed over. Any
  // number it does return has to equal the shaper's, for each font, width and indent mode.
  void countsWhatTheShaperCounts() {
    QFETCH(QFont, font);
    QFETCH(bool, cell_grid);
    const AsciiWrapCounter counter(font, kTabWidth);
    QVERIFY(counter.usable());
    QtParagraphShaper shaper(font, kTabWidth, cell_grid);
    const float space = static_cast<float>(shaper.space_advance());
    int answered = 0;
    int asked = 0;
    for (const std::string& line : sample_lines()) {
      for (const float width : {3.f, 60.f, 95.5f, 203.f, 600.f}) {
        for (const WrapIndentMode mode : {WrapIndentMode::None, WrapIndentMode::Same, WrapIndentMode::Deep}) {
          // A row of less than a character is always the shaper's.
          const bool counted = width > 3.f;
          asked += counted;
          // The indent is worked out with the shaper's own space advance, so both sides start
          // continued rows at the same place.
          const float indent = editor::layout::wrap_indent_px(line, width, space, kTabWidth, mode);
          const std::optional<int> rows = counter.rows(line, width, indent);
          if (!rows) continue;
          // A width of 3 stays out of both tallies, yet an answer for it would still be compared
          // below.
          answered += counted;
          const int shaped = shaper.line_count(line, width, mode);
          if (*rows != shaped) {
            QFAIL(qPrintable(QStringLiteral("%1 rows, the shaper %2: width %3, mode %4, \"%5\"")
                                 .arg(*rows)
                                 .arg(shaped)
                                 .arg(width)
                                 .arg(static_cast<int>(mode))
                                 .arg(QString::fromStdString(line))));
          }
        }
      }
    }
    // Most of these lines, made to be hard, are counted without shaping.
    QVERIFY2(answered > asked * 3 / 4, qPrintable(QStringLiteral("%1 of %2").arg(answered).arg(asked)));
  }

  // Lists the cases where the counter returns no value, leaving the caller to shape the line.
  void leavesToTheShaperWhatItCannotTell() {
    const AsciiWrapCounter proportional(layout_test::font_of(layout_test::kSansFamily), kTabWidth);
    // In a proportional font the whole counter is unusable, so even a short word gets no answer.
    QVERIFY(!proportional.usable());
    QVERIFY(!proportional.rows("fits", 600.f, 0.f));
    const AsciiWrapCounter mono(layout_test::font_of(layout_test::kMonoFamily), kTabWidth);
    QCOMPARE(mono.rows("fits", 600.f, 0.f), std::optional<int>(1));
    // A character beyond ASCII and a control character each rule out the line, though the font is
    // usable.
    QVERIFY(!mono.rows("caf\xC3\xA9", 600.f, 0.f));
    QVERIFY(!mono.rows("a\x01", 600.f, 0.f));
    // A row that would end right at the width.
    const double advance = QFontMetricsF(layout_test::font_of(layout_test::kMonoFamily)).horizontalAdvance('x');
    // Nine characters at a width of nine advances: rounding decides whether the last one fits, so
    // the counter gives no answer.
    QVERIFY(!mono.rows("xxxx xxxx", static_cast<float>(advance * 9), 0.f));
  }
};

KIV_APP_TEST_MAIN(AsciiWrapCounterTest)
#include "AsciiWrapCounterTest.moc"
