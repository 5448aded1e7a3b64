// Runs with QT_SCALE_FACTOR=3: a screen of device pixel ratio 3.
#include "AppTest.h"
#include "VectorIconSupport.h"

class VectorIconScaleTest : public QObject {
  Q_OBJECT

 private slots:
  void iconFollowsARatioAboveTwo() {
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 3.0);
    vector_icon_test::verify_rendered_at(48);
  }
};

KIV_APP_TEST_MAIN(VectorIconScaleTest)
#include "VectorIconScaleTest.moc"
