// The open journal: a marker in the settings that names the file being
// opened (or shown less than kHoldMs ago), and the crash quarantine it feeds.
// A crash leaves the marker behind; the next start turns it into a
// quarantine entry, and from then on no automatic open touches that file
// until the user asks for it anyway.
//
//   if (journal::is_quarantined(path) && !user_insists()) return false;
//   journal::forget(path);
//   journal::OpenAttempt attempt(path);   // marker written and synced
//   ...
//   attempt.rearm();                      // a nested open may have replaced it
//   if (!load(path)) return false;        // the attempt's end clears the marker
//   journal::hold(attempt);               // shown: cleared kHoldMs from now
//
// At start: `const QString crashed = journal::promote_pending();`.
// A quarantine entry names the file by absolute path, size and modification
// time, so a file changed on disk since the crash opens again. Every write
// is synced at once, so the marker is on disk before the open goes on.
//
// GUI thread only, apart from the journal's own thread, which writes the
// markers asked for by mark_later and clears held markers; the marker's
// reads and writes take turns under one lock. Every call opens the settings
// store for its own use and settings failures are not reported.
#pragma once

#include "editor/recovery/CrashQuarantine.h"

#include <QLatin1StringView>
#include <QString>

#include <functional>
#include <vector>

class QObject;

namespace kiv_app::journal {

inline constexpr QLatin1StringView kPendingOpenKey{"session/pendingOpen"};
inline constexpr QLatin1StringView kQuarantineKey{"session/quarantine"};
// The quarantine record's "v" as written; a record with a greater one is
// ignored.
inline constexpr int kListVersion = 1;
// How long the marker outlives the moment a file is shown, so a crash while
// it first lays out and paints is still blamed on it.
inline constexpr int kHoldMs = 5000;

// One open in progress, as a scope object on the opener's stack. Writes the
// marker when made (unless it names the path already: mark_later wrote
// it); when it ends unheld (the open failed or found the file already open)
// it clears the marker if it still names its path.
class OpenAttempt {
 public:
  explicit OpenAttempt(const QString& path);
  ~OpenAttempt();
  OpenAttempt(const OpenAttempt&) = delete;
  OpenAttempt& operator=(const OpenAttempt&) = delete;

  // Writes the marker again when another attempt replaced or cleared it.
  void rearm();

  const QString path;  // the marker, spelled as the opener gave it
  bool held = false;   // set once the file is shown: the end leaves the marker
};

// Marks the attempt held and clears its marker kHoldMs from now (a timer on
// the application object, so it outlives the opener), on the journal's
// thread.
void hold(OpenAttempt& attempt);

// Writes the marker for `path` on the journal's thread, so its sync to disk
// does not hold up the caller, then calls `on_disk` on `context`'s thread
// (never, when `context` is gone by then). An OpenAttempt for `path` made
// then finds the marker in place. The session restore opens each file so.
void mark_later(const QString& path, QObject* context, std::function<void()> on_disk);

// Whether the marker names `path` now.
bool marks(const QString& path);

// Removes the marker when it is exactly `path`, so an attempt never clears
// a newer attempt's marker.
void clear_pending(const QString& path);
// Removes any marker; for the application's quit, after the clean-shutdown mark.
void clear_pending_on_quit();

// Turns a marker left by the previous run into a crash of its file: strikes
// the file's quarantine entry (or adds one) and removes the marker. Returns
// the marker's path, or empty text when there was none (nothing changes).
QString promote_pending();

bool is_quarantined(const QString& path);
// Removes the quarantine entries of the path's current identity; true when
// there was one.
bool forget(const QString& path);

// The stored quarantine list. A record that does not parse, is not an
// object or has a newer "v" reads as empty, with a warning. More than
// kQuarantineCapacity entries (another writer's) read as the newest by `when`.
std::vector<editor::QuarantineEntry> load_list();
// Stores the list as written, in its order, and syncs.
void save_list(const std::vector<editor::QuarantineEntry>& list);

// QFileInfo's absolute path (links not resolved), with the size and the
// modification time at millisecond precision in nanoseconds; size and mtime
// 0 for a missing file.
editor::FileIdentity identity_of(const QString& path);

}  // namespace kiv_app::journal
