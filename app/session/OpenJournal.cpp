/*
 * Keeps two settings values: the path of the file being opened, and a JSON list of the files
 * blamed for a crash. An attempt writes the path before its file loads and has it removed
 * afterwards; a path still there at the next start is turned into a list entry by promote_pending,
 * and is_quarantined looks files up in that list. The small helpers that read, write or remove the
 * path do not lock, so their callers must hold marker_lock. Writes by mark_later and delayed
 * clears share a one-thread pool and so run in the order they were queued.
 */
#include "app/session/OpenJournal.h"

#include "editor/util/UnixTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace kiv_app::journal {

namespace {

constexpr QLatin1StringView kVersionMember{"v"};
constexpr QLatin1StringView kItemsMember{"items"};
constexpr QLatin1StringView kPathMember{"path"};
constexpr QLatin1StringView kSizeMember{"size"};
constexpr QLatin1StringView kMtimeMember{"mtime"};
constexpr QLatin1StringView kWhenMember{"when"};
constexpr QLatin1StringView kStrikesMember{"strikes"};
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

// The marker is read and written from this thread and the journal's own:
// a read and the write it decides on take turns with the other thread's.
std::mutex& marker_lock() {
  static std::mutex lock;
  return lock;
}

// Writes markers and clears held ones in order, one at a time.
QThreadPool& journal_thread() {
  // Made at the first use, which must come after the application object exists, since that object
  // owns and finally deletes the pool.
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool(QCoreApplication::instance());
    made->setMaxThreadCount(1);
    return made;
  }();
  return *pool;
}

QString pending() { return QSettings().value(kPendingOpenKey).toString(); }

void write_pending(const QString& path) {
  QSettings settings;
  settings.setValue(kPendingOpenKey, path);
  // Without the sync the path could still be only in memory when the process crashes, and the next
  // start would find nothing to blame.
  settings.sync();
}

void remove_pending() {
  QSettings settings;
  settings.remove(kPendingOpenKey);
  settings.sync();
}

void write_pending_unless_there(const QString& path) {
  const std::lock_guard hold(marker_lock());
  // An equal path is left alone, which spares the sync when mark_later has already written it.
  if (pending() != path) write_pending(path);
}

std::vector<editor::QuarantineEntry> entries_of(const QJsonArray& items) {
  std::vector<editor::QuarantineEntry> list;
  for (const QJsonValue& item : items) {
    const QJsonObject object = item.toObject();
    editor::QuarantineEntry entry;
    entry.path = object.value(kPathMember).toString().toStdString();
    // An item that is not an object, or whose path is not text, also ends up with an empty path
    // here and is skipped.
    if (entry.path.empty())
      continue;
    entry.size = object.value(kSizeMember).toInteger(0);
    entry.mtime = object.value(kMtimeMember).toInteger(0);
    entry.when = object.value(kWhenMember).toInteger(0);
    // A missing count reads as 1, because an entry stands for at least one crash.
    entry.strikes = object.value(kStrikesMember).toInt(1);
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace

OpenAttempt::OpenAttempt(const QString& path) : path(path) { write_pending_unless_there(path); }

OpenAttempt::~OpenAttempt() {
  if (!held)
    clear_pending(path);
}

// Needed after a nested open: attempt A writes "a", attempt B inside it writes "b" and clears it
// at its end. From then on a crash in A would go unblamed until this puts "a" back.
void OpenAttempt::rearm() { write_pending_unless_there(path); }

void hold(OpenAttempt& attempt) {
  attempt.held = true;
  // The path is copied because the attempt may be gone when the timer fires. If another file's
  // marker is in place by then, clear_pending leaves it alone.
  QTimer::singleShot(kHoldMs, QCoreApplication::instance(), [path = attempt.path] {
    journal_thread().start([path] { clear_pending(path); });
  });
}

void mark_later(const QString& path, QObject* context, std::function<void()> on_disk) {
  // Only carried through the journal's thread and tested in the queued call, so the object cannot
  // vanish between a test there and the callback.
  const QPointer<QObject> receiver(context);
  journal_thread().start([path, receiver, on_disk = std::move(on_disk)] {
    write_pending_unless_there(path);
    // Queued to the receiver's thread; dropped there when it is gone.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [receiver, on_disk] {
      if (receiver) on_disk();
    }, Qt::QueuedConnection);
  });
}

bool marks(const QString& path) {
  const std::lock_guard hold(marker_lock());
  return pending() == path;
}

void clear_pending(const QString& path) {
  const std::lock_guard hold(marker_lock());
  QSettings settings;
  // The contains test tells an absent marker from an empty one: both read as empty text, and an
  // empty `path` would otherwise match a marker that is not there.
  if (!settings.contains(kPendingOpenKey) || settings.value(kPendingOpenKey).toString() != path)
    return;
  settings.remove(kPendingOpenKey);
  settings.sync();
}

void clear_pending_on_quit() {
  // Held markers still waiting to be cleared are cleared here.
  journal_thread().waitForDone();
  const std::lock_guard hold(marker_lock());
  if (QSettings().contains(kPendingOpenKey))
    remove_pending();
}

QString promote_pending() {
  const std::lock_guard hold(marker_lock());
  const QString path = pending();
  if (path.isEmpty())
    return {};
  std::vector<editor::QuarantineEntry> list = load_list();
  editor::record_crash(list, identity_of(path), QDateTime::currentSecsSinceEpoch());
  // Saved before the marker is removed. A crash between the two steps leaves the marker, so the
  // file is counted again at the next start rather than forgotten. Neither load_list nor save_list
  // takes marker_lock, which is held here and is not recursive.
  save_list(list);
  remove_pending();
  return path;
}

bool is_quarantined(const QString& path) { return editor::is_quarantined(load_list(), identity_of(path)); }

bool forget(const QString& path) {
  std::vector<editor::QuarantineEntry> list = load_list();
  if (!editor::forget(list, identity_of(path)))
    return false;
  // Reached only when an entry was removed, so an unchanged list costs no write.
  save_list(list);
  return true;
}

std::vector<editor::QuarantineEntry> load_list() {
  const QByteArray bytes = QSettings().value(kQuarantineKey).toString().toUtf8();
  if (bytes.isEmpty())
    return {};
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) {
    qWarning("Quarantine record does not parse (%s); treating it as empty", qUtf8Printable(error.errorString()));
    return {};
  }
  if (!document.isObject()) {
    qWarning("Quarantine record is not an object; treating it as empty");
    return {};
  }
  const QJsonObject record = document.object();
  // A record without a version reads as 0 and is accepted like an older one.
  const int version = record.value(kVersionMember).toInt(0);
  if (version > kListVersion) {
    qWarning("Quarantine record is version %d, newer than %d; ignoring it", version, kListVersion);
    return {};
  }
  std::vector<editor::QuarantineEntry> list = entries_of(record.value(kItemsMember).toArray());
  if (list.size() > editor::kQuarantineCapacity) {
    // Newest first, with equal times in their stored order, then cut. With room for two, times 5,
    // 9 and 7 would leave 9 and 7. A list within the capacity keeps its stored order.
    std::stable_sort(list.begin(), list.end(),
                     [](const editor::QuarantineEntry& a, const editor::QuarantineEntry& b) { return a.when > b.when; });
    list.resize(editor::kQuarantineCapacity);
  }
  return list;
}

void save_list(const std::vector<editor::QuarantineEntry>& list) {
  QJsonArray items;
  for (const editor::QuarantineEntry& entry : list) {
    // A time such as 1,700,000,000,000,000,000 ns is beyond 2^53, where a double starts to round.
    // Stored as a 64-bit integer and read back with toInteger, it stays exact.
    items.append(QJsonObject{{kPathMember, QString::fromStdString(entry.path)},
                             {kSizeMember, qint64(entry.size)},
                             {kMtimeMember, qint64(entry.mtime)},
                             {kWhenMember, qint64(entry.when)},
                             {kStrikesMember, int(entry.strikes)}});
  }
  const QJsonObject record{{kVersionMember, kListVersion}, {kItemsMember, items}};
  QSettings settings;
  settings.setValue(kQuarantineKey, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
  settings.sync();
}

editor::FileIdentity identity_of(const QString& path) {
  const QFileInfo info(path);
  editor::FileIdentity identity;
  identity.path = info.absoluteFilePath().toStdString();
  if (!info.exists())
    return identity;
  identity.size = info.size();
  // Stored at millisecond precision, the precision the record has always had.
  const std::optional<std::int64_t> modified =
      editor::mtime_unix_ns(std::filesystem::path(QFile::encodeName(info.absoluteFilePath()).toStdString()));
  // Drops what is finer than a millisecond: 1,234,400,000 ns becomes 1,234 ms and is kept as
  // 1,234,000,000 ns.
  if (modified)
    identity.mtime = editor::unix_ns_to_ms(*modified) * kNanosecondsPerMillisecond;
  return identity;
}

}  // namespace kiv_app::journal
