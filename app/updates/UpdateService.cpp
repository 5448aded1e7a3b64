/*
 * Carries an update from feed check to installer hand-over as one state machine. A scheduler tick
 * or a caller starts a check, the parsed manifest leads to UpToDate, Available or Failed, and a
 * downloaded file is hashed again before the installer gets it and the application is asked to
 * quit. The trigger stored by a check stays in force through the download that follows, so
 * failures and setting changes can tell automatic work from manual. Automatic checks are held back
 * by a persisted check time, written once an outcome is settled, and by an in-memory backoff
 * deadline after failures.
 */
#include "app/updates/UpdateService.h"

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/Version.h"
#include "app/updates/ReleaseSignature.h"
#include "app/updates/UpdateInstaller.h"
#include "app/updates/UpdatePlatform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace kiv_app::updates {

namespace {

// Any value but "day" and "month", an empty or unknown one included, counts as a week.
qint64 period_ms(const QString& interval) {
  if (interval == u"day") return UpdateService::kDayMs;
  if (interval == u"month") return UpdateService::kMonthMs;
  return UpdateService::kWeekMs;
}

}  // namespace

bool UpdateServiceConfig::default_installer(const QString& archive, QString* error) {
  return launch_installer(archive, error);
}

bool UpdateServiceConfig::default_install_possible() { return can_install(); }

qint64 UpdateServiceConfig::default_now() { return QDateTime::currentMSecsSinceEpoch(); }

void UpdateServiceConfig::default_quit() {
  // Queued, so install_and_restart returns to its caller before the application starts to quit.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

UpdateService::UpdateService() : UpdateService(Config()) {}

UpdateService::UpdateService(Config config)
    : config_(std::move(config)), network_(std::make_unique<QNetworkAccessManager>()) {
  qRegisterMetaType<State>("kiv_app::updates::State");
  qRegisterMetaType<Trigger>("kiv_app::updates::Trigger");
  installing_watchdog_ = new QTimer(this);
  installing_watchdog_->setSingleShot(true);
  connect(installing_watchdog_, &QTimer::timeout, this, &UpdateService::installing_timed_out);
  connect(&SettingsStore::instance(), &SettingsStore::changed, this, &UpdateService::on_setting_changed);
}

UpdateService::~UpdateService() {
  // A reply still running would call back into a half-destroyed service.
  abort_transfer();
}

void UpdateService::start_scheduler() {
  if (scheduler_ != nullptr) return;
  scheduler_ = new QTimer(this);
  scheduler_->setInterval(kSchedulerIntervalMs);
  connect(scheduler_, &QTimer::timeout, this, &UpdateService::maybe_check);
  scheduler_->start();
  // The repeating timer first fires after an hour; this extra tick brings the first check after
  // ten seconds.
  QTimer::singleShot(kFirstCheckDelayMs, this, &UpdateService::maybe_check);
}

qint64 UpdateService::last_check_ms() const {
  return QSettings().value(QLatin1String(kLastCheckKey), 0).toLongLong();
}

QString UpdateService::cache_dir() const {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
}

void UpdateService::discard_cached_downloads() {
  QDir folder(cache_dir());
  for (const QString& name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot)) folder.remove(name);
}

bool UpdateService::install_possible() const { return config_.install_possible(); }

void UpdateService::set_state(State state) {
  if (state == state_) return;
  // Every way out of Installing stops the watchdog here, so it cannot fire into a later state.
  if (state_ == State::Installing) installing_watchdog_->stop();
  state_ = state;
  emit stateChanged(state);
}

void UpdateService::fail(const QString& message, ArmBackoff arm) {
  // Set before the state changes, so a slot on stateChanged already reads the new text.
  error_text_ = message;
  // An automatic failure at 10:00 holds ticks back until 11:00; a manual one leaves an existing
  // deadline as it is.
  if (arm == ArmBackoff::Yes && trigger_ == Trigger::Automatic) backoff_deadline_ms_ = config_.now() + kBackoffMs;
  set_state(State::Failed);
}

void UpdateService::remember_check_time() { QSettings().setValue(QLatin1String(kLastCheckKey), config_.now()); }

bool UpdateService::auto_enabled() const { return SettingsStore::instance().value(settings::kUpdatesAuto).toBool(); }

void UpdateService::on_setting_changed(const QString& key) {
  // Switching automatic updates off stops only a download that an automatic check began; one the
  // user asked for goes on.
  if (key == settings::kUpdatesAuto && state_ == State::Downloading && trigger_ == Trigger::Automatic &&
      !auto_enabled())
    cancel();
}

void UpdateService::maybe_check() {
  if (!auto_enabled()) return;
  // Available and Failed pass, so a later tick can look again. Installing passes too, but check()
  // turns it away.
  if (state_ == State::Checking || state_ == State::Downloading || state_ == State::Ready) return;
  const qint64 now = config_.now();
  // A deadline further off than one backoff comes from a clock turned back.
  if (now < backoff_deadline_ms_ && backoff_deadline_ms_ - now <= kBackoffMs) return;
  const qint64 period = period_ms(SettingsStore::instance().value(settings::kUpdatesInterval).toString());
  const qint64 last = last_check_ms();
  // With a weekly period a check is due once 604,800,000 ms have passed. A time below 1 means
  // never checked and one in the future means the clock was turned back; both check at once.
  if (last < 1 || last > now || now - last >= period) check(Trigger::Automatic);
}

void UpdateService::check(Trigger trigger) {
  if (state_ == State::Checking || state_ == State::Downloading || state_ == State::Ready ||
      state_ == State::Installing)
    return;
  trigger_ = trigger;
  error_text_.clear();
  required_system_text_.clear();
  set_state(State::Checking);
  // The feed has 15 s in total, unlike the downloads in get(), whose timer restarts whenever data
  // arrives.
  QNetworkReply* reply = network_->get(feed_request(config_.feed));
  current_reply_ = reply;
  // Bound to the reply, so it dies with it.
  QTimer::singleShot(kNetworkTimeoutMs, reply, [reply] {
    // An aborted reply still emits finished, so a timeout reaches finish_check as an ordinary
    // network error.
    if (reply->isRunning()) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { finish_check(reply); });
}

// Callers are inside the reply's own finished signal, so it is deleted later, not at once. A false
// result tells them to leave the service's state alone.
bool UpdateService::retire(QNetworkReply* reply) {
  reply->deleteLater();
  if (reply != current_reply_) return false;
  current_reply_ = nullptr;
  return true;
}

void UpdateService::finish_check(QNetworkReply* reply) {
  if (!retire(reply)) return;
  if (reply->error() != QNetworkReply::NoError) {
    fail(tr("Could not reach the update server (%1). Check your Internet connection and try again later.")
             .arg(reply->errorString()),
         ArmBackoff::Yes);
    return;
  }
  QString parse_error;
  const std::optional<Manifest> manifest = parse_manifest(reply->readAll(), &parse_error);
  if (!manifest) {
    fail(tr("Could not read the update list (%1). Try checking for updates later.").arg(parse_error),
         ArmBackoff::Yes);
    return;
  }
  // The shared ending for every outcome with nothing to install. It counts as a completed check,
  // so the next automatic one waits a full period.
  const auto up_to_date = [this, &manifest](const QString& required_system) {
    backoff_deadline_ms_ = 0;
    latest_version_ = manifest->version;
    remember_check_time();
    required_system_text_ = required_system;
    set_state(State::UpToDate);
  };
  if (compare_versions(manifest->version, QString::fromLatin1(kApplicationVersion)) < 1) return up_to_date({});
  // A newer release without a file for this platform is reported as up to date, though
  // latest_version_ still names it.
  const Asset* asset = manifest->asset_for(current_platform_id());
  if (asset == nullptr) return up_to_date({});
  // This platform's system version is the C library's.
  if (!os_meets_minimum(asset->minOs, running_system_version()))
    return up_to_date(QStringLiteral("glibc ") + asset->minOs);
  // An https feed cannot point the download at an http address. The signature's address is built
  // from the same URL and so shares its scheme.
  if (QUrl(asset->url).scheme() != config_.feed.scheme()) {
    fail(tr("Could not verify the update's authenticity, download cancelled. Try checking for updates later."),
         ArmBackoff::Yes);
    return;
  }
  backoff_deadline_ms_ = 0;
  latest_version_ = manifest->version;
  // Copied because the manifest ends with this call, while the download and the later
  // re-verification still need the size, hash and address.
  asset_ = *asset;
  set_state(State::Available);
  // An automatic download leaves the check time unwritten until it is ready or cancelled, so a
  // failed one is tried again after the backoff and not a whole period later.
  if (install_possible() && auto_enabled() && trigger_ == Trigger::Automatic)
    download();
  else
    remember_check_time();
}

void UpdateService::cancel() {
  // The installer runs already; only the watchdog ends this state.
  if (state_ == State::Installing) return;
  // Without this the next tick would find the check still due and begin the cancelled download
  // again.
  if (state_ == State::Downloading) remember_check_time();
  abort_transfer();
  set_state(State::Idle);
}

bool UpdateService::install_and_restart() {
  if (state_ != State::Ready || ready_path_.isEmpty()) return false;
  // The file may have lain in the cache for long since it was downloaded, so its size and hash are
  // checked again right before use.
  if (!verify_ready_file()) {
    QFile::remove(ready_path_);
    QFile::remove(signature_path_for(ready_path_));
    ready_path_.clear();
    error_text_ = tr("Could not verify the update's authenticity, the file was deleted. Download the update again.");
    set_state(State::Failed);
    return false;
  }
  QString message;
  if (!config_.installer(ready_path_, &message)) {
    // A refusal without a message keeps the state Ready, so the caller can try again.
    if (!message.isEmpty()) {
      error_text_ = message;
      set_state(State::Failed);
    }
    return false;
  }
  enter_installing();
  config_.quit();
  return true;
}

void UpdateService::enter_installing() {
  set_state(State::Installing);
  // Started after the state change. If the application has not quit after 120 s,
  // installing_timed_out turns the state into Failed.
  installing_watchdog_->start(kInstallingWatchdogMs);
}

void UpdateService::installing_timed_out() {
  if (state_ != State::Installing) return;
  error_text_ = tr("Installation did not finish with the application closing as expected. The installer may have "
                   "hit an error or may still be running in the background. Check the version (Help → About) and, "
                   "if the update was not applied, try installing it again.");
  set_state(State::Failed);
}

// The platform test comes first, so a build without updates never creates the service just to
// answer this.
bool installing() { return updates_supported() && UpdateService::instance().state() == State::Installing; }

}  // namespace kiv_app::updates
