// The update service's download of a 256 MiB update from a local server
// until Ready (hashing, the atomic file and the signature included), beside
// a bare QNetworkAccessManager download of the same bytes into a QFile in
// the same run. Counters: MiB/s of each, the service's share of the bare
// throughput (goal: at least 0.8), and each one's peak resident memory rise
// over the server's copy of the update (goal for the service: under 16 MiB).
#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "ScriptedHttpServer.h"

#include "app/updates/UpdateService.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <functional>

using kiv_app::updates::State;
using kiv_app::updates::Trigger;
using kiv_app::updates::UpdateService;

namespace {

// Runs the event loop on the calling thread until `done` returns true, checking it again after
// each batch of events. There is no time limit, so the awaited condition must be one that those
// events bring about sooner or later.
void spin_until(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The fixed seed gives the same bytes in each run, so results stay comparable.
QByteArray update_bytes() {
  // The buffer can start uninitialized because the generator overwrites it. It fills whole 32-bit
  // words, so the size must be a multiple of 4: 256 MiB is 67,108,864 words and leaves no
  // remainder.
  QByteArray bytes(qsizetype(kiv_bench::input_size(256ull << 20, 4ull << 20)), Qt::Uninitialized);
  QRandomGenerator generator(7);
  generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  return bytes;
}

// Seconds for the bare download of `url` into `path`.
double bare_download(QNetworkAccessManager& network, const QUrl& url, const QString& path) {
  QFile file(path);
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  QElapsedTimer clock;
  clock.start();
  QNetworkReply* reply = network.get(QNetworkRequest(url));
  // Writing each chunk as it arrives keeps the reply from gathering the whole update in memory,
  // which would inflate the bare memory figure. The lambda holds references to locals, which stay
  // alive while the wait below runs.
  QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
  spin_until([&] { return reply->isFinished(); });
  // Takes whatever is still buffered once the reply has finished. Closing the file next flushes
  // it, so that cost falls inside the measured time.
  file.write(reply->readAll());
  file.close();
  const double seconds = clock.nsecsElapsed() / 1e9;
  // The reply is freed only when a later event loop pass handles the deferred delete.
  reply->deleteLater();
  QFile::remove(path);
  return seconds;
}

// The update and the served feed are made once, then each iteration runs the service's download
// and the bare one back to back, with separate clocks and memory baselines. A failed check or
// download ends the benchmark with an error before any counter is set.
void BM_UpdateDownload(benchmark::State& state) {
  const QByteArray bytes = update_bytes();
  ScriptedHttpServer server;
  const QString file = QStringLiteral("Kiv-2.0.zip");
  const QUrl url = server.url(u'/' + file);
  const QJsonObject asset{{QStringLiteral("platform"), kiv_app::updates::current_platform_id()},
                          {QStringLiteral("file"), file},
                          {QStringLiteral("url"), url.toString()},
                          {QStringLiteral("sha256"),
                           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())},
                          {QStringLiteral("size"), qint64(bytes.size())}};
  server.serve(QStringLiteral("/releases.json"),
               {200, QJsonDocument(QJsonObject{{QStringLiteral("version"), QStringLiteral("99.0")},
                                               {QStringLiteral("assets"), QJsonArray{asset}}})
                         .toJson()});
  server.serve(u'/' + file, {200, bytes});
  server.serve(u'/' + file + QStringLiteral(".sig"), {200, QByteArray(64, 's')});

  kiv_app::updates::UpdateServiceConfig config;
  config.feed = server.url(QStringLiteral("/releases.json"));
  config.install_possible = [] { return false; };
  QNetworkAccessManager network;
  const QString bare_path = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/bare.zip");
  const double mib = double(bytes.size()) / (1 << 20);
  double service_seconds = 0;
  double bare_seconds = 0;
  double service_rise = 0;
  double bare_rise = 0;
  for (auto _ : state) {
    // A new service per iteration starts without state from the previous one. The check has to
    // leave Checking before the download can begin.
    UpdateService service(config);
    service.check(Trigger::Manual);
    spin_until([&] { return service.state() != State::Checking; });
    if (service.state() != State::Available) {
      state.SkipWithError("the feed was not accepted");
      return;
    }
    // Resetting after the check leaves its memory peak out of the figure. The value read straight
    // after the reset is the baseline that the later peak is compared with.
    kiv_bench::reset_peak_rss();
    double base = kiv_bench::peak_rss_since_reset_mib();
    QElapsedTimer clock;
    clock.start();
    service.download();
    spin_until([&] { return service.state() != State::Downloading; });
    service_seconds += clock.nsecsElapsed() / 1e9;
    // Keeps the worst rise of all iterations, not an average.
    service_rise = std::max(service_rise, kiv_bench::peak_rss_since_reset_mib() - base);
    if (service.state() != State::Ready) {
      state.SkipWithError(qPrintable(service.error_text()));
      return;
    }
    // Comes after the clock and the peak are read, so the cleanup counts towards neither.
    service.discard_cached_downloads();

    kiv_bench::reset_peak_rss();
    base = kiv_bench::peak_rss_since_reset_mib();
    bare_seconds += bare_download(network, url, bare_path);
    bare_rise = std::max(bare_rise, kiv_bench::peak_rss_since_reset_mib() - base);
  }
  const double runs = double(state.iterations());
  state.counters["service_mib_s"] = mib * runs / service_seconds;
  state.counters["bare_mib_s"] = mib * runs / bare_seconds;
  // Both sides move the same bytes, so the throughput ratio is the inverse ratio of the times: 2 s
  // bare against 2.5 s for the service gives 0.8.
  state.counters["x_bare_throughput"] = bare_seconds / service_seconds;
  state.counters["service_rss_rise_mib"] = service_rise;
  state.counters["bare_rss_rise_mib"] = bare_rise;
}

}  // namespace

// The time reported by the framework spans the check and both downloads, so compare the two
// through the counters. Real time is used because much of the work is waiting, which CPU time
// would miss.
BENCHMARK(BM_UpdateDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kiv_bench::smoke_mode() ? 1 : 3);

KIV_APP_BENCH_MAIN(QCoreApplication)
