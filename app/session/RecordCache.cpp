/*
 * Compares a state with the one remembered for its record path, writes it when they differ, and
 * remembers it only after the write succeeded.
 */
#include "app/session/RecordCache.h"

namespace kiv_app::session {

void RecordCache::note(const Target& target, const SessionState& state) { written_.insert(target.path, state); }

bool RecordCache::save(const Target& target, const SessionState& state) {
  const auto known = written_.constFind(target.path);
  if (known != written_.constEnd() && *known == state)
    return false;
  // Qualified, because a plain save would name this member function.
  if (!session::save(target, state))
    return false;
  written_.insert(target.path, state);
  return true;
}

void RecordCache::forget(const Target& target) { written_.remove(target.path); }

}  // namespace kiv_app::session
