/*
 * Builds a libgit2 diff limited to one path and takes the patch of its first delta. file_patch
 * clears the output, file_diff picks the two sides to compare, and single_patch extracts the hunks
 * and refuses binary content. An unchanged file still returns EDITOR_OK, so callers must test the
 * patch for null before using it.
 */
#include "FileDiff.h"

namespace git_provider {

namespace {

int file_diff(const RepoTarget& target, git_index* index, const FileDiffRequest& request, DiffPtr& out) {
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.flags = GIT_DIFF_DISABLE_PATHSPEC_MATCH;
  if (request.reverse) options.flags |= GIT_DIFF_REVERSE;
  if (request.untracked && request.mode == kModeIndexToWorktree) {
    options.flags |= GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS | GIT_DIFF_SHOW_UNTRACKED_CONTENT;
  }
  options.context_lines = request.context_lines;
  options.interhunk_lines = 0;
  // libgit2 wants a mutable char* here but only reads it; the array and the target's string must
  // live until the diff call returns.
  char* paths[] = {const_cast<char*>(target.relative.c_str())};
  options.pathspec = {paths, 1};

  git_repository* repo = target.repo.get();
  git_diff* diff = nullptr;
  int result = 0;
  if (request.mode == kModeIndexToWorktree) {
    result = git_diff_index_to_workdir(&diff, repo, index, &options);
  } else {
    // With an unborn HEAD the tree is null, which libgit2 diffs as an empty tree.
    TreePtr head;
    if (int status = head_tree(repo, head)) return status;
    result = git_diff_tree_to_index(&diff, repo, head.get(), index, &options);
  }
  if (result != 0) return EDITOR_ERR_FAILED;
  out.reset(diff);
  return EDITOR_OK;
}

int single_patch(git_diff* diff, PatchPtr& out) {
  if (git_diff_num_deltas(diff) == 0) return EDITOR_OK;
  git_patch* patch = nullptr;
  if (git_patch_from_diff(&patch, diff, 0) != 0) return EDITOR_ERR_FAILED;
  out.reset(patch);
  // Loading the contents is what classifies them, so the flag is read after.
  const git_diff_delta* delta = patch ? git_patch_get_delta(patch) : git_diff_get_delta(diff, 0);
  if (delta->flags & GIT_DIFF_FLAG_BINARY) {
    // Only the patch is dropped; the diff stays in the caller's FilePatch.
    out.reset();
    return EDITOR_ERR_INVALID;
  }
  return EDITOR_OK;
}

}  // namespace

int file_patch(const RepoTarget& target, git_index* index, const FileDiffRequest& request, FilePatch& out) {
  out = FilePatch{};
  if (int status = file_diff(target, index, request, out.diff)) return status;
  return single_patch(out.diff.get(), out.patch);
}

}  // namespace git_provider
