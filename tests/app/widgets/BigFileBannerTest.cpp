/*
 * Tests the banner shown for very large files: its message, its geometry at several widths, its
 * painting, and its answers to mouse, keys and theme changes. Tests of text and layout use a bare
 * banner, while those that paint or click place it in an exposed window. Painting is judged by
 * counting pixels near a theme colour inside an area, so fonts may differ without breaking the
 * tests. The set-up of fonts and theme must run first, because measured widths and expected
 * colours depend on it.
 */
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <memory>

#include "AppTest.h"
#include "BannerTestSupport.h"
#include "app/settings/FontManager.h"
#include "app/theme/ThemeManager.h"
#include "app/widgets/BigFileBanner.h"

using kiv_app::BigFileBanner;
using kiv_app::ThemeManager;

namespace {

// Asks the manager on each call, so expectations made after a theme switch use the new colours.
const kiv_app::ThemeTokens& tokens() { return ThemeManager::instance().tokens(); }

// A banner of `width` in a window of the chrome colour, shown with a message.
struct ShownBanner {
  // The message is set before the height is taken and the window shown. An unexposed window aborts
  // the run, as the tests could not go on without it.
  explicit ShownBanner(int width) {
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    banner = new BigFileBanner(&window);
    column->addWidget(banner);
    banner->setInfo(QStringLiteral("huge.log"), QStringLiteral("2.1 GB"),
                    QStringLiteral("HugeSlice"), {});
    window.resize(width, banner->sizeHint().height());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) qFatal("banner not exposed");
  }
  // The conversion drops the alpha channel, which leaves plain red, green and blue values to
  // compare.
  QImage image() const { return banner->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  QWidget window;
  BigFileBanner* banner;
};

// Pixels in `area` of `image` that are close to `color`.
int near_pixels(const QImage& image, const QRect& area, const QColor& color) {
  // The bounds of a QRect are inclusive, hence the <= in both loops; an empty area counts zero.
  // The limit applies to the sum of the three channel differences: 13 off in each is 39 and
  // counts, 14 off in each is 42 and does not. The area must lie inside the image.
  int found = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (banner_test::distance(image.pixelColor(x, y), color) < 40) ++found;
    }
  }
  return found;
}

}  // namespace

class BigFileBannerTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the tests. The fonts are registered before they are applied, so that the
  // interface font can be found among them.
  void initTestCase() {
    kiv_app::FontManager::registerUserFonts();
    // The interface font has advances in fractions of a pixel.
    kiv_app::FontManager::instance().applyGlobal();
    ThemeManager::instance().initFromSettings();
  }

  // The names are joined with a comma and a space, and an empty list falls back to "some features"
  // so that the sentence still reads.
  void messageNamesThePausedFeatures_data() {
    QTest::addColumn<QStringList>("features");
    QTest::addColumn<QString>("paused");
    QTest::newRow("none") << QStringList() << "some features";
    QTest::newRow("one") << QStringList({"minimap"}) << "minimap";
    QTest::newRow("two") << QStringList({"minimap", "symbol indexing"})
                         << "minimap, symbol indexing";
  }
  void messageNamesThePausedFeatures() {
    QFETCH(QStringList, features);
    QFETCH(QString, paused);
    BigFileBanner banner;
    QVERIFY(banner.isHidden());
    // A name with a placeholder of its own stays as it is.
    banner.setInfo(QStringLiteral("100%2.log"), QStringLiteral("1.5 GB"),
                   QStringLiteral("LargeText"), features);
    // Here arg() replaces just the lowest marker, %1, and the %2 inside the file name survives.
    // The banner has to reach the same text although it fills in several values.
    QCOMPARE(
        banner.message(),
        QStringLiteral("100%2.log is 1.5 GB — opened in LargeText mode via mmap. %1 are paused "
                       "for responsiveness.")
            .arg(paused));
    QVERIFY(banner.is_shown());
    QVERIFY(!banner.isHidden());
    QVERIFY(banner.toolTip().startsWith(QStringLiteral("Large files are memory-mapped")));

    // Clearing both empties the message and hides the banner, the state it had when it was
    // created.
    banner.clear();
    QCOMPARE(banner.message(), QString());
    QVERIFY(!banner.is_shown());
    QVERIFY(banner.isHidden());
  }

  void heightIsTheSmallFontsLinePlusPadding() {
    BigFileBanner banner;
    QFont font = banner.font();
    font.setPixelSize(12);
    // The 16 are the padding above and below the line together. The width hint of 0 keeps a long
    // message from forcing the window wider.
    QCOMPARE(banner.sizeHint(), QSize(0, QFontMetrics(font).height() + 16));
    QCOMPARE(banner.text_font().pixelSize(), 12);
  }

  // 78 and 79 lie on either side of the point where the link gets its first pixel. Its right edge
  // is at width - 39 and its left may not go below 40: at 78 the right edge is 39 and the link is
  // empty, at 79 it is 40 and the link is one pixel wide.
  void geometryFollowsTheWidth_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 60;
    QTest::newRow("no link") << 78;
    QTest::newRow("link, no message") << 79;
    QTest::newRow("wide") << 700;
  }
  void geometryFollowsTheWidth() {
    QFETCH(int, width);
    BigFileBanner banner;
    banner.resize(width, 30);
    // The box is 14 high in a banner of 30, so centring puts it at (30 - 14) / 2 = 8.
    QCOMPARE(banner.close_rect(), QRect(width - 28, 8, 14, 14));
    const QRect link = banner.help_link_rect();
    // The advance is rounded up, since a width cut to whole pixels could be too narrow for the
    // text and elide it.
    const int advance = int(std::ceil(
        QFontMetricsF(banner.text_font()).horizontalAdvance(QStringLiteral("Learn more"))));
    if (width <= 78) {
      QVERIFY(link.isEmpty());
      // Without a link the message ends 11 pixels before the close box, which starts at width -
      // 28.
      QCOMPARE(banner.message_rect().right(), width - 28 - 11);
    } else {
      QCOMPARE(link.right(), width - 39);
      // In a wide banner the link is as wide as its text. In a narrow one its left edge stops at
      // 40, where the message starts, and the link shrinks.
      QCOMPARE(link.left(), std::max(width - 38 - advance, 40));
      QCOMPARE(link.height(), 30);
      // At 79 this gives 40 - 11 = 29, left of the message's start at 40, so no room remains for
      // the message.
      QCOMPARE(banner.message_rect().right(), link.left() - 11);
    }
    QCOMPARE(banner.message_rect().left(), 40);
    // A link with room for the whole text is not elided.
    if (width == 700) QCOMPARE(link.width(), advance);
  }

  void paintsTheMessageOnlyWhereItFits_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("message");
    QTest::addColumn<bool>("link");
    QTest::newRow("78") << 78 << false << false;
    QTest::newRow("120") << 120 << false << true;
    QTest::newRow("500") << 500 << true << true;
  }
  void paintsTheMessageOnlyWhereItFits() {
    QFETCH(int, width);
    QFETCH(bool, message);
    QFETCH(bool, link);
    const ShownBanner shown(width);
    const QImage image = shown.image();
    const int h = image.height();
    // The band starts at the message's left edge and ends before the close box, whose dim cross is
    // checked on its own. At width 78 the difference would be -2, so it is held at 1 to keep the
    // area valid.
    const QRect text_band(40, 2, std::max(width - 80, 1), h - 4);
    QCOMPARE(near_pixels(image, text_band, tokens().text) > 0, message);
    // This area runs up to the pixel before the close box, since the link sits at the far right.
    QCOMPARE(near_pixels(image, QRect(40, 2, width - 68, h - 4), tokens().accent) > 0, link);
    // The warning mark and the close cross are always there.
    QCOMPARE(image.pixelColor(22, h / 2 + 5), tokens().warn);
    QVERIFY(near_pixels(image, shown.banner->close_rect(), tokens().textDim) > 0);
  }

  void closeBoxDismissesAndTheLinkAsksForHelp() {
    const ShownBanner shown(600);
    BigFileBanner* banner = shown.banner;
    QSignalSpy dismissed(banner, &BigFileBanner::dismissedByUser);
    QSignalSpy help(banner, &BigFileBanner::learnMoreRequested);

    // The link is clicked first, and the count is checked again at the end to show that closing
    // does not ask for help too.
    QTest::mouseClick(banner, Qt::LeftButton, {}, banner->help_link_rect().center());
    QCOMPARE(help.count(), 1);
    // Neither a press on the plain message area nor a right click on the close box may dismiss the
    // banner.
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(200, 10));
    QTest::mouseClick(banner, Qt::RightButton, {}, banner->close_rect().center());
    QCOMPARE(dismissed.count(), 0);
    QVERIFY(banner->isVisible());

    QTest::mouseClick(banner, Qt::LeftButton, {}, banner->close_rect().center());
    QCOMPARE(dismissed.count(), 1);
    QVERIFY(!banner->isVisible());
    QVERIFY(!banner->is_shown());
    QCOMPARE(help.count(), 1);

    // The owner may show it again.
    banner->setInfo(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), {});
    QVERIFY(banner->isVisible());
  }

  // Return, Enter and Space each ask for help once, which makes three; a letter and Escape add
  // nothing, and Escape is not a way to close the banner.
  void keysAskForHelp() {
    const ShownBanner shown(600);
    QSignalSpy help(shown.banner, &BigFileBanner::learnMoreRequested);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
      QTest::keyClick(shown.banner, key);
    QTest::keyClick(shown.banner, Qt::Key_A);
    QTest::keyClick(shown.banner, Qt::Key_Escape);
    QCOMPARE(help.count(), 3);
  }

  void pointerTurnsToAHandOverTheLink() {
    const ShownBanner shown(600);
    BigFileBanner* banner = shown.banner;
    QTest::mouseMove(banner, banner->help_link_rect().center());
    // The check is retried, because the pointer move may reach the banner only after events have
    // been processed.
    QTRY_COMPARE(banner->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(banner, QPoint(100, 10));
    QTRY_COMPARE(banner->cursor().shape(), Qt::ArrowCursor);
  }

  void repaintsInANewTheme() {
    const ShownBanner shown(400);
    // The sampled point lies in the warning mark, the same one the painting test uses.
    const QColor before = shown.image().pixelColor(22, shown.banner->height() / 2 + 5);
    ThemeManager::instance().setMode(kiv_app::ThemeMode::light);
    QCOMPARE(shown.image().pixelColor(22, shown.banner->height() / 2 + 5), tokens().warn);
    // Guards against a check that proves nothing: the test must start in a mode other than light,
    // and the two themes must differ in their warning colour.
    QVERIFY(before != tokens().warn);
    // The manager outlives this test, so the dark mode is set again for whatever runs after it.
    ThemeManager::instance().setMode(kiv_app::ThemeMode::dark);
  }
};

KIV_APP_TEST_MAIN(BigFileBannerTest)
#include "BigFileBannerTest.moc"
