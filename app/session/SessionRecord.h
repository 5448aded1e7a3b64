// Session records: the tabs one owner had open, in strip order, with the one
// that was active. A project's record lives in its ".kivsession" file beside
// the project file; the window's free folders keep theirs in the settings
// under "session/tabs". The same file also holds the marker that tells
// whether the previous run ended cleanly.
//
//   const session::Target target{project::session_file_for(project_file)};
//   session::SessionState state = session::load(target);
//   state.tabs.append({"/home/me/game/src/main.c", "utf-8"});
//   if (!session::save(target, state)) keep_it_for_the_next_try();
//   session::drop_tabs(target, {"/home/me/game/crash.bin"});
//
// A project record stores its paths relative to the project's base folder
// (the folder that holds ".kiv"), so it survives the folder being moved; the
// global record stores them as they are. Records this program cannot read
// (unparsable, not an object, a newer version, a missing file) read as no
// record, silently.
//
// GUI thread only; every call opens the settings store for its own use.
#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

namespace kiv_app::session {

inline constexpr QLatin1StringView kTabsKey{"session/tabs"};
inline constexpr QLatin1StringView kCleanShutdownKey{"session/cleanShutdown"};
// The owner (a project file, or empty for the free folders) of the tab that
// was current when the session was last recorded.
inline constexpr QLatin1StringView kActiveOwnerKey{"session/activeOwner"};
// The "version" every record is written with.
inline constexpr int kRecordVersion = 1;
// What tab_key puts before the recovery id of a tab without a path.
inline constexpr QLatin1StringView kRecoveryKeyPrefix{"recovery:"};

// Where one record lives: the path of a project's session file, or empty
// for the global record in the settings.
struct Target {
  QString path;

  bool is_project() const { return !path.isEmpty(); }
};

struct TabRecord {
  QString path;      // absolute; empty for a tab with only unsaved text
  QString encoding;  // encoding id the tab was shown in; empty = detect
  bool resolved = false;  // project records only: path taken from a folder's recorded form
  QString recovery;  // recovery id of the tab's unsaved changes; empty when none
  QString title;     // kept for tabs without a file

  bool operator==(const TabRecord&) const = default;
};

struct SessionState {
  QList<TabRecord> tabs;  // strip order
  int activeIndex = -1;   // into tabs; -1 = none
  QString activeRoot;     // project records only: the active workspace root, absolute

  bool operator==(const SessionState&) const = default;
};

// The tab's path; for a tab without one, kRecoveryKeyPrefix and its
// recovery id. Identifies the active tab across record, strip and plan.
QString tab_key(const TabRecord& tab);

// The stored record, or the empty state (no tabs, activeIndex -1) when
// there is none. Tabs stored with neither path nor recovery id are left out
// and activeIndex counts only the tabs kept; it is -1 when the stored active
// tab was left out or the stored index lies outside the list.
SessionState load(const Target& target);
SessionState load();

// Writes the record. A project record starts from the object in its file,
// so keys other writers put there survive, and is written indented through
// an atomic replace; the global record is rebuilt and synced. False (after a
// warning that names where it went) when it could not be written; the old
// record then stays.
bool save(const Target& target, const SessionState& state);
bool save(const SessionState& state);

// Removes the global record.
void clear();
// Removes a project's session file, or the global record for the global target.
void clear(const Target& target);

// Removes the tabs with these paths from the stored record, keeping every
// other key and moving the active mark to the tab that followed a dropped
// active tab (or the new last one). The global record compares stored paths
// exactly, a project record through same_path. True only when a tab was
// dropped and the record rewritten.
bool drop_tabs(const Target& target, const QStringList& paths);
bool drop_tabs(const QStringList& paths);

// The owner of the tab that was current when the session was last recorded
// (kActiveOwnerKey; empty when none), and its writer, which writes only a
// change: recording runs on every tab change.
QString active_owner();
void store_active_owner(const QString& owner);

// Whether the previous run ended cleanly (true also when the marker was
// never written), then marks this run as running and syncs, so a run that
// ends without mark_clean_shutdown leaves false behind.
bool mark_running();
void mark_clean_shutdown();
// The marker as stored, true when absent.
bool was_clean_shutdown();

}  // namespace kiv_app::session
