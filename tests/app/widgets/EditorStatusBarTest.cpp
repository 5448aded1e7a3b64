/*
 * Checks the status bar from its state through to its pixels. Setters give the bar its state,
 * build_segments() turns that state into an ordered list, and layout_segments() gives each entry a
 * rectangle. The mouse, tooltip and paint tests then aim at those rectangles, so the list and the
 * layout are tested ahead of them. Fonts and theme are set up once at the start, because text
 * widths and colours depend on both. Each test makes its own bar, but the ThemeManager is shared,
 * so a direction set in one test carries over to the next.
 */
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QToolTip>
#include <cmath>
#include <memory>

#include "AppTest.h"
#include "app/settings/FontManager.h"
#include "app/theme/ThemeManager.h"
#include "app/widgets/EditorStatusBar.h"

using kiv_app::EditorStatusBar;
using kiv_app::ThemeManager;

namespace {

// Asks the manager again on each call, so a comparison made after setDirection() uses the tokens
// of the new theme.
const kiv_app::ThemeTokens& tokens() { return ThemeManager::instance().tokens(); }

// Gives the bar all ten segments. The calls run in a different order from the display (the format
// is set first and shown last), so the order on screen cannot come from the order of the calls.
// The two image sizes are equal here, which shows as one size without an arrow.
void set_every_segment(EditorStatusBar& bar) {
  bar.setFormat(QStringLiteral("C++"));
  bar.setEol(QStringLiteral("LF"));
  bar.setEncoding(QStringLiteral("UTF-8"));
  bar.setImageInfo(QSize(800, 600), QSize(800, 600));
  bar.setPageInfo(2, 9);
  bar.setWords(345);
  bar.setLineCol(12, 4);
  bar.setBranch(QStringLiteral("main"));
  bar.setLargeText(true, QStringLiteral("HugeSlice"));
  bar.setReadOnly(true, QStringLiteral("Opened from a read-only folder"));
}

QStringList texts(const EditorStatusBar& bar) {
  QStringList list;
  for (const EditorStatusBar::Seg& segment : bar.build_segments()) list << segment.text;
  return list;
}

// A bar sized to its hint inside a wider window, at the window's right edge.
struct ShownBar {
  // The segments are set before the size is read, because the size hint is the sum of their widths
  // and an empty bar has a width of 0. The window is 100 px wider than the bar and the bar starts
  // at x = 100, so their right edges meet.
  ShownBar() {
    bar = new EditorStatusBar(&window);
    set_every_segment(*bar);
    window.resize(bar->sizeHint().width() + 100, bar->sizeHint().height());
    bar->setGeometry(100, 0, bar->sizeHint().width(), bar->sizeHint().height());
    window.show();
    // QVERIFY would only return from the constructor and let the test go on with an unexposed
    // window; qFatal ends the run.
    if (!QTest::qWaitForWindowExposed(&window)) qFatal("status bar not exposed");
  }
  QWidget window;
  // Owned by the window as its child and destroyed with it.
  EditorStatusBar* bar;
};

}  // namespace

class EditorStatusBarTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kiv_app::FontManager::registerUserFonts();
    kiv_app::FontManager::instance().applyGlobal();
    ThemeManager::instance().initFromSettings();
  }

  void everySegmentInItsPlaceFlushRight() {
    EditorStatusBar bar;
    set_every_segment(bar);
    // Differs from the original size, so the segment shows both sizes with an arrow between them.
    bar.setImageInfo(QSize(800, 600), QSize(400, 300));
    bar.resize(1400, 24);
    QCOMPARE(texts(bar),
             QStringList({"read-only", "HugeSlice", "main", "Ln 12, Col 4", "345 words",
                          "Page 2 / 9", "800 × 600 → 400 × 300", "UTF-8", "LF", "C++"}));
    const QList<EditorStatusBar::Seg> segments = bar.build_segments();
    const QList<QRect> rects = bar.layout_segments(segments);
    const QFontMetricsF metrics(bar.font());
    int sum = 0;
    for (qsizetype i = 0; i < segments.size(); ++i) {
      const EditorStatusBar::Seg& segment = segments[i];
      // Expected width: the text advance rounded up, plus 29, less 11 without a dot, plus 16 for a
      // padlock and 18 for an icon. A text of 20.3 px counts as 21: with a dot it takes 50 px,
      // without one 39, and without a dot but with a padlock 55.
      int expected = int(std::ceil(metrics.horizontalAdvance(segment.text))) + 29;
      if (!segment.dot.isValid()) expected -= 11;
      if (segment.lock) expected += 16;
      if (!segment.icon.isEmpty()) expected += 18;
      QCOMPARE(rects[i].width(), expected);
      QCOMPARE(rects[i].height(), 24);
      // QRect::right() is left + width - 1, the last column inside, so neighbours that touch
      // without a gap or an overlap differ by one.
      if (i > 0) QCOMPARE(rects[i].left(), rects[i - 1].right() + 1);
      sum += expected;
    }
    // The last segment ends on the bar's last column, 1399 here, so spare width stays on the left.
    QCOMPARE(rects.back().right(), bar.width() - 1);
    QCOMPARE(bar.sizeHint(), QSize(sum, tokens().statusH));
    // Index 7 is "UTF-8" in the list above; the indices below count along the same list.
    QCOMPARE(bar.encodingSegmentRect(), rects[7]);

    // Marks: the padlock, the mode's dot and wash, the branch icon, the format's dot.
    QVERIFY(segments[0].lock);
    QCOMPARE(segments[0].fg, tokens().warn);
    QCOMPARE(segments[1].dot, tokens().warn);
    QVERIFY(segments[1].bg.isValid());
    QCOMPARE(segments[2].fg, tokens().text);
    QVERIFY(!segments[2].icon.isEmpty());
    QCOMPARE(segments[3].fg, tokens().textDim);
    QCOMPARE(segments[9].dot, tokens().accent);
    QCOMPARE(segments[9].fg, tokens().accent);
  }

  void segmentsComeAndGoWithTheirState() {
    EditorStatusBar bar;
    QCOMPARE(texts(bar), QStringList());
    QCOMPARE(bar.sizeHint().width(), 0);
    QVERIFY(!bar.encodingSegmentRect().isValid());

    // Switched on without a name, the mode falls back to "LargeText". Switched off, it shows
    // nothing even when a name is passed.
    bar.setLargeText(true, QString());
    QCOMPARE(texts(bar), QStringList({"LargeText"}));
    bar.setLargeText(false, QStringLiteral("HugeSlice"));
    bar.setBranch(QStringLiteral("main"));
    // An empty branch name removes the segment, just as clearBranch() does further down.
    bar.setBranch(QString());
    QCOMPARE(texts(bar), QStringList());

    bar.setImageInfo(QSize(640, 480), QSize(640, 480));
    QCOMPARE(texts(bar), QStringList({"640 × 480"}));
    bar.setImageInfo(QSize(640, 480), QSize(320, 240));
    QCOMPARE(texts(bar), QStringList({"640 × 480 → 320 × 240"}));
    bar.clearImageInfo();

    // Small values such as 0 words and page 1 of 1 are set and then cleared one by one; the list
    // is empty only if each clear call drops its own segment.
    bar.setLineCol(1, 1);
    bar.setWords(0);
    bar.setPageInfo(1, 1);
    bar.setBranch(QStringLiteral("dev"));
    bar.clearLineCol();
    bar.clearWords();
    bar.clearPageInfo();
    bar.clearBranch();
    QCOMPARE(texts(bar), QStringList());

    set_every_segment(bar);
    bar.setEncodingInteractive(true);
    QCOMPARE(bar.toolTip(), QStringLiteral("Opened from a read-only folder"));
    bar.clear();
    QCOMPARE(texts(bar), QStringList());
    QCOMPARE(bar.toolTip(), QString());
    // The encoding is set again so that there is a segment to press. The press must emit nothing,
    // which shows that clear() also dropped the interactive state set before it.
    bar.setEncoding(QStringLiteral("UTF-8"));
    bar.resize(300, 24);
    QSignalSpy clicks(&bar, &EditorStatusBar::encodingClicked);
    QTest::mousePress(&bar, Qt::LeftButton, {}, bar.encodingSegmentRect().center());
    QCOMPARE(clicks.count(), 0);
  }

  void readOnlyReasonIsTheTooltipOnlyWhileReadOnly() {
    EditorStatusBar bar;
    // An empty reason gives an empty tooltip, and a reason passed together with false is ignored.
    bar.setReadOnly(true, QString());
    QCOMPARE(bar.toolTip(), QString());
    bar.setReadOnly(true, QStringLiteral("locked"));
    QCOMPARE(bar.toolTip(), QStringLiteral("locked"));
    bar.setReadOnly(false, QStringLiteral("locked"));
    QCOMPARE(bar.toolTip(), QString());
  }

  void encodingClicksOnlyWhileInteractive() {
    ShownBar shown;
    EditorStatusBar* bar = shown.bar;
    QSignalSpy clicks(bar, &EditorStatusBar::encodingClicked);
    // Taken once: switching interactivity on is expected to leave the segment where it is, as the
    // later clicks reuse this rectangle.
    const QRect encoding = bar->encodingSegmentRect();
    QTest::mouseClick(bar, Qt::LeftButton, {}, encoding.center());
    QCOMPARE(clicks.count(), 0);

    bar->setEncodingInteractive(true);
    // Neither the wrong button nor a left click 3 px before the segment, which lands in the image
    // size next to it, may emit the signal.
    QTest::mouseClick(bar, Qt::RightButton, {}, encoding.center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(encoding.left() - 3, encoding.center().y()));
    QCOMPARE(clicks.count(), 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, encoding.center());
    QCOMPARE(clicks.count(), 1);
    // The signal carries the clicked point in global coordinates, not in those of the bar.
    QCOMPARE(clicks.at(0).at(0).toPoint(), bar->mapToGlobal(encoding.center()));
  }

  void encodingTooltipOnlyWhileInteractive() {
    ShownBar shown;
    EditorStatusBar* bar = shown.bar;
    const QPoint over = bar->encodingSegmentRect().center();
    // Sends the help event directly instead of waiting for the hover delay. The event needs the
    // point twice, in the bar's coordinates and in global ones.
    const auto hover = [bar](const QPoint& at) {
      QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
      QCoreApplication::sendEvent(bar, &help);
    };
    hover(over);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Opened from a read-only folder"));
    QToolTip::hideText();
    // hideText() hides the tooltip after a short delay. Without this wait the old tooltip could
    // still be up when the next one is checked.
    QTRY_VERIFY(!QToolTip::isVisible());

    bar->setEncodingInteractive(true);
    hover(over);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Encoding: UTF-8. Click to change."));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    // The bar is exactly as wide as its segments, so (2, 2) lies in the first one, away from the
    // encoding. There the read-only reason is still the tooltip.
    hover(QPoint(2, 2));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Opened from a read-only folder"));
    QToolTip::hideText();
  }

  void sizeFollowsTheFontAndTheTheme() {
    EditorStatusBar bar;
    bar.setEncoding(QStringLiteral("Windows-1251"));
    const int before = bar.sizeHint().width();
    QFont larger = bar.font();
    larger.setPointSize(larger.pointSize() * 2);
    bar.setFont(larger);
    QVERIFY(bar.sizeHint().width() > before);
    // The height is compared after each change on a bar that already exists, so the hint has to
    // follow the theme. The last call leaves the shared manager on slate for the next test.
    ThemeManager::instance().setDirection(kiv_app::ThemeDirection::graphite);
    QCOMPARE(bar.sizeHint().height(), tokens().statusH);
    ThemeManager::instance().setDirection(kiv_app::ThemeDirection::slate);
    QCOMPARE(bar.sizeHint().height(), tokens().statusH);
  }

  void paintsTheSegmentsMarks() {
    ShownBar shown;
    EditorStatusBar* bar = shown.bar;
    // RGB32 drops the alpha channel, so pixels compare directly with opaque tokens. The rectangles
    // below serve as image coordinates, which fits a device pixel ratio of 1.
    const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QList<QRect> rects = bar->layout_segments(bar->build_segments());
    const int middle = bar->height() / 2;
    // The top border, the chrome, the mode's wash and dot and the format's dot.
    QVERIFY(image.pixelColor(rects[3].center().x(), 0) != tokens().chrome);
    QCOMPARE(image.pixelColor(rects[3].center().x(), 2), tokens().chrome);
    QVERIFY(image.pixelColor(rects[1].right() - 2, 3) != tokens().chrome);
    // The sample lies 12 px from the segment's left edge, inside the dot, at half the bar's
    // height.
    QCOMPARE(image.pixelColor(rects[1].left() + 9 + 3, middle), tokens().warn);
    QCOMPARE(image.pixelColor(rects[9].left() + 9 + 3, middle), tokens().accent);
    // The padlock's body is drawn in the warning colour.
    int lock = 0;
    // Scans 16 columns by 11 rows, 176 pixels, and counts those that differ from the chrome. More
    // than 10 are required, so a few stray pixels do not pass for a padlock.
    for (int x = rects[0].left() + 9; x < rects[0].left() + 9 + 16; ++x) {
      for (int y = middle - 6; y <= middle + 4; ++y)
        lock += image.pixelColor(x, y) != tokens().chrome;
    }
    QVERIFY(lock > 10);
  }
};

KIV_APP_TEST_MAIN(EditorStatusBarTest)
#include "EditorStatusBarTest.moc"
