/*
 * Checks the SVG text built around an icon's markup and the pixels rendered from it. The pixel
 * tests go through the helpers in VectorIconSupport.h, which draw one horizontal line in a
 * 16-pixel icon.
 */
#include "AppTest.h"
#include "VectorIconSupport.h"
#include "app/widgets/VectorIcon.h"

class VectorIconTest : public QObject {
  Q_OBJECT

 private slots:
  void documentCarriesTheStrokeAttributes() {
    QColor half(0x4c, 0x8d, 0xff);
    half.setAlphaF(0.5);
    const QByteArray document =
        kiv_app::vector_icon_document(QStringLiteral("<path d='M4 12h16'/>"), half);
    QVERIFY2(document.startsWith("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' "
                                 "fill='none' stroke='#4c8dff' stroke-opacity='0.500' "
                                 "stroke-width='1.6' stroke-linecap='round' "
                                 "stroke-linejoin='round'>"),
             document.constData());
    QVERIFY(document.endsWith("<path d='M4 12h16'/></svg>"));
  }

  void iconIsRenderedAtTwiceTheScreenRatio() {
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
    // 16 pixels times a screen ratio of 1, doubled, gives 32.
    vector_icon_test::verify_rendered_at(32);
  }

  void translucentColourReachesThePixels() {
    QColor half(Qt::red);
    half.setAlphaF(0.5);
    const QImage solid = vector_icon_test::horizontal_line(Qt::red);
    const QImage faint = vector_icon_test::horizontal_line(half);
    const QPoint middle(solid.width() / 2, solid.height() / 2);
    QCOMPARE(solid.pixelColor(middle), QColor(Qt::red));
    // An opacity of 0.5 is about 128 of 255; the 2 leaves room for rounding while rendering.
    QVERIFY2(qAbs(faint.pixelColor(middle).alpha() - 128) <= 2,
             qPrintable(QString::number(faint.pixelColor(middle).alpha())));
    // Row 2 lies far above the line in the middle, so the background must be fully transparent.
    QCOMPARE(solid.pixelColor(middle.x(), 2).alpha(), 0);
  }

  void invalidMarkupGivesANullIcon() {
    // The path element is never closed, so the document does not parse.
    QVERIFY(kiv_app::vector_icon(QStringLiteral("<path d='M4 12h16'"), Qt::red, 16).isNull());
  }
};

KIV_APP_TEST_MAIN(VectorIconTest)
#include "VectorIconTest.moc"
