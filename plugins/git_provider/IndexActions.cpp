// Stage, unstage and discard touch exactly one index entry or one file: the
// path is never read as a pattern, so "*.c" names the file "*.c" and nothing
// else.
#include <sys/stat.h>

#include "Provider.h"
#include "Repository.h"

namespace git_provider {
namespace {

int write_index(git_index* index) { return git_index_write(index) == 0 ? EDITOR_OK : EDITOR_ERR_FAILED; }

}  // namespace

int stage(const char* path) {
  RepoTarget target;
  if (int status = open_target(path, PathRole::File, target)) return status;
  IndexPtr index;
  if (int status = open_index(target.repo.get(), index)) return status;
  struct stat info {};
  const bool present = ::lstat(target.absolute().c_str(), &info) == 0;
  const char* relative = target.relative.c_str();
  const int result = present ? git_index_add_bypath(index.get(), relative) : git_index_remove_bypath(index.get(), relative);
  if (result != 0) return EDITOR_ERR_FAILED;
  return write_index(index.get());
}

int unstage(const char* path) {
  RepoTarget target;
  if (int status = open_target(path, PathRole::File, target)) return status;
  IndexPtr index;
  if (int status = open_index(target.repo.get(), index)) return status;
  TreePtr tree;
  if (int status = head_tree(target.repo.get(), tree)) return status;

  TreeEntryPtr entry;
  if (tree) {
    git_tree_entry* raw = nullptr;
    const int found = git_tree_entry_bypath(&raw, tree.get(), target.relative.c_str());
    if (found != 0 && found != GIT_ENOTFOUND) return EDITOR_ERR_FAILED;
    entry.reset(raw);
  }
  if (!entry) {
    if (git_index_remove_bypath(index.get(), target.relative.c_str()) != 0) return EDITOR_ERR_FAILED;
    return write_index(index.get());
  }
  if (git_tree_entry_type(entry.get()) == GIT_OBJECT_TREE) return EDITOR_ERR_INVALID;
  // HEAD's entry goes back as it was; a conflict on the path ends with it.
  git_index_conflict_remove(index.get(), target.relative.c_str());
  git_index_entry restored{};
  restored.mode = git_tree_entry_filemode(entry.get());
  git_oid_cpy(&restored.id, git_tree_entry_id(entry.get()));
  restored.path = target.relative.c_str();
  if (git_index_add(index.get(), &restored) != 0) return EDITOR_ERR_FAILED;
  return write_index(index.get());
}

int discard(const char* path) {
  RepoTarget target;
  if (int status = open_target(path, PathRole::File, target)) return status;
  IndexPtr index;
  if (int status = open_index(target.repo.get(), index)) return status;
  // Untracked and conflicted files have nothing to go back to.
  if (git_index_get_bypath(index.get(), target.relative.c_str(), 0) == nullptr) return EDITOR_ERR_INVALID;

  char* paths[] = {target.relative.data()};
  git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
  options.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
  options.paths = {paths, 1};
  return git_checkout_index(target.repo.get(), index.get(), &options) == 0 ? EDITOR_OK : EDITOR_ERR_FAILED;
}

}  // namespace git_provider
