// The search panel's painted icons on a screen of device pixel ratio 2: the
// stop icon is drawn at twice the pixels, its square where a ratio of 1 puts
// it in logical pixels.
#include <QIcon>
#include <QImage>
#include <QToolButton>

#include "AppTest.h"
#include "app/search/FindInFilesDock.h"
#include "app/theme/ThemeManager.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

class FindInFilesDockHiDpiTest : public QObject {
  Q_OBJECT

 private slots:
  void stopIconHasTheScreensPixels() {
    editor::PluginManager plugins;
    FindInFilesDock panel(plugins);
    QCOMPARE(panel.devicePixelRatioF(), 2.0);
    const QPixmap stop = panel.stop_button_->icon().pixmap(QSize(22, 22), 2.0);
    QCOMPARE(stop.size(), QSize(44, 44));
    QCOMPARE(stop.devicePixelRatio(), 2.0);
    const QImage image = stop.toImage();
    const QColor dim = ThemeManager::instance().tokens().textDim;
    // The square covers logical (6, 6) .. (14, 14): device pixels 12 .. 29.
    for (int y = 0; y < 44; ++y) {
      for (int x = 0; x < 44; ++x) {
        const bool inside = x >= 12 && x < 30 && y >= 12 && y < 30;
        const QColor pixel = image.pixelColor(x, y);
        if (inside)
          QVERIFY2(pixel.rgb() == dim.rgb() && pixel.alpha() == 255, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        else
          QVERIFY2(pixel.alpha() == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
      }
    }
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN_WITH(kiv_app::FindInFilesDockHiDpiTest, qputenv("QT_SCALE_FACTOR", "2"))
#include "FindInFilesDockHiDpiTest.moc"
