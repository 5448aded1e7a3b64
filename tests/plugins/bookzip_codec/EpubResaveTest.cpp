// Books read and saved again without an edit, as a user opens and saves
// them: the second save writes the bytes of the first, the text reads back
// as it was, every chapter file stays well-formed XML and epubcheck finds
// nothing a save brought in.
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "BookCheckers.h"
#include "BookSaving.h"
#include "TestPictures.h"

using book_test::EpubVersion;
using book_test::LoadedCodec;
using book_test::Saved;

Q_DECLARE_METATYPE(book_test::EpubVersion)

namespace {

// Empty when every chapter file of the book parses as XML, else the
// parser's complaint and the file.
QString chapter_xml_fault(const QByteArray& book, const QStringList& chapters) {
  const QHash<QByteArray, QByteArray> files = book_test::inflated_entries(book);
  for (const QString& chapter : chapters) {
    const QByteArray bytes = files.value(chapter.toUtf8());
    if (bytes.isEmpty()) return chapter + QStringLiteral(": missing");
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) xml.readNext();
    if (xml.hasError())
      return QStringLiteral("%1:%2: %3\n%4")
          .arg(chapter)
          .arg(xml.lineNumber())
          .arg(xml.errorString(), QString::fromUtf8(bytes));
  }
  return {};
}

// Where two texts part: the line of each that first differs; empty when
// they do not.
QString first_difference(const QString& first, const QString& second) {
  const QStringList a = first.split(u'\n');
  const QStringList b = second.split(u'\n');
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (a.value(i) != b.value(i))
      return QStringLiteral("line %1\nfirst:  %2\nsecond: %3").arg(i + 1).arg(a.value(i), b.value(i));
  }
  return {};
}

struct TwoSaves {
  QByteArray first;
  QByteArray second;
  QString text_read;        // the original's text
  QString text_read_again;  // the first save's text
  QStringList chapters;
};

// `book` read and saved, and the saved book read and saved again.
void save_twice(const QByteArray& book, TwoSaves& saves) {
  LoadedCodec codec;
  QTextDocument document;
  QVERIFY(book_test::read_book(codec.info(), book, document));
  const Saved first = book_test::save_book(codec.info(), document);
  QCOMPARE(first.status, EDITOR_OK);
  QTextDocument again;
  QVERIFY(book_test::read_book(codec.info(), first.bytes, again));
  const Saved second = book_test::save_book(codec.info(), again);
  QCOMPARE(second.status, EDITOR_OK);
  saves = {first.bytes, second.bytes, document.toPlainText(), again.toPlainText(), book_test::chapter_ids(document)};
}

// The save kept the text, wrote well-formed chapter files, and the second
// save's chapter files are the first's, byte for byte, and so is the whole
// archive.
void saved_alike(const TwoSaves& saves) {
  QVERIFY2(saves.text_read_again == saves.text_read,
           qPrintable("read, then read after a save: " + first_difference(saves.text_read, saves.text_read_again)));
  const QString fault = chapter_xml_fault(saves.first, saves.chapters);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
  const QHash<QByteArray, QByteArray> first = book_test::inflated_entries(saves.first);
  const QHash<QByteArray, QByteArray> second = book_test::inflated_entries(saves.second);
  for (const QString& chapter : saves.chapters) {
    const QByteArray name = chapter.toUtf8();
    QVERIFY2(first.value(name) == second.value(name),
             qPrintable(chapter + ": " +
                        first_difference(QString::fromUtf8(first.value(name)), QString::fromUtf8(second.value(name)))));
  }
  QVERIFY(saves.first == saves.second);
}

}  // namespace

class EpubResaveTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void aSmallBookSavesAlike_data() {
    QTest::addColumn<EpubVersion>("version");
    QTest::addColumn<QByteArray>("body");
    const std::pair<const char*, QByteArray> bodies[] = {
        {"code list item", "<p>Steps:</p><ul><li><code>make install</code></li></ul><p>Done.</p>"},
        {"quote in a list item",
         "<ul><li><p>Item</p><blockquote><p>Quoted.</p></blockquote></li><li>Next</li></ul><p>After.</p>"},
        {"table with header cells",
         "<p>Before.</p><table><thead><tr><th>Name</th><th>Value</th></tr></thead>"
         "<tbody><tr><td>alpha</td><td align=\"right\">1</td></tr><tr><td>beta</td><td>2</td></tr></tbody></table>"
         "<p>After.</p>"},
        {"table first", "<table><tr><td>only</td></tr></table>"},
        {"image", "<p>A picture: <img src=\"../Images/p.png\" alt=\"a red square\"/></p><p>Centred</p>"},
        {"nested lists",
         "<ul><li>One<ul><li>One a</li><li>One b<ol><li>deep</li></ol></li></ul></li><li>Two</li></ul>"
         "<ol><li>First</li><li>Second</li></ol>"},
        {"footnote",
         "<p>Text with a note<a href=\"#n1\" id=\"r1\">1</a>.</p>"
         "<p id=\"n1\"><a href=\"#r1\">1</a> The note.</p>"},
        {"spaces and tabs",
         "<h2 style=\"white-space:pre-wrap\">Two  spaces</h2>"
         "<p style=\"white-space:pre-wrap\">a  b\tc</p><ul><li>x  y</li></ul>"},
        {"label before a heading",
         "<p><a href=\"#label\">See below</a>.</p><span id=\"label\"></span><h2>Section</h2><p>Text.</p>"},
        {"quote, code and list",
         "<blockquote><p>Said.</p></blockquote><pre>int x = 1;\nint y;</pre><ul><li>item</li></ul><pre>x</pre>"},
    };
    for (const auto& [name, body] : bodies) {
      QTest::addRow("EPUB 3, %s", name) << EpubVersion::Epub3 << body;
      QTest::addRow("EPUB 2, %s", name) << EpubVersion::Epub2 << body;
    }
  }

  void aSmallBookSavesAlike() {
    QFETCH(EpubVersion, version);
    QFETCH(QByteArray, body);
    const QByteArray book = book_test::checkable_book(version, body, test_pictures::png(Qt::red, 4, 4));
    TwoSaves saves;
    save_twice(book, saves);
    if (QTest::currentTestFailed()) return;

    saved_alike(saves);

    const QString path = dir_.filePath(QStringLiteral("small-%1.epub").arg(saved_books_.size()));
    QVERIFY(book_test::write_file(path, saves.first));
    saved_books_.insert(path, QString::fromLatin1(QTest::currentDataTag()));
  }

  // The books of the test before, all checked at once.
  void theSavedSmallBooksAreValid() {
    QVERIFY(!saved_books_.isEmpty());
    const QHash<QString, QSet<QString>> errors = book_test::epubcheck_errors(saved_books_.keys());
    for (auto it = saved_books_.cbegin(); it != saved_books_.cend(); ++it) {
      const QSet<QString> found = errors.value(it.key());
      QVERIFY2(found.isEmpty(), qPrintable(it.value() + ":\n" + QStringList(found.cbegin(), found.cend()).join(u'\n')));
    }
  }

  void aDebianManualSavesAlikeAndNoWorse_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("live-manual") << KIV_LIVE_MANUAL_EPUB;
    QTest::newRow("ubuntu-packaging-guide") << KIV_PACKAGING_GUIDE_EPUB;
  }

  // The manuals as packaged have faults of their own; a save adds none.
  void aDebianManualSavesAlikeAndNoWorse() {
    QFETCH(QString, path);
    const QByteArray book = book_test::read_file(path);
    QVERIFY2(!book.isEmpty(), qPrintable(path + " (scripts/deps.sh installs the books)"));
    TwoSaves saves;
    save_twice(book, saves);
    if (QTest::currentTestFailed()) return;

    saved_alike(saves);
    if (QTest::currentTestFailed()) return;

    const QString original = dir_.filePath(QStringLiteral("original.epub"));
    const QString saved = dir_.filePath(QStringLiteral("saved.epub"));
    QVERIFY(book_test::write_file(original, book) && book_test::write_file(saved, saves.first));
    const QHash<QString, QSet<QString>> errors = book_test::epubcheck_errors({original, saved});
    QSet<QString> added = errors.value(saved);
    added.subtract(errors.value(original));
    QVERIFY2(added.isEmpty(), qPrintable(QStringList(added.cbegin(), added.cend()).join(u'\n')));
  }

 private:
  QTemporaryDir dir_;
  QHash<QString, QString> saved_books_;  // path -> the row that wrote it
};

KIV_QT_TEST_MAIN(QGuiApplication, EpubResaveTest)
#include "EpubResaveTest.moc"
