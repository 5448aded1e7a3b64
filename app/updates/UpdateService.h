// The self-update engine of the process: it checks the release feed
// (ReleaseFeed.h) on a schedule or on request, downloads the file for this
// platform and its detached signature into the per-user cache folder while
// hashing it, checks size and SHA-256, and on request hands the file to the
// installer (UpdateInstaller.h) and lets the application quit so that the
// installer can swap the bundle. The main window's pill, the update dialog
// and the settings page follow its three signals.
//
//   UpdateService& updates = UpdateService::instance();
//   QObject::connect(&updates, &UpdateService::stateChanged, pill, refresh);
//   updates.start_scheduler();          // hourly ticks, a first one after 10 s
//   updates.check(Trigger::Manual);     // Checking, then UpToDate / Available / Failed
//   updates.download();                 // Available -> Downloading -> Ready
//   if (updates.install_and_restart()) ...  // Installing; the program quits
//
// GUI thread only; every reply and timer delivers through the event loop.
// One reply is current at a time; a reply that was superseded or cancelled
// is only deleted when it ends.
#pragma once

#include "app/updates/ReleaseFeed.h"
#include "app/updates/Sha256.h"
#include "app/updates/UpdatePlatform.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QSaveFile>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkReply;
class QTimer;

namespace kiv_app::updates {

// Values fixed: the settings page and start-up compare them.
enum class State : int {
  Idle = 0,
  Checking = 1,
  UpToDate = 2,  // nothing newer, or the newer one needs a newer system
  Available = 3,
  Downloading = 4,
  Ready = 5,  // downloaded, verified, signature beside it
  Installing = 6,
  Failed = 7,
};

// Only automatic checks download by themselves and arm the failure backoff.
enum class Trigger : int { Automatic = 0, Manual = 1 };

// What the service talks to. The program's service uses the defaults; a
// test builds its own service with its own server and recorders.
struct UpdateServiceConfig {
  QUrl feed = feed_url();
  // Starts the installer on the ready archive; false with a message (or
  // with none, when nothing was started and nothing is to be said).
  std::function<bool(const QString& archive, QString* error)> installer = default_installer;
  // Whether this copy of the program may replace itself.
  std::function<bool()> install_possible = default_install_possible;
  // Ends the application soon, from the event loop.
  std::function<void()> quit = default_quit;
  // The wall clock, ms since 1970.
  std::function<qint64()> now = default_now;

  static bool default_installer(const QString& archive, QString* error);
  static bool default_install_possible();
  static void default_quit();
  static qint64 default_now();
};

class UpdateService : public QObject {
  Q_OBJECT

 public:
  // The scheduler's tick, the first check after start_scheduler, the feed
  // and download inactivity limits and the installing watchdog, ms.
  static constexpr int kSchedulerIntervalMs = 3'600'000;
  static constexpr int kFirstCheckDelayMs = 10'000;
  static constexpr int kNetworkTimeoutMs = 15'000;
  static constexpr int kInstallingWatchdogMs = 120'000;
  // How long an automatic failure holds back maybe_check, ms.
  static constexpr qint64 kBackoffMs = 3'600'000;
  // How much of a download is written to the disk at a time.
  static constexpr qint64 kWritebackStep = 8 << 20;
  // The check periods of "settings/updates/interval", ms.
  static constexpr qint64 kDayMs = 86'400'000;
  static constexpr qint64 kWeekMs = 604'800'000;
  static constexpr qint64 kMonthMs = 2'592'000'000;
  // The persisted time of the last check (ms since 1970; 0 or absent:
  // never), in the application's own store outside "settings/".
  static constexpr char kLastCheckKey[] = "updates/lastCheckMs";
  // The property an inactivity abort leaves on its reply.
  static constexpr char kTimedOutProperty[] = "timedOutFromInactivity";

  enum class ArmBackoff { Yes = 0, No = 1 };

  using Config = UpdateServiceConfig;

  UpdateService();
  explicit UpdateService(Config config);
  ~UpdateService() override;

  // The program's one service, made on first use.
  static UpdateService& instance();

  // Starts automatic checking once; a second call does nothing.
  void start_scheduler();
  // The persisted time of the last check, 0 when never.
  qint64 last_check_ms() const;
  // Deletes the plain, non-hidden files of the cache folder: earlier
  // downloads and their signatures.
  void discard_cached_downloads();
  // The folder downloads go to: the per-user cache location + "updates".
  QString cache_dir() const;

  State state() const { return state_; }
  Trigger trigger() const { return trigger_; }
  QString latest_version() const { return latest_version_; }
  QString error_text() const { return error_text_; }
  // "glibc <minOs>" when the newest version needs a newer system; else "".
  QString required_system_text() const { return required_system_text_; }
  const Asset& asset() const { return asset_; }
  int last_percent() const { return last_percent_; }
  // The verified download; empty unless Ready (or Installing).
  QString ready_path() const { return ready_path_; }
  // Whether the service may install in place (Config::install_possible).
  bool install_possible() const;

 signals:
  void stateChanged(kiv_app::updates::State state);
  void progressChanged(int percent);
  void updateReady(const QString& version);

 public slots:
  // Ignored in Checking, Downloading, Ready and Installing.
  void check(kiv_app::updates::Trigger trigger);
  // Only in Available.
  void download();
  // Only in Ready: re-verifies the file, starts the installer, enters
  // Installing and asks the application to quit; true when the installer
  // was started.
  bool install_and_restart();
  // Ends a check or download; the state becomes Idle (not in Installing).
  void cancel();
  // The scheduler's tick: a check when automatic checks are on, nothing is
  // under way, no backoff holds and the period has passed.
  void maybe_check();
  // The watchdog: the program should have quit by now.
  void installing_timed_out();

 private:
  void set_state(State state);
  void fail(const QString& message, ArmBackoff arm);
  void remember_check_time();
  bool auto_enabled() const;
  void finish_check(QNetworkReply* reply);
  void enter_installing();
  void on_setting_changed(const QString& key);

  // The download (UpdateServiceDownload.cpp).
  QNetworkReply* get(const QUrl& url);
  void start_signature_download();
  bool write_chunk(const QByteArray& chunk);
  // Starts the disk writing what the sink holds once kWritebackStep more
  // bytes arrived.
  void start_writeback();
  // Writes `chunk` to `sink` unless that takes `written` past `limit` (none
  // below 1); a refusal or a short write ends the transfer in Failed.
  bool append_chunk(QSaveFile* sink, qint64& written, qint64 limit, const QByteArray& chunk);
  void finish_download(QNetworkReply* reply);
  void finish_signature(QNetworkReply* reply);
  bool verify_ready_file() const;
  void abort_transfer();
  void discard_sink();
  // Takes the reply out of service; false when it was not the current one.
  bool retire(QNetworkReply* reply);

  Config config_;
  std::unique_ptr<QNetworkAccessManager> network_;
  QTimer* scheduler_ = nullptr;
  QTimer* installing_watchdog_ = nullptr;
  QNetworkReply* current_reply_ = nullptr;
  std::unique_ptr<QSaveFile> sink_;            // the asset, until Ready
  std::unique_ptr<QSaveFile> signature_sink_;  // its signature, until Ready
  State state_ = State::Idle;
  Trigger trigger_ = Trigger::Manual;
  QString latest_version_;
  QString error_text_;
  QString required_system_text_;
  QString ready_path_;
  Asset asset_;
  Sha256 hash_;
  qint64 bytes_received_ = 0;
  qint64 written_back_ = 0;  // bytes handed to the disk's writeback
  qint64 signature_bytes_ = 0;
  int last_percent_ = 0;
  qint64 backoff_deadline_ms_ = 0;  // memory only; 0: none
};

// The build updates itself and the program's service is installing: its
// installer waits for the program to end.
bool installing();

}  // namespace kiv_app::updates

Q_DECLARE_METATYPE(kiv_app::updates::State)
Q_DECLARE_METATYPE(kiv_app::updates::Trigger)
