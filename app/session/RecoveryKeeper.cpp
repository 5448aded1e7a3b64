/*
 * Writes the unsaved content of watched tabs to recovery files after a pause in editing and
 * removes those files once a tab is clean. Each change restarts the tab's timer; its timeout
 * captures the content on this object's thread and queues the write on a one-thread pool, where
 * writes and removals run in the order queued. The queued tasks share the RecoveryFiles object,
 * not the entry, which may be erased before they run, and its lock guards the list of written
 * files and the current one. flush and adopt drain the pool before they touch that state.
 */
#include "app/session/RecoveryKeeper.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

#include "app/io/FsPath.h"
#include "app/session/RecoveryStore.h"
#include "app/tabs/DocumentTab.h"

namespace kiv_app {

namespace {

// `except` spares the file just written, which is often in the old list too because a tab keeps
// its target.
void remove_files(const QStringList& paths, const QString& except = {}) {
  for (const QString& path : paths) {
    if (path != except) QFile::remove(path);
  }
}

}  // namespace

RecoveryKeeper::RecoveryKeeper(OwnerFunction owner_of, KeepsFunction keeps, QObject* parent)
    : QObject(parent), owner_of(std::move(owner_of)), keeps(std::move(keeps)) {
  // More threads would let a removal overtake an earlier write, and the late write would leave a
  // file behind for a clean tab.
  pool.setMaxThreadCount(1);
}

RecoveryKeeper::~RecoveryKeeper() {
  pool.waitForDone();
  for (const Entry& entry : std::as_const(entries)) recovery_store::unmark_live(entry.recovery_id);
}

void RecoveryKeeper::watch(DocumentTab* tab) {
  if (tab == nullptr || entries.contains(tab)) return;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setInterval(kPauseMs);
  // Target and owner start empty; resolve_target fills them at the first write.
  entries.insert(tab, Entry{tab->recovery_id, {}, {}, timer, std::make_shared<RecoveryFiles>()});
  recovery_store::mark_live(tab->recovery_id);

  connect(timer, &QTimer::timeout, this, [this, tab] { on_pause(tab); });
  connect(tab, &DocumentTab::contentChanged, timer, qOverload<>(&QTimer::start));
  // Every change of the content comes with contentChanged, so the pause
  // needs nothing from the flag turning dirty.
  connect(tab, &DocumentTab::dirtyChanged, timer, [this, tab, timer](bool dirty) {
    if (dirty) return;
    // Clean again (undone to the saved text, saved): the record goes now.
    timer->stop();
    // Takes the same way as a timeout, so the files go only when the capture itself reports the
    // tab clean.
    on_pause(tab);
  });
  // By now only the QObject part of the tab is left, so the pointer serves as a key and nothing
  // more. The recovery files stay on disk.
  connect(tab, &QObject::destroyed, this, [this, tab] { forget(tab); });
}

void RecoveryKeeper::adopt(DocumentTab* tab, const QString& file) {
  if (tab == nullptr) return;
  watch(tab);
  Entry& entry = entries[tab];
  // A tab that was watched earlier may carry another id now, so the live mark moves from the old
  // id to the new one.
  if (entry.recovery_id != tab->recovery_id) {
    recovery_store::unmark_live(entry.recovery_id);
    entry.recovery_id = tab->recovery_id;
    recovery_store::mark_live(entry.recovery_id);
  }
  // A write still queued would finish after the adoption, make its own file the current one and
  // delete the adopted file as an old one.
  pool.waitForDone();
  {
    const std::lock_guard hold(entry.files->lock);
    // Listed as if written here, so the next write to another place, or a clean tab, removes it.
    if (!entry.files->written.contains(file)) entry.files->written.append(file);
    entry.files->current = file;
  }
  entry.target = file;
  entry.owner = owner_of(tab);
}

void RecoveryKeeper::release(DocumentTab* tab, Release what) {
  const auto found = entries.constFind(tab);
  if (found == entries.cend()) return;
  // Cuts the connections that end at this object; those that end at the timer go when forget
  // deletes it.
  disconnect(tab, nullptr, this, nullptr);
  if (what == DeleteFile) queue_remove(*found);
  forget(tab);
}

// The tab stays watched, so its next change starts the timer again and brings a new record.
void RecoveryKeeper::discard(DocumentTab* tab) {
  const auto found = entries.find(tab);
  if (found == entries.end()) return;
  found->pause_timer->stop();
  queue_remove(*found);
}

bool RecoveryKeeper::flush(DocumentTab* tab) {
  const auto found = entries.find(tab);
  if (found == entries.end()) return false;
  RecoveryCapture capture = tab->capture_recovery();
  // A busy tab gets a limited wait and a second try, and then a capture that does without the
  // base, so a flush does not wait without end.
  if (capture.status == RecoveryCapture::Status::Busy) {
    tab->wait_for_recovery_base(kFlushBaseWaitMs);
    capture = tab->capture_recovery();
    if (capture.status == RecoveryCapture::Status::Busy) capture = tab->capture_recovery_without_base();
  }
  found->pause_timer->stop();
  // An older write still in the queue would otherwise land after this one and put older content in
  // its place.
  pool.waitForDone();
  switch (capture.status) {
    case RecoveryCapture::Status::Ready: {
      const QString owner = owner_of(tab);
      if (!keeps(owner)) return false;
      resolve_target(*found, owner);
      return write_record(*found->files, found->target, recovery_store::file_for(recovery_store::app_dir(), found->recovery_id),
                          capture.record);
    }
    case RecoveryCapture::Status::Clean:
      // Runs here instead of in the pool, which is idle now, so the files are already gone when
      // true is returned.
      remove_all(*found->files);
      return true;
    default:
      return false;
  }
}

void RecoveryKeeper::wait_for_writes() { pool.waitForDone(); }

QString RecoveryKeeper::file_of(const DocumentTab* tab) const {
  const auto found = entries.constFind(tab);
  if (found == entries.cend()) return {};
  // The pool's thread changes this value when a write ends, so a write that is still queued does
  // not show here yet.
  const std::lock_guard hold(found->files->lock);
  return found->files->current;
}

void RecoveryKeeper::forget(const DocumentTab* tab) {
  const auto found = entries.find(tab);
  if (found == entries.end()) return;
  delete found->pause_timer;
  recovery_store::unmark_live(found->recovery_id);
  entries.erase(found);
}

void RecoveryKeeper::on_pause(DocumentTab* tab) {
  const auto found = entries.find(tab);
  if (found == entries.end()) return;
  RecoveryCapture capture = tab->capture_recovery();
  switch (capture.status) {
    case RecoveryCapture::Status::Ready: {
      const QString owner = owner_of(tab);
      // An owner that keeps no unsaved changes gets nothing written; what
      // is on disk stays until the tab is clean.
      if (!keeps(owner)) return;
      resolve_target(*found, owner);
      // The task gets copies and the shared files object, so it touches neither the tab nor the
      // entries, which belong to this thread.
      pool.start([files = found->files, target = found->target,
                  fallback = recovery_store::file_for(recovery_store::app_dir(), found->recovery_id),
                  record = std::move(capture.record)] {
        if (!write_record(*files, target, fallback, record))
          qWarning("RecoveryKeeper: could not write a recovery file");
      });
      return;
    }
    case RecoveryCapture::Status::Clean:
      queue_remove(*found);
      return;
    default:
      return;
  }
}

void RecoveryKeeper::resolve_target(Entry& entry, const QString& owner) {
  // An empty target is resolved again each time, since a folder that could not be used before may
  // be usable now.
  if (!entry.target.isEmpty() && entry.owner == owner) return;
  const QString folder = recovery_store::writable_dir_for(owner);
  // An empty target makes write_record go straight to the fallback.
  entry.target = folder.isEmpty() ? QString() : recovery_store::file_for(folder, entry.recovery_id);
  entry.owner = owner;
}

// Because it queues behind earlier writes, the removal also finds the files those writes have yet
// to list.
void RecoveryKeeper::queue_remove(const Entry& entry) {
  pool.start([files = entry.files] { remove_all(*files); }, 0);
}

void RecoveryKeeper::remove_all(RecoveryFiles& files) {
  QStringList taken;
  {
    const std::lock_guard hold(files.lock);
    // Taken out under the lock but deleted after it, so file_of does not wait for the disk.
    taken.swap(files.written);
    files.current.clear();
  }
  remove_files(taken);
}

// Tries the target, then the fallback, and deletes older files only once the new one is written,
// so a copy remains throughout. With A on record and B written, the list becomes B alone and A is
// deleted; when both attempts fail, A stays and the list is unchanged.
bool RecoveryKeeper::write_record(RecoveryFiles& files, const QString& target, const QString& fallback,
                                  const editor::recovery::Record& record) {
  QString written;
  if (!target.isEmpty() && editor::recovery::write(to_fs_path(target), record)) written = target;
  // When both paths are the same, a second attempt would only repeat the one that failed.
  if (written.isEmpty() && target != fallback && recovery_store::make_private_dir(QFileInfo(fallback).absolutePath()) &&
      editor::recovery::write(to_fs_path(fallback), record))
    written = fallback;
  if (written.isEmpty()) return false;
  QStringList old;
  {
    const std::lock_guard hold(files.lock);
    old.swap(files.written);
    files.written = QStringList{written};
    files.current = written;
  }
  remove_files(old, written);
  return true;
}

}  // namespace kiv_app
