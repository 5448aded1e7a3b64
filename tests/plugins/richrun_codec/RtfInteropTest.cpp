// RTF between the richrun_codec plug-in and other programs: what unrtf and
// pandoc read of the writer's files, and what the reader makes of the RTF
// pandoc writes. Skips with a message when a program is not installed.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextList>

#include "RtfFixtures.h"

using rtf_test::LoadedCodec;
using rich_test::RichWrite;

namespace {

// pandoc 2.17 drops the character after a "\u233?" fallback unless a
// control word follows, so each é ends its paragraph or its run here. It
// also shows no field whose instruction is not a group of its own, so the
// document has no link; the reader's side below has one.
const char kDocumentHtml[] =
    "<h1>Heading of the file</h1>"
    "<p>First paragraph, <b>bold words</b> and <i>italic words</i> in it.</p>"
    "<p>Second paragraph ends in café</p>"
    "<ul><li>A bullet item</li></ul><ol><li>A numbered item</li></ol>"
    "<blockquote>A quoted paragraph {in braces}</blockquote>"
    "<p>Last paragraph</p>";

const QStringList kParagraphs{"Heading of the file",
                              "First paragraph,",
                              "bold words",
                              "italic words",
                              "Second paragraph ends in caf",
                              "A bullet item",
                              "A numbered item",
                              "A quoted paragraph {in braces}",
                              "Last paragraph"};

const char kMarkdown[] =
    "# Title\n\n"
    "Some **bold** and *italic* text with a [link](https://example.org/a?b=1) and café\n\n"
    "- one\n- two\n\n"
    "1. first\n2. second\n\n"
    "Last line.\n";

// The standard output of `program` with `arguments`, or a message why there is none.
QString run(const QString& program, const QStringList& arguments, const QByteArray& input, bool& ok) {
  QProcess process;
  process.start(program, arguments);
  ok = process.waitForStarted(30000);
  if (!ok) return program + " did not start: " + process.errorString();
  process.write(input);
  process.closeWriteChannel();
  ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  if (!ok) return program + " failed: " + QString::fromUtf8(process.readAllStandardError());
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Where each of `texts` was found in `output`, each after the one before;
// empty when all of them are there in order, else the first missing one.
QString first_missing_in_order(const QString& output, const QStringList& texts) {
  qsizetype from = 0;
  for (const QString& text : texts) {
    const qsizetype at = output.indexOf(text, from);
    if (at < 0) return text;
    from = at + text.size();
  }
  return {};
}

}  // namespace

class RtfInteropTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QTextDocument document;
    document.setHtml(QString::fromUtf8(kDocumentHtml));
    const RichWrite written(codec_.info(), document, rtf_test::kExtension);
    QCOMPARE(written.status, EDITOR_OK);
    QVERIFY(folder_.isValid());
    QFile file(rtf_path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(written.bytes), written.bytes.size());
  }

  void unrtfReadsTheWritersFile() {
    if (!QFileInfo(KIV_UNRTF).isExecutable()) QSKIP("unrtf is not installed (scripts/deps.sh installs it)");
    bool ok = false;
    const QString text = run(KIV_UNRTF, {"--text", rtf_path()}, {}, ok);
    QVERIFY2(ok, qPrintable(text));
    const QString missing = first_missing_in_order(text, kParagraphs);
    QVERIFY2(missing.isEmpty(), qPrintable("unrtf lost \"" + missing + "\":\n" + text));
  }

  void pandocReadsTheWritersFile() {
    if (!QFileInfo(KIV_PANDOC).isExecutable()) QSKIP("pandoc is not installed (scripts/deps.sh installs it)");
    bool ok = false;
    const QString html = run(KIV_PANDOC, {"-f", "rtf", "-t", "html", "--wrap=none", rtf_path()}, {}, ok);
    QVERIFY2(ok, qPrintable(html));
    const QString missing = first_missing_in_order(html, kParagraphs);
    QVERIFY2(missing.isEmpty(), qPrintable("pandoc lost \"" + missing + "\":\n" + html));
    QVERIFY2(html.contains("café</p>"), qPrintable(html));
    QVERIFY2(html.contains("<strong>bold words</strong>"), qPrintable(html));
    QVERIFY2(html.contains("<em>italic words</em>"), qPrintable(html));
  }

  void readsWhatPandocWrites() {
    if (!QFileInfo(KIV_PANDOC).isExecutable()) QSKIP("pandoc is not installed (scripts/deps.sh installs it)");
    bool ok = false;
    const QString rtf = run(KIV_PANDOC, {"-s", "-f", "markdown", "-t", "rtf"}, kMarkdown, ok);
    QVERIFY2(ok, qPrintable(rtf));
    QTextDocument document;
    rtf_test::read_into(codec_.info(), rtf.toUtf8(), document);

    QStringList bullets, numbers;
    bool bold = false, italic = false;
    QString href;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      if (const QTextList* list = block.textList()) {
        (list->format().style() == QTextListFormat::ListDecimal ? numbers : bullets) << block.text();
      }
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        bold |= it.fragment().text() == "bold" && format.fontWeight() > 400;
        italic |= it.fragment().text() == "italic" && format.fontItalic();
        if (format.isAnchor() && it.fragment().text() == "link") href = format.anchorHref();
      }
    }
    QCOMPARE(bullets, (QStringList{"one", "two"}));
    QCOMPARE(numbers, (QStringList{"first", "second"}));
    QVERIFY(bold);
    QVERIFY(italic);
    QCOMPARE(href, "https://example.org/a?b=1");
    QVERIFY2(document.toPlainText().contains("and café"), qPrintable(document.toPlainText()));
    QCOMPARE(document.firstBlock().blockFormat().headingLevel(), 1);
  }

 private:
  QString rtf_path() const { return folder_.filePath("written.rtf"); }

  LoadedCodec codec_;
  QTemporaryDir folder_;
};

KIV_QT_TEST_MAIN(QGuiApplication, RtfInteropTest)
#include "RtfInteropTest.moc"
