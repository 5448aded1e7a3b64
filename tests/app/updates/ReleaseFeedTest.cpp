/*
 * Checks the update feed from its JSON text to the request that fetches it. parse_manifest drops
 * an unfit asset and keeps the manifest, but refuses the whole feed when the JSON, the version or
 * the assets array is unusable. Two comparisons with different rules are covered, one for
 * application versions and one for the minimum system version. The request is checked as the bytes
 * a local server receives, so no outside network is needed.
 */
#include "AppTest.h"

#include "app/shell/Version.h"
#include "app/updates/ReleaseFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

using namespace kiv_app::updates;
using namespace Qt::StringLiterals;

namespace {

// Exactly 64 hex digits in lower case; the rows below shorten it, lengthen it or swap a digit.
const QString kSha = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_s;

// `file` has to equal the last path segment of `url`. A case that changes only one of them makes
// the asset unfit, so a second valid asset needs both changed.
QJsonObject good_asset() {
  return QJsonObject{{"platform", "linux-x64"},
                     {"file", "Kiv-2.0.zip"},
                     {"url", "https://dl.kiv.test/r/Kiv-2.0.zip"},
                     {"sha256", kSha},
                     {"size", 1234},
                     {"minOs", "2.31"}};
}

QByteArray feed(const QJsonArray& assets) {
  return QJsonDocument(QJsonObject{{"version", "2.0"}, {"assets", assets}}).toJson();
}

// The good asset with `key` set to `value`, or removed when `value` is undefined.
QByteArray feed_with(const QString& key, const QJsonValue& value) {
  QJsonObject asset = good_asset();
  // Undefined stands for removal because a JSON null is itself a value and would be stored as a
  // member.
  if (value.isUndefined()) {
    asset.remove(key);
  } else {
    asset.insert(key, value);
  }
  return feed({asset});
}

}  // namespace

class ReleaseFeedTest : public QObject {
  Q_OBJECT

 private slots:
  void keepsOnlyAssetsThatPassEveryCheck_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("kept");
    QTest::newRow("good") << feed({good_asset()}) << true;
    // The match between file and url is case-sensitive.
    QTest::newRow("file in another case than the url") << feed_with("file", "kiv-2.0.zip") << false;
    // The url does end in "/r/Kiv-2.0.zip", so comparing endings alone would accept this; the
    // slash in the name is what rules it out.
    QTest::newRow("file with a folder") << feed_with("file", "r/Kiv-2.0.zip") << false;
    QTest::newRow("file .") << feed_with("file", ".") << false;
    QTest::newRow("file ..") << feed_with("file", "..") << false;
    QTest::newRow("url ends otherwise")
        << feed_with("url", "https://dl.kiv.test/r/Kiv-2.0.zip.old") << false;
    // The url ends with the file name but has no slash in front of it, so its last segment is
    // really "rKiv-2.0.zip".
    QTest::newRow("url glued to the file")
        << feed_with("url", "https://dl.kiv.test/rKiv-2.0.zip") << false;
    QTest::newRow("relative url") << feed_with("url", "/r/Kiv-2.0.zip") << false;
    QTest::newRow("no platform") << feed_with("platform", QJsonValue::Undefined) << false;
    QTest::newRow("numeric platform") << feed_with("platform", 64) << false;
    QTest::newRow("sha256 of 63") << feed_with("sha256", kSha.left(63)) << false;
    QTest::newRow("sha256 of 65") << feed_with("sha256", kSha + u'0') << false;
    QTest::newRow("sha256 with g") << feed_with("sha256", u'g' + kSha.mid(1)) << false;
    // Upper-case digits are accepted, so code comparing this hash with a computed one has to allow
    // for case.
    QTest::newRow("sha256 upper case") << feed_with("sha256", kSha.toUpper()) << true;
    // A size must be a positive whole JSON number that fits 64 bits. The following rows break that
    // one condition at a time.
    QTest::newRow("size 0") << feed_with("size", 0) << false;
    QTest::newRow("negative size") << feed_with("size", -5) << false;
    QTest::newRow("fractional size") << feed_with("size", 1234.5) << false;
    QTest::newRow("size as a string") << feed_with("size", "1234") << false;
    QTest::newRow("size past 64 bits") << feed_with("size", 1e30) << false;
    // minOs is optional: when missing or not a string it reads as empty, and the asset is still
    // kept.
    QTest::newRow("no minOs") << feed_with("minOs", QJsonValue::Undefined) << true;
    QTest::newRow("numeric minOs reads as none") << feed_with("minOs", 2.31) << true;
  }
  void keepsOnlyAssetsThatPassEveryCheck() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);
    // Starts with text so that the check below proves a successful parse clears the message.
    QString error = u"left over"_s;
    const auto manifest = parse_manifest(bytes, &error);
    QVERIFY2(manifest, qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(manifest->version, u"2.0"_s);
    // Dropping the last asset leaves a valid manifest with an empty list, not a failed parse.
    QCOMPARE(manifest->assets.size(), kept ? 1 : 0);
    if (kept) QCOMPARE(manifest->assets.front().size, 1234);
  }

  void readsEveryFieldOfAnAsset() {
    const auto manifest = parse_manifest(feed({good_asset()}));
    QVERIFY(manifest);
    const Asset& asset = manifest->assets.front();
    QCOMPARE(asset.platform, u"linux-x64"_s);
    QCOMPARE(asset.file, u"Kiv-2.0.zip"_s);
    QCOMPARE(asset.url, u"https://dl.kiv.test/r/Kiv-2.0.zip"_s);
    QCOMPARE(asset.sha256, kSha);
    QCOMPARE(asset.minOs, u"2.31"_s);
    QCOMPARE(parse_manifest(feed_with("minOs", 2.31))->assets.front().minOs, QString());
  }

  void refusesFeedsWithoutVersionOrAssets_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("array") << QByteArray("[]") << u"manifest is not a JSON object"_s;
    QTest::newRow("no version") << QByteArray(R"({"assets": []})") << u"manifest has no version"_s;
    // An empty version is treated like a missing one, and a number is not converted to text.
    QTest::newRow("empty version")
        << QByteArray(R"({"version": "", "assets": []})") << u"manifest has no version"_s;
    QTest::newRow("numeric version")
        << QByteArray(R"({"version": 2, "assets": []})") << u"manifest has no version"_s;
    QTest::newRow("no assets") << QByteArray(R"({"version": "2.0"})")
                               << u"manifest has no assets array"_s;
    QTest::newRow("assets not an array")
        << QByteArray(R"({"version": "2.0", "assets": {}})") << u"manifest has no assets array"_s;
  }
  void refusesFeedsWithoutVersionOrAssets() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QString error;
    QVERIFY(!parse_manifest(bytes, &error));
    QCOMPARE(error, message);
    // A null error pointer is allowed, and the feed must still be refused.
    QVERIFY(!parse_manifest(bytes, nullptr));
  }

  void reportsTheParserErrorOfBrokenJson() {
    QString error;
    QVERIFY(!parse_manifest(R"({"version": "2.0", "assets": [)", &error));
    QJsonParseError parse_error;
    // The expected detail comes from running Qt's parser on the same text, so the test does not
    // depend on Qt's wording.
    QJsonDocument::fromJson(R"({"version": "2.0", "assets": [)", &parse_error);
    QCOMPARE(error, u"manifest is not valid JSON: "_s + parse_error.errorString());
  }

  void skipsElementsThatAreNoObjectsAndFindsTheFirstAssetOfAPlatform() {
    QJsonObject second = good_asset();
    second["file"] = "Kiv-2.0-b.zip";
    second["url"] = "https://dl.kiv.test/r/Kiv-2.0-b.zip";
    QJsonObject arm = good_asset();
    arm["platform"] = "linux-arm64";
    const auto manifest =
        parse_manifest(feed({1, "text", QJsonValue::Null, good_asset(), second, arm}));
    QVERIFY(manifest);
    QCOMPARE(manifest->assets.size(), 3);
    // Two assets share this platform and the earlier one wins.
    QCOMPARE(manifest->asset_for(u"linux-x64"_s)->file, u"Kiv-2.0.zip"_s);
    // Compares addresses: the result points into the manifest's own list, so it must not be used
    // after the manifest is gone.
    QCOMPARE(manifest->asset_for(u"linux-arm64"_s), &manifest->assets[2]);
    // Platform ids match as a whole and by case; a different case or a mere prefix finds nothing
    // and gives null.
    QCOMPARE(manifest->asset_for(u"LINUX-X64"_s), nullptr);
    QCOMPARE(manifest->asset_for(u"linux"_s), nullptr);
  }

  void comparesVersions_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("result");
    // Components compare as numbers, 10 against 9; as text "1.10" would come before "1.9".
    QTest::newRow("1.10 newer than 1.9") << "1.10" << "1.9" << 1;
    QTest::newRow("missing component is 0") << "1.2" << "1.2.0" << 0;
    // Only the first four components count, so 5 against 9 in fifth place makes no difference.
    QTest::newRow("fifth component ignored") << "1.2.3.4.5" << "1.2.3.4.9" << 0;
    QTest::newRow("fourth component counts") << "1.2.3.4" << "1.2.3.5" << -1;
    // Text from the "-" or "+" on is ignored, so a release candidate ranks equal to its release,
    // not below it.
    QTest::newRow("pre-release suffix ignored") << "2.0-rc1" << "2.0" << 0;
    QTest::newRow("build suffix ignored") << "2.0+7" << "2.0.0" << 0;
    QTest::newRow("letters are 0") << "1.x" << "1.0" << 0;
    // A component that is not all digits counts as 0 as a whole: "2a" does not become 2.
    QTest::newRow("digits and letters are 0") << "1.2a" << "1.0" << 0;
    QTest::newRow("empty component is 0") << "1..3" << "1.0.3" << 0;
    // A number too large for 64 bits stops at 9223372036854775807 and does not wrap to a negative
    // one, which would make it look older. The next row shows it equal to that limit.
    QTest::newRow("twenty nines saturate") << "99999999999999999999" << "1" << 1;
    QTest::newRow("saturated components are equal")
        << "99999999999999999999" << "9223372036854775807" << 0;
    QTest::newRow("empty against 0") << "" << "0.0" << 0;
    QTest::newRow("older") << "1.4.3" << "2.0" << -1;
  }
  void comparesVersions() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, result);
    QCOMPARE(compare_versions(a, b), result);
    // Swapping the arguments must flip the sign, so each row also tests the opposite direction.
    QCOMPARE(compare_versions(b, a), -result);
  }

  void comparesSystemVersionsWithAMinimum_data() {
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("running");
    QTest::addColumn<bool>("met");
    QTest::newRow("empty minimum") << "" << "2.36" << true;
    // A minimum from which no number can be read sets no limit, the same as an empty one.
    QTest::newRow("minimum without numbers") << "glibc" << "2.36" << true;
    QTest::newRow("same with fewer segments") << "13.0" << "13.0.0" << true;
    QTest::newRow("longer minimum is greater") << "13.0.0.0" << "13.0.0" << false;
    QTest::newRow("newer major") << "14" << "13.6.1" << false;
    QTest::newRow("older minimum") << "2.31" << "2.36" << true;
    // The suffix is dropped and 2.37 remains, which is above 2.36.
    QTest::newRow("leading numbers only") << "2.37beta" << "2.36" << false;
  }
  void comparesSystemVersionsWithAMinimum() {
    QFETCH(QString, minimum);
    QFETCH(QString, running);
    QFETCH(bool, met);
    QCOMPARE(os_meets_minimum(minimum, QVersionNumber::fromString(running)), met);
  }

  void namesThisPlatform() {
#if defined(__x86_64__)
    // The two known processors have fixed ids chosen at compile time; others use the name Qt
    // reports at run time.
    QCOMPARE(current_platform_id(), u"linux-x64"_s);
#elif defined(__aarch64__)
    QCOMPARE(current_platform_id(), u"linux-arm64"_s);
#else
    QCOMPARE(current_platform_id(), u"linux-"_s + QSysInfo::currentCpuArchitecture());
#endif
  }

  void feedRequestIsAPlainGetWithTheUserAgent() {
    QTcpServer server;
    // Without a port argument the system picks a free one, which the url below reads back through
    // serverPort().
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QNetworkAccessManager network;
    const QUrl url(
        u"http://127.0.0.1:%1%2"_s.arg(server.serverPort()).arg(QLatin1String(kFeedPath)));
    // The server never answers; only the outgoing request matters. The reply and the socket have
    // Qt parents as well, but being declared later they are destroyed first and leave those
    // parents, so neither is deleted twice.
    std::unique_ptr<QNetworkReply> reply(network.get(feed_request(url)));
    QTRY_VERIFY(server.hasPendingConnections());
    std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
    QByteArray request;
    // The request can arrive in pieces. The macro evaluates this expression repeatedly, and +=
    // collects what has come so far until the blank line that ends the headers.
    QTRY_VERIFY((request += socket->readAll()).contains("\r\n\r\n"));
    // Splitting at the line feed leaves a carriage return on the lines, hence the trimmed() calls.
    const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    QCOMPARE(lines.front().trimmed(), QByteArray("GET /releases.json HTTP/1.1"));
    QByteArray agent;
    for (const QByteArray& line : lines) {
      // Header names ignore case, so the line is lowered for the match while the value is cut from
      // the original; 11 is the length of "user-agent:" and 15 below that of "content-length:".
      if (line.toLower().startsWith("user-agent:")) agent = line.mid(11).trimmed();
      QVERIFY2(!line.toLower().startsWith("content-length:") || line.mid(15).trimmed() == "0",
               line.constData());
    }
    QCOMPARE(agent, "Kiv/" + QByteArray(kiv_app::kApplicationVersion) + " (" +
                        current_platform_id().toUtf8() + ")");
    // Nothing received after the blank line: the GET carries no body.
    QVERIFY(request.endsWith("\r\n\r\n"));
    QCOMPARE(reply->request().attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(),
             int(QNetworkRequest::AlwaysNetwork));
  }
};

KIV_APP_TEST_MAIN(ReleaseFeedTest)
#include "ReleaseFeedTest.moc"
