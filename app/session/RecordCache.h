// The session state last written for each record target, so a window that
// persists its tabs on every change writes a record only when it differs.
//
//   cache.note(target, session::load(target));   // what the disk holds
//   cache.save(target, state);                   // writes only a changed state
//
// A state is remembered only once it is on disk: after a failed write the
// same state is tried again at the next save. One cache per main window;
// GUI thread only.
#pragma once

#include "app/session/SessionRecord.h"

#include <QHash>
#include <QString>

namespace kiv_app::session {

class RecordCache {
 public:
  // Remembers `state` as the one on disk for `target`.
  void note(const Target& target, const SessionState& state);

  // Writes `state` unless it equals the remembered one. True only when it
  // was written now.
  bool save(const Target& target, const SessionState& state);

  // Forgets the target, so its next save writes.
  void forget(const Target& target);

 private:
  QHash<QString, SessionState> written_;  // by Target::path
};

}  // namespace kiv_app::session
