// The zip layer on its own: what an archive yields, which entries count as
// absent, and the limits judged on declared sizes.
#include "BookFixtures.h"
#include "Zip.h"

using book_test::make_zip;
using book_test::ZipItem;
using richtext::ZipReader;
using richtext::ZipReadStatus;

namespace {

// The names keep the order of the entries, so comparing the list checks order and missing entries
// at once.
QStringList names_of(const std::vector<richtext::ZipEntry>& entries) {
  QStringList names;
  for (const richtext::ZipEntry& entry : entries) names << entry.name;
  return names;
}

// Bytes that deflate well and are easy to recognise.
QByteArray filler(int size, char letter) { return QByteArray(size, letter); }

}  // namespace

// The archives are built in memory by make_zip, and some are then altered by the with_ helpers.
// They are read in two ways: zip_read_all gives the readable entries in one go, while ZipReader
// first finds an entry and then reads it, so a test can tell a listed entry from a readable one.
class ZipReadTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void readsFilesInDirectoryOrderWithoutFolders() {
    // This makes a name of 604 bytes, 600 letters and the four of ".txt", which must come back
    // uncut.
    const QByteArray long_name = QByteArray(600, 'n') + ".txt";
    const QByteArray archive = make_zip({{"b.txt", "bee"},
                                         {"d/", {}, false, true},
                                         {"d/a.txt", "stored", true},
                                         {"a.txt", filler(5000, 'a')},
                                         {"Text/\xc3\xa9t\xc3\xa9.xhtml", "raw", false, false, true},
                                         {long_name, "long"}});
    const std::vector<richtext::ZipEntry> entries = richtext::zip_read_all(archive);
    // The order is that of the archive, not of the alphabet: "b.txt" stays ahead of "a.txt". The
    // folder "d/" is left out, and the bytes c3 a9 come back as one letter, é.
    QCOMPARE(names_of(entries), (QStringList{"b.txt", "d/a.txt", "a.txt", QString::fromUtf8("Text/été.xhtml"),
                                             QString::fromLatin1(long_name)}));
    QCOMPARE(entries[0].data, QByteArray("bee"));
    QCOMPARE(entries[1].data, QByteArray("stored"));
    QCOMPARE(entries[2].data, filler(5000, 'a'));
    QCOMPARE(entries[3].data, QByteArray("raw"));

    ZipReader reader(archive);
    QVERIFY(reader.find("d/a.txt"));
    QVERIFY(!reader.find("d/"));
    // Lookup respects case, so the upper-case spelling of a present name finds nothing.
    QVERIFY(!reader.find("D/A.TXT"));
  }

  void entriesThatCannotBeReadToTheirEndAreAbsent_data() {
    QTest::addColumn<QByteArray>("archive");
    // "good.txt" stays intact in these archives, which shows that one unreadable entry does not
    // stop the others.
    const std::vector<ZipItem> items{{"good.txt", "good"}, {"bad.txt", filler(4096, 'b')}};
    const QByteArray archive = make_zip(items);
    QTest::newRow("damaged data") << book_test::with_damaged_data(archive, "bad.txt");
    QTest::newRow("bad CRC") << book_test::with_crc(archive, "bad.txt", 0x12345678);
    QTest::newRow("unknown method") << book_test::with_method(archive, "bad.txt", 77);
    // The entry really holds 4096 bytes. Declaring 1024 makes the data too long and declaring 8192
    // makes it too short; both count as unreadable.
    QTest::newRow("inflates past its declared size") << book_test::with_declared_size(archive, "bad.txt", 1024);
    QTest::newRow("shorter than declared") << book_test::with_declared_size(archive, "bad.txt", 8192);
    QTest::newRow("encrypted") << make_zip({items[0], {"bad.txt", filler(4096, 'b'), false, false, false, "secret"}});
    // Stored data is not inflated, so this row checks that the CRC is compared on that path as
    // well.
    std::vector<ZipItem> stored = items;
    stored[1].stored = true;
    QTest::newRow("stored, bad CRC") << book_test::with_crc(make_zip(stored), "bad.txt", 0);
  }

  void entriesThatCannotBeReadToTheirEndAreAbsent() {
    QFETCH(QByteArray, archive);
    const std::vector<richtext::ZipEntry> entries = richtext::zip_read_all(archive);
    QCOMPARE(names_of(entries), QStringList{"good.txt"});
    QCOMPARE(entries[0].data, QByteArray("good"));

    ZipReader reader(archive);
    // The entry is still listed in the directory; only reading it shows that it is absent.
    QVERIFY(reader.find("bad.txt"));
    QCOMPARE(reader.read(*reader.find("bad.txt")).status, ZipReadStatus::Absent);
  }

  void bytesThatAreNoArchiveGiveNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray archive = make_zip({{"a.txt", "text"}});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("PK not really a zip archive");
    // A zip archive keeps its directory at the end, so the first half has entry data but no
    // directory.
    QTest::newRow("first half of an archive") << archive.left(archive.size() / 2);
  }

  void bytesThatAreNoArchiveGiveNothing() {
    QFETCH(QByteArray, bytes);
    QVERIFY(richtext::zip_read_all(bytes).empty());
    const ZipReader reader(bytes);
    QVERIFY(reader.files().empty());
    // Being no archive must stay distinct from being too large.
    QVERIFY(!reader.over_cap());
  }

  void limitsAreJudgedOnDeclaredSizes() {
    std::vector<ZipItem> items;
    for (int i = 0; i < 5; ++i) items.push_back({"p" + QByteArray::number(i), "tiny"});
    items.push_back({"over", "tiny"});
    QByteArray archive = make_zip(items);
    // 4 x 256 MiB is the whole budget; one byte more for a single entry is over its own limit.
    for (int i = 0; i < 5; ++i)
      archive = book_test::with_declared_size(archive, items[i].name, quint32(richtext::kZipMaxEntryBytes));
    archive = book_test::with_declared_size(archive, "over", quint32(richtext::kZipMaxEntryBytes + 1));

    ZipReader reader(archive);
    QVERIFY(reader.is_open());
    std::vector<const richtext::ZipFile*> files;
    for (int i = 0; i < 4; ++i) files.push_back(reader.find(items[i].name));
    // Four entries of 256 MiB reach the budget exactly and still fit. The fifth would bring the
    // sum to 1280 MiB.
    QVERIFY(reader.fits(files));
    files.push_back(reader.find("p4"));
    QVERIFY(!reader.fits(files));
    // On its own this entry is far below the whole budget, so only the limit for one entry can
    // refuse it.
    QVERIFY(!reader.fits({reader.find("over")}));
    QCOMPARE(reader.read(*reader.find("over")).status, ZipReadStatus::OverCap);
    // Declared far larger than it is: read as absent, never held at that size.
    QCOMPARE(reader.read(*reader.find("p0")).status, ZipReadStatus::Absent);

    // No declared size here matches the four bytes an entry really holds, so none of them may come
    // out.
    QVERIFY(richtext::zip_read_all(archive).empty());
  }

  void theBudgetCountsWhatWasRead() {
    const QByteArray big = filler(1 << 20, 'x');
    const QByteArray archive = make_zip({{"a", big}, {"b", big}});
    ZipReader reader(archive);
    const richtext::ZipFile* a = reader.find("a");
    // This read has to come before the checks with fits, because it takes 1 MiB from the reader's
    // budget.
    QCOMPARE(reader.read(*a).data, big);
    // What was read is spent: the rest of the budget is one mebibyte short.
    richtext::ZipFile whole = *a;
    // Only the copies get a new declared size; fits judges that field without reading data. The
    // same pointer given three times counts three times: 3 x 256 + 255 MiB, with the 1 MiB already
    // read, is exactly 1024 MiB.
    whole.declared_size = richtext::kZipMaxEntryBytes;
    richtext::ZipFile rest = *a;
    rest.declared_size = richtext::kZipMaxEntryBytes - big.size();
    QVERIFY(reader.fits({&whole, &whole, &whole, &rest}));
    // One byte more passes the budget, which pins the limit to the byte.
    rest.declared_size += 1;
    QVERIFY(!reader.fits({&whole, &whole, &whole, &rest}));
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, ZipReadTest)
#include "ZipReadTest.moc"
