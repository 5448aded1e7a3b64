// A hunk action applies the side-by-side diff's own patch, or its reverse,
// with every hunk but the chosen one skipped: staging applies the index to
// work tree diff onto the index, unstaging the reversed HEAD to index diff
// onto the index, discarding the reversed index to work tree diff onto the
// work tree (file modes stay as they are).
#include <git2/sys/repository.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "FileDiff.h"
#include "Provider.h"

namespace git_provider {
namespace {

struct HunkChoice {
  std::size_t wanted = 0;
  std::size_t seen = 0;
};

int keep_chosen_hunk(const git_diff_hunk*, void* payload) {
  auto* choice = static_cast<HunkChoice*>(payload);
  return choice->seen++ == choice->wanted ? 0 : 1;
}

bool is_conflicted(git_index* index, const std::string& relative) {
  const git_index_entry* ancestor = nullptr;
  const git_index_entry* ours = nullptr;
  const git_index_entry* theirs = nullptr;
  return git_index_conflict_get(&ancestor, &ours, &theirs, index, relative.c_str()) == 0;
}

// libgit2 writes no work-tree file while the index holds a conflict, where
// `git apply -R` writes the one file it patches. The repository (this
// call's own) then works with a copy of the index without the conflicted
// entries, in a private folder of its own: applying writes that copy, never
// the repository's index.
class IndexWithoutConflicts {
 public:
  IndexWithoutConflicts() = default;
  IndexWithoutConflicts(const IndexWithoutConflicts&) = delete;
  IndexWithoutConflicts& operator=(const IndexWithoutConflicts&) = delete;
  ~IndexWithoutConflicts() {
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  int set_on(git_repository* repo, git_index* index) {
    if (!git_index_has_conflicts(index)) return EDITOR_OK;
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) return EDITOR_ERR_FAILED;
    std::string folder = (temporary / "kiv-git-index-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return EDITOR_ERR_FAILED;
    folder_ = folder;
    git_index* copy = nullptr;
    if (git_index_open(&copy, (folder_ / "index").c_str()) != 0) return EDITOR_ERR_FAILED;
    const IndexPtr owned(copy);
    for (std::size_t i = 0; i < git_index_entrycount(index); ++i) {
      const git_index_entry* entry = git_index_get_byindex(index, i);
      if (GIT_INDEX_ENTRY_STAGE(entry) == 0 && git_index_add(copy, entry) != 0) return EDITOR_ERR_FAILED;
    }
    return git_repository_set_index(repo, copy) == 0 ? EDITOR_OK : EDITOR_ERR_FAILED;
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

int apply_hunk(const char* path, int action, int hunk_index) {
  if (action != kActionStage && action != kActionUnstage && action != kActionDiscard) return EDITOR_ERR_INVALID;
  if (hunk_index < 0) return EDITOR_ERR_INVALID;
  RepoTarget target;
  if (int status = open_target(path, PathRole::File, target)) return status;
  git_repository* repo = target.repo.get();
  IndexPtr index;
  if (int status = open_index(repo, index)) return status;

  // A conflicted file has no single version for a hunk to go to.
  if (is_conflicted(index.get(), target.relative)) return EDITOR_ERR_INVALID;

  FileDiffRequest request;
  request.mode = action == kActionUnstage ? kModeHeadToIndex : kModeIndexToWorktree;
  request.reverse = action != kActionStage;
  // An untracked file can be staged hunk by hunk, never discarded so.
  request.untracked = action == kActionStage;
  FilePatch file;
  if (int status = file_patch(target, index.get(), request, file)) return status;
  git_patch* patch = file.patch.get();
  if (!patch || static_cast<std::size_t>(hunk_index) >= git_patch_num_hunks(patch)) return EDITOR_ERR_INVALID;

  // git_apply cannot add a file the index lacks; an untracked file's one
  // hunk is the whole file.
  if (git_patch_get_delta(patch)->status == GIT_DELTA_UNTRACKED) {
    if (git_index_add_bypath(index.get(), target.relative.c_str()) != 0) return EDITOR_ERR_FAILED;
    return git_index_write(index.get()) == 0 ? EDITOR_OK : EDITOR_ERR_FAILED;
  }

  IndexWithoutConflicts without_conflicts;
  if (action == kActionDiscard) {
    if (int status = without_conflicts.set_on(repo, index.get())) return status;
  }
  HunkChoice choice{static_cast<std::size_t>(hunk_index), 0};
  git_apply_options options = GIT_APPLY_OPTIONS_INIT;
  options.hunk_cb = &keep_chosen_hunk;
  options.payload = &choice;
  const git_apply_location_t location = action == kActionDiscard ? GIT_APPLY_LOCATION_WORKDIR : GIT_APPLY_LOCATION_INDEX;
  return git_apply(repo, file.diff.get(), location, &options) == 0 ? EDITOR_OK : EDITOR_ERR_FAILED;
}

}  // namespace git_provider
