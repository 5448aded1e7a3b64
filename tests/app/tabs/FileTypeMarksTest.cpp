/*
 * Checks which colour and glyph a file extension gets, and what the marks look like once painted.
 * The lookups are compared with a table of expected values. The painting tests draw on a
 * transparent image and then measure it: inked_box gives the extent of the paint and strongest_ink
 * its colour. The symbol font has to be registered before any of this, which initTestCase does.
 */
#include <QImage>
#include <QPainter>

#include "AppTest.h"
#include "app/settings/FontManager.h"
#include "app/tabs/FileTypeMarks.h"
#include "app/theme/ThemeManager.h"

using kiv_app::ThemeMode;
using kiv_app::ThemeTokens;

namespace {

// The box of the pixels of `image` that are not fully transparent; null when
// none is painted.
QRect inked_box(const QImage& image) {
  // A null QRect united with another rectangle gives that other one, so the first painted pixel
  // starts the box without a special case.
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The most opaque pixel's colour without its alpha.
QColor strongest_ink(const QImage& image) {
  // Edge pixels blended by antialiasing have a lower alpha, so the most opaque pixel shows the pen
  // colour best. Between equal alphas the first one in reading order wins, and a blank image gives
  // black.
  QRgb strongest = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) > qAlpha(strongest)) strongest = image.pixel(x, y);
    }
  }
  return QColor(qRed(strongest), qGreen(strongest), qBlue(strongest));
}

QImage mark_image(const QString& extension, const ThemeTokens& tokens) {
  QImage image(48, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  QFont font = painter.font();
  font.setPointSize(13);
  painter.setFont(font);
  // The tests below rely on these numbers: the mark's column starts at x = 18 and its line is
  // centred on y = 16.
  kiv_app::draw_file_type_mark(painter, 18, 16, extension, ThemeMode::dark, tokens);
  return image;
}

}  // namespace

class FileTypeMarksTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kiv_app::FontManager::registerUserFonts();
    // When a check in initTestCase fails, QtTest runs none of the other slots, so a missing font
    // is not reported as a series of wrong glyphs.
    QVERIFY(kiv_app::FontManager::symbolFontAvailable());
  }

  void extensionsFindTheirGroupAndGlyph_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("dark");
    QTest::addColumn<QString>("light");
    QTest::addColumn<QChar>("glyph");
    // This row and the Epub one pass capital letters, so the lookup has to ignore case.
    QTest::newRow("upper-case md") << "MD"
                                   << "#9aa7e8"
                                   << "#3f4fb0" << QChar(0xE609);
    QTest::newRow("markdown") << "markdown"
                              << "#9aa7e8"
                              << "#3f4fb0" << QChar(0xE609);
    QTest::newRow("no extension") << ""
                                  << "#9aa0aa"
                                  << "#6b7280" << QChar(0xE64E);
    QTest::newRow("unknown") << "xyz"
                             << "#9aa0aa"
                             << "#6b7280" << QChar(0xE64E);
    // Colour and glyph are chosen separately: hxx has the same glyph as cc and hpp, but the grey
    // of an unknown extension.
    QTest::newRow("hxx") << "hxx"
                         << "#9aa0aa"
                         << "#6b7280" << QChar(0xE646);
    QTest::newRow("c") << "c"
                       << "#9aa0aa"
                       << "#6b7280" << QChar(0xE649);
    QTest::newRow("yml") << "yml"
                         << "#9aa0aa"
                         << "#6b7280" << QChar(0xE6A8);
    QTest::newRow("csv") << "csv"
                         << "#82c489"
                         << "#2f8a3f" << QChar(0xE64A);
    QTest::newRow("cc") << "cc"
                        << "#6fb3e0"
                        << "#1f6fb0" << QChar(0xE646);
    QTest::newRow("hpp") << "hpp"
                         << "#cf8bd0"
                         << "#a23ba0" << QChar(0xE646);
    QTest::newRow("json") << "json"
                          << "#d9a55b"
                          << "#9a6b1f" << QChar(0xE60B);
    // The reverse of hxx: log takes its colour from the json group, yet its glyph is the one for
    // unknown extensions.
    QTest::newRow("log") << "log"
                         << "#d9a55b"
                         << "#9a6b1f" << QChar(0xE64E);
    QTest::newRow("fb2") << "fb2"
                         << "#5fc9c0"
                         << "#0f8a80" << QChar(0xE6A5);
    QTest::newRow("epub") << "Epub"
                          << "#b794e6"
                          << "#7c3aed" << QChar(0xE6A5);
    QTest::newRow("pdf") << "pdf"
                         << "#e58a8a"
                         << "#c0392b" << QChar(0xE67D);
    QTest::newRow("rtf") << "rtf"
                         << "#7fb0e6"
                         << "#2563aa" << QChar(0xE6A5);
    QTest::newRow("7z") << "7z"
                        << "#9aa0aa"
                        << "#6b7280" << QChar(0xE6AA);
    QTest::newRow("gitattributes") << "gitattributes"
                                   << "#9aa0aa"
                                   << "#6b7280" << QChar(0xE65D);
  }
  void extensionsFindTheirGroupAndGlyph() {
    QFETCH(QString, extension);
    QFETCH(QString, dark);
    QFETCH(QString, light);
    QFETCH(QChar, glyph);
    // Default-constructed tokens set no file colours, so the fixed ones must come back in both
    // modes, just as when the tokens are left out.
    const ThemeTokens unset;
    QCOMPARE(kiv_app::file_dot_color(extension, ThemeMode::dark, unset), QColor(dark));
    QCOMPARE(kiv_app::file_dot_color(extension, ThemeMode::light, unset), QColor(light));
    QCOMPARE(kiv_app::file_dot_color(extension, ThemeMode::light), QColor(light));
    QCOMPARE(kiv_app::file_type_glyph(extension), QString(glyph));
  }

  void themeColourWinsOnlyWhereItIsSet() {
    ThemeTokens tokens;
    // Entry 3 is the one md reads. csv reads another entry, which stays unset, so it must keep its
    // fixed green.
    tokens.fileDots[3] = QColor(0x12, 0x34, 0x56);
    QCOMPARE(kiv_app::file_dot_color(QStringLiteral("md"), ThemeMode::light, tokens),
             QColor(0x12, 0x34, 0x56));
    QCOMPARE(kiv_app::file_dot_color(QStringLiteral("md"), ThemeMode::light), QColor("#3f4fb0"));
    QCOMPARE(kiv_app::file_dot_color(QStringLiteral("csv"), ThemeMode::light, tokens),
             QColor("#2f8a3f"));
    // The built-in themes set no file colours, so the tab's dots are the fixed ones.
    QCOMPARE(kiv_app::tab_dot_color(QStringLiteral("pdf"), ThemeMode::dark), QColor("#e58a8a"));
  }

  void glyphMarkStaysInItsColumnInTheGroupColour() {
    const QImage image = mark_image(QStringLiteral("cpp"), ThemeTokens{});
    const QRect ink = inked_box(image);
    QVERIFY(!ink.isNull());
    // QRect::right() is the last column inside the box, not the one after it, so it has to stay
    // strictly below 18 plus the width.
    QVERIFY2(ink.left() >= 18 && ink.right() < 18 + kiv_app::kFileMarkWidth,
             qPrintable(QStringLiteral("ink from x %1 to %2").arg(ink.left()).arg(ink.right())));
    QVERIFY2(ink.top() < 16 && ink.bottom() > 16, "the mark is centred on its line");
    QCOMPARE(strongest_ink(image), QColor("#6fb3e0"));
  }

  void projectFileGetsTheCubeInProjectMark() {
    ThemeTokens tokens;
    tokens.projectMark = QColor(0xff, 0x00, 0xff);
    const QImage cube = mark_image(QStringLiteral("KivProject"), tokens);
    const QRect ink = inked_box(cube);
    QVERIFY(!ink.isNull());
    QVERIFY(ink.left() >= 18 && ink.right() < 18 + kiv_app::kFileMarkWidth);
    // A lower limit on the size, so that a few stray pixels do not pass for a cube.
    QVERIFY(ink.width() >= 10 && ink.height() >= 10);
    QCOMPARE(strongest_ink(cube), QColor(0xff, 0x00, 0xff));
    // The same tokens with an ordinary extension must paint something else, which rules out a
    // plain file glyph drawn in the project colour.
    QVERIFY(cube != mark_image(QStringLiteral("txt"), tokens));
  }

  void projectMarkFillsItsBox() {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    kiv_app::draw_project_mark(painter, QRectF(4, 4, 32, 32), Qt::black);
    painter.end();
    // The 32-pixel box at 4 makes one grid unit 2 pixels. The left edge is then 4 + (2.5 - 0.75) *
    // 2 = 7.5 and the right 4 + (13.5 + 0.75) * 2 = 32.5; the top is 5.5 and the bottom 34.5. The
    // 2 pixels of tolerance cover rounding and antialiasing.
    const QRect ink = inked_box(image);
    // The outline runs from (2.5, 1.5) to (13.5, 14.5) of the 16-unit grid,
    // with half the 1.5-unit pen outside it.
    QVERIFY2(qAbs(ink.left() - 8) <= 2 && qAbs(ink.right() - 32) <= 2,
             qPrintable(QStringLiteral("x %1..%2").arg(ink.left()).arg(ink.right())));
    QVERIFY2(qAbs(ink.top() - 5) <= 2 && qAbs(ink.bottom() - 34) <= 2,
             qPrintable(QStringLiteral("y %1..%2").arg(ink.top()).arg(ink.bottom())));
    // Pixel (14, 24) is grid point (5, 10), as (14 - 4) / 2 = 5 and (24 - 4) / 2 = 10.
    QCOMPARE(qAlpha(image.pixel(14, 24)), 0);  // inside the left face: faces are not filled
  }
};

KIV_APP_TEST_MAIN(FileTypeMarksTest)
#include "FileTypeMarksTest.moc"
