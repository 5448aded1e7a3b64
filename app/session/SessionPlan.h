// From a window's tab strip to one session record per owner, and from the
// stored records back to the order the next start reopens them in. An owner
// is a project file, or empty text for the window's free folders; owners are
// told apart by exact text.
//
//   const QList<session::OwnedState> owned = session::split_by_owner(strip, slices);
//   for (const auto& [owner, state] : owned) cache.save(target_of(owner), state);
//   const session::RestorePlan plan = session::restore_plan(owned, current_owner);
//
// Pure functions over values; no settings, no disk.
#pragma once

#include "app/session/SessionRecord.h"

#include <QList>
#include <QString>

namespace kiv_app::session {

struct StripTab {
  TabRecord tab;
  QString owner;
};

struct OwnerSlice {
  QString owner;
  QString activeKey;  // tab_key of the tab to mark active in this owner's state; empty = none
};

struct OwnedState {
  QString owner;
  SessionState state;
};

struct QueuedTab {
  TabRecord tab;
  QString owner;
};

struct RestorePlan {
  QList<QueuedTab> queue;  // restore order
  QString activeKey;       // tab_key of the tab to make current at the end; empty = none
};

// One state per slice, in slice order, even for an owner without tabs:
// the strip's tabs of that owner in strip order, activeIndex at the tab
// whose key is the slice's active key. Tabs of owners without a slice are
// left out; no state carries an activeRoot.
QList<OwnedState> split_by_owner(const QList<StripTab>& strip, const QList<OwnerSlice>& slices);

// The active tab first (of `preferred` when its record has a valid active
// index, else of the first record that has one), then every other tab,
// owners in list order and tabs in record order. Without any valid active
// index the plan has no active key and keeps that order throughout.
RestorePlan restore_plan(const QList<OwnedState>& owned, const QString& preferred);

// Only the tabs whose unsaved changes a recovery record holds, in order;
// the active mark follows its tab, -1 when that tab is left out.
SessionState recovered_only(const SessionState& state);

}  // namespace kiv_app::session
