// One changed file of the Source Control list, as the refresh worker builds
// it from the provider's change list and the panel shows it. A value type
// that crosses from the worker thread to the GUI thread by queued signal
// (registered as kChangeItemListType before the worker is connected).
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace kiv_app {

struct ChangeItem {
  QString abs_path;  // repository root + "/" + rel_path; the file in every action
  QString rel_path;  // as the provider gave it, relative to the working-tree root
  QString file_name; // rel_path after its last "/", all of it without one
  QString folder;    // rel_path before its last "/", empty without one
  int index_status = 0;     // the staged side's status code; non-zero: a staged change
  int worktree_status = 0;  // the working tree's status code; non-zero: an unstaged change

  friend bool operator==(const ChangeItem&, const ChangeItem&) = default;
};

// The provider's status codes that change what the window offers: a
// modified file's letter is drawn as a warning, and an untracked file is
// ignored rather than discarded.
inline constexpr int kStatusModified = 1;
inline constexpr int kStatusUntracked = 4;

// The name the list type is registered under for queued connections.
inline constexpr char kChangeItemListType[] = "QVector<kiv_app::ChangeItem>";

}  // namespace kiv_app

Q_DECLARE_METATYPE(kiv_app::ChangeItem)
