// The painted row of the recent menus: its height by the theme's density,
// its size hint, the digit, the warning sign of a file that has gone, and
// where and how the folder is shown.
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdlib>

#include "AppTest.h"
#include "app/theme/ThemeManager.h"
#include "app/widgets/RecentMenuItem.h"

namespace kiv_app {

namespace {

// Opaque, because pixel() on an RGB32 image returns an alpha of 0xff and is compared with this
// value directly.
constexpr QRgb kPaper = 0xff102030;

const ThemeTokens& tokens() { return ThemeManager::instance().tokens(); }

// The row painted over a plain fill at `width`.
QImage paint(RecentMenuItem& row, int width) {
  row.resize(width, row.height());
  QImage image(row.size(), QImage::Format_RGB32);
  image.fill(kPaper);
  // With no render flags, neither the window background nor child widgets are drawn, so the fill
  // stays wherever the row itself paints nothing.
  row.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

// Whether anything but the fill shows in columns [left, right].
bool inked(const QImage& image, int left, int right) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = left; x <= right; ++x)
      if (image.pixel(x, y) != kPaper) return true;
  return false;
}

// Whether columns [left, right] hold ink, all of it `color` blended into
// the fill (a glyph's antialiased edges).
bool inked_in(const QImage& image, int left, int right, const QColor& color) {
  // Largest difference allowed per channel, on the scale of 0 to 255, for the rounding of blended
  // edges.
  constexpr double kTolerance = 8;
  const QColor paper = QColor::fromRgb(kPaper);
  bool any = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = left; x <= right; ++x) {
      if (image.pixel(x, y) == kPaper) continue;
      any = true;
      const QColor pixel = QColor::fromRgb(image.pixel(x, y));
      // A blended pixel is paper + share * (color - paper), with the same share in all three
      // channels. reach is the full way from paper to the colour, and moved is how far this pixel
      // went.
      const int reach[] = {color.red() - paper.red(), color.green() - paper.green(), color.blue() - paper.blue()};
      const int moved[] = {pixel.red() - paper.red(), pixel.green() - paper.green(), pixel.blue() - paper.blue()};
      // The share is taken from the channel with the longest way to go: rounding matters least
      // there, and the divisor is zero only if the colour equals the paper.
      int widest = 0;
      for (int channel = 1; channel < 3; ++channel)
        if (std::abs(reach[channel]) > std::abs(reach[widest])) widest = channel;
      // With a reach of (200, 100, 0), a pixel that moved by (100, 50, 0) has a share of 0.5 and
      // fits. One that moved by (100, 0, 0) is off by 50 in green and fails.
      const double share = double(moved[widest]) / reach[widest];
      for (int channel = 0; channel < 3; ++channel)
        if (std::abs(moved[channel] - share * reach[channel]) > kTolerance) return false;
    }
  // Columns without ink give false, so a mark that was not painted is not taken for one in the
  // right colour.
  return any;
}

}  // namespace

class RecentMenuItemTest : public QObject {
  Q_OBJECT

 private:
  // Shared by all tests and deleted with the test object. No test creates a "gone" folder in it,
  // so paths below that name count as missing.
  QTemporaryDir dir;

  // Creates an empty file together with its parent folders, so that a row finds it on disk.
  // Returns an empty path if the file cannot be opened.
  QString file(const QString& name) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return {};
    return path;
  }
  // The row width where (W - 1) - A - 69 equals `room`.
  static int width_for_room(const RecentMenuItem& row, int room) {
    // The formula solved for W: room + A + 70. With a name 40 px wide and a room of 11 the row is
    // 121 px wide, and 120 - 40 - 69 gives 11 again.
    return room + QFontMetrics(row.name_font()).horizontalAdvance(row.name) + 70;
  }

 private slots:
  // Runs before each test, so the graphite direction set by a test does not reach the next one.
  void init() { ThemeManager::instance().setDirection(ThemeDirection::slate); }

  void heightFollowsTheDensity() {
    // Each row is built after the direction is set, so this covers the height a new row takes, not
    // a change to an existing one.
    ThemeManager::instance().setDirection(ThemeDirection::graphite);
    QCOMPARE(RecentMenuItem(file("a.txt"), 0, false).height(), RecentMenuItem::kDenseHeight);
    ThemeManager::instance().setDirection(ThemeDirection::slate);
    QCOMPARE(RecentMenuItem(file("a.txt"), 0, false).height(), RecentMenuItem::kHeight);
  }

  void fieldsAndSizeHintComeFromThePath() {
    const QString path = file("deep/folder/notes.md");
    RecentMenuItem row(path, 2, false);
    QCOMPARE(row.name, QStringLiteral("notes.md"));
    QCOMPARE(row.suffix, QStringLiteral("md"));
    QCOMPARE(row.folder, QDir::toNativeSeparators(dir.filePath("deep/folder")));
    QCOMPARE(row.toolTip(), path);
    QVERIFY(!row.missing);
    const QFontMetrics mono(RecentMenuItem::mono_font());
    // The folder counts for at most 320 px. A name of 60 px and a folder of 500 px give 60 + 320 +
    // 80 = 460.
    QCOMPARE(row.sizeHint().width(),
             row.fontMetrics().horizontalAdvance(row.name) + std::min(320, mono.horizontalAdvance(row.folder)) + 80);

    // For a missing file the hint makes room for the message instead of the folder.
    RecentMenuItem gone(dir.filePath("gone/x.txt"), 0, false);
    QVERIFY(gone.missing);
    QCOMPARE(gone.sizeHint().width(), gone.fontMetrics().horizontalAdvance(gone.name) +
                                          mono.horizontalAdvance(QStringLiteral("Missing on disk")) + 80);
  }

  void theMonoFontTakesTheThemesFamilies() {
    const QStringList families = RecentMenuItem::mono_font().families();
    QVERIFY(!families.isEmpty());
    // Each family must be a bare name, without the quotes and outer spaces of a written font list,
    // since a font is looked up by its exact name.
    for (const QString& family : families) {
      QVERIFY(!family.isEmpty());
      QVERIFY(!family.contains(u'"'));
      QCOMPARE(family, family.trimmed());
    }
    QCOMPARE(RecentMenuItem::mono_font().pixelSize(), RecentMenuItem::kMonoPixelSize);
  }

  void onlyTheFirstNineRowsHaveADigit() {
    const QString path = file("a.txt");
    // The index counts from 0, so 8 is the ninth row, the last one with a digit, and 9 is the
    // tenth.
    RecentMenuItem ninth(path, 8, false);
    RecentMenuItem tenth(path, 9, false);
    // inked() includes its right column, hence the - 1.
    const int digit_right = RecentMenuItem::kDigitLeft + RecentMenuItem::kDigitWidth - 1;
    QVERIFY(inked(paint(ninth, 300), RecentMenuItem::kDigitLeft, digit_right));
    QVERIFY(!inked(paint(tenth, 300), RecentMenuItem::kDigitLeft, digit_right));
  }

  void theFolderNeedsElevenPixels() {
    // A missing row's text is never elided, so the threshold shows in ink.
    RecentMenuItem row(dir.filePath("gone/x.txt"), 0, false);
    // The two rooms lie on either side of the limit. folder_drawn() and the painted pixels are
    // checked at the same width, so the answer and the painting cannot drift apart.
    for (const auto& [room, drawn] : {std::pair{11, true}, std::pair{10, false}}) {
      const int width = width_for_room(row, room);
      QCOMPARE(row.folder_drawn(width), drawn);
      // Right-aligned text spills to the left of its narrow box, into the
      // gap after the name.
      const int name_end = QFontMetrics(row.name_font()).horizontalAdvance(row.name) + RecentMenuItem::kNameLeft + 2;
      QCOMPARE(inked(paint(row, width), name_end + 2, width - 1), drawn);
    }
  }

  void aRowWhoseNameRecursElidesTheFolderAtItsStart() {
    const QString path = file("a/very/long/folder/name/that/needs/eliding/somewhere/in/the/middle/report.txt");
    const QFontMetrics mono(RecentMenuItem::mono_font());
    for (const bool ambiguous : {true, false}) {
      RecentMenuItem row(path, 0, ambiguous);
      const int width = width_for_room(row, 120);
      // The text gets 10 px less than the room, 110 of 120. A row with an ambiguous name loses the
      // start of its folder and keeps the end next to the file name; other rows are cut in the
      // middle.
      const QString expected = mono.elidedText(row.folder, ambiguous ? Qt::ElideLeft : Qt::ElideMiddle, 110);
      QCOMPARE(row.folder_text(width), expected);
      // Makes sure the path was really too long; uncut text would look the same in both modes.
      QVERIFY(expected != row.folder);
    }
  }

  void aMissingFileShowsTheWarningAndSaysSo() {
    RecentMenuItem row(dir.filePath("gone/x.txt"), 0, false);
    const QImage image = paint(row, 400);
    QVERIFY(inked_in(image, RecentMenuItem::kMarkLeft, RecentMenuItem::kMarkLeft + RecentMenuItem::kMarkWidth - 1,
                     tokens().warn));
    QCOMPARE(row.folder_text(400), QStringLiteral("Missing on disk"));
    RecentMenuItem present(file("x.txt"), 0, false);
    // The same columns on a row whose file exists: they must be empty or hold ink of another
    // colour.
    QVERIFY(!inked_in(paint(present, 400), RecentMenuItem::kMarkLeft,
                      RecentMenuItem::kMarkLeft + RecentMenuItem::kMarkWidth - 1, tokens().warn));
  }

  void aReleaseInsideTriggers() {
    RecentMenuItem row(file("a.txt"), 0, false);
    row.resize(200, row.height());
    QSignalSpy triggered(&row, &RecentMenuItem::triggered);
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(triggered.count(), 1);
    // The row is 200 px wide, so x = 250 lies outside and the count stays at 1. The release alone
    // decides here, as no press is sent before it.
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(250, 5));
    QCOMPARE(triggered.count(), 1);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::RecentMenuItemTest)
#include "RecentMenuItemTest.moc"
