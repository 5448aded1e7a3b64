// A build that pins no release key: it may know its feed, but it never
// updates itself and never unpacks an archive, signed or not.
#include "AppTest.h"

#include "UpdateFixtures.h"
#include "app/updates/ReleaseSignature.h"
#include "app/updates/UpdateInstaller.h"
#include "app/updates/UpdatePlatform.h"

#include <QTemporaryDir>

using namespace kiv_app::updates;
using namespace update_fixtures;
using namespace Qt::StringLiterals;

class UpdatesUnsupportedTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutAKeyNothingIsSupported() {
    // The feed address is set, so a missing feed cannot be why updates are unsupported.
    QCOMPARE(feed_url(), QUrl(u"https://updates.kiv.test/releases.json"_s));
    QVERIFY(!release_key());
    QVERIFY(!updates_supported());
    QVERIFY(!can_install());
    QCOMPARE(download_page_url(), QUrl());
  }

  void onlyAWellFormedKeyCounts_data() {
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<bool>("valid");
    // 64 hexadecimal digits make a key of 32 bytes.
    const QByteArray key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    QTest::newRow("64 digits") << key << true;
    QTest::newRow("upper case") << key.toUpper() << true;
    QTest::newRow("63 digits") << key.left(63) << false;
    // A key that is too long is refused, not cut to its first 64 digits.
    QTest::newRow("65 digits") << key + '0' << false;
    // The length stays at 64, so only a check of the characters can refuse this one.
    QTest::newRow("not hexadecimal") << "g" + key.mid(1) << false;
    QTest::newRow("empty") << QByteArray() << false;
  }
  void onlyAWellFormedKeyCounts() {
    QFETCH(QByteArray, hex);
    QFETCH(bool, valid);
    const std::optional<ReleaseKey> key = parse_release_key(hex.toStdString());
    QCOMPARE(key.has_value(), valid);
    if (valid) {
      // fromHex() reads both cases, so the upper case row expects the same bytes as the lower case
      // one.
      QCOMPARE(QByteArray(reinterpret_cast<const char*>(key->data()), qsizetype(key->size())),
               QByteArray::fromHex(hex));
    }
  }

  // The archive carries a signature made with a freshly generated key, so the refusal comes from
  // the build having no key to check it with.
  void aSignedArchiveIsRefusedBeforeAnythingIsUnpacked() {
    QTemporaryDir root;
    // The space in the folder name puts the paths through any quoting on the way.
    const QString apps = root.filePath(u"My Apps"_s);
    const QString bundle = make_bundle(apps, u"Kiv"_s, current_platform_id());
    const QString tree = root.filePath(u"new"_s);
    make_bundle(tree, u"Kiv"_s, current_platform_id());
    const QString key = root.filePath(u"key.pem"_s);
    QVERIFY(generate_key(key));
    const QString archive = zip_folder(tree, u"Kiv"_s, root.filePath(u"Kiv.zip"_s));
    QVERIFY(!archive.isEmpty() && sign(archive, key));
    // Taken of the whole folder, so a staging folder left beside the bundle would show as well as
    // a change inside it.
    const QMap<QString, QString> before = snapshot(apps);

    InstallerContext context = InstallerContext::current();
    // Points the installer at the bundle made here and not at the running test program.
    context.executable = bundle + u"/bin/kiv"_s;
    QString error;
    QVERIFY(!launch_installer(archive, &error, context));
    QCOMPARE(error,
             u"Could not read the current application's signature, so the update's "
             u"authenticity cannot be verified. Install the update manually from the "
             u"download page."_s);
    QCOMPARE(snapshot(apps), before);
  }
};

KIV_APP_TEST_MAIN(UpdatesUnsupportedTest)
#include "UpdatesUnsupportedTest.moc"
