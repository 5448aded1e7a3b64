// The numbers of the version-control contract this provider speaks: status
// codes, row and block kinds, diff modes and hunk actions, and the few
// fixed choices of its output (context lines, label length). The provider
// and its tests both read them from here.
#pragma once

#include <cstdint>

namespace git_provider {

inline constexpr const char* kProviderId = "com.editor.vcs.git";
inline constexpr const char* kProviderName = "Git (libgit2)";

// A change entry's statuses and vcs_file_status's answer.
enum FileStatus : std::int32_t {
  kStatusNone = 0,
  kStatusModified = 1,  // also a type change
  kStatusAdded = 2,
  kStatusDeleted = 3,
  kStatusUntracked = 4,
  kStatusConflicted = 5,
};

// EditorVcsDiffRow.kind.
enum DiffRowKind : std::int32_t { kRowContext = 0, kRowAdded = 1, kRowRemoved = 2 };

// EditorVcsLineHunk.kind and EditorVcsPeekHunk.kind.
enum BlockKind : std::int32_t { kBlockAdded = 0, kBlockModified = 1, kBlockDeleted = 2 };

// vcs_side_by_side's mode.
enum DiffMode : int { kModeIndexToWorktree = 0, kModeHeadToIndex = 1 };

// vcs_apply_hunk's action.
enum HunkAction : int { kActionStage = 0, kActionUnstage = 1, kActionDiscard = 2 };

// Context lines around each hunk of the hunk list, as git diff shows them.
inline constexpr std::uint32_t kHunkContextLines = 3;
// Hex digits of HEAD's commit id in a head label.
inline constexpr int kHeadLabelDigits = 7;

}  // namespace git_provider
