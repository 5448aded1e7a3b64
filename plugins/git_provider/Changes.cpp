/*
 * Answers three questions for the host: which files changed, what state one file's work tree is
 * in, and which branch is checked out. Each call checks its out pointer, then opens a target of
 * its own and passes a failing status straight back; the out value is written only on success.
 * Status flags are folded into separate staged and unstaged codes. Results own their memory: a
 * change list goes back through free_changes, a branch name through the release function stored in
 * its buffer.
 */
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Provider.h"
#include "Repository.h"
#include "Status.h"
#include "VcsCodes.h"

namespace git_provider {
namespace {

constexpr std::string_view kBranchPrefix = "refs/heads/";

// The list the host receives is the base; the storage behind its pointers
// lives in the same allocation.
struct OwnedChangeList : EditorVcsChangeList {
  // paths[i] backs entries[i].path, so neither vector may be changed once those pointers are set.
  std::vector<EditorVcsChange> entries;
  std::vector<std::string> paths;
};

std::int32_t index_code(unsigned flags) {
  if (flags & GIT_STATUS_INDEX_NEW) return kStatusAdded;
  if (flags & (GIT_STATUS_INDEX_MODIFIED | GIT_STATUS_INDEX_TYPECHANGE)) return kStatusModified;
  if (flags & GIT_STATUS_INDEX_DELETED) return kStatusDeleted;
  return kStatusNone;
}

// A conflict is tested first and hides the other flags. Index flags are not looked at, so a file
// that is only staged gives kStatusNone.
std::int32_t worktree_code(unsigned flags) {
  if (flags & GIT_STATUS_CONFLICTED) return kStatusConflicted;
  if (flags & GIT_STATUS_WT_NEW) return kStatusUntracked;
  if (flags & (GIT_STATUS_WT_MODIFIED | GIT_STATUS_WT_TYPECHANGE)) return kStatusModified;
  if (flags & GIT_STATUS_WT_DELETED) return kStatusDeleted;
  return kStatusNone;
}

void release_branch(EditorBuffer* buffer) noexcept {
  if (buffer == nullptr) return;
  delete[] buffer->data;
  *buffer = EditorBuffer{};
}

}  // namespace

int list_changes(const char* folder, EditorVcsChangeList** out) {
  if (out == nullptr) return EDITOR_ERR_INVALID;
  RepoTarget target;
  if (int status = open_target(folder, PathRole::Folder, target)) return status;

  std::vector<StatusEntry> statuses;
  if (int status = read_status(target, statuses)) return status;

  auto list = std::make_unique<OwnedChangeList>();
  list->entries.reserve(statuses.size());
  list->paths.reserve(statuses.size());
  for (StatusEntry& entry : statuses) {
    const bool conflicted = (entry.flags & GIT_STATUS_CONFLICTED) != 0;
    // A conflict shows on the unstaged side alone. A new file staged and then edited gets both
    // codes: added as staged, modified as unstaged.
    const std::int32_t staged = conflicted ? kStatusNone : index_code(entry.flags);
    const std::int32_t unstaged = worktree_code(entry.flags);
    if (staged == kStatusNone && unstaged == kStatusNone) continue;
    list->paths.push_back(std::move(entry.path));
    list->entries.push_back(EditorVcsChange{nullptr, staged, unstaged});
  }
  // Pointers are taken once paths has stopped growing: a short string may keep its characters
  // inside the object, so moving it would leave the pointer dangling.
  for (std::size_t i = 0; i < list->entries.size(); ++i) list->entries[i].path = list->paths[i].c_str();
  list->items = list->entries.data();
  list->count = list->entries.size();
  *out = list.release();
  return EDITOR_OK;
}

// The cast restores the type list_changes allocated, so the two vectors are destroyed with the
// list.
void free_changes(EditorVcsChangeList* list) noexcept { delete static_cast<OwnedChangeList*>(list); }

int file_status(const char* path, int* status) {
  if (status == nullptr) return EDITOR_ERR_INVALID;
  RepoTarget target;
  if (int result = open_target(path, PathRole::File, target)) return result;
  unsigned flags = 0;
  if (git_status_file(&flags, target.repo.get(), target.relative.c_str()) != 0) return EDITOR_ERR_FAILED;
  *status = worktree_code(flags);
  return EDITOR_OK;
}

int current_branch(const char* path, EditorBuffer* out) {
  if (out == nullptr) return EDITOR_ERR_INVALID;
  RepoTarget target;
  if (int status = open_target(path, PathRole::Folder, target)) return status;
  // HEAD itself, not what it resolves to, so an unborn branch has a name too.
  git_reference* raw = nullptr;
  if (git_reference_lookup(&raw, target.repo.get(), "HEAD") != 0) return EDITOR_ERR_FAILED;
  ReferencePtr head(raw);
  // A detached HEAD holds a commit id instead of a ref name, so it has no branch to report.
  if (git_reference_type(head.get()) != GIT_REFERENCE_SYMBOLIC) return EDITOR_ERR_FAILED;
  const std::string_view ref = git_reference_symbolic_target(head.get());
  if (ref.substr(0, kBranchPrefix.size()) != kBranchPrefix) return EDITOR_ERR_FAILED;
  const std::string_view name = ref.substr(kBranchPrefix.size());

  // The extra byte is a terminator that the size leaves out: "main" gives size 4 in 5 allocated
  // bytes.
  auto* data = new std::uint8_t[name.size() + 1];
  std::memcpy(data, name.data(), name.size());
  data[name.size()] = '\0';
  *out = EditorBuffer{data, name.size(), name.size() + 1, &release_branch};
  return EDITOR_OK;
}

}  // namespace git_provider
