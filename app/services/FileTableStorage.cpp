// Table files: where each root's table is stored, reading and writing them,
// forgetting a project folder's files, and the free roots' tables.
//
// A project's ".kiv" folder can arrive with a cloned repository and its file
// names are predictable hashes, so anything standing there may be a link of
// someone else's choosing: a delete or a write never goes through one.
#include "app/services/FileTableService.h"

#include "app/services/FileTableConstants.h"
#include "app/services/VerdictCarry.h"
#include "editor/cidx/IndexFolder.h"
#include "editor/util/Fnv1a.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kiv_app {
namespace {

namespace fs = std::filesystem;

QString from_view(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The file-name stem of a key: FNV-1a 64 with the published basis over its
// UTF-8 bytes, as 16 lower-case hexadecimal digits.
QString hash_hex(const QString& key) {
  const QByteArray bytes = key.toUtf8();
  const std::uint64_t hash =
      editor::fnv1a64(std::string_view(bytes.constData(), std::size_t(bytes.size())), editor::kFnvPublishedBasis);
  return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

// The folder that holds a project root's files: the one holding its project file.
QString kiv_dir_of(const FileTableService::Root& root) { return QFileInfo(root.project_file).absolutePath(); }

const QStringList& table_file_patterns() {
  static const QStringList patterns{from_view(file_tables::kTableFilePattern)};
  return patterns;
}

QFileInfoList free_table_files() {
  return QDir(FileTableService::free_tables_dir())
      .entryInfoList(table_file_patterns(), QDir::Files | QDir::Hidden);
}

bool is_link(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::symlink;
}

// Appends `bytes` to `file`, creating it; never through a link.
bool append_no_follow(const QString& file, const QByteArray& bytes) {
  const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                        0666);
  if (fd < 0)
    return false;
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t got = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    written += got;
  }
  const bool closed = ::close(fd) == 0;
  return closed && written == bytes.size();
}

}  // namespace

QString FileTableService::table_key_for(const Root& root) {
  if (root.project_file.isEmpty())
    return QDir::cleanPath(root.path);
  const QString project_folder = QFileInfo(kiv_dir_of(root)).absolutePath();
  return QDir::cleanPath(QDir(project_folder).relativeFilePath(root.path));
}

QString FileTableService::table_file_for(const Root& root) {
  const QString folder = root.project_file.isEmpty() ? free_tables_dir() : kiv_dir_of(root);
  return folder + QLatin1Char('/') + hash_hex(table_key_for(root)) + from_view(file_tables::kTableFileSuffix);
}

QString FileTableService::index_dir_for(const Root& root) {
  if (root.project_file.isEmpty())
    return {};
  return kiv_dir_of(root) + QLatin1Char('/') + hash_hex(table_key_for(root)) + from_view(file_tables::kIndexDirSuffix);
}

QString FileTableService::free_tables_dir() {
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/') +
         from_view(file_tables::kFreeTablesDirName);
}

qint64 FileTableService::free_tables_size() {
  qint64 total = 0;
  for (const QFileInfo& file : free_table_files())
    total += file.size();
  return total;
}

void FileTableService::clear_free_tables() {
  for (const QFileInfo& file : free_table_files())
    QFile::remove(file.filePath());
}

void FileTableService::sweep_free_tables(const QDateTime& now) {
  const QDateTime oldest = now.addSecs(-std::chrono::duration_cast<std::chrono::seconds>(file_tables::kFreeTableMaxAge).count());
  for (const QFileInfo& file : free_table_files()) {
    if (file.lastModified() < oldest)
      QFile::remove(file.filePath());
  }
}

bool FileTableService::ensure_kiv_gitignore(const QString& kiv_dir) {
  const QString path = kiv_dir + QStringLiteral("/.gitignore");
  QByteArray content;
  QFile file(path);
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly))
      return false;
    content = file.readAll();
    file.close();
  }
  QSet<QByteArray> present;
  for (const QByteArray& line : content.split('\n'))
    present.insert(line.trimmed());
  QByteArray missing;
  for (std::string_view entry : file_tables::kKivGitignoreEntries) {
    const QByteArray line(entry.data(), qsizetype(entry.size()));
    if (!present.contains(line))
      missing += line + '\n';
  }
  if (missing.isEmpty())
    return true;
  if (!content.isEmpty() && !content.endsWith('\n'))
    missing.prepend('\n');
  return append_no_follow(path, missing);
}

void FileTableService::load(const Job& job) {
  Root root;
  std::shared_ptr<const editor::RootRules> rules;
  {
    std::lock_guard lock(mutex_);
    const State* state = state_for_locked(job);
    if (!state || state->table)
      return;
    root = state->root;
    rules = rules_of(root);
  }
  // Watching first: a change made while the table is read is still seen.
  start_watch(job);

  const QString file = table_file_for(root);
  const QByteArray key = table_key_for(root).toUtf8();
  std::optional<editor::FileTable> loaded =
      editor::load_file_table(fs_path(file), std::string_view(key.constData(), std::size_t(key.size())),
                              rules->fingerprint, fs_path(root.path));
  if (!loaded)
    return;
  // A table still in use escapes the sweep of old free tables.
  QFile touched(file);
  if (touched.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
    touched.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);

  auto table = std::make_shared<const editor::FileTable>(std::move(*loaded));
  std::lock_guard lock(mutex_);
  State* state = state_for_locked(job);
  if (!state || state->table)
    return;
  state->table = std::move(table);
  state->rebuilding = false;
}

void FileTableService::save(const Job& job) {
  if (cancel_)
    return;
  fold_overlay(job.root, job.generation);

  Root root;
  std::shared_ptr<const editor::FileTable> table;
  std::uint64_t stamp = 0;
  std::uint64_t learned = 0;
  {
    std::lock_guard lock(mutex_);
    const State* state = state_for_locked(job);
    if (!state || !state->table)
      return;
    root = state->root;
    table = state->table;
    stamp = rules_of(root)->fingerprint;
    learned = table->verdicts_learned();
    // A reconcile's save always writes; a Save job only when something is new.
    if (job.kind == JobKind::Save && learned == state->saved_learned && !state->dirty)
      return;
  }
  if (!save_table(root, *table, stamp)) {
    QMetaObject::invokeMethod(this, [this, path = job.root] { report_failed_save(path); }, Qt::QueuedConnection);
    return;
  }
  std::lock_guard lock(mutex_);
  const auto it = states_.find(job.root);
  if (it == states_.end() || it->table != table)
    return;
  it->saved_learned = learned;
  if (!it->overlay)
    it->dirty = false;
}

void FileTableService::report_failed_save(const QString& root) {
  if (failed_saves_.contains(root))
    return;
  failed_saves_.insert(root);
  emit saveFailed(root);
}

bool FileTableService::save_table(const Root& root, const editor::FileTable& table, std::uint64_t stamp) {
  const QString file = table_file_for(root);
  const QString folder = QFileInfo(file).absolutePath();
  if (!QDir().mkpath(folder))
    return false;
  const bool in_project = !root.project_file.isEmpty();
  if (in_project) {
    if (!ensure_kiv_gitignore(folder))
      return false;
    // The core's writer saves through a link; this file is ours alone.
    std::error_code error;
    if (is_link(fs_path(file)) && (!fs::remove(fs_path(file), error) || error))
      return false;
  }
  const QByteArray key = table_key_for(root).toUtf8();
  const bool saved =
      editor::save_file_table(table, std::string_view(key.constData(), std::size_t(key.size())), stamp, fs_path(file));
  if (saved && !in_project)
    sweep_free_tables(QDateTime::currentDateTime());
  return saved;
}

void FileTableService::save_released(const Job& job) { save_owed(*job.released); }

bool FileTableService::save_owed(const Released& record) {
  const Root& root = record.root;
  // A removed project is not brought back by a late save.
  if (!root.project_file.isEmpty() && !QFileInfo(QFileInfo(table_file_for(root)).absolutePath()).isDir())
    return false;
  if (!record.verdicts_only)
    return save_table(root, *record.table, record.stamp);

  // Only what the record learned goes into the stored table; a table that
  // gains nothing is not rewritten.
  const QByteArray key = table_key_for(root).toUtf8();
  std::optional<editor::FileTable> stored =
      editor::load_file_table(fs_path(table_file_for(root)), std::string_view(key.constData(), std::size_t(key.size())),
                              record.stamp, fs_path(root.path));
  if (!stored)
    return false;
  const auto target = std::make_shared<const editor::FileTable>(std::move(*stored));
  if (carry_verdicts({record.table, record.overlay}, {target, nullptr}) == 0)
    return true;
  return save_table(root, *target, record.stamp);
}

void FileTableService::remove_forgotten(const QString& path) {
  if (!path.endsWith(from_view(file_tables::kIndexDirSuffix))) {
    QFile::remove(path);
    return;
  }
  std::function<void(const QString&)> hook;
  {
    std::lock_guard lock(mutex_);
    hook = forget_index_hook_;
  }
  if (hook)
    hook(path);
  else
    remove_index_dir(path);
}

void FileTableService::remove_index_dir(const QString& folder) {
  // Only a real folder is emptied, and remove_all never enters the links
  // inside it.
  const fs::path path = fs_path(folder);
  std::error_code error;
  if (is_link(path))
    fs::remove(path, error);
  else if (editor::cidx::is_real_folder(path))
    fs::remove_all(path, error);
}

void FileTableService::forget_project_folder(const QString& project_file, const QString& folder) {
  const Root root{folder, project_file, nullptr};
  const QString paths[] = {table_file_for(root), index_dir_for(root)};
  bool queued = false;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      for (const QString& path : paths)
        jobs_.push_back(Job{JobKind::RemoveForgotten, path, 0, nullptr});
      queued = true;
    }
  }
  if (queued) {
    wake_worker();
    return;
  }
  // Without a worker any more, forgetting happens now.
  for (const QString& path : paths)
    remove_forgotten(path);
}

void FileTableService::set_forget_index_hook(std::function<void(const QString&)> hook) {
  std::lock_guard lock(mutex_);
  forget_index_hook_ = std::move(hook);
}

}  // namespace kiv_app
