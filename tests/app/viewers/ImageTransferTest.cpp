// Pictures pasted into and dropped on the rich-text page view: picture
// files go to the tab byte for byte, clipboard bitmaps as PNG, anything
// else that names files is refused, and text pastes as in any QTextEdit.
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>

#include "AppTest.h"
#include "PictureTools.h"
#include "app/viewers/ImageTransfer.h"
#include "app/viewers/PaperTextEdit.h"

using kiv_app::PaperTextEdit;

namespace {

// The caller owns the result: drop() keeps it in a unique_ptr, paste() hands it to the clipboard.
// A name may have no file behind it, which is how the "gone.png" row works.
QMimeData* files(const QTemporaryDir& dir, const QStringList& names) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& name : names) urls << QUrl::fromLocalFile(dir.filePath(name));
  data->setUrls(urls);
  return data;
}

// Drags `data` over the page and drops it there when the page takes it;
// whether it took it.
bool drop(PaperTextEdit& paper, QMimeData* data) {
  const std::unique_ptr<QMimeData> owned(data);
  // A text edit is a scroll area and gets its drag events through the viewport, so both events are
  // sent there and the point is in viewport coordinates.
  const QPoint at = paper.viewport()->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(paper.viewport(), &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(paper.viewport(), &dropped);
  return true;
}

// The clipboard takes ownership of `data` and deletes it when its contents are replaced, so the
// caller must not use it again or paste it twice.
void paste(QTextEdit& editor, QMimeData* data) {
  QGuiApplication::clipboard()->setMimeData(data);
  editor.paste();
}

// The requests a spy caught, as "name of the file with those bytes: mime"
// (or the MIME type alone when the bytes are no file's).
QStringList requests(const QSignalSpy& spy, const QTemporaryDir& dir, const QStringList& names) {
  QStringList seen;
  for (const QList<QVariant>& request : spy) {
    // Bytes that match none of `names` keep the question mark, giving for instance "?: image/png".
    // Comparing contents rather than names is what shows that a file arrived unaltered.
    QString which = QStringLiteral("?");
    for (const QString& name : names)
      if (request.at(0).toByteArray() == picture_tools::bytes_of(dir.filePath(name))) which = name;
    seen << which + QStringLiteral(": ") + request.at(1).toString();
  }
  return seen;
}

}  // namespace

class ImageTransferTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  // The files that requests() compares against. big.png is among them, so it would be named if it
  // were sent by mistake; gone.png and folder.png have no bytes to compare.
  QStringList names;
  // Made anew by init() for each test and data row, so no text, signal or drop state carries over.
  std::unique_ptr<PaperTextEdit> paper;

 private slots:
  void initTestCase() {
    // The upper-case suffix checks that pictures are recognised whatever the case of their names.
    QVERIFY(!picture_tools::convert(dir, "A.JPG", {"-size", "30x20", "xc:red"}).isEmpty());
    QVERIFY(!picture_tools::convert(dir, "b.png", {"-size", "20x10", "xc:blue"}).isEmpty());
    QFile svg(dir.filePath("c.svg"));
    QVERIFY(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>");
    svg.close();
    QFile notes(dir.filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("plain notes");
    notes.close();
    // Sparse: no disk space, but its size is what the reader sees.
    QFile big(dir.filePath("big.png"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(kiv_app::kMaxImageFileBytes + 1024 * 1024));
    big.close();
    // The name passes the suffix check, so it takes an attempt to read the entry to find that it
    // is no picture file.
    QVERIFY(QDir(dir.path()).mkdir("folder.png"));
    names = {"A.JPG", "b.png", "c.svg", "notes.txt", "big.png"};
  }
  // "Page" is the known text that later checks compare with, so anything the view inserts by
  // itself shows up. The wait lets the window appear before events are sent to it.
  void init() {
    paper = std::make_unique<PaperTextEdit>();
    paper->document()->setPlainText(QStringLiteral("Page"));
    paper->resize(700, 400);
    paper->show();
    QVERIFY(QTest::qWaitForWindowExposed(paper.get()));
  }
  void cleanup() { paper.reset(); }

  // Two separate outcomes: a name without a picture's suffix refuses the whole drop, while a
  // picture's name that cannot be read is passed over and the others still arrive in their order.
  void dropsOfFiles_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("requested");
    QTest::newRow("an upper-case JPG and a png, in list order")
        << QStringList{"A.JPG", "b.png"} << true << QStringList{"A.JPG: image/jpeg", "b.png: image/png"};
    QTest::newRow("an SVG stays SVG text") << QStringList{"c.svg"} << true << QStringList{"c.svg: image/svg+xml"};
    QTest::newRow("an unreadable file among three is skipped")
        << QStringList{"b.png", "gone.png", "A.JPG"} << true << QStringList{"b.png: image/png", "A.JPG: image/jpeg"};
    QTest::newRow("a folder under a picture's name is skipped")
        << QStringList{"folder.png", "b.png"} << true << QStringList{"b.png: image/png"};
    QTest::newRow("a text file refuses the whole drop") << QStringList{"notes.txt", "b.png"} << false << QStringList{};
  }
  void dropsOfFiles() {
    QFETCH(QStringList, dropped);
    QFETCH(bool, taken);
    QFETCH(QStringList, requested);
    const QString before = paper->document()->toPlainText();
    // The spy must exist before the drop, as it records only signals sent after its creation. Each
    // record holds the bytes first and the MIME type second.
    QSignalSpy spy(paper.get(), &PaperTextEdit::imageInsertRequested);
    QCOMPARE(drop(*paper, files(dir, dropped)), taken);
    QCOMPARE(requests(spy, dir, names), requested);
    // The tab inserts the pictures; the view itself adds nothing, not even
    // the file names.
    QCOMPARE(paper->document()->toPlainText(), before);
  }

  void aTooLargeFileIsSkippedWithAWarning() {
    QSignalSpy spy(paper.get(), &PaperTextEdit::imageInsertRequested);
    // Has to come before the drop that causes the warning. The test also fails if the message does
    // not appear, so this line checks the warning as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipped \".*/big\\.png\": larger than")));
    // The drop is still taken, since both names are pictures'; the size limit affects the one file
    // and not its neighbour.
    QVERIFY(drop(*paper, files(dir, {"big.png", "b.png"})));
    QCOMPARE(requests(spy, dir, names), QStringList{"b.png: image/png"});
  }

  void pasteOfARemotePictureInsertsNothing() {
    QSignalSpy spy(paper.get(), &PaperTextEdit::imageInsertRequested);
    auto* data = new QMimeData;
    data->setUrls({QUrl(QStringLiteral("https://a.example/picture.png"))});
    // The address is offered as text too, so a view that fell back on the ordinary text paste
    // would insert it and the page would no longer read "Page".
    data->setText(QStringLiteral("https://a.example/picture.png"));
    paste(*paper, data);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(paper->document()->toPlainText(), QStringLiteral("Page"));
  }

  void aClipboardBitmapArrivesAsPng() {
    // Each pixel gets its own colour, with red up to 30 x 6 = 180 and green up to 40 x 4 = 160, so
    // shifted, mirrored or swapped pixels would show in the comparison.
    QImage bitmap(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < bitmap.height(); ++y)
      for (int x = 0; x < bitmap.width(); ++x) bitmap.setPixelColor(x, y, QColor(30 * x, 40 * y, 200));
    QSignalSpy spy(paper.get(), &PaperTextEdit::imageInsertRequested);
    auto* data = new QMimeData;
    data->setImageData(bitmap);
    paste(*paper, data);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(1).toString(), QStringLiteral("image/png"));
    const QImage decoded = QImage::fromData(spy.first().at(0).toByteArray(), "PNG");
    // PNG is lossless, so an exact match can be asked for. The decoded image may come in another
    // pixel format, and it is brought to the bitmap's own before comparing.
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), bitmap);
  }

  void textPastesAsInAnyTextEdit_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("content");
    QTest::newRow("plain text") << "text/plain" << "pasted words";
    QTest::newRow("HTML") << "text/html" << "<p>some <b>bold</b> words</p>";
  }
  // A plain QTextEdit with the same starting text is the reference, so the expected result need
  // not be spelled out for each format.
  void textPastesAsInAnyTextEdit() {
    QFETCH(QString, format);
    QFETCH(QString, content);
    QTextEdit plain;
    plain.document()->setPlainText(QStringLiteral("Page"));
    QSignalSpy spy(paper.get(), &PaperTextEdit::imageInsertRequested);
    for (QTextEdit* editor : {static_cast<QTextEdit*>(paper.get()), &plain}) {
      // New data for each editor, because the clipboard deletes the earlier object when the next
      // one is set.
      auto* data = new QMimeData;
      data->setData(format, content.toUtf8());
      paste(*editor, data);
    }
    QCOMPARE(spy.count(), 0);
    // Markdown keeps the bold mark that plain text would lose. The check after it guards against
    // both editors having pasted nothing and so agreeing.
    QCOMPARE(paper->document()->toMarkdown(), plain.document()->toMarkdown());
    QVERIFY(paper->document()->toPlainText().contains(QStringLiteral("words")));
  }

  // An empty `mime` stands for "not a picture".
  void picturePathsByTheirSuffix_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mime");
    QTest::newRow("png") << "/a/b.png" << "image/png";
    QTest::newRow("upper case") << "/a/B.JPEG" << "image/jpeg";
    QTest::newRow("jpg") << "c.jpg" << "image/jpeg";
    QTest::newRow("webp") << "c.webp" << "image/webp";
    QTest::newRow("gif") << "c.gif" << "image/gif";
    QTest::newRow("svg") << "c.svg" << "image/svg+xml";
    // "png" is the whole file name here; without a dot there is no suffix.
    QTest::newRow("no suffix") << "/a/png" << "";
    QTest::newRow("another suffix") << "/a/b.bmp" << "";
  }
  // The three functions must agree on each path. Relative paths are made absolute first to form a
  // proper file URL.
  void picturePathsByTheirSuffix() {
    QFETCH(QString, path);
    QFETCH(QString, mime);
    QCOMPARE(kiv_app::image_mime_for_suffix(QFileInfo(path).suffix()), mime);
    QCOMPARE(kiv_app::is_image_path(path), !mime.isEmpty());
    QCOMPARE(kiv_app::is_image_url(QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(path)))),
             !mime.isEmpty());
  }
};

KIV_APP_TEST_MAIN(ImageTransferTest)
#include "ImageTransferTest.moc"
