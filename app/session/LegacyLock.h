// Lock files that an earlier version of the program kept beside every open
// document, ".<name>.editor.lock" in the document's folder. Nothing writes
// them any more; one whose owner is gone is removed when its document opens.
//
//   legacy_lock::remove_if_stale("/a/b/notes.txt");  // may delete /a/b/.notes.txt.editor.lock
#pragma once

#include <QString>

namespace kiv_app::legacy_lock {

// Deletes the document's lock file when the process that took it on this
// machine no longer runs. Age alone never makes a lock stale, a lock held by
// a running process stays, and every failure is ignored.
void remove_if_stale(const QString& path);

}  // namespace kiv_app::legacy_lock
