// The EPUB manuals Debian packages, read and saved again without an edit:
// the second save writes the bytes of the first, the text reads back as it
// was, every chapter file stays well-formed XML, and epubcheck finds no
// error in the saved book that the packaged one does not have.
#include <QTemporaryDir>

#include "BookCheckers.h"
#include "BookResave.h"

using book_test::TwoSaves;

class EpubManualResaveTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QVERIFY(dir_.isValid()); }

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
    book_test::save_twice(book, saves);
    if (QTest::currentTestFailed()) return;

    book_test::saved_alike(saves);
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
};

KIV_QT_TEST_MAIN(QGuiApplication, EpubManualResaveTest)
#include "EpubManualResaveTest.moc"
