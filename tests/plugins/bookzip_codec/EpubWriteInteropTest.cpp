// Books the plug-in writes, saved to disk by the host's save path and
// judged by other tools: unzip tests the archive, xmllint parses every XML
// file, pandoc reads the text back and epubcheck validates a new book.
#include <QTemporaryDir>

#include "BookCheckers.h"
#include "BookSaving.h"
#include "app/plugins/SaveDocument.h"

using book_test::every_xml_file_parses;
using book_test::LoadedCodec;
using book_test::Run;
using book_test::run;
using book_test::unpack;

namespace {

// The two top-level headings make pandoc split the text into separate chapter files, which the
// update test needs. The table, the emphasis and the quote give the rewritten chapters more than
// plain paragraphs, and their words are searched for again after the save.
const char kMarkdown[] =
    "---\n"
    "title: Written back\n"
    "---\n\n"
    "# First section\n\n"
    "Text of the first section.\n\n"
    "| Name | Value |\n"
    "|------|------:|\n"
    "| a    | 1     |\n\n"
    "# Second section\n\n"
    "Text of the second section, *in part emphasised*.\n\n"
    "> Quoted from somewhere.\n";

// Goes through the host's save_document with the codec's plug-in manager, not through the codec
// directly. The source only points at the document, which therefore has to outlive the call.
bool save(LoadedCodec& codec, const QTextDocument& document, const QString& path) {
  kiv_app::SaveSource source;
  source.kind = kiv_app::SourceKind::QDoc;
  source.document = &document;
  return kiv_app::save_document(path.toStdString(), source, codec.manager());
}

// Reads the book back as plain text. A failed pandoc run gives an empty string, so the callers'
// searches for words then fail. Without --wrap=none pandoc could break a line in the middle of a
// phrase that is searched for.
QString plain_text_of(const QString& book) {
  const Run pandoc = run(KIV_PANDOC, {"-f", "epub", "-t", "plain", "--wrap=none", book});
  return pandoc.exit_code == 0 ? pandoc.output : QString();
}

}  // namespace

class EpubWriteInteropTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Makes the two pandoc books that anUpdatedBookPassesTheCheckers opens, both from the same
  // Markdown, so the same phrases can be looked for in either.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QFile markdown(dir_.filePath("pandoc.md"));
    QVERIFY(markdown.open(QIODevice::WriteOnly));
    markdown.write(kMarkdown);
    // Closing flushes the text to disk before pandoc, a separate process, reads the file.
    markdown.close();
    for (const char* format : {"epub3", "epub2"}) {
      const Run pandoc = run(KIV_PANDOC, {"--standalone", "-t", format, "-o",
                                          dir_.filePath(QStringLiteral("pandoc-%1.epub").arg(format)),
                                          dir_.filePath("pandoc.md")});
      QVERIFY2(pandoc.exit_code == 0, qPrintable(pandoc.output));
    }
  }

  void aNewBookPassesTheCheckers() {
    QTextDocument document;
    // Two chapters with the characters that need escaping in XML: an ampersand in a heading that
    // is not Latin, and less-than signs in code. The table brings a border and a cell alignment.
    book_test::build_document(
        document, {QStringLiteral("<h1>Опыт &amp; проба</h1><p>Plain words of the first chapter.</p>"
                                  "<p style=\"margin-left:40px\">A quoted line.</p><pre>for (;;) x &lt;&lt;= 1;</pre>"
                                  "<table border=\"1\"><tr><th>Key</th><td align=\"right\">Cell</td></tr></table>"),
                   QStringLiteral("<h2>Second</h2><p>Closing words.</p><p style=\"margin-left:40px\">Another quote.</p>"
                                  "<pre>return 0;</pre>")});
    LoadedCodec codec;
    const QString book = dir_.filePath("new.epub");
    QVERIFY(save(codec, document, book));
    unpack(book, dir_.filePath("new"));
    // The helpers' checks return only from the helpers, so the test has to stop itself before it
    // parses a folder that was not unpacked.
    if (QTest::currentTestFailed()) return;
    every_xml_file_parses(dir_.filePath("new"), {".xhtml", ".opf", ".xml"});
    if (QTest::currentTestFailed()) return;

    const QString text = plain_text_of(book);
    // pandoc undoes the XML escapes, so the code line must come back as "x <<= 1;". Text escaped
    // twice or not at all would not match.
    for (const char* words :
         {"Plain words of the first chapter.", "A quoted line.", "for (;;) x <<= 1;", "Cell", "Closing words.",
          "return 0;"})
      QVERIFY2(text.contains(QLatin1String(words)), qPrintable(text));
    // Kept out of the loop above because QLatin1String cannot hold Cyrillic letters.
    QVERIFY(text.contains(QString::fromUtf8("Опыт & проба")));

    book_test::epubcheck_finds_no_error(book);
  }

  void anUpdatedBookPassesTheCheckers_data() {
    QTest::addColumn<QString>("path");
    // pandoc reads it and epubcheck passes it; live-manual as packaged fails
    // both (a fragment link pandoc cannot follow, epubcheck's errors).
    QTest::addColumn<bool>("checkable");
    // Both with a table, which Qt writes with attributes neither version has.
    QTest::newRow("pandoc EPUB 3") << dir_.filePath("pandoc-epub3.epub") << true;
    // Data functions run after initTestCase, so both pandoc books already exist when their rows
    // are used.
    QTest::newRow("pandoc EPUB 2") << dir_.filePath("pandoc-epub2.epub") << true;
    QTest::newRow("live-manual") << KIV_LIVE_MANUAL_EPUB << false;
  }

  // Opens a finished book, edits its second chapter, saves it through the host and hands the
  // result to the outside tools.
  void anUpdatedBookPassesTheCheckers() {
    QFETCH(QString, path);
    QFETCH(bool, checkable);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path + " (scripts/deps.sh installs the books)"));
    LoadedCodec codec;
    QTextDocument document;
    QVERIFY(book_test::read_book(codec.info(), file.readAll(), document));
    const QStringList chapters = book_test::chapter_ids(document);
    QVERIFY(chapters.size() >= 2);
    // The cursor stands at the start of the chapter's first block, so the new words come before
    // the old. In the pandoc books the second chapter opens with "First section", hence the joined
    // phrase expected below; the ampersand must survive escaping.
    QTextCursor(book_test::chapter_block(document, chapters[1])).insertText(QStringLiteral("Inserted & checked. "));

    // Each row overwrites this one file, while the unpack folder carries the row's name, so files
    // left by an earlier book cannot mix with those being parsed.
    const QString book = dir_.filePath("updated.epub");
    QVERIFY(save(codec, document, book));
    const QString folder = dir_.filePath(QTest::currentDataTag());
    unpack(book, folder);
    if (QTest::currentTestFailed()) return;
    // Wider than the list for a new book: an existing book may name its chapters .html and carry
    // an .ncx, and those files have to stay well-formed too.
    every_xml_file_parses(folder, {".xhtml", ".html", ".opf", ".xml", ".ncx"});
    if (QTest::currentTestFailed()) return;
    if (checkable) {
      const QString text = plain_text_of(book);
      for (const char* words : {"Inserted & checked. First section", "Text of the second section, in part emphasised.",
                                "Quoted from somewhere."})
        QVERIFY2(text.contains(QLatin1String(words)), qPrintable(text));
      // The book's own navigation reaches into the rewritten chapters.
      book_test::epubcheck_finds_no_error(book);
    }
  }

 private:
  QTemporaryDir dir_;
};

KIV_QT_TEST_MAIN(QGuiApplication, EpubWriteInteropTest)
#include "EpubWriteInteropTest.moc"
