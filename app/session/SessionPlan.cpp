/*
 * Turns a tab strip into one state per owner and flattens stored states back into a single restore
 * queue. Active tabs travel as keys from tab_key in slices and plans, but as indexes inside a
 * state, so each function converts between the two while it filters or reorders tabs.
 */
#include "app/session/SessionPlan.h"

namespace kiv_app::session {

namespace {

bool has_valid_active(const SessionState& state) {
  return state.activeIndex >= 0 && state.activeIndex < state.tabs.size();
}

const OwnedState* active_owner(const QList<OwnedState>& owned, const QString& preferred) {
  for (const OwnedState& candidate : owned)
    if (candidate.owner == preferred && has_valid_active(candidate.state))
      return &candidate;
  for (const OwnedState& candidate : owned)
    if (has_valid_active(candidate.state))
      return &candidate;
  return nullptr;
}

}  // namespace

QList<OwnedState> split_by_owner(const QList<StripTab>& strip, const QList<OwnerSlice>& slices) {
  QList<OwnedState> owned;
  owned.reserve(slices.size());
  for (const OwnerSlice& slice : slices) {
    OwnedState entry{slice.owner, {}};
    for (const StripTab& strip_tab : strip) {
      // Exact comparison; empty text matches the free folders' tabs like any other owner.
      if (strip_tab.owner != slice.owner)
        continue;
      // Taken before the append, so the current size is the index this tab is about to get. If
      // several tabs share the key, the last one is marked.
      if (!slice.activeKey.isEmpty() && slice.activeKey == tab_key(strip_tab.tab))
        entry.state.activeIndex = int(entry.state.tabs.size());
      entry.state.tabs.append(strip_tab.tab);
    }
    owned.append(entry);
  }
  return owned;
}

// With P holding [a, b], active 1, and Q holding [c], preferring P gives the queue b, a, c.
RestorePlan restore_plan(const QList<OwnedState>& owned, const QString& preferred) {
  RestorePlan plan;
  const OwnedState* first = active_owner(owned, preferred);
  if (first) {
    const TabRecord& active = first->state.tabs.at(first->state.activeIndex);
    plan.activeKey = tab_key(active);
    plan.queue.append({active, first->owner});
  }
  for (const OwnedState& entry : owned) {
    for (qsizetype index = 0; index < entry.state.tabs.size(); ++index) {
      // Skips the queued tab by address and index, not by key, so another tab with an equal key
      // still gets its place.
      if (&entry == first && index == first->state.activeIndex)
        continue;
      plan.queue.append({entry.state.tabs.at(index), entry.owner});
    }
  }
  return plan;
}

SessionState recovered_only(const SessionState& state) {
  const bool has_active = state.activeIndex >= 0 && state.activeIndex < state.tabs.size();
  const QString active_key = has_active ? tab_key(state.tabs.at(state.activeIndex)) : QString();
  SessionState kept;
  kept.activeRoot = state.activeRoot;
  for (const TabRecord& tab : state.tabs) {
    if (tab.recovery.isEmpty()) continue;
    // The index is recounted over the kept tabs: of [a, b, c] with c active and only b and c
    // recoverable, c moves from 2 to 1.
    if (has_active && tab_key(tab) == active_key) kept.activeIndex = int(kept.tabs.size());
    kept.tabs.append(tab);
  }
  return kept;
}

}  // namespace kiv_app::session
