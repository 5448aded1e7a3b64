// Books other tools made: one pandoc writes from Markdown, and the EPUB
// books Debian packages. Each reads into several chapters of text, and once
// the host has built its document every picture source resolves.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include "BookFixtures.h"
#include "app/plugins/RichDocumentBuilder.h"

using book_test::LoadedCodec;
using book_test::RichRead;

namespace {

// Each top-level heading starts a new chapter file in the EPUB pandoc writes, so two of them meet
// the test's minimum of two chapters. The title and the last line are Cyrillic, to carry
// multi-byte text through. The picture has a relative name, which ties this text to the file
// initTestCase saves.
const char kMarkdown[] =
    "---\n"
    "title: Проба пера\n"
    "---\n\n"
    "# First section\n\n"
    "Text of the first section, with a picture:\n\n"
    "![A red square](red.png)\n\n"
    "# Second section\n\n"
    "Текст второго раздела.\n";

// Every image a document's text shows, by name.
QStringList image_names(const QTextDocument& document) {
  QStringList names;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // An inline picture is a fragment of its own character format, so the walk goes through the
    // fragments of each block rather than its text.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (it.fragment().charFormat().isImageFormat()) names << it.fragment().charFormat().toImageFormat().name();
    }
  }
  return names;
}

}  // namespace

class EpubInteropTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // The picture has to be on disk before pandoc runs, since pandoc embeds it from the name in
    // the Markdown.
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(dir_.filePath("red.png")));
    QFile markdown(dir_.filePath("book.md"));
    QVERIFY(markdown.open(QIODevice::WriteOnly));
    markdown.write(kMarkdown);
    // Closing flushes the text, so the separate process reads a complete file.
    markdown.close();
    QProcess pandoc;
    // The relative names on the command line and in the Markdown resolve here, and book.epub lands
    // where the pandoc row looks for it.
    pandoc.setWorkingDirectory(dir_.path());
    pandoc.start(KIV_PANDOC, {"--standalone", "-o", "book.epub", "book.md"});
    // This is false both when pandoc cannot start and when it runs past a minute; the exit code is
    // meaningful only after it.
    QVERIFY2(pandoc.waitForFinished(60000), KIV_PANDOC " did not finish");
    QVERIFY2(pandoc.exitCode() == 0, pandoc.readAllStandardError().constData());
  }

  void readsBooksOtherToolsWrote_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("has_pictures");
    QTest::newRow("pandoc") << dir_.filePath("book.epub")
                            << QStringList{"First section", "Second section", QString::fromUtf8("второго раздела")}
                            << true;
    QTest::newRow("live-manual") << KIV_LIVE_MANUAL_EPUB << QStringList{"live-build", "live system"} << false;
    QTest::newRow("ubuntu-packaging-guide")
        << KIV_PACKAGING_GUIDE_EPUB << QStringList{"Fixing a bug", "debian/"} << true;
  }

  void readsBooksOtherToolsWrote() {
    QFETCH(QString, path);
    QFETCH(QStringList, words);
    QFETCH(bool, has_pictures);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path + " (scripts/deps.sh installs the books)"));
    const QByteArray bytes = file.readAll();

    LoadedCodec codec;
    const RichRead read(codec.info(), bytes);
    QCOMPARE(read.status, EDITOR_OK);
    QVERIFY2(read.result.chapter_count >= 2, qPrintable(QString::number(read.result.chapter_count)));

    QTextDocument document;
    kiv_app::assemble_rich_document(read.result, document);
    const QString text = document.toPlainText();
    for (const QString& word : words) QVERIFY2(text.contains(word), qPrintable(word));

    const QStringList images = image_names(document);
    QStringList linked;
    for (const QString& name : images) {
      if (!name.startsWith("epub:")) continue;
      linked << name;
      // A missing resource and one that is not a picture both convert to a null image.
      const QImage image = qvariant_cast<QImage>(document.resource(QTextDocument::ImageResource, QUrl(name)));
      QVERIFY2(!image.isNull(), qPrintable(name));
    }
    // In the live-manual row this demands no linked picture, and the next check then demands no
    // picture at all.
    QCOMPARE(!linked.isEmpty(), has_pictures);
    // The book's pictures all come from the archive: none is left unlinked.
    QCOMPARE(linked.size(), images.size());
  }

 private:
  QTemporaryDir dir_;
};

KIV_QT_TEST_MAIN(QGuiApplication, EpubInteropTest)
#include "EpubInteropTest.moc"
