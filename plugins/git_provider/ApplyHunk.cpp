// A hunk action applies the side-by-side diff's own patch, or its reverse,
// with every hunk but the chosen one skipped: staging applies the index to
// work tree diff onto the index, unstaging the reversed HEAD to index diff
// onto the index, discarding the reversed index to work tree diff onto the
// work tree (file modes stay as they are).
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

}  // namespace

int apply_hunk(const char* path, int action, int hunk_index) {
  if (action != kActionStage && action != kActionUnstage && action != kActionDiscard) return EDITOR_ERR_INVALID;
  if (hunk_index < 0) return EDITOR_ERR_INVALID;
  RepoTarget target;
  if (int status = open_target(path, PathRole::File, target)) return status;
  git_repository* repo = target.repo.get();
  IndexPtr index;
  if (int status = open_index(repo, index)) return status;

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

  HunkChoice choice{static_cast<std::size_t>(hunk_index), 0};
  git_apply_options options = GIT_APPLY_OPTIONS_INIT;
  options.hunk_cb = &keep_chosen_hunk;
  options.payload = &choice;
  const git_apply_location_t location = action == kActionDiscard ? GIT_APPLY_LOCATION_WORKDIR : GIT_APPLY_LOCATION_INDEX;
  return git_apply(repo, file.diff.get(), location, &options) == 0 ? EDITOR_OK : EDITOR_ERR_FAILED;
}

}  // namespace git_provider
