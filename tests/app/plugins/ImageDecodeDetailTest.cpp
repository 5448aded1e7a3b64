/*
 * Checks how image bytes are recognised as SVG and how an SVG becomes a QImage. looks_like_svg
 * decides from the MIME type and the first bytes, and render_svg picks the size of the picture
 * from the size the document states. The documents are built in memory by svg_document, so the
 * tests need no image files.
 */
#include "AppTest.h"

#include "app/plugins/ImageDecodeDetail.h"

using namespace kiv_app::image_decode_detail;

namespace {

// An SVG document with the given root attributes and content.
QByteArray svg_document(const QByteArray& attributes, const QByteArray& content = {}) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + content + "</svg>";
}

}  // namespace

class ImageDecodeDetailTest : public QObject {
  Q_OBJECT

 private slots:
  void svgRendersBetweenTheMinimumAndMaximumSide_data() {
    // The longer side is brought into the range 1280 to 2048 and the ratio is kept: 100x50 grows
    // by 12.8 to 1280x640, and 4000x1000 shrinks by 0.512 to 2048x512.
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("no size") << svg_document("") << QSize(1280, 1280);
    // A zero side counts as no size at all and gives the default square.
    QTest::newRow("zero width") << svg_document(R"(width="0" height="30")")
                                << QSize(1280, 1280);
    QTest::newRow("small, scaled up") << svg_document(R"(width="100" height="50")")
                                      << QSize(1280, 640);
    QTest::newRow("large, scaled down")
        << svg_document(R"(width="4000" height="1000")") << QSize(2048, 512);
    QTest::newRow("between, kept") << svg_document(R"(width="1500" height="300")")
                                   << QSize(1500, 300);
    // Scaling a height of 1 by 2048/100000 gives about 0.02, so it is raised to 1; an image with a
    // zero side would be null.
    QTest::newRow("sliver keeps a pixel")
        << svg_document(R"(width="100000" height="1")") << QSize(2048, 1);
  }
  void svgRendersBetweenTheMinimumAndMaximumSide() {
    QFETCH(QByteArray, svg);
    QFETCH(QSize, expected);
    const QImage image = render_svg(svg);
    QCOMPARE(image.size(), expected);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    // The documents have no content, so a transparent corner shows that the image is cleared
    // before drawing and has no background.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
  }

  void svgIsDrawn() {
    const QImage image = render_svg(svg_document(R"(width="10" height="10")", "<rect width=\"10\" height=\"10\" fill=\"red\"/>"));
    QCOMPARE(image.size(), QSize(1280, 1280));
    // The 10x10 rectangle covers the document and is scaled by 128, so the centre pixel must be
    // red.
    QCOMPARE(image.pixelColor(640, 640), QColor(Qt::red));
  }

  void invalidSvgGivesANullImage() { QVERIFY(render_svg("this is no svg").isNull()); }

  void svgIsRecognised_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<bool>("svg");
    const QByteArray png("\x89PNG\r\n\x1A\n", 8);
    // The MIME type is compared without regard to case and settles the matter, even when the bytes
    // are those of a PNG.
    QTest::newRow("svg mime, any bytes") << png << "IMAGE/SVG+xml" << true;
    // The length is passed because the literal contains a zero byte, at which a plain C string
    // would end. Here the bytes win over the MIME type.
    QTest::newRow("gzip under a png mime") << QByteArray("\x1F\x8B\x08\x00", 4) << "image/png" << true;
    QTest::newRow("one gzip byte") << QByteArray("\x1F", 1) << "" << false;
    QTest::newRow("tag in capitals") << QByteArray("<?xml version=\"1.0\"?>\n<SVG width=\"1\"/>") << "" << true;
    // Spaces fill the whole sniffed range, so the tag starts at the first byte that is no longer
    // looked at.
    QTest::newRow("tag past the sniffed bytes") << QByteArray(kSvgSniffBytes, ' ') + "<svg/>" << "" << false;
    QTest::newRow("png") << png << "image/png" << false;
    QTest::newRow("empty") << QByteArray() << QString() << false;
  }
  void svgIsRecognised() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mime);
    QFETCH(bool, svg);
    QCOMPARE(looks_like_svg(bytes, mime), svg);
  }
};

KIV_APP_TEST_MAIN(ImageDecodeDetailTest)
#include "ImageDecodeDetailTest.moc"
