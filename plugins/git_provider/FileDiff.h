// The diff of one file that the side-by-side view shows and the hunk actions
// apply, built the same way for both so a hunk's index means the same hunk.
#pragma once

#include <cstdint>

#include "GitHandles.h"
#include "Repository.h"
#include "VcsCodes.h"

namespace git_provider {

struct FileDiffRequest {
  DiffMode mode = kModeIndexToWorktree;
  bool reverse = false;
  // Mode 0 only: an untracked file shows as wholly added.
  bool untracked = false;
  std::uint32_t context_lines = kHunkContextLines;
};

struct FilePatch {
  DiffPtr diff;
  PatchPtr patch;  // null when the file is unchanged
};

// The diff of `target.relative` alone (matched literally) in `index`, and
// the patch of its one delta. EDITOR_ERR_INVALID for a binary file.
int file_patch(const RepoTarget& target, git_index* index, const FileDiffRequest& request, FilePatch& out);

}  // namespace git_provider
