/*
 * Checks which icon resource a palette's window colour selects, and that the installed application
 * icon changes with the palette. The first case calls the selection directly; the second compares
 * rendered images after each palette change.
 */
#include "AppTest.h"

#include "app/shell/WindowIcon.h"

#include <QIcon>
#include <QPalette>

namespace {

// QIcon has no equality operator, so icons are compared by their pixels at one size.
QImage image_of(const QIcon& icon) { return icon.pixmap(32).toImage(); }

}  // namespace

class WindowIconTest : public QObject {
  Q_OBJECT

 private slots:
  void aDarkWindowColourPicksTheGraphiteIcon_data() {
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QString>("resource");
    QTest::newRow("black") << QColor(Qt::black) << QString(kiv_app::kDarkWindowIcon);
    // The two sides of the boundary: 127 still counts as dark, 128 is already light.
    QTest::newRow("lightness 127") << QColor::fromHsl(0, 0, 127)
                                   << QString(kiv_app::kDarkWindowIcon);
    QTest::newRow("lightness 128") << QColor::fromHsl(0, 0, 128)
                                   << QString(kiv_app::kLightWindowIcon);
    QTest::newRow("white") << QColor(Qt::white) << QString(kiv_app::kLightWindowIcon);
  }
  void aDarkWindowColourPicksTheGraphiteIcon() {
    QFETCH(QColor, window);
    QFETCH(QString, resource);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    QCOMPARE(kiv_app::window_icon_resource(palette), resource);
  }

  void theIconFollowsTheApplicationPalette() {
    const QIcon dark{QString(kiv_app::kDarkWindowIcon)};
    const QIcon light{QString(kiv_app::kLightWindowIcon)};
    // An icon that failed to load has no sizes; two such icons would give equal empty images and
    // pass unnoticed.
    QVERIFY(!dark.availableSizes().isEmpty());
    QVERIFY(!light.availableSizes().isEmpty());
    QApplication::setPalette(QPalette(Qt::white));
    kiv_app::install_window_icon();
    QCOMPARE(image_of(QApplication::windowIcon()), image_of(light));
    // Lightness (0x26 + 0x20) / 2 = 35, so dark; install_window_icon is not called again.
    QApplication::setPalette(QPalette(QColor(0x20, 0x22, 0x26)));
    QCOMPARE(image_of(QApplication::windowIcon()), image_of(dark));
    QApplication::setPalette(QPalette(Qt::white));
    QCOMPARE(image_of(QApplication::windowIcon()), image_of(light));
  }
};

KIV_APP_TEST_MAIN(WindowIconTest)
#include "WindowIconTest.moc"
