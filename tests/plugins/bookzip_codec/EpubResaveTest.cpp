// Small books read and saved again without an edit, as a user opens and
// saves them: the second save writes the bytes of the first, the text reads
// back as it was, every chapter file stays well-formed XML and epubcheck
// finds no error in the saved book.
#include <QTemporaryDir>

#include "BookCheckers.h"
#include "BookResave.h"
#include "TestPictures.h"

using book_test::EpubVersion;
using book_test::TwoSaves;

// Lets the version travel as a test data column: addColumn and QFETCH look the type up in Qt's
// meta-type system.
Q_DECLARE_METATYPE(book_test::EpubVersion)

class EpubResaveTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A failure here makes Qt Test skip the tests that follow, so they can use paths in dir_ without
  // checking the folder again.
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void aSmallBookSavesAlike_data() {
    QTest::addColumn<EpubVersion>("version");
    QTest::addColumn<QByteArray>("body");
    // Fragments for the inside of a body element; checkable_book wraps each in a whole book of the
    // version asked for.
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
    // The ten bodies give twenty rows. The version is part of the row's name because the later
    // validity test reports a bad book by that name alone.
    for (const auto& [name, body] : bodies) {
      QTest::addRow("EPUB 3, %s", name) << EpubVersion::Epub3 << body;
      QTest::addRow("EPUB 2, %s", name) << EpubVersion::Epub2 << body;
    }
  }

  // Saves one row's book twice, compares the two results and leaves the first on disk for
  // theSavedSmallBooksAreValid.
  void aSmallBookSavesAlike() {
    QFETCH(EpubVersion, version);
    QFETCH(QByteArray, body);
    const QByteArray book = book_test::checkable_book(version, body, test_pictures::png(Qt::red, 4, 4));
    TwoSaves saves;
    book_test::save_twice(book, saves);
    // A failed check inside a helper returns only from the helper, so without this line the row
    // would go on with saves that may not exist.
    if (QTest::currentTestFailed()) return;

    book_test::saved_alike(saves);

    // The number of books kept so far serves as the file number: the first row writes
    // small-0.epub, the next small-1.epub. It stays unique because each written book is then added
    // to the hash.
    const QString path = dir_.filePath(QStringLiteral("small-%1.epub").arg(saved_books_.size()));
    QVERIFY(book_test::write_file(path, saves.first));
    saved_books_.insert(path, QString::fromLatin1(QTest::currentDataTag()));
  }

  // The books of the test before, all checked at once.
  void theSavedSmallBooksAreValid() {
    // Qt Test runs slots in the order they are declared, so the hash is filled by now. Run alone,
    // this test fails here instead of passing with nothing checked.
    QVERIFY(!saved_books_.isEmpty());
    const QHash<QString, QSet<QString>> errors = book_test::epubcheck_errors(saved_books_.keys());
    for (auto it = saved_books_.cbegin(); it != saved_books_.cend(); ++it) {
      // A path that is absent from the result yields an empty set, which counts as no errors.
      const QSet<QString> found = errors.value(it.key());
      QVERIFY2(found.isEmpty(), qPrintable(it.value() + ":\n" + QStringList(found.cbegin(), found.cend()).join(u'\n')));
    }
  }

 private:
  // Deleted with its contents when the test object goes, so books written by one test are still
  // there for the next.
  QTemporaryDir dir_;
  QHash<QString, QString> saved_books_;  // path -> the row that wrote it
};

KIV_QT_TEST_MAIN(QGuiApplication, EpubResaveTest)
#include "EpubResaveTest.moc"
