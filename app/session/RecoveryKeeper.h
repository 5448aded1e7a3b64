// Keeps each watched tab's unsaved changes on disk as a recovery record, so
// that they survive a crash or a close that keeps them. The record is
// captured on the GUI thread once the tab has had no content change for
// kPauseMs and written on the keeper's own one-thread pool; it is removed
// again once the tab is clean, saved, discarded or closed. Every main window
// owns one keeper.
//
//   RecoveryKeeper keeper(owner_of_tab, keeps_unsaved, window);
//   keeper.watch(tab);                                  // records from now on
//   if (!keeper.flush(tab) && keeper.file_of(tab).isEmpty()) ask_user();
//   keeper.release(tab, RecoveryKeeper::DeleteFile);    // the tab closes
//
// A tab has at most one recovery file after a successful write: a tab that
// moves to another owner gets its new file first, and the old one goes after.
// A capture that cannot be made (Nothing, Busy) never removes the last one.
//
// GUI thread only; the pool runs the writes and removals one at a time in
// the order they were queued.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "editor/recovery/RecoveryRecord.h"

class QTimer;

namespace kiv_app {

class DocumentTab;

// Where one tab's records lie on disk; shared by the tab's entry and every
// job queued for it.
struct RecoveryFiles {
  std::mutex lock;  // guards the two fields below, never held during disk work
  QString current;      // the file that holds the tab's record now; empty: none
  QStringList written;  // every file to remove when the tab is cleaned; after a write, exactly `current`
};

class RecoveryKeeper : public QObject {
  Q_OBJECT

 public:
  // Gives the session owner of a tab (a project file; empty for the free folders).
  using OwnerFunction = std::function<QString(const DocumentTab*)>;
  // Tells whether an owner keeps unsaved changes.
  using KeepsFunction = std::function<bool(const QString& owner)>;

  enum Release : int {
    KeepFile = 0,    // the recovery file stays for the next start
    DeleteFile = 1,  // the recovery file is removed
  };

  // A record is written this long after a tab's last content change, ms.
  static constexpr int kPauseMs = 1500;
  // How long flush waits for a tab's fingerprint of the file on disk, ms.
  static constexpr int kFlushBaseWaitMs = 5000;

  struct Entry {
    QString recovery_id;  // the id this entry has marked live
    QString target;       // where the next record goes; empty until resolved
    QString owner;        // the owner `target` was resolved for
    QTimer* pause_timer = nullptr;  // single-shot, child of the keeper
    std::shared_ptr<RecoveryFiles> files;
  };

  RecoveryKeeper(OwnerFunction owner_of, KeepsFunction keeps, QObject* parent = nullptr);
  // Waits for every queued job; leaves every file on disk as it is.
  ~RecoveryKeeper() override;

  // Starts watching `tab` and marks its id live; nothing for null or a tab
  // watched already.
  void watch(DocumentTab* tab);
  // Hands the existing recovery `file` to `tab` (restored from it): later
  // records of the tab overwrite it while its owner stays the same.
  void adopt(DocumentTab* tab, const QString& file);
  // Stops watching; with DeleteFile the tab's files are removed after any
  // write still queued for it.
  void release(DocumentTab* tab, Release what);
  // The tab's changes were saved or thrown away: its files are removed; it
  // stays watched.
  void discard(DocumentTab* tab);
  // Captures and writes the tab's record now, on this thread. True when the
  // tab's unsaved state is held on disk or there is nothing to hold; false
  // when not watched, its owner does not keep unsaved changes, no record
  // could be made or the write failed.
  bool flush(DocumentTab* tab);
  // Waits, without limit, for every queued write and removal.
  void wait_for_writes();
  // The file that holds the tab's record now; empty when not watched or none.
  QString file_of(const DocumentTab* tab) const;

  bool is_watched(const DocumentTab* tab) const { return entries.contains(tab); }

  // Writes `record` to `target`, else (unless it is the same path) to
  // `fallback`, whose folder is made first; on success the written file is
  // the tab's only one and older ones are removed. False when neither
  // write worked; then nothing changes. Any thread.
  static bool write_record(RecoveryFiles& files, const QString& target, const QString& fallback,
                           const editor::recovery::Record& record);
  // Empties the lists, then removes every file they named, ignoring errors.
  // Any thread.
  static void remove_all(RecoveryFiles& files);

 private:
  void forget(const DocumentTab* tab);
  void on_pause(DocumentTab* tab);
  void resolve_target(Entry& entry, const QString& owner);
  void queue_remove(const Entry& entry);

  OwnerFunction owner_of;
  KeepsFunction keeps;
  QHash<const DocumentTab*, Entry> entries;
  QThreadPool pool;
};

}  // namespace kiv_app
