// The rich-text tab's picture dialog: what a drop or a chosen file loads,
// what it refuses and says, the sizes it shows, and its striped drop zone.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include "AppTest.h"
#include "PictureTools.h"
#include "ViewerTestSupport.h"
#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/FileSizeText.h"
#include "app/viewers/ImageDialog.h"
#include "app/viewers/ImageDropZone.h"
#include "app/viewers/ImageTransfer.h"

using kiv_app::ImageDialog;
using kiv_app::ImageDropZone;
using kiv_app::ThemeManager;
using viewer_test::count_near;
using viewer_test::over;

namespace {

// What one drop or choice is: local files by name, or a bitmap.
struct Offer {
  // Names inside the test folder. data_of turns them into absolute file URLs without checking that
  // they exist.
  QStringList files;
  bool bitmap = false;
};

// The caller owns the result. drop() takes it over in a unique_ptr, so a call such as drop(dialog,
// data_of(dir, offer)) leaks nothing.
QMimeData* data_of(const QTemporaryDir& dir, const Offer& offer) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& name : offer.files) urls << QUrl::fromLocalFile(dir.filePath(name));
  // A bitmap offer has no files, so it gets no URL entry at all, rather than one with an empty
  // list.
  if (!urls.isEmpty()) data->setUrls(urls);
  if (offer.bitmap) {
    // The test reads 40 by 30 back from the PNG and from the size text. The fill is needed because
    // a new QImage of this kind starts with undefined pixels.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    data->setImageData(image);
  }
  return data;
}

// Drags `data` over the dialog and drops it when the dialog takes it;
// whether it took it.
bool drop(ImageDialog& dialog, QMimeData* data) {
  // Declared before the two events, so the data outlives them; they hold a bare pointer to it and
  // do not own it.
  const std::unique_ptr<QMimeData> owned(data);
  const QPoint at = dialog.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &enter);
  // As in a real drag, no drop follows a refused enter. The return value speaks of the enter
  // event; what the drop loaded is left for the caller to check.
  if (!enter.isAccepted()) return false;
  QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &dropped);
  return true;
}

}  // namespace

// Needed to use Offer as a test data column. The macro specialises a Qt template, so it stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Offer)

class ImageDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  // Answers the file dialog with `name` in the test folder, noting what it
  // was asked with.
  QString asked_title, asked_filter;
  // Must be called before the step that opens the dialog. The lambda runs after this method has
  // returned, so it holds its own copy of `name`; it stays installed until another answerer
  // replaces it or cleanup() clears it.
  void answer_files_with(const QString& name) {
    kiv_app::modal::set_answerer([this, name](QDialog& dialog) {
      // The cast is unchecked, so this answerer suits only steps whose dialog is a QFileDialog.
      auto& files = static_cast<QFileDialog&>(dialog);
      asked_title = files.windowTitle();
      asked_filter = files.nameFilters().join(QStringLiteral(";;"));
      files.selectFile(dir.filePath(name));
      return int(QDialog::Accepted);
    });
  }

 private slots:
  // Runs once, before the data functions that read the sizes of a.png and c.svg, so the files have
  // to be complete and closed when it ends. The tests share them and do not change them.
  void initTestCase() {
    QVERIFY(!picture_tools::convert(dir, "a.png", {"-size", "30x20", "xc:red"}).isEmpty());
    QVERIFY(!picture_tools::convert(dir, "b.png", {"-size", "10x10", "xc:blue"}).isEmpty());
    // A JPEG padded after its end marker to exactly 240 KiB.
    const QString photo = picture_tools::convert(dir, "photo.jpg", {"-size", "900x600", "plasma:", "-quality", "60"});
    QVERIFY(!photo.isEmpty());
    // The encoder's output size is not predictable, so the file is brought to 245760 bytes, which
    // is 240 x 1024, and the expected text can be a fixed "240 KB". The size check comes first
    // because resize() would cut a larger file and lose picture data.
    QFile padded(photo);
    QVERIFY(padded.open(QIODevice::ReadWrite));
    QVERIFY(padded.size() < 245760);
    QVERIFY(padded.resize(245760));
    padded.close();
    QFile svg(dir.filePath("c.svg"));
    QVERIFY(svg.open(QIODevice::WriteOnly));
    // The sides 12 and 8 give the size expected in the SVG row: the longer becomes 1280 and the
    // shorter 8 x 1280 / 12 = 853.3, shown as 853.
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='12' height='8'><rect width='12' height='8'/></svg>");
    svg.close();
    // The same words under two suffixes: fake.png passes a check by name and fails when decoded,
    // while notes.txt is turned away by its name.
    for (const char* name : {"fake.png", "notes.txt"}) {
      QFile text(dir.filePath(name));
      QVERIFY(text.open(QIODevice::WriteOnly));
      text.write("only words");
    }
    // Sparse: no disk space, but its size is what the dialog sees.
    QFile big(dir.filePath("big.png"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(kiv_app::kMaxImageFileBytes + 1024 * 1024));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
  }
  // Runs after each data row too, so an answerer that points at this object and a row's file name
  // does not answer a later dialog.
  void cleanup() { kiv_app::modal::set_answerer({}); }

  // An empty `bytes_of` means that no file's bytes are kept, either because the offer is refused
  // or because it is a bitmap. `shown` is compared only when `bytes_of` is set.
  void dropsAndChoices_data() {
    QTest::addColumn<bool>("by_drop");
    QTest::addColumn<Offer>("offer");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("bytes_of");  // the file whose bytes are kept
    const QString dot = QStringLiteral(" \u00b7 ");
    QTest::newRow("a folder is refused") << true << Offer{{"folder"}} << false << "" << "" << "";
    QTest::newRow("a text file is refused") << true << Offer{{"notes.txt"}} << false << "" << "" << "";
    QTest::newRow("two pictures: the first") << true << Offer{{"a.png", "b.png"}} << true
                                             << "a.png" + dot +
                                                    kiv_app::file_size_text(QFileInfo(dir.filePath("a.png")).size()) +
                                                    dot + "30\u00d720"
                                             << "image/png" << "a.png";
    // An SVG is measured as rendered for the page: scaled up to a longer
    // side of 1280.
    QTest::newRow("an SVG stays SVG text")
        << true << Offer{{"c.svg"}} << true
        << "c.svg" + dot + kiv_app::file_size_text(QFileInfo(dir.filePath("c.svg")).size()) + dot + "1280\u00d7853"
        << "image/svg+xml" << "c.svg";
    QTest::newRow("a JPEG as chosen") << false << Offer{{"photo.jpg"}} << true
                                      << "photo.jpg" + dot + "240 KB" + dot + "900\u00d7600" << "image/jpeg"
                                      << "photo.jpg";
    // The size text depends on how long the encoded PNG turns out, so `shown` stays empty here and
    // the test builds the text from the dialog's own bytes.
    QTest::newRow("a bitmap") << true << Offer{{}, true} << true << "" << "image/png" << "";
  }
  void dropsAndChoices() {
    QFETCH(bool, by_drop);
    QFETCH(Offer, offer);
    QFETCH(bool, taken);
    QFETCH(QString, shown);
    QFETCH(QString, mime);
    QFETCH(QString, bytes_of);
    ImageDialog dialog;
    // The button starts disabled, so finding it enabled later is owed to the loaded picture.
    QVERIFY(!dialog.primary_button()->isEnabled());
    if (by_drop) {
      QCOMPARE(drop(dialog, data_of(dir, offer)), taken);
    } else {
      // The answerer has to be in place before the click, because the results are checked as soon
      // as mouseClick returns.
      answer_files_with(offer.files.first());
      QTest::mouseClick(dialog.drop_zone(), Qt::LeftButton);
    }
    QCOMPARE(dialog.mime(), mime);
    QCOMPARE(dialog.primary_button()->isEnabled(), taken);
    if (!bytes_of.isEmpty()) {
      QCOMPARE(dialog.file_field()->text(), shown);
      // Byte for byte, the JPEG's padding included, so a picture that was decoded and encoded
      // again would fail here.
      QCOMPARE(dialog.bytes(), picture_tools::bytes_of(dir.filePath(bytes_of)));
    } else if (offer.bitmap) {
      // Naming the format makes the decoding fail for anything but PNG; the image is then null and
      // the size check fails.
      const QImage decoded = QImage::fromData(dialog.bytes(), "PNG");
      QCOMPARE(decoded.size(), QSize(40, 30));
      QCOMPARE(dialog.file_field()->text(),
               QStringLiteral("%1 \u00b7 40\u00d730").arg(kiv_app::file_size_text(dialog.bytes().size())));
    } else {
      QVERIFY(dialog.bytes().isEmpty());
    }
  }

  void aBadFileDropsTheEarlierPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a picture inside") << "fake.png" << "\u26a0 failed to load image";
    QTest::newRow("gone") << "gone.png" << "\u26a0 failed to load image";
    QTest::newRow("too large") << "big.png" << "\u26a0 image file larger than 64 MB";
  }
  // A good picture is loaded first, so the empty bytes, empty MIME type and disabled button at the
  // end can only come from the failed load clearing it.
  void aBadFileDropsTheEarlierPicture() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    ImageDialog dialog;
    dialog.load_path(dir.filePath("a.png"));
    QVERIFY(dialog.primary_button()->isEnabled());
    dialog.load_path(dir.filePath(name));
    QCOMPARE(dialog.file_field()->text(), message);
    QVERIFY(dialog.bytes().isEmpty());
    QVERIFY(dialog.mime().isEmpty());
    QVERIFY(!dialog.primary_button()->isEnabled());
  }

  // The counterpart of the bad-file test: there the suffix promises a picture and the failure
  // clears the dialog, here the suffix is no picture's and the earlier picture stays with its
  // text.
  void aPathWithoutAPicturesSuffixIsIgnored() {
    ImageDialog dialog;
    dialog.load_path(dir.filePath("a.png"));
    const QString shown = dialog.file_field()->text();
    dialog.load_path(dir.filePath("notes.txt"));
    QCOMPARE(dialog.file_field()->text(), shown);
    QVERIFY(dialog.primary_button()->isEnabled());
  }

  void theFileDialogAsksForPictures() {
    ImageDialog dialog;
    answer_files_with(QStringLiteral("b.png"));
    dialog.choose_file();
    QCOMPARE(asked_title, QStringLiteral("Choose image"));
    QCOMPARE(asked_filter, QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.svg *.gif)"));
    QCOMPARE(dialog.mime(), QStringLiteral("image/png"));
    // Cancelled, it changes nothing.
    kiv_app::modal::set_answerer([](QDialog&) { return int(QDialog::Rejected); });
    // The MIME type is still that of b.png from the first choice, so a cancelled dialog neither
    // clears nor reloads it.
    dialog.choose_file();
    QCOMPARE(dialog.mime(), QStringLiteral("image/png"));
  }

  // Units are powers of 1024: 1536 / 1024 = 1.5, 20480 / 1024 = 20 and 3145728 / 1048576 = 3.
  void sizesAreShownInKilobytesAndMegabytes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one and a half") << qint64(1536) << "1.5 KB";
    QTest::newRow("twenty: no decimal") << qint64(20480) << "20 KB";
    QTest::newRow("three megabytes") << qint64(3145728) << "3.0 MB";
    // One byte under 1048576 still counts as kilobytes. 1048575 / 1024 is 1023.999, which rounds
    // to 1024 rather than moving on to "1.0 MB".
    QTest::newRow("just below a megabyte") << qint64(1048575) << "1024 KB";
  }
  void sizesAreShownInKilobytesAndMegabytes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, shown);
    QCOMPARE(kiv_app::file_size_text(bytes), shown);
  }

  void theDropZoneIsStripedWithADashedOutline() {
    const auto& tokens = ThemeManager::instance().tokens();
    // On an opaque ground, as in the card: the stripes and the outline are
    // translucent.
    QWidget ground;
    ground.setAutoFillBackground(true);
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, Qt::black);
    ground.setPalette(palette);
    ground.resize(428, 108);
    auto* zone = new ImageDropZone(&ground);
    // The zone covers the ground exactly, so positions in the grabbed image are also positions in
    // the zone.
    zone->setGeometry(0, 0, 428, 108);
    int browsed = 0;
    zone->on_browse = [&browsed] { ++browsed; };
    const QImage image = ground.grab().toImage();
    // The left part holds no label: only stripes there.
    const QRect stripes(10, 10, 60, 88);
    // The area has 60 x 88 = 5280 pixels. Asking for more than 200 of each colour shows that both
    // stripes are there without fixing their width or slant.
    QVERIFY(count_near(image, stripes, over(tokens.placeholderStripe, Qt::black), 2) > 200);
    QVERIFY(count_near(image, stripes, over(tokens.placeholderStripeAlt, Qt::black), 2) > 200);
    // Outside the rounded corner nothing is painted.
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));
    // The top edge: dashes of the border colour with gaps between them.
    int dashes = 0, gaps = 0;
    // On black the red channel alone tells how strongly the border covers a pixel: at least the
    // full value is a dash, under a third is a gap, and blended pixels between the two count as
    // neither.
    const int border = over(tokens.border, Qt::black).red();
    // These 200 pixels start 20 in from the left, clear of the rounded corner.
    for (int x = 20; x < 220; ++x) {
      const int red = image.pixelColor(x, 0).red();
      dashes += red >= border;
      gaps += red < border / 3;
    }
    QVERIFY2(dashes > 60 && gaps > 40, qPrintable(QStringLiteral("%1 %2").arg(dashes).arg(gaps)));
    // The click is sent straight to the zone, so it would not reveal a label that catches the
    // mouse. The attribute check after it covers that case.
    QTest::mouseClick(zone, Qt::LeftButton, {}, QPoint(200, 50));
    QCOMPARE(browsed, 1);
    QVERIFY(zone->text_label()->testAttribute(Qt::WA_TransparentForMouseEvents));
  }
};

KIV_APP_TEST_MAIN(ImageDialogTest)
#include "ImageDialogTest.moc"
