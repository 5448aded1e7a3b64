// Books built to take the reader's memory: sizes declared beyond the
// limits, too many entries, and a chapter that inflates far past what it
// declares. Each read is refused or drops the entry, and the process's peak
// resident memory rises by less than kMaxRise over the read.
#include <QFile>

#include "BookFixtures.h"
#include "Zip.h"

using book_test::Book;
using book_test::chapter_xhtml;
using book_test::LoadedCodec;
using book_test::RichRead;

namespace {

constexpr qint64 kMiB = 1 << 20;
constexpr qint64 kMaxRise = 32 * kMiB;

// A field of /proc/self/status in bytes, or -1.
qint64 status_bytes(const char* field) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong() * 1024;
  }
  return -1;
}

// The rise of the peak resident memory over what is resident now: the
// kernel's peak is reset to the current size first.
class PeakRise {
 public:
  PeakRise() {
    QFile clear("/proc/self/clear_refs");
    reset_ = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    resident_ = status_bytes("VmRSS:");
  }
  bool measurable() const { return reset_ && resident_ > 0; }
  qint64 rise() const { return status_bytes("VmHWM:") - resident_; }

 private:
  bool reset_ = false;
  qint64 resident_ = -1;
};

// Reads `bytes` and checks that the peak rose by less than kMaxRise.
#define READ_WITHIN_MEMORY(codec, bytes, expected_status)                                                 \
  do {                                                                                                    \
    const PeakRise peak;                                                                                  \
    if (!peak.measurable()) QSKIP("this kernel cannot reset the peak resident memory");                   \
    const RichRead read((codec).info(), (bytes));                                                         \
    QCOMPARE(read.status, (expected_status));                                                             \
    QVERIFY2(peak.rise() < kMaxRise, qPrintable(QString("peak rose by %1 MiB").arg(peak.rise() / kMiB))); \
  } while (false)

QByteArray png_like(int i) { return "picture " + QByteArray::number(i); }

// The one-chapter book padded with small files to `entries` entries in all.
QByteArray book_of_entries(int entries) {
  Book book = book_test::one_chapter_book(chapter_xhtml("<p>x</p>"));
  const int fixed = 3 + int(book.files.size());  // mimetype, container, package
  for (int i = fixed; i < entries; ++i) book.files.push_back({"pad/" + QByteArray::number(i), "p", true});
  return book.bytes();
}

}  // namespace

class ZipBombTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aChapterDeclaredBeyondTheEntryLimitIsRefused() {
    // The book's other chapter reads, so only the limit refuses it.
    Book book = book_test::one_chapter_book(chapter_xhtml("<p>x</p>"));
    book.manifest.push_back({"big", "Text/big.xhtml"});
    book.spine.push_back("big");
    book.files.push_back({"OEBPS/Text/big.xhtml", chapter_xhtml("<p>big</p>")});
    const QByteArray bytes = book_test::with_declared_size(book.bytes(), "OEBPS/Text/big.xhtml", 3u << 30);
    QVERIFY(bytes.size() < 2048);
    LoadedCodec codec;
    READ_WITHIN_MEMORY(codec, bytes, EDITOR_ERR_INVALID);
  }

  void picturesDeclaredBeyondTheBudgetAreRefused() {
    Book book = book_test::one_chapter_book(chapter_xhtml("<p>x</p>"));
    for (int i = 0; i < 5; ++i) {
      book.manifest.push_back({"p" + QByteArray::number(i), "p" + QByteArray::number(i) + ".png", "image/png"});
      book.files.push_back({"OEBPS/p" + QByteArray::number(i) + ".png", png_like(i)});
    }
    QByteArray bytes = book.bytes();
    for (int i = 0; i < 5; ++i)
      bytes = book_test::with_declared_size(bytes, "OEBPS/p" + QByteArray::number(i) + ".png", 250u << 20);
    LoadedCodec codec;
    READ_WITHIN_MEMORY(codec, bytes, EDITOR_ERR_INVALID);
  }

  void tooManyEntriesAreRefused() {
    LoadedCodec codec;
    // libzip's directory of this many entries is larger than the rise allowed.
    QCOMPARE(RichRead(codec.info(), book_of_entries(int(richtext::kZipMaxEntries))).status, EDITOR_OK);
    const QByteArray over = book_of_entries(int(richtext::kZipMaxEntries) + 1);
    READ_WITHIN_MEMORY(codec, over, EDITOR_ERR_INVALID);
  }

  void aChapterInflatingPastItsDeclaredSizeIsDropped() {
    Book book;
    book.manifest = {{"bomb", "bomb.xhtml"}, {"good", "good.xhtml"}};
    book.spine = {"bomb", "good"};
    QByteArray bytes;
    {
      const QByteArray bomb = chapter_xhtml(QByteArray(64 * kMiB, 'a'));
      book.files = {{"OEBPS/bomb.xhtml", bomb}, {"OEBPS/good.xhtml", chapter_xhtml("<p>good</p>")}};
      bytes = book_test::with_declared_size(book.bytes(), "OEBPS/bomb.xhtml", 1024);
      book.files.clear();
    }
    QVERIFY(bytes.size() < kMiB);
    LoadedCodec codec;
    READ_WITHIN_MEMORY(codec, bytes, EDITOR_OK);
    const RichRead read(codec.info(), bytes);
    QCOMPARE(read.chapter_ids(), QStringList{"OEBPS/good.xhtml"});
  }

  // Linking a picture can lengthen a source a thousandfold: a chapter of
  // bare names of a picture with a very long entry name would become more
  // than a chapter may hold.
  void sourcesThatWouldGrowAChapterPastTheLimitAreRefused() {
    const QByteArray picture = "OEBPS/" + QByteArray(65000, 'd') + "/a";
    Book book;
    book.manifest = {{"c", "c.xhtml"}, {"a", picture.mid(6), "image/png"}};
    book.spine = {"c"};
    const qsizetype sources = qsizetype(richtext::kZipMaxEntryBytes / picture.size()) + 1;
    book.files = {{"OEBPS/c.xhtml", chapter_xhtml(QByteArray("<img src=\"a\"/>").repeated(sources))},
                  {picture, "picture bytes"}};
    const QByteArray bytes = book.bytes();
    LoadedCodec codec;
    READ_WITHIN_MEMORY(codec, bytes, EDITOR_ERR_INVALID);

    // A thousand of them fit.
    book.files[0].data = chapter_xhtml(QByteArray("<img src=\"a\"/>").repeated(1000));
    const RichRead read(codec.info(), book.bytes());
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.text().count("src=\"epub:" + picture + "\""), 1000);
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, ZipBombTest)
#include "ZipBombTest.moc"
