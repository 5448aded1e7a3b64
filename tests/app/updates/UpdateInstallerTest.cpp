#include "AppTest.h"

#include "UpdateFixtures.h"
#include "app/updates/UpdateInstaller.h"
#include "app/updates/UpdatePlatform.h"
#include "editor/io/MappedFile.h"

#include <QTemporaryDir>

#include <zip.h>

using namespace kiv_app::updates;
using namespace update_fixtures;
using namespace Qt::StringLiterals;

namespace {

// The size cap of these tests, so that "too large" needs no 2 GiB archive.
constexpr ArchiveLimits kTestLimits{100, 1 << 20};

const QString kNotABundle =
    u"The application is not running from its own application folder, so it cannot update itself. "
    u"Install the update manually."_s;
const QString kNotWritable =
    u"No write permission for \"%1\", so the update cannot be installed. The downloaded archive "
    u"has been kept — install it manually or contact the computer's administrator."_s;
const QString kUnsigned = u"The downloaded update is not signed. Installation cancelled."_s;
const QString kMismatch =
    u"The update's signature does not match this application's release key. Installation cancelled."_s;
const QString kNotContained = u"The downloaded archive does not contain \"Kiv\"."_s;
const QString kRefused =
    u"The update archive holds an entry that cannot be installed (\"%1\"). Installation cancelled."_s;
const QString kTooLarge =
    u"The update archive holds more files or more data than an update may. Installation cancelled."_s;

// One entry of a hand-made archive: what `zip` cannot make.
struct Crafted {
  QByteArray name;
  unsigned mode;  // type and permission bits, as stat gives them
  QByteArray content;
};

bool write_zip(const QString& path, const QList<Crafted>& entries) {
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  for (const Crafted& entry : entries) {
    zip_int64_t index = -1;
    if (S_ISDIR(entry.mode)) {
      index = zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source = zip_source_buffer(archive, entry.content.constData(),
                                               zip_uint64_t(entry.content.size()), 0);
      index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
      if (index < 0) zip_source_free(source);
    }
    if (index < 0 ||
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(entry.mode) << 16) != 0) {
      zip_discard(archive);
      return false;
    }
  }
  return zip_close(archive) == 0;
}

// A complete bundle Kiv and then `extra`.
QList<Crafted> bundle_and(const QList<Crafted>& extra) {
  QList<Crafted> entries{{"Kiv/", S_IFDIR | 0755, {}},
                         {"Kiv/kiv-bundle", S_IFREG | 0644, current_platform_id().toUtf8() + '\n'},
                         {"Kiv/bin/kiv", S_IFREG | 0755, "#!/bin/sh\n"}};
  return entries + extra;
}

}  // namespace

class UpdateInstallerTest : public QObject {
  Q_OBJECT

  QTemporaryDir root_;
  QString apps_;    // "My Apps", holding the installed bundle Kiv
  QString bundle_;  // the installed bundle
  QString good_;    // the tree of a good update, holding Kiv

  // A signed copy of an archive of the folder Kiv in `tree`, named `name`.
  QString signed_archive(const QString& tree, const QString& name, const QString& top = u"Kiv"_s) {
    const QString archive = zip_folder(tree, top, root_.filePath(name));
    return !archive.isEmpty() && sign(archive, test_key_pem()) ? archive : QString();
  }

  QString crafted_archive(const QString& name, const QList<Crafted>& entries) {
    const QString archive = root_.filePath(name);
    return write_zip(archive, entries) && sign(archive, test_key_pem()) ? archive : QString();
  }

 private slots:
  void initTestCase() {
    QVERIFY(root_.isValid());
    apps_ = root_.filePath(u"My Apps"_s);
    bundle_ = make_bundle(apps_, u"Kiv"_s, current_platform_id());
    QVERIFY(write_file(bundle_ + u"/share/old.txt"_s, "the old version\n"));
    good_ = root_.filePath(u"good"_s);
    make_bundle(good_, u"Kiv"_s, current_platform_id());
  }

  void init() { QFile::remove(install_log_path()); }

  void theTestBuildIsSupportedButThisProgramIsInNoBundle() {
    QVERIFY(updates_supported());
    QVERIFY(!can_install());
    QCOMPARE(feed_url(), QUrl(u"https://updates.kiv.test/releases.json"_s));
    QCOMPARE(download_page_url(), QUrl(u"https://downloads.kiv.test/download/"_s));
    QVERIFY(installer_restarts_app());
    QVERIFY(!wait_for_installer());
    QString error = u"left over"_s;
    QVERIFY(!launch_installer(signed_archive(good_, u"plain.zip"_s), &error));
    QCOMPARE(error, kNotABundle);
  }

  void findsTheBundleByItsMarker_data() {
    QTest::addColumn<QString>("marker");  // first line of kiv-bundle; "" for none
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("found");
    QTest::newRow("marker of this platform") << current_platform_id() << u"bin/kiv"_s << true;
    QTest::newRow("marker of another platform") << u"linux-riscv64"_s << u"bin/kiv"_s << false;
    QTest::newRow("no marker") << QString() << u"bin/kiv"_s << false;
    QTest::newRow("program not in bin") << current_platform_id() << u"Bin/kiv"_s << false;
    QTest::newRow("program deeper") << current_platform_id() << u"bin/x/kiv"_s << false;
  }
  void findsTheBundleByItsMarker() {
    QFETCH(QString, marker);
    QFETCH(QString, program);
    QFETCH(bool, found);
    QTemporaryDir folder;
    const QString bundle = folder.filePath(u"Kiv"_s);
    QVERIFY(write_file(bundle + u'/' + program, "#!/bin/sh\n", 0755));
    if (!marker.isEmpty()) {
      QVERIFY(write_file(bundle + u'/' + QLatin1String(kBundleMarker), marker.toUtf8() + '\n'));
    }
    QCOMPARE(find_bundle(bundle + u'/' + program), found ? std::optional(bundle) : std::nullopt);
  }

  // Every refusal before the swap leaves the folder of the bundle exactly as
  // it was: the bundle untouched, no staging folder, nothing unpacked
  // anywhere.
  void refusesAndLeavesTheBundleAsItWas_data() {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("message");
    const QString program = bundle_ + u"/bin/kiv"_s;

    QTest::newRow("program in no bundle")
        << signed_archive(good_, u"a.zip"_s) << apps_ + u"/kiv"_s << true << kNotABundle;
    QTest::newRow("folder not writable")
        << signed_archive(good_, u"b.zip"_s) << program << false << kNotWritable.arg(apps_);

    QTest::newRow("no signature") << zip_folder(good_, u"Kiv"_s, root_.filePath(u"c.zip"_s))
                                  << program << true << kUnsigned;
    const QString short_signature = signed_archive(good_, u"d.zip"_s);
    QFile sig(signature_path_for(short_signature));
    QVERIFY(sig.open(QIODevice::ReadWrite) && sig.resize(63));
    sig.close();
    QTest::newRow("signature of 63 bytes") << short_signature << program << true << kUnsigned;

    const QString other_key = root_.filePath(u"other-key.pem"_s);
    QVERIFY(generate_key(other_key));
    const QString foreign = zip_folder(good_, u"Kiv"_s, root_.filePath(u"e.zip"_s));
    QVERIFY(sign(foreign, other_key));
    QTest::newRow("signed with another key") << foreign << program << true << kMismatch;

    const QString changed = signed_archive(good_, u"f.zip"_s);
    QByteArray bytes = read_file(changed);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
    QVERIFY(write_file(changed, bytes));
    QTest::newRow("one archive byte changed") << changed << program << true << kMismatch;

    const QString other_top = root_.filePath(u"other"_s);
    make_bundle(other_top, u"Other"_s, current_platform_id());
    QTest::newRow("another top folder")
        << signed_archive(other_top, u"g.zip"_s, u"Other"_s) << program << true << kNotContained;
    const QString riscv = root_.filePath(u"riscv"_s);
    make_bundle(riscv, u"Kiv"_s, u"linux-riscv64"_s);
    QTest::newRow("another platform's marker")
        << signed_archive(riscv, u"h.zip"_s) << program << true << kNotContained;
    const QString plain = root_.filePath(u"plain"_s);
    make_bundle(plain, u"Kiv"_s, current_platform_id(), "#!/bin/sh\n", 0644);
    QTest::newRow("program not executable")
        << signed_archive(plain, u"i.zip"_s) << program << true << kNotContained;

    const QByteArray absolute = QFile::encodeName(root_.filePath(u"absolute-escape"_s));
    const struct {
      const char* row;
      Crafted entry;
      QByteArray refused;
    } entries[] = {
        {"absolute name", {absolute, S_IFREG | 0644, "x"}, absolute},
        {"dot-dot part",
         {"Kiv/../../dotdot-escape", S_IFREG | 0644, "x"},
         "Kiv/../../dotdot-escape"},
        {"link out of the bundle", {"Kiv/lib/out", S_IFLNK | 0777, "../../x"}, "Kiv/lib/out"},
        {"absolute link", {"Kiv/lib/etc", S_IFLNK | 0777, "/etc"}, "Kiv/lib/etc"},
        {"fifo", {"Kiv/pipe", S_IFIFO | 0644, {}}, "Kiv/pipe"},
        {"character device", {"Kiv/null", S_IFCHR | 0644, {}}, "Kiv/null"},
        {"block device", {"Kiv/disk", S_IFBLK | 0644, {}}, "Kiv/disk"},
        {"socket", {"Kiv/socket", S_IFSOCK | 0644, {}}, "Kiv/socket"},
    };
    int number = 0;
    for (const auto& [row, entry, refused] : entries) {
      QTest::newRow(row) << crafted_archive(u"refused-%1.zip"_s.arg(++number), bundle_and({entry}))
                         << program << true << kRefused.arg(QString::fromUtf8(refused));
    }
    // Each link stays inside on its own, but followed through the first one
    // the second ends above the bundle.
    QTest::newRow("link out through another link")
        << crafted_archive(u"chain.zip"_s, bundle_and({{"Kiv/a/b/up", S_IFLNK | 0777, "../.."},
                                                       {"Kiv/out", S_IFLNK | 0777, "a/b/up/../x"}}))
        << program << true << kRefused.arg(u"Kiv/out"_s);
    QTest::newRow("zeros past the size cap")
        << crafted_archive(
               u"zeros.zip"_s,
               bundle_and({{"Kiv/zeros", S_IFREG | 0644, QByteArray(kTestLimits.max_bytes, '\0')}}))
        << program << true << kTooLarge;
    QList<Crafted> many;
    for (std::uint64_t i = 0; i < kTestLimits.max_entries; ++i) {
      many.append({"Kiv/many/" + QByteArray::number(quint64(i)), S_IFREG | 0644, "x"});
    }
    QTest::newRow("more entries than the cap")
        << crafted_archive(u"many.zip"_s, bundle_and(many)) << program << true << kTooLarge;
  }
  void refusesAndLeavesTheBundleAsItWas() {
    QFETCH(QString, archive);
    QFETCH(QString, executable);
    QFETCH(bool, writable);
    QFETCH(QString, message);
    QVERIFY(!archive.isEmpty());
    const QMap<QString, QString> before = snapshot(apps_);
    const InstallerContext context{executable, [writable](const QString&) { return writable; },
                                   kTestLimits};
    QString error = u"left over"_s;
    QVERIFY(!launch_installer(archive, &error, context));
    QCOMPARE(error, message);
    QCOMPARE(snapshot(apps_), before);
    QVERIFY(!QFileInfo::exists(root_.filePath(u"absolute-escape"_s)));
    QVERIFY(!QFileInfo::exists(root_.filePath(u"dotdot-escape"_s)));
    QVERIFY(!QFileInfo::exists(install_log_path()));
  }

  void theLimitsLetAFullArchiveThrough() {
    // At the caps exactly: the size cap less what the bundle's own files hold.
    QList<Crafted> entries = bundle_and({});
    std::uint64_t used = 0;
    for (const Crafted& entry : entries) used += std::uint64_t(entry.content.size());
    entries.append(
        {"Kiv/zeros", S_IFREG | 0600, QByteArray(qsizetype(kTestLimits.max_bytes - used), '\0')});
    while (std::uint64_t(entries.size()) < kTestLimits.max_entries) {
      entries.append({"Kiv/d" + QByteArray::number(entries.size()) + '/', S_IFDIR | 0755, {}});
    }
    QTemporaryDir staging;
    const QString archive = crafted_archive(u"full.zip"_s, entries);
    const auto mapped = editor::MappedFile::open(QFile::encodeName(archive).toStdString());
    QVERIFY(mapped);
    const UnpackResult result = unpack_archive(
        mapped->view(), QFile::encodeName(staging.path()).toStdString(), kTestLimits);
    QCOMPARE(int(result.status), int(UnpackStatus::Unpacked));
    QCOMPARE(QFileInfo(staging.filePath(u"Kiv/zeros"_s)).size(),
             qint64(kTestLimits.max_bytes - used));
    QCOMPARE(mode_of(staging.filePath(u"Kiv/zeros"_s)), 0600);
  }

  void installsTheUpdateAndStartsIt() {
    QTemporaryDir root;
    const InstallSetup setup = prepare_install(root.path());
    QVERIFY(!setup.archive.isEmpty());
    QProcess program;
    QVERIFY(start_install(program, setup));

    // While the program still runs, the update waits staged beside it.
    const QStringList staging = staging_folders(setup.apps, u"Kiv"_s);
    QCOMPARE(staging.size(), 1);
    const QString folder = setup.apps + u'/' + staging.front();
    QCOMPARE(mode_of(folder), 0700);
    const QString staged = folder + u"/Kiv"_s;
    QCOMPARE(read_file(staged + u"/bin/kiv"_s), new_program());
    QCOMPARE(mode_of(staged + u"/bin/kiv"_s), 0755);
    QCOMPARE(mode_of(staged + u"/bin/tool"_s), 0755);
    QCOMPARE(mode_of(staged + u"/share/readme.txt"_s), 0640);
    QCOMPARE(mode_of(staged + u"/private"_s), 0700);
    QCOMPARE(link_target(staged + u"/lib/current"_s), u"../share"_s);
    QCOMPARE(read_file(staged + u"/lib/current/readme.txt"_s), QByteArray("the new version\n"));
    QCOMPARE(read_file(install_script_path()).left(9), QByteArray("#!/bin/sh"));
    QCOMPARE(mode_of(install_script_path()), 0700);

    program.closeWriteChannel();
    QVERIFY(program.waitForFinished());
    QCOMPARE(program.exitCode(), 0);
    const QByteArray done = "OK: " + QFile::encodeName(setup.bundle) + " replaced\n";
    QTRY_VERIFY_WITH_TIMEOUT(read_file(install_log_path()).endsWith(done), 20'000);
    QTRY_VERIFY(QFileInfo::exists(setup.apps + u'/' + QLatin1String(kNewStartedMarker)));
    QCOMPARE(read_file(setup.bundle + u"/bin/kiv"_s), new_program());
    QVERIFY(!QFileInfo::exists(setup.bundle + u"/share/old.txt"_s));
    QCOMPARE(QDir(setup.apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({u"Kiv"_s, QLatin1String(kNewStartedMarker)}));
  }

  void aFailedSwapPutsTheOldBundleBackAndStartsIt() {
    QTemporaryDir root;
    const InstallSetup setup = prepare_install(root.path());
    QVERIFY(!setup.archive.isEmpty());
    const QMap<QString, QString> before = snapshot(setup.bundle);
    const QString alert = root.filePath(u"alert.txt"_s);
    QProcess program;
    program.setProcessEnvironment(recording_alerts(root.filePath(u"tools"_s), alert));
    QVERIFY(start_install(program, setup));

    const QStringList staging = staging_folders(setup.apps, u"Kiv"_s);
    QCOMPARE(staging.size(), 1);
    const QString staged = setup.apps + u'/' + staging.front() + u"/Kiv"_s;
    QVERIFY(QDir(staged).removeRecursively());
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished());

    const QByteArray rolled_back =
        "ERROR: cannot move " + QFile::encodeName(staged) + " into place - rolled back\n";
    QTRY_VERIFY_WITH_TIMEOUT(read_file(install_log_path()).contains(rolled_back), 20'000);
    QTRY_VERIFY(QFileInfo::exists(setup.apps + u'/' + QLatin1String(kOldStartedMarker)));
    QCOMPARE(snapshot(setup.bundle), before);
    QTRY_COMPARE(
        read_file(alert),
        "--\nUpdate not installed\nThe application remains at its previous version. Open Help → "
        "Check for Updates to try again.\n"_ba);
    QCOMPARE(QDir(setup.apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({u"Kiv"_s, QLatin1String(kOldStartedMarker)}));
  }
};

KIV_APP_TEST_MAIN(UpdateInstallerTest)
#include "UpdateInstallerTest.moc"
