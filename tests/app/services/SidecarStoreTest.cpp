/*
 * Checks the cache that keeps a document's line index in a sidecar file, to be read back while the
 * document is unchanged. A case writes a document, takes its key from the bytes and modification
 * time on disk, stores the index under that key, and then loads, damages, trims or clears what the
 * cache folder holds. The store works through static functions, so its folder and file namer
 * outlast a case, and init() resets both before each one. Trimming goes by modification time,
 * which is why the cases set it by hand.
 */
#include "AppTest.h"

#include "app/services/SidecarStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <string>

using kiv_app::SidecarStore;

namespace {

constexpr qint64 kBudget = SidecarStore::kBudgetBytes;
// The length of the stretch at each end of a document that goes into its key; bytes between the
// two stretches do not.
constexpr qint64 kEdge = static_cast<qint64>(editor::kSidecarKeyHashBytes);

// The same size gives the same text each time. The last line is cut wherever the size falls, so it
// may lack its line end.
QByteArray lines_of(qint64 size) {
  QByteArray text;
  for (int line = 0; text.size() < size; ++line)
    text += "line " + QByteArray::number(line) + " of the sample text\n";
  text.truncate(size);
  return text;
}

bool write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened reads as empty, just like an empty one.
QByteArray read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool set_mtime(const QString& path, const QDateTime& time) {
  // ReadWrite keeps the content; WriteOnly alone would truncate the file.
  QFile file(path);
  return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

editor::BufferLineIndex index_of(const QByteArray& bytes) {
  editor::BufferLineIndex index;
  index.scan_original(std::string_view(bytes.constData(), bytes.size()));
  return index;
}

// The key describes the file as it is now, so a call after a change gives the key a later load
// would use.
editor::SidecarKey key_of(const QString& path) {
  const QByteArray bytes = read(path);
  return SidecarStore::identity_for(path, bytes.constData(), static_cast<std::uint64_t>(bytes.size()));
}

bool same_index(const editor::BufferLineIndex& a, const editor::BufferLineIndex& b) {
  // Two partial indexes count as different even if they agree, since a stored index has to be
  // complete.
  if (a.total_bytes() != b.total_bytes() || a.block_count() != b.block_count() || !a.is_complete() ||
      !b.is_complete())
    return false;
  for (std::uint64_t block = 0; block < a.block_count(); ++block) {
    if (a.block_local_offsets(block) != b.block_local_offsets(block))
      return false;
  }
  return true;
}

// The sidecar files of the cache folder, by name.
QStringList sidecars() {
  // QDir::Files leaves out folders whose name ends in the suffix; two cases place such folders on
  // purpose.
  return QDir(SidecarStore::cache_dir())
      .entryList({QLatin1Char('*') + SidecarStore::kSuffix}, QDir::Files, QDir::Name);
}

// A sidecar-named file of `size` bytes that takes no disk space.
QString sparse_file(const QString& name, qint64 size, const QDateTime& modified) {
  const QString path = SidecarStore::cache_dir() + QLatin1Char('/') + name;
  QFile file(path);
  // resize() extends the file without writing data, so sizes around the whole budget cost next to
  // nothing.
  if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
    return {};
  file.close();
  return set_mtime(path, modified) ? path : QString();
}

}  // namespace

class SidecarStoreTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;

  // A file of `size` bytes of text lines in the test's folder.
  QString document(const QString& name, qint64 size) {
    const QString path = temp_.filePath(name);
    return write(path, lines_of(size)) ? path : QString();
  }

  // Stores the sidecar of `path` as it is on disk now.
  static editor::SidecarKey stored(const QString& path) {
    // Key and index come from the same bytes on disk and therefore belong together.
    const editor::SidecarKey key = key_of(path);
    SidecarStore::store(path, key, index_of(read(path)));
    return key;
  }

 private slots:
  void init() {
    SidecarStore::set_file_namer(nullptr);
    // Removes the whole folder; cache_dir() makes it again when it is next asked for.
    QDir(SidecarStore::cache_dir()).removeRecursively();
  }

  void cacheLivesInTheApplicationDataFolder() {
    QCOMPARE(SidecarStore::cache_dir(),
             QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Jexa/Kiv/line-index-cache");
    QVERIFY(QFileInfo(SidecarStore::cache_dir()).isDir());
  }

  // The path is used for the name alone, so no document is needed there. The expected name has 15
  // hex digits where a 64-bit value fills 16, because its leading zero is not written.
  void namesTheFileByThePathHashWithoutLeadingZeros() {
    const QByteArray text = lines_of(1000);
    SidecarStore::store("/tmp/f2.log", editor::make_sidecar_key(text.constData(), text.size(), 7), index_of(text));
    QCOMPARE(sidecars(), QStringList{"42018bfaf951952.kividx"});
  }

  void identityIsSizeAndModificationTime() {
    const QString path = document("identity.txt", 5000);
    // The odd 123 milliseconds show that the time is not cut to whole seconds.
    QVERIFY(set_mtime(path, QDateTime::fromMSecsSinceEpoch(1'700'000'000'123)));
    const editor::SidecarKey key = key_of(path);
    QCOMPARE(key.size, std::uint64_t{5000});
    QCOMPARE(key.mtime, std::uint64_t{1'700'000'000'123});
    QVERIFY(key.head_hash != 0);
  }

  void loadsOnlyWhileTheFileIsUnchanged_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("loads");
    QTest::newRow("unchanged") << "" << true;
    // A change between the two hashed ends goes unnoticed if size and modification time stay the
    // same. This row fixes that limit of the key.
    QTest::newRow("a byte in the middle") << "middle" << true;
    QTest::newRow("size") << "size" << false;
    QTest::newRow("modification time") << "mtime" << false;
    QTest::newRow("first 64 KiB") << "head" << false;
    QTest::newRow("last 64 KiB") << "tail" << false;
  }
  void loadsOnlyWhileTheFileIsUnchanged() {
    QFETCH(QString, change);
    QFETCH(bool, loads);
    // Three stretches long, so that the middle one lies outside both hashes.
    const QString path = document("changing.txt", 3 * kEdge);
    const QDateTime written = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000);
    QVERIFY(set_mtime(path, written));
    stored(path);
    QCOMPARE(sidecars().size(), 1);

    QByteArray bytes = read(path);
    if (change == "size")
      bytes.append('x');
    // Flips the last byte of the head or the first byte of the tail, to test the exact borders.
    // With stretches of 65,536 bytes the document has 196,608, and the positions are 65,535 for
    // the head, 131,072 for the tail and 65,546 for the middle. The other rows flip nothing.
    const qsizetype flipped = change == "head" ? kEdge - 1 : change == "tail" ? bytes.size() - kEdge
                              : change == "middle" ? kEdge + 10 : -1;
    if (flipped >= 0)
      bytes[flipped] = bytes[flipped] == 'z' ? 'y' : 'z';
    QVERIFY(write(path, bytes));
    // Writing moved the modification time, so it is put back; otherwise every row would fail to
    // load for that reason.
    QVERIFY(set_mtime(path, change == "mtime" ? written.addMSecs(1) : written));

    const auto index = SidecarStore::try_load(path, key_of(path));
    QCOMPARE(index.has_value(), loads);
    // This also holds for the middle row, because the byte flipped there is a letter and not a
    // line end.
    if (index)
      QVERIFY(same_index(*index, index_of(bytes)));
    // A load that finds another key deletes the sidecar as well.
    QCOMPARE(sidecars().size(), loads ? 1 : 0);
  }

  void damagedSidecarIsDeletedAtTheFirstLoad_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("one byte changed") << "flipped";
    QTest::newRow("empty") << "empty";
  }
  void damagedSidecarIsDeletedAtTheFirstLoad() {
    QFETCH(QString, damage);
    const QString path = document("damaged.txt", 20000);
    const editor::SidecarKey key = stored(path);
    const QString sidecar = SidecarStore::cache_dir() + '/' + sidecars().value(0);
    QByteArray bytes = read(sidecar);
    if (damage == "truncated")
      bytes.chop(bytes.size() / 2);
    else if (damage == "flipped")
      bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
    else
      bytes.clear();
    QVERIFY(write(sidecar, bytes));

    // The key still fits the document, so the damage itself must cause the refusal.
    QVERIFY(!SidecarStore::try_load(path, key));
    QVERIFY(!QFile::exists(sidecar));
  }

  // When two paths get the same file name, the later store replaces the earlier one. Loading the
  // first path then finds a sidecar that is not its own and deletes it, even though it was good
  // for the second; the second must therefore be loaded first.
  void pathsSharingOneFileKeepOnlyTheLastStore() {
    SidecarStore::set_file_namer([](const QString&) { return QStringLiteral("shared"); });
    const QString first = document("first.txt", 9000), second = document("second.txt", 7000);
    const editor::SidecarKey first_key = stored(first);
    const editor::SidecarKey second_key = stored(second);
    QCOMPARE(sidecars(), QStringList{"shared.kividx"});

    QVERIFY(SidecarStore::try_load(second, second_key));
    QVERIFY(!SidecarStore::try_load(first, first_key));
    QVERIFY(sidecars().isEmpty());
  }

  // Sizes and modification times from oldest to newest; the survivors by
  // position. A large file of another kind never counts and always stays.
  void trimsOldestFirstToTheBudget_data() {
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QList<int>>("kept");
    // Three files add up to exactly the budget and stay. One byte over costs the oldest file, two
    // bytes over cost the two oldest. In the last row, dropping the 5 bytes still leaves one byte
    // too many, so the newest goes too.
    QTest::newRow("exactly the budget") << QList<qint64>{1, 1, kBudget - 2} << QList<int>{0, 1, 2};
    QTest::newRow("one byte over") << QList<qint64>{1, 1, kBudget - 2, 1} << QList<int>{1, 2, 3};
    QTest::newRow("two bytes over") << QList<qint64>{1, 1, kBudget - 2, 2} << QList<int>{2, 3};
    QTest::newRow("the newest alone is over") << QList<qint64>{5, kBudget + 1} << QList<int>{};
  }
  void trimsOldestFirstToTheBudget() {
    QFETCH(QList<qint64>, sizes);
    QFETCH(QList<int>, kept);
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addDays(-1);
    // Older than all sidecars and four times the budget, this file would be the first to go if it
    // counted.
    QVERIFY(!sparse_file("other.bin", 4 * kBudget, oldest.addDays(-1)).isEmpty());
    QStringList names, expected;
    for (int i = 0; i < sizes.size(); ++i) {
      names.append(QStringLiteral("f%1.kividx").arg(i));
      QVERIFY(!sparse_file(names.back(), sizes[i], oldest.addSecs(60 * i)).isEmpty());
    }
    for (int i : kept)
      expected.append(names[i]);

    SidecarStore::enforce_budget();
    QCOMPARE(sidecars(), expected);
    QVERIFY(QFile::exists(SidecarStore::cache_dir() + "/other.bin"));
  }

  void successfulLoadMakesTheFileTheNewest() {
    SidecarStore::set_file_namer([](const QString& path) { return QFileInfo(path).baseName(); });
    const QString used = document("used.txt", 30000), unused = document("unused.txt", 30000);
    const editor::SidecarKey used_key = stored(used);
    stored(unused);
    const QString cache = SidecarStore::cache_dir();
    const QDateTime long_ago = QDateTime::currentDateTimeUtc().addDays(-2);
    // The used sidecar starts as the older one by a minute, so it would be dropped first if
    // loading did not renew its time.
    QVERIFY(set_mtime(cache + "/used.kividx", long_ago));
    QVERIFY(set_mtime(cache + "/unused.kividx", long_ago.addSecs(60)));

    QVERIFY(SidecarStore::try_load(used, used_key));
    const qint64 both = QFileInfo(cache + "/used.kividx").size() + QFileInfo(cache + "/unused.kividx").size();
    // Brings the total to one byte over the budget, so exactly one file must go. Its time lies an
    // hour ahead, which keeps the filler itself from being the oldest.
    QVERIFY(!sparse_file("filler.kividx", kBudget - both + 1, QDateTime::currentDateTimeUtc().addSecs(3600)).isEmpty());
    SidecarStore::enforce_budget();
    QCOMPARE(sidecars(), (QStringList{"filler.kividx", "used.kividx"}));
  }

  void storeTrimsAfterACommit_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("store") << "store";
    QTest::newRow("store_async") << "store_async";
    QTest::newRow("a store that cannot be written") << "blocked";
  }
  void storeTrimsAfterACommit() {
    QFETCH(QString, how);
    // The filler takes up the whole budget, so any sidecar stored beside it forces a trim, and the
    // filler is the older of the two.
    const QString filler = sparse_file("filler.kividx", kBudget, QDateTime::currentDateTimeUtc().addDays(-1));
    QVERIFY(!filler.isEmpty());
    const QString path = document("stored.txt", 20000);
    const QByteArray bytes = read(path);
    const editor::SidecarKey key = key_of(path);
    SidecarStore::set_file_namer([](const QString&) { return QStringLiteral("stored"); });
    const QString sidecar = SidecarStore::cache_dir() + "/stored.kividx";
    // A folder under the sidecar's name keeps the store from putting a file there.
    if (how == "blocked")
      QVERIFY(QDir().mkpath(sidecar));

    if (how == "store_async") {
      SidecarStore::store_async(path, key, *index_of(bytes).share_original());
      // The sidecar is written on the global thread pool; without this wait the checks could run
      // before it exists.
      QThreadPool::globalInstance()->waitForDone();
    } else {
      SidecarStore::store(path, key, index_of(bytes));
    }

    if (how == "blocked") {
      QVERIFY(QFileInfo(sidecar).isDir());
      QCOMPARE(sidecars(), QStringList{"filler.kividx"});
    } else {
      QCOMPARE(sidecars(), QStringList{"stored.kividx"});
      const auto index = SidecarStore::try_load(path, key);
      QVERIFY(index && same_index(*index, index_of(bytes)));
    }
  }

  void clearAllDeletesOnlySidecars() {
    stored(document("one.txt", 1000));
    stored(document("two.txt", 2000));
    QCOMPARE(sidecars().size(), 2);
    const QString cache = SidecarStore::cache_dir();
    QVERIFY(write(cache + "/notes.txt", "kept"));
    // A folder that merely carries the suffix must survive, as must a file of another kind.
    QVERIFY(QDir().mkpath(cache + "/folder.kividx"));

    SidecarStore::clear_all();
    QVERIFY(sidecars().isEmpty());
    QCOMPARE(QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"folder.kividx", "notes.txt"}));
  }
};

KIV_APP_TEST_MAIN(SidecarStoreTest)
#include "SidecarStoreTest.moc"
