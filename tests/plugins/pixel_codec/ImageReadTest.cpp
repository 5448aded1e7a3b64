// The pixel_codec plug-in as the host sees it: its record, and image_read
// through the record on pictures of every format it claims, within a pixel
// budget, turned by their orientation, and on bytes that are no picture.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstring>

#include "PictureTools.h"
#include "PluginLibrary.h"
#include "QtTestMain.h"
#include "RecordChecks.h"
#include "editor/PluginAPI.h"
#include "editor/plugins/PluginManager.h"

namespace {

const QString kPlugin = QStringLiteral(KIV_PLUGIN_DIR "/pixel_codec.so");

// One image_read of `bytes`, released when it goes.
struct Read {
  // Fills the result with a non-zero pattern before the call, so a field the plug-in forgets to
  // set does not pass for a zero it wrote. `request` may be null.
  Read(const EditorPluginInfo* info, const QByteArray& bytes, const EditorImageRequest* request) {
    std::memset(&result, 0x5A, sizeof result);
    status = info->image_read(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                              request, &result);
  }
  ~Read() {
    // Relies on image_read having overwritten the pattern in every outcome: `free` must be either
    // a real function or null. A refused picture leaves it null, so nothing is released.
    if (result.free) result.free(&result);
  }
  // A copy would hold the same pixels, and both destructors would release them.
  Read(const Read&) = delete;
  Read& operator=(const Read&) = delete;

  QSize size() const { return QSize(int(result.width), int(result.height)); }
  QSize natural() const { return QSize(int(result.source_width), int(result.source_height)); }
  // R, G, B, A of the pixel at (x, y).
  QList<int> pixel(int x, int y) const {
    // Rows are `stride` bytes apart and a pixel takes 4 bytes. In a 5 x 3 picture with stride 20,
    // pixel (4, 2) starts at 2 * 20 + 4 * 4 = 56 and fills the last 4 of the 60 bytes. Coordinates
    // are not checked against the size.
    const std::uint8_t* p = result.pixels + std::size_t(y) * result.stride + std::size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  int status = EDITOR_ERR_FAILED;
  EditorImageResult result;
};

// The blue rectangle covers the whole picture, so a pixel taken well inside it is pure blue and
// opaque at whatever scale it is rendered.
const char kSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'><rect width='200' height='100' "
    "fill='#00f'/></svg>";

}  // namespace

// One plug-in, loaded once by `manager`, serves all the tests. Most make a picture with made(),
// pass its bytes to a Read and compare the status, the sizes and single pixels. Read releases the
// result at the end of its scope.
class ImageReadTest : public QObject {
  Q_OBJECT

  editor::PluginManager manager;
  // Null until initTestCase() sets it, and info() follows it unchecked. Qt Test runs no further
  // test function when initTestCase() fails, so the others can rely on it.
  const editor::LoadedPlugin* plugin = nullptr;
  QTemporaryDir dir;

  const EditorPluginInfo* info() const { return plugin->info; }
  // Writes the picture as a file called `name` in `dir` and returns its content. The extension in
  // `name` picks the format, which is how one argument list serves several formats.
  QByteArray made(const QString& name, const QStringList& arguments) {
    return picture_tools::bytes_of(picture_tools::convert(dir, name, arguments));
  }

 private slots:
  void initTestCase() {
    plugin = manager.load_one(kPlugin.toStdString());
    QVERIFY(plugin);
  }

  void recordIsThePictureReader() {
    // Upper case here and lower case on the next line: the lookup must ignore case, as the record
    // lists its extensions in lower case only.
    QCOMPARE(manager.find_image_reader("PNG"), plugin);
    QCOMPARE(manager.find_image_reader("tiff"), plugin);
    // The plug-in must not also turn up as a reader of document formats for the same extension.
    QVERIFY(!manager.find_format_reader("png"));
    QCOMPARE(info()->api_version, 19u);
    QCOMPARE(info()->id, "com.editor.format.image");
    QCOMPARE(info()->name, "Images");
    QCOMPARE(info()->version, "1.0.0");
    QVERIFY(!info()->author);
    QCOMPARE(info()->description, "Decodes raster and SVG images for the image viewer tab");
    QCOMPARE(info()->capabilities, 0x1000u);
    QStringList extensions;
    // The list carries no count; a null pointer ends it.
    for (const char* const* e = info()->image_extensions; *e; ++e) extensions << QString::fromLatin1(*e);
    QCOMPARE(extensions, (QStringList{"png", "jpg", "jpeg", "webp", "bmp", "gif", "svg", "ico", "tif", "tiff"}));
    QVERIFY(info()->image_read);

    // Blanks the fields checked above in a copy, so any other field the plug-in fills shows up as
    // non-zero. `author` needs no blanking, since it was found null.
    EditorPluginInfo rest;
    std::memcpy(&rest, info(), sizeof rest);
    rest.api_version = 0;
    rest.id = rest.name = rest.version = rest.description = nullptr;
    rest.capabilities = 0;
    rest.image_extensions = nullptr;
    rest.image_read = nullptr;
    QVERIFY(plugin_test::all_zero(rest));
    QCOMPARE(plugin_test::defined_dynamic_symbols(kPlugin), QSet<QString>{EDITOR_PLUGIN_REGISTER_SYMBOL});
  }

  void everyFormatGivesTightRgba_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    for (const auto& [name, format] :
         {std::pair{"a.png", "PNG"}, {"a.jpg", "JPEG"}, {"a.jpeg", "JPEG"}, {"a.webp", "WEBP"}, {"a.bmp", "BMP"},
          {"a.gif", "GIF"}, {"a.ico", "ICO"}, {"a.tif", "TIFF"}, {"a.tiff", "TIFF"}})
      QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(format);
  }
  void everyFormatGivesTightRgba() {
    QFETCH(QString, name);
    QFETCH(QString, format);
    const QByteArray bytes = made(name, {"-size", "5x3", "xc:#1080f0"});
    QVERIFY(!bytes.isEmpty());
    const EditorImageRequest request{32'000'000};
    const Read read(info(), bytes, &request);
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.size(), QSize(5, 3));
    QCOMPARE(read.natural(), QSize(5, 3));
    // Tight means no padding between rows: 5 pixels * 4 bytes = 20 per row, and 3 rows make 60.
    QCOMPARE(read.result.stride, 20u);
    QCOMPARE(read.result.size, 60u);
    QCOMPARE(QString::fromLatin1(read.result.format), format);
    // The last pixel of the last row, which a wrong stride or channel count would miss.
    const QList<int> pixel = read.pixel(4, 2);
    // Lossy formats such as JPEG shift the colour a little, so each channel may be off by up to 7.
    // Alpha has to be exact.
    QVERIFY2(std::abs(pixel[0] - 0x10) < 8 && std::abs(pixel[1] - 0x80) < 8 && std::abs(pixel[2] - 0xf0) < 8 &&
                 pixel[3] == 255,
             qPrintable(QStringLiteral("%1,%2,%3,%4").arg(pixel[0]).arg(pixel[1]).arg(pixel[2]).arg(pixel[3])));
  }

  void alphaIsNotPremultiplied() {
    for (const QString& name : {QStringLiteral("alpha.png"), QStringLiteral("alpha.webp"), QStringLiteral("alpha.tiff")}) {
      // Red at alpha 0x80, that is 128. Premultiplied pixels would read 128, 0, 0, 128 instead of
      // 255, 0, 0, 128. WebP is made lossless because the comparison is exact.
      const Read read(info(), made(name, {"-size", "2x2", "xc:#FF000080", "-define", "webp:lossless=true"}), nullptr);
      QCOMPARE(read.status, EDITOR_OK);
      QCOMPARE(read.pixel(1, 1), (QList<int>{255, 0, 0, 128}));
    }
  }

  void theBudgetScalesWhileDecoding_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<quint64>("budget");  // 0: no request at all when `null_request`
    QTest::addColumn<bool>("null_request");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("natural");
    // 48,000,000 pixels against a budget of 16,000,000: each side shrinks by sqrt(1/3), about
    // 0.57735. That gives 4618.8 and 3464.1, both rounded down, so 4618 * 3464 = 15,996,752 stays
    // within the budget.
    const QStringList photo{"-size", "8000x6000", "xc:gray"};
    QTest::newRow("8000 x 6000 JPEG") << "big.jpg" << photo << quint64(16'000'000) << false << QSize(4618, 3464)
                                      << QSize(8000, 6000);
    QTest::newRow("8000 x 6000 PNG") << "big.png" << photo << quint64(16'000'000) << false << QSize(4618, 3464)
                                     << QSize(8000, 6000);
    // ImageMagick's policy here refuses sides over 16,000 pixels: Qt's
    // writer makes this one (an empty argument list).
    QTest::newRow("a line: one pixel high at least")
        << "line.png" << QStringList{} << quint64(10) << false << QSize(1000, 1) << QSize(100000, 1);
    // 40 * 30 is exactly 1200, so the first of these rows shows that a picture equal to the budget
    // is not scaled. In the other two, a budget of 0 and a null request both mean no limit.
    const QStringList small{"-size", "40x30", "xc:red"};
    QTest::newRow("exactly at the budget") << "at.png" << small << quint64(1200) << false << QSize(40, 30)
                                           << QSize(40, 30);
    QTest::newRow("budget 0") << "zero.png" << small << quint64(0) << false << QSize(40, 30) << QSize(40, 30);
    QTest::newRow("no request") << "none.png" << small << quint64(0) << true << QSize(40, 30) << QSize(40, 30);
  }
  void theBudgetScalesWhileDecoding() {
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(quint64, budget);
    QFETCH(bool, null_request);
    QFETCH(QSize, size);
    QFETCH(QSize, natural);
    // The allocation limit is a setting for the whole process, so it is noted here and compared
    // after the read: the plug-in must leave it as it found it.
    const int limit = QImageReader::allocationLimit();
    QByteArray bytes;
    if (arguments.isEmpty()) {
      // The scale is sqrt(10 / 100000) = 0.01, which gives a width of 1000 and a height of 0.01.
      // The height is raised to 1, so this result holds 1000 pixels although the budget is 10.
      QImage line(100000, 1, QImage::Format_RGB32);
      line.fill(Qt::red);
      QBuffer buffer(&bytes);
      QVERIFY(buffer.open(QIODevice::WriteOnly) && line.save(&buffer, "PNG"));
    } else {
      bytes = made(name, arguments);
    }
    const EditorImageRequest request{budget};
    const Read read(info(), bytes, null_request ? nullptr : &request);
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.size(), size);
    QCOMPARE(read.natural(), natural);
    // No row padding after scaling either: the 8000 x 6000 rows come to 4618 * 4 * 3464 =
    // 63,987,008 bytes.
    QCOMPARE(read.result.size, std::size_t(size.width()) * 4 * std::size_t(size.height()));
    QCOMPARE(QImageReader::allocationLimit(), limit);
  }

  void anSvgRendersAtItsSizeOrTheBudgets() {
    const QByteArray svg(kSvg);
    const EditorImageRequest roomy{1'000'000};
    const Read whole(info(), svg, &roomy);
    QCOMPARE(whole.status, EDITOR_OK);
    QCOMPARE(QString::fromLatin1(whole.result.format), QStringLiteral("SVG"));
    QCOMPARE(whole.size(), QSize(200, 100));
    QCOMPARE(whole.pixel(100, 50), (QList<int>{0, 0, 255, 255}));
    // The picture has 200 * 100 = 20,000 pixels, four times this budget, so each side is halved.
    // The natural size still reports the unscaled one.
    const EditorImageRequest tight{5000};
    const Read scaled(info(), svg, &tight);
    QCOMPARE(scaled.size(), QSize(100, 50));
    QCOMPARE(scaled.natural(), QSize(200, 100));
  }

  // Stored 4000 x 3000 with its top-left corner red and tagged "turn 90
  // degrees clockwise": shown 3000 x 4000 with the red corner top right.
  void theOrientationTurnsThePicture() {
    const QString path = picture_tools::convert(
        dir, QStringLiteral("turned.jpg"),
        {"-size", "4000x3000", "xc:white", "-fill", "red", "-draw", "rectangle 0,0 399,299", "-quality", "95"});
    QVERIFY(!path.isEmpty());
    // Changes the file on disk, so the bytes must be read after it.
    QVERIFY(picture_tools::tag_orientation(path, 6));
    const QByteArray bytes = picture_tools::bytes_of(path);
    const EditorImageRequest request{32'000'000};
    const Read read(info(), bytes, &request);
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.natural(), QSize(3000, 4000));
    QCOMPARE(read.size(), QSize(3000, 4000));
    // The turn takes stored (x, y) to (2999 - y, x), so the red 400 x 300 corner lands on x 2700
    // to 2999 and y 0 to 399. This pixel was stored at (10, 9), inside it.
    const QList<int> top_right = read.pixel(2990, 10);
    const QList<int> top_left = read.pixel(10, 10);
    QVERIFY(top_right[0] > 200 && top_right[1] < 60 && top_right[2] < 60);
    // Green tells white from red here, since both have a high red channel.
    QVERIFY(top_left[1] > 200);

    // A quarter of the 12,000,000 pixels, so each side is halved. Both sizes come back already
    // turned, not as stored.
    const EditorImageRequest small{3'000'000};
    const Read reduced(info(), bytes, &small);
    QCOMPARE(reduced.size(), QSize(1500, 2000));
    QCOMPARE(reduced.natural(), QSize(3000, 4000));
  }

  void whatIsNoPictureIsRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage") << QByteArray("this is not a picture at all, just words");
    QTest::newRow("empty") << QByteArray();
    // Half of a real PNG still begins with a valid signature and header, so it is recognised as a
    // picture and has to be refused for its missing data.
    const QByteArray png = picture_tools::bytes_of(picture_tools::convert(dir, "cut.png", {"-size", "64x64", "plasma:"}));
    QTest::newRow("a truncated PNG") << png.left(png.size() / 2);
  }
  void whatIsNoPictureIsRefused() {
    QFETCH(QByteArray, bytes);
    EditorImageResult result;
    // The pattern makes the all_zero check below meaningful: the plug-in itself has to clear the
    // result when it refuses the bytes.
    std::memset(&result, 0x5A, sizeof result);
    const EditorImageRequest request{32'000'000};
    QCOMPARE(info()->image_read(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                                &request, &result),
             EDITOR_ERR_INVALID);
    QVERIFY(plugin_test::all_zero(result));
    // With no result to write to, the call must still return an error.
    QCOMPARE(info()->image_read(reinterpret_cast<const std::uint8_t*>("x"), 1, &request, nullptr), EDITOR_ERR_INVALID);
  }

  void freeingTwiceIsHarmless() {
    Read read(info(), made("free.png", {"-size", "3x3", "xc:red"}), nullptr);
    // Kept apart because the first release clears the whole result, its own `free` pointer
    // included. The calls below then cover a cleared result and a null one, and Read's destructor
    // finds no `free` and does nothing.
    const auto release = read.result.free;
    QVERIFY(release);
    release(&read.result);
    QVERIFY(plugin_test::all_zero(read.result));
    release(&read.result);
    release(nullptr);
  }

  // Every prefix a cut at each 997th byte leaves decodes or is refused.
  void cutPicturesNeverCrash() {
    const QByteArray png = made("plasma.png", {"-size", "96x96", "plasma:"});
    // Guarantees at least four cuts, at 997, 1994, 2991 and 3988 bytes.
    QVERIFY(png.size() > 997 * 4);
    for (qsizetype cut = 997; cut < png.size(); cut += 997) {
      // Read goes out of scope in each round, so releasing the result of a cut picture is
      // exercised as well as decoding it.
      const Read read(info(), png.left(cut), nullptr);
      QVERIFY(read.status == EDITOR_OK || read.status == EDITOR_ERR_INVALID);
    }
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, ImageReadTest)
#include "ImageReadTest.moc"
