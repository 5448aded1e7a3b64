/*
 * Checks the two parts that measure text for wrapping: QtWidthMeasurer, which gives the advance of
 * a cluster, and QtGraphemeSegmenter, which cuts UTF-8 into clusters and marks where a row may
 * break. Expected widths come straight from QFontMetricsF with the same font. Expected clusters
 * are written as short strings, which describe() produces from the segmenter's output.
 */
#include "AppTest.h"

#include "LayoutTestFonts.h"
#include "app/layout/QtGraphemeSegmenter.h"
#include "app/layout/QtWidthMeasurer.h"

#include <QFontMetricsF>

#include <string>
#include <vector>

using editor::layout::GraphemeInfo;
using kiv_app::QtGraphemeSegmenter;
using kiv_app::QtWidthMeasurer;

namespace {

std::string utf8_of(char32_t code_point) { return QString::fromUcs4(&code_point, 1).toStdString(); }

std::vector<GraphemeInfo> segment(const std::string& text) {
  std::vector<GraphemeInfo> clusters;
  QtGraphemeSegmenter().segment(text, clusters);
  return clusters;
}

// Writes a cluster as offset+length, with "|" if a break may follow: offset 0, length 3 and a
// break give "0+3|". A failed comparison then shows the whole segmentation.
QString describe(const std::vector<GraphemeInfo>& clusters) {
  QStringList parts;
  for (const GraphemeInfo& c : clusters)
    parts << QStringLiteral("%1+%2%3").arg(c.offset).arg(c.length).arg(c.break_after ? "|" : "");
  return parts.join(u' ');
}

}  // namespace

class QtTextMeasurementTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const QString missing = layout_test::missing_families();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("fonts missing: ") + missing));
  }

  void asciiComesFromTheTableWithoutCaching() {
    const QFont font = layout_test::font_of(layout_test::kSansFamily);
    QtWidthMeasurer measurer(font);
    const QFontMetricsF metrics(font);
    QCOMPARE(measurer.advance("a"), float(metrics.horizontalAdvance(QLatin1Char('a'))));
    QCOMPARE(measurer.advance("W"), float(metrics.horizontalAdvance(QLatin1Char('W'))));
    QCOMPARE(measurer.space_advance(), float(metrics.horizontalAdvance(QLatin1Char(' '))));
    // Still zero after three calls: ASCII must not use up places in the limited cache.
    QCOMPARE(measurer.cached_clusters(), std::size_t{0});
  }

  void otherClustersAreMeasuredOnceThenCached() {
    const QFont font = layout_test::font_of(layout_test::kMonoFamily);
    QtWidthMeasurer measurer(font);
    const std::string cjk = utf8_of(0x4E2D);
    const float first = measurer.advance(cjk);
    QCOMPARE(first, float(QFontMetricsF(font).horizontalAdvance(QString::fromStdString(cjk))));
    QVERIFY(first > measurer.space_advance());
    // The count rises to 1 on the first call and stays there after the second, which shows that
    // the repeat added no entry.
    QCOMPARE(measurer.cached_clusters(), std::size_t{1});
    QCOMPARE(measurer.advance(cjk), first);
    QCOMPARE(measurer.cached_clusters(), std::size_t{1});
  }

  void aFullCacheStoresNoMoreAndStillMeasures() {
    const QFont font = layout_test::font_of(layout_test::kMonoFamily);
    QtWidthMeasurer measurer(font);
    const std::size_t capacity = QtWidthMeasurer::kAdvanceCacheCapacity;
    // Exactly as many distinct characters as the cache holds, so the next code point, 0x4E00 +
    // capacity, is the first one without a place.
    for (char32_t code_point = 0x4E00; code_point < 0x4E00 + capacity; ++code_point)
      measurer.advance(utf8_of(code_point));
    QCOMPARE(measurer.cached_clusters(), capacity);
    const std::string beyond = utf8_of(0x4E00 + capacity);
    const float expected = float(QFontMetricsF(font).horizontalAdvance(QString::fromStdString(beyond)));
    QCOMPARE(measurer.advance(beyond), expected);
    // Asked twice because the second call finds nothing cached either and has to measure again.
    // The unchanged count below shows that the cache did not grow.
    QCOMPARE(measurer.advance(beyond), expected);
    QCOMPARE(measurer.cached_clusters(), capacity);
  }

  void setFontBumpsTheGenerationAndEmptiesTheCache() {
    QFont font = layout_test::font_of(layout_test::kMonoFamily);
    QtWidthMeasurer measurer(font);
    // The generation starts at 1, not 0, once the constructor has its font.
    QCOMPARE(measurer.generation(), std::uint64_t{1});
    measurer.advance(utf8_of(0x4E2D));
    const float small_space = measurer.space_advance();
    font.setPixelSize(layout_test::kPixelSize * 2);
    measurer.set_font(font);
    QCOMPARE(measurer.generation(), std::uint64_t{2});
    QCOMPARE(measurer.cached_clusters(), std::size_t{0});
    QVERIFY(measurer.space_advance() > small_space);
    QCOMPARE(measurer.advance("a"), float(QFontMetricsF(font).horizontalAdvance(QLatin1Char('a'))));
    // Setting the same font again still counts as a change: the generation goes from 2 to 3
    // without a comparison of fonts.
    measurer.set_font(font);
    QCOMPARE(measurer.generation(), std::uint64_t{3});
  }

  void segmentsClustersAndBreakOpportunities_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("clusters");  // offset+length, "|" where a break may follow
    QTest::newRow("stray byte between letters") << QByteArray("a\xFF" "b") << "0+1 1+1 2+1";
    // Two code points of four bytes each, joined into one cluster of 8 bytes.
    QTest::newRow("emoji with skin tone") << QByteArray("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") << "0+8";
    // The break belongs to the space, so the space stays on the row it ends and "cd" starts the
    // next.
    QTest::newRow("space before a word") << QByteArray("ab cd") << "0+1 1+1 2+1| 3+1 4+1";
    // The last cluster carries no break mark, even after a space: the end of the text is not
    // reported as a break opportunity.
    QTest::newRow("last cluster after a space") << QByteArray("a ") << "0+1 1+1";
    QTest::newRow("combining mark joins its letter") << QByteArray("e\xCC\x81x") << "0+3 3+1";
    QTest::newRow("CJK breaks between characters") << QByteArray("\xE4\xB8\xAD\xE6\x96\x87") << "0+3| 3+3";
    // UTF-8 does not allow surrogates, so the sequence is not decoded as one character, and its
    // bytes become clusters of their own.
    QTest::newRow("encoded surrogate is three stray bytes") << QByteArray("\xED\xA0\x80") << "0+1 1+1 2+1";
    QTest::newRow("cut-short sequence at the end") << QByteArray("a\xE4\xB8") << "0+1 1+1 2+1";
    // Stray bytes read as U+0080 to U+00FF: 0x85 is NEL, a control that a
    // mark cannot join and a line break; 0xFF is a letter, which a mark joins.
    QTest::newRow("mark after a stray NEL byte") << QByteArray("\x85\xCC\x81") << "0+1| 1+2";
    QTest::newRow("mark after a stray letter byte") << QByteArray("\xFF\xCC\x81" "b") << "0+3 3+1";
    QTest::newRow("CR LF is one cluster") << QByteArray("a\r\n") << "0+1 1+2";
  }
  void segmentsClustersAndBreakOpportunities() {
    QFETCH(QByteArray, text);
    QFETCH(QString, clusters);
    QCOMPARE(describe(segment(text.toStdString())), clusters);
  }

  void appendsToWhatIsThere() {
    // The entry already there must survive. New offsets count from the start of the text passed
    // in, not from earlier entries, and an empty text adds nothing; a caller that reuses a vector
    // has to clear it.
    std::vector<GraphemeInfo> clusters{{7, 7, true}};
    QtGraphemeSegmenter().segment("ab", clusters);
    QCOMPARE(describe(clusters), QStringLiteral("7+7| 0+1 1+1"));
    QtGraphemeSegmenter().segment("", clusters);
    QCOMPARE(clusters.size(), std::size_t{3});
  }
};

KIV_APP_TEST_MAIN(QtTextMeasurementTest)
#include "QtTextMeasurementTest.moc"
