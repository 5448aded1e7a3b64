// The download half of the update service: the asset, hashed and counted as
// it arrives, then its detached signature; both stay in atomic-save files
// until everything checked out, so nothing partial ever carries a final name.
#include "app/updates/ReleaseSignature.h"
#include "app/updates/UpdateService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTimer>

#include <fcntl.h>

namespace kiv_app::updates {

namespace {

QString too_large_text() {
  return UpdateService::tr("The downloaded file turned out to be larger than expected, download stopped. Try again later.");
}

QString write_failed_text() {
  return UpdateService::tr("Could not write the update to disk. Check that there is enough free space.");
}

QString did_not_finish_text(QNetworkReply* reply) {
  // An abort alone reads like any cancelled request; the property left by the inactivity timer is
  // what tells a stall apart.
  if (reply->property(UpdateService::kTimedOutProperty).toBool())
    return UpdateService::tr("The download stalled and was stopped. Check your Internet connection and try again.");
  return UpdateService::tr("The download did not finish (%1). Check your Internet connection and try again.")
      .arg(reply->errorString());
}

QString wrong_size_text() { return UpdateService::tr("The downloaded file has the wrong size. Try downloading it again."); }

}  // namespace

void UpdateService::download() {
  if (state_ != State::Available) return;
  if (asset_.url.isEmpty()) {
    fail(tr("Could not start the download: the update details do not include a file address. Check for updates again."),
         ArmBackoff::Yes);
    return;
  }
  const QString folder = cache_dir();
  if (!QDir().mkpath(folder)) {
    // Local disk trouble sets the state directly instead of through fail(), so it arms no backoff.
    error_text_ = tr("Could not create the download folder. Check the free disk space and permissions.");
    set_state(State::Failed);
    return;
  }
  discard_cached_downloads();
  // The file it named may just have been deleted with the other cached downloads.
  ready_path_.clear();
  // Only the last part of the manifest's file name is used: "a/b.zip" becomes "b.zip" directly in
  // the cache folder.
  const QString path = folder + u'/' + QFileInfo(asset_.file).fileName();
  sink_ = std::make_unique<QSaveFile>(path);
  signature_sink_ = std::make_unique<QSaveFile>(signature_path_for(path));
  // Both files are opened before any request, so an unwritable folder fails without network
  // traffic.
  if (!sink_->open(QIODevice::WriteOnly) || !signature_sink_->open(QIODevice::WriteOnly)) {
    discard_sink();
    error_text_ = tr("Could not write the file to the download folder. Check the free disk space and permissions.");
    set_state(State::Failed);
    return;
  }
  // The hash and counters restart before Downloading is announced, so slots never see the previous
  // download's progress.
  hash_.reset();
  bytes_received_ = 0;
  written_back_ = 0;
  signature_bytes_ = 0;
  last_percent_ = 0;
  set_state(State::Downloading);
  QNetworkReply* reply = get(QUrl(asset_.url));
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    if (reply == current_reply_ && sink_) write_chunk(reply->readAll());
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { finish_download(reply); });
}

QNetworkReply* UpdateService::get(const QUrl& url) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, user_agent());
  QNetworkReply* reply = network_->get(request);
  current_reply_ = reply;
  // A child of the reply, so the timer goes when the reply does.
  auto* inactivity = new QTimer(reply);
  inactivity->setSingleShot(true);
  connect(inactivity, &QTimer::timeout, reply, [reply] {
    if (!reply->isRunning()) return;
    // Set before the abort, because aborting emits finished and finish_download reads the property
    // there.
    reply->setProperty(kTimedOutProperty, true);
    reply->abort();
  });
  // Each arrival of data restarts the 15 s, so a slow download may take any time as long as it
  // keeps moving. The start below covers the wait for the first bytes.
  connect(reply, &QNetworkReply::readyRead, inactivity, [inactivity] { inactivity->start(kNetworkTimeoutMs); });
  inactivity->start(kNetworkTimeoutMs);
  return reply;
}

bool UpdateService::append_chunk(QSaveFile* sink, qint64& written, qint64 limit, const QByteArray& chunk) {
  if (chunk.isEmpty()) return true;
  // Tested before writing: with a limit of 1000 and 900 bytes written, a chunk of 200 is refused
  // whole.
  if (limit >= 1 && written + chunk.size() > limit) {
    abort_transfer();
    fail(too_large_text(), ArmBackoff::Yes);
    return false;
  }
  if (sink == nullptr || sink->write(chunk) != chunk.size()) {
    // This destroys the file `sink` points to, so the pointer must not be used afterwards.
    abort_transfer();
    error_text_ = write_failed_text();
    set_state(State::Failed);
    return false;
  }
  written += chunk.size();
  return true;
}

bool UpdateService::write_chunk(const QByteArray& chunk) {
  if (!append_chunk(sink_.get(), bytes_received_, asset_.size, chunk)) return false;
  // Hashed only once the write succeeded, so the hash covers exactly the bytes in the file.
  hash_.add(chunk);
  start_writeback();
  // Rounded down, so 100 appears only when all bytes are in: 5 of 8 bytes give 62. A size below 1
  // gives 0 and avoids a division by zero.
  const int percent = asset_.size < 1 ? 0 : int(bytes_received_ * 100 / asset_.size);
  if (percent != last_percent_) {
    last_percent_ = percent;
    emit progressChanged(percent);
  }
  return true;
}

// The flush must come first, since the kernel can only write back what Qt's buffer has handed
// over. Once 8,400,000 bytes have arrived, past the step of 8,388,608, the range from 0 to
// 8,400,000 is submitted and the next one starts there. The call's result is ignored because this
// only shortens the later wait.
void UpdateService::start_writeback() {
  // The commit waits, on the GUI thread, until the disk holds the whole
  // file; handing it the written part as the download goes leaves that wait
  // at most one step instead of the whole update.
  if (bytes_received_ - written_back_ < kWritebackStep || !sink_->flush()) return;
  ::sync_file_range(sink_->handle(), written_back_, bytes_received_ - written_back_, SYNC_FILE_RANGE_WRITE);
  written_back_ = bytes_received_;
}

void UpdateService::finish_download(QNetworkReply* reply) {
  if (!retire(reply)) return;
  if (reply->error() != QNetworkReply::NoError) {
    discard_sink();
    fail(did_not_finish_text(reply), ArmBackoff::Yes);
    return;
  }
  // Takes in what arrived after the last readyRead. The sink is tested as well because a slot on
  // progressChanged may have cancelled the download meanwhile.
  if (!write_chunk(reply->readAll()) || !sink_) return;
  if (bytes_received_ != asset_.size ||
      hash_.hex().compare(asset_.sha256, Qt::CaseInsensitive) != 0) {
    const bool size_differs = bytes_received_ != asset_.size;
    discard_sink();
    fail(size_differs ? wrong_size_text()
                      : tr("The downloaded update failed its integrity check. Try downloading it again."),
         ArmBackoff::Yes);
    return;
  }
  // The asset stays uncommitted in its sink while the signature is fetched.
  start_signature_download();
}

void UpdateService::start_signature_download() {
  // The installer refuses an archive without this signature; Ready only
  // follows once both files are in place.
  QNetworkReply* reply = get(QUrl(asset_.url + QStringLiteral(".sig")));
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    // The size limit stops a longer answer as it arrives; a shorter one is caught in
    // finish_signature.
    if (reply == current_reply_ && signature_sink_)
      append_chunk(signature_sink_.get(), signature_bytes_, qint64(kSignatureSize), reply->readAll());
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { finish_signature(reply); });
}

void UpdateService::finish_signature(QNetworkReply* reply) {
  if (!retire(reply)) return;
  if (reply->error() != QNetworkReply::NoError) {
    discard_sink();
    fail(did_not_finish_text(reply), ArmBackoff::Yes);
    return;
  }
  if (!append_chunk(signature_sink_.get(), signature_bytes_, qint64(kSignatureSize), reply->readAll()) ||
      !signature_sink_)
    return;
  if (signature_bytes_ != qint64(kSignatureSize)) {
    discard_sink();
    fail(wrong_size_text(), ArmBackoff::Yes);
    return;
  }
  // Read now, because discard_sink destroys the object that knows the name.
  const QString path = sink_->fileName();
  // If the first commit fails, the second is not tried. If the second fails, the asset already has
  // its final name, which is why both paths are removed below.
  const bool committed = sink_->commit() && signature_sink_->commit();
  discard_sink();
  if (!committed) {
    QFile::remove(path);
    QFile::remove(signature_path_for(path));
    fail(tr("Could not finish writing the update. Check the free disk space and try again."), ArmBackoff::No);
    return;
  }
  // The path is in place before Ready is announced, since install_and_restart refuses an empty
  // one.
  ready_path_ = path;
  remember_check_time();
  last_percent_ = 100;
  emit progressChanged(100);
  set_state(State::Ready);
  emit updateReady(latest_version_);
}

bool UpdateService::verify_ready_file() const {
  QFile file(ready_path_);
  // The size comparison spares hashing a file that cannot match; a missing or unreadable file also
  // gives false.
  if (!file.open(QIODevice::ReadOnly) || file.size() != asset_.size) return false;
  Sha256 hash;
  return hash.add(file) && hash.hex().compare(asset_.sha256, Qt::CaseInsensitive) == 0;
}

void UpdateService::abort_transfer() {
  // The pointer is cleared before the abort, so the finished signal that the abort emits finds no
  // current reply and retire() ignores it.
  if (QNetworkReply* reply = std::exchange(current_reply_, nullptr)) reply->abort();
  discard_sink();
}

void UpdateService::discard_sink() {
  // Destroying a save file that was not committed drops its temporary data and leaves nothing
  // under the final name.
  sink_.reset();
  signature_sink_.reset();
}

}  // namespace kiv_app::updates
