// What the update service's tests share: a feed naming one asset served by
// the scripted local server, a service built over it with a recording
// installer, a recording quit and a clock the test may move, and the steps
// that bring a service into a given state.
//
//   ScriptedHttpServer server;
//   ServiceRecorder record;
//   UpdateService service(service_config(server, record));
//   serve_update(server, asset_bytes());
//   QVERIFY(reach(service, State::Ready));
#pragma once

#include "ScriptedHttpServer.h"
#include "app/updates/ReleaseFeed.h"
#include "app/updates/UpdateService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace update_service_fixtures {

using kiv_app::updates::State;
using kiv_app::updates::Trigger;
using kiv_app::updates::UpdateService;

inline const QString kFeedRoute = QString::fromLatin1(kiv_app::updates::kFeedPath);
inline const QString kAssetFile = QStringLiteral("Kiv-2.0.zip");
inline const QString kAssetPath = u'/' + kAssetFile;
inline const QString kNewVersion = QStringLiteral("2.0");

// The bytes of the update the tests download: big enough for many chunks.
inline QByteArray asset_bytes() {
  QByteArray bytes;
  for (int i = 0; i < 4000; ++i) bytes += char('a' + i % 26);
  return bytes;
}

inline QString sha256_hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A feed of `version` whose one asset, for `platform`, claims `claimed`.
inline QByteArray feed_for(const QString& version, const QString& url, const QByteArray& claimed,
                           const QString& platform = kiv_app::updates::current_platform_id(),
                           const QString& min_os = {}) {
  QJsonObject asset{{QStringLiteral("platform"), platform},
                    {QStringLiteral("file"), kAssetFile},
                    {QStringLiteral("url"), url},
                    {QStringLiteral("sha256"), sha256_hex(claimed)},
                    {QStringLiteral("size"), qint64(claimed.size())}};
  if (!min_os.isEmpty()) asset.insert(QStringLiteral("minOs"), min_os);
  return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("assets"), QJsonArray{asset}}}).toJson();
}

// What the service called.
struct ServiceRecorder {
  QStringList installed;        // the archives handed to the installer
  bool install_result = true;   // what the installer answers
  QString install_message;      // and the message it gives with false
  int quits = 0;
  bool install_possible = true;
  qint64 clock_offset_ms = 0;   // added to the real time
};

inline kiv_app::updates::UpdateServiceConfig service_config(const ScriptedHttpServer& server,
                                                            ServiceRecorder& record) {
  kiv_app::updates::UpdateServiceConfig config;
  config.feed = server.url(kFeedRoute);
  config.installer = [&record](const QString& archive, QString* error) {
    record.installed << archive;
    if (error) *error = record.install_message;
    return record.install_result;
  };
  config.install_possible = [&record] { return record.install_possible; };
  config.quit = [&record] { ++record.quits; };
  config.now = [&record] { return QDateTime::currentMSecsSinceEpoch() + record.clock_offset_ms; };
  return config;
}

// The feed of the new version, the asset `served` (whose feed entry claims
// `claimed`, the same bytes unless given) and a 64-byte signature.
inline void serve_update(ScriptedHttpServer& server, const QByteArray& served, QByteArray claimed = {},
                         ScriptedHttpServer::Reply signature = {200, QByteArray(64, 's')}) {
  if (claimed.isNull()) claimed = served;
  server.serve(kFeedRoute, {200, feed_for(kNewVersion, server.url(kAssetPath).toString(), claimed)});
  server.serve(kAssetPath, {200, served, 500, 1});
  server.serve(kAssetPath + QStringLiteral(".sig"), signature);
}

// Brings `service` from Idle to `target` with manual steps over what the
// server serves: Checking and Downloading hold as long as the server stalls.
inline bool reach(UpdateService& service, State target) {
  service.check(Trigger::Manual);
  if (target == State::Checking) return service.state() == State::Checking;
  if (!QTest::qWaitFor([&] { return service.state() != State::Checking; }, 10'000)) return false;
  if (target == State::Available || service.state() != State::Available) return service.state() == target;
  service.download();
  if (target == State::Downloading) return service.state() == State::Downloading;
  (void)QTest::qWaitFor([&] { return service.state() != State::Downloading; }, 10'000);
  if (target == State::Ready || service.state() != State::Ready) return service.state() == target;
  service.install_and_restart();
  return service.state() == target;
}

// The plain files in the service's cache folder (partial ones included).
inline QStringList cached_files(const UpdateService& service) {
  return QDir(service.cache_dir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace update_service_fixtures
