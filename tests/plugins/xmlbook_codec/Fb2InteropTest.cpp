// Books of another tool: the FB2 pandoc writes from Markdown reads with its
// headings, emphasis, link and picture, and pandoc reads the text of the
// book the host saves through the plug-in.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "Fb2Fixtures.h"
#include "app/plugins/RichDocumentBuilder.h"
#include "app/plugins/SaveDocument.h"

namespace {

// The picture is named relative to the folder pandoc runs in. The Cyrillic title and paragraph
// take text outside ASCII through both directions.
const char kMarkdown[] =
    "---\n"
    "title: Проба пера\n"
    "---\n\n"
    "# First heading\n\n"
    "Some *emphasised words* and [a link](http://example.com/page).\n\n"
    "![A red square](red.png)\n\n"
    "## Second heading\n\n"
    "Текст второго раздела.\n";

// Runs pandoc in `folder`; empty when it succeeded, else what it said.
QString run_pandoc(const QString& folder, const QStringList& arguments, QByteArray* output = nullptr) {
  // A pandoc that cannot be started is also reported as not finished, since the wait then returns
  // false. The exit status is tested before the code because the code means nothing after a crash.
  // The output is filled only on success.
  QProcess pandoc;
  pandoc.setWorkingDirectory(folder);
  pandoc.start(KIV_PANDOC, arguments);
  if (!pandoc.waitForFinished(60000)) return QStringLiteral(KIV_PANDOC " did not finish");
  if (pandoc.exitStatus() != QProcess::NormalExit || pandoc.exitCode() != 0)
    return QString::fromUtf8(pandoc.readAllStandardError());
  if (output) *output = pandoc.readAllStandardOutput();
  return {};
}

}  // namespace

// initTestCase has pandoc write a book and reads it into document_, which both tests then use: one
// inspects it, the other saves it and hands the result back to pandoc. If the preparation fails,
// Qt Test runs neither of them.
class Fb2InteropTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(folder_.filePath("red.png")));
    QFile markdown(folder_.filePath("book.md"));
    QVERIFY(markdown.open(QIODevice::WriteOnly));
    markdown.write(kMarkdown);
    // Closing flushes the text to disk; pandoc, a separate process, could otherwise read an
    // incomplete file.
    markdown.close();
    QCOMPARE(run_pandoc(folder_.path(), {"--standalone", "-o", "book.fb2", "book.md"}), QString());
    QFile book(folder_.filePath("book.fb2"));
    QVERIFY(book.open(QIODevice::ReadOnly));
    const rich_test::RichRead read(plugin_.info(), book.readAll());
    QCOMPARE(read.status, EDITOR_OK);
    kiv_app::assemble_rich_document(read.result, document_);
  }

  void readsWhatPandocWrites() {
    // The section's id sits on the first character only, which splits the heading into two runs.
    // The summary brackets the first one, hence "[#first-heading F]irst heading".
    const QStringList blocks = fb2_test::block_summary(document_);
    // pandoc gives each section an id, which links may name.
    QVERIFY2(blocks.contains("h1 [#first-heading F]irst heading"), qPrintable(blocks.join('\n')));
    QVERIFY2(blocks.contains("h2 [#second-heading S]econd heading"), qPrintable(blocks.join('\n')));
    const QString all = blocks.join('\n');
    QVERIFY2(all.contains("[i emphasised words]"), qPrintable(all));
    QVERIFY2(all.contains("[a http://example.com/page a link]"), qPrintable(all));
    const qsizetype picture = all.indexOf("[img fb2:");
    QVERIFY2(picture >= 0, qPrintable(all));
    // "[img " is five characters long, so the name starts at picture + 5 and ends before the
    // bracket. With picture at 100 and the bracket at 112, mid(105, 7) takes the seven characters
    // between them.
    const QString name = all.mid(picture + 5, all.indexOf(']', picture) - picture - 5);
    // The name in the text is also the key of the picture among the document's resources. The size
    // and colour that follow are those of the square painted in initTestCase.
    const QImage image = qvariant_cast<QImage>(document_.resource(QTextDocument::ImageResource, QUrl(name)));
    QCOMPARE(image.size(), QSize(40, 30));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
  }

  void pandocReadsWhatWeWrite() {
    const QString path = folder_.filePath("saved.fb2");
    kiv_app::SaveSource source;
    source.kind = kiv_app::SourceKind::QDoc;
    source.document = &document_;
    QVERIFY(kiv_app::save_document(path.toStdString(), source, plugin_.manager()));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Well-formedness is checked first, so that broken XML is reported with xmllint's message and
    // the book's text rather than as a pandoc failure.
    QCOMPARE(fb2_test::xmllint_complaint(saved.readAll()), QString());
    QByteArray text;
    QCOMPARE(run_pandoc(folder_.path(), {"-f", "fb2", "-t", "plain", "saved.fb2"}, &text), QString());
    // Only short phrases are looked for, so the marks and spacing pandoc puts around them in plain
    // text do not matter.
    for (const char* words :
         {"First heading", "emphasised words", "a link", "Second heading", "второго раздела"})
      QVERIFY2(text.contains(words), text.constData());
  }

 private:
  QTemporaryDir folder_;
  rich_test::LoadedPlugin plugin_{fb2_test::kPlugin};
  QTextDocument document_;
};

KIV_QT_TEST_MAIN(QGuiApplication, Fb2InteropTest)
#include "Fb2InteropTest.moc"
