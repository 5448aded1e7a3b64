/*
 * Gives a document path one file in the cache folder and moves its line index in and out of that
 * file. A load checks the file against the caller's key, deletes it when it does not fit, and
 * otherwise renews its modification time, by which trimming judges the last use. Both ways of
 * storing end in write_and_trim, so the folder is measured again after a successful write. The
 * naming function is the one piece of shared state, held in an atomic because loads and stores may
 * run on different threads.
 */
#include "app/services/SidecarStore.h"

#include "app/io/AtomicFile.h"
#include "app/io/FsPath.h"

#include "editor/io/MappedFile.h"
#include "editor/text/MappingFaultGuard.h"
#include "editor/util/Fnv1a.h"
#include "editor/util/UnixTime.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>

namespace kiv_app {

namespace {

std::atomic<SidecarStore::FileNamer> file_namer{nullptr};

QString hashed_name(const QString& absolute_path) {
  const QByteArray utf8 = absolute_path.toUtf8();
  return QString::number(editor::fnv1a64(std::string_view(utf8.constData(), utf8.size())), 16);
}

// Made absolute first, so "a.txt" opened from /x and "/x/a.txt" share one sidecar. Links are not
// resolved: a link and its target get one each.
QString sidecar_file_for(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // Read once, so the test and the call below see the same function even when another thread
  // changes it in between.
  const SidecarStore::FileNamer namer = file_namer.load();
  const QString name = namer ? namer(absolute) : hashed_name(absolute);
  return SidecarStore::cache_dir() + QLatin1Char('/') + name + SidecarStore::kSuffix;
}

// The sidecars of `folder`, newest first.
QFileInfoList sidecar_files(const QString& folder) {
  return QDir(folder).entryInfoList({QLatin1Char('*') + SidecarStore::kSuffix}, QDir::Files, QDir::Time);
}

// Walks the newest-first list from its back. With a budget of 256 and files of 120, 100 and 80,
// newest first, the total is 300: the 80 goes, 220 remains and the loop stops.
void evict_to_budget(const QString& folder, qint64 budget) {
  const QFileInfoList files = sidecar_files(folder);
  qint64 total = 0;
  for (const QFileInfo& file : files)
    total += file.size();
  for (auto oldest = files.crbegin(); oldest != files.crend() && total > budget; ++oldest) {
    // A file that could not be removed still counts, so the loop goes on to the next newer one.
    if (QFile::remove(oldest->absoluteFilePath()))
      total -= oldest->size();
  }
}

// Any thread: the folder comes from the file's path, not from the
// application's settings.
void write_and_trim(const QString& file, const std::string& bytes) {
  if (write_file_atomically(file, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))))
    evict_to_budget(QFileInfo(file).path(), SidecarStore::kBudgetBytes);
}

}  // namespace

QString SidecarStore::cache_dir() {
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/') + kFolderName;
  QDir().mkpath(folder);
  return folder;
}

editor::SidecarKey SidecarStore::identity_for(const QString& path, const char* bytes, std::uint64_t size) {
  const auto modified = editor::mtime_unix_ns(to_fs_path(path));
  const std::int64_t mtime_ms = modified ? editor::unix_ns_to_ms(*modified) : 0;
  // A time before 1970 is negative and wraps to a large unsigned number; that does no harm, since
  // the key is only compared for equality.
  return editor::make_sidecar_key(bytes, size, static_cast<std::uint64_t>(mtime_ms));
}

std::optional<editor::BufferLineIndex> SidecarStore::try_load(const QString& path, const editor::SidecarKey& key) {
  const QString file_path = sidecar_file_for(path);
  // Declared outside the block so that the mapping ends before the file is deleted or reopened
  // below; Windows refuses to delete a file that is still mapped.
  std::optional<editor::BufferLineIndex> index;
  {
    // Mapped rather than read: no second copy of a sidecar that may be a
    // hundred megabytes. A file cut short under the mapping reads as zero
    // bytes, which the checksum rejects.
    const std::optional<editor::MappedFile> mapped = editor::MappedFile::open(to_fs_path(file_path));
    if (!mapped)
      return std::nullopt;
    // Declared after the mapping, so it is destroyed first, while the memory it covers is still
    // mapped.
    const editor::MappingFaultGuard guard(mapped->data(), mapped->size());
    index = editor::deserialize_index(mapped->view(), key);
  }
  if (!index) {
    QFile::remove(file_path);
    return std::nullopt;
  }
  // The modification time is the last use, which trimming goes by.
  QFile file(file_path);
  // When the file cannot be opened the index is still returned; the sidecar merely keeps its older
  // place in the trimming order.
  if (file.open(QIODevice::ReadWrite))
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
  return index;
}

void SidecarStore::store(const QString& path, const editor::SidecarKey& key, const editor::BufferLineIndex& index) {
  if (const std::optional<editor::OriginalNewlines> newlines = index.share_original())
    write_and_trim(sidecar_file_for(path), editor::serialize_index(*newlines, key));
}

void SidecarStore::store_async(const QString& path, const editor::SidecarKey& key, editor::OriginalNewlines newlines) {
  // The capture list is evaluated on the calling thread, so the cache folder is found and created
  // before the task is queued. The task owns its copies and needs nothing of the caller's
  // afterwards.
  QThreadPool::globalInstance()->start([file = sidecar_file_for(path), key, newlines = std::move(newlines)] {
    write_and_trim(file, editor::serialize_index(newlines, key));
  });
}

void SidecarStore::enforce_budget() { evict_to_budget(cache_dir(), kBudgetBytes); }

void SidecarStore::clear_all() {
  // Works on one listing: a sidecar stored under a new name during the pass stays.
  for (const QFileInfo& file : sidecar_files(cache_dir()))
    QFile::remove(file.absoluteFilePath());
}

void SidecarStore::set_file_namer(FileNamer namer) { file_namer.store(namer); }

}  // namespace kiv_app
