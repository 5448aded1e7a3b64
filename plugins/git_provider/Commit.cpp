#include <vector>

#include "Provider.h"
#include "Repository.h"

namespace git_provider {
namespace {

// The message as git commit -m keeps it: surrounding blank lines and
// trailing spaces dropped, one final newline. Empty when nothing is left.
int clean_message(const char* message, std::string& out) {
  GitBuffer cleaned;
  if (git_message_prettify(&cleaned.buf, message, 0, '#') != 0) return EDITOR_ERR_FAILED;
  out.assign(cleaned.buf.ptr ? cleaned.buf.ptr : "", cleaned.buf.size);
  return EDITOR_OK;
}

int collect_merge_head(const git_oid* oid, void* payload) {
  static_cast<std::vector<git_oid>*>(payload)->push_back(*oid);
  return 0;
}

// Whether the index records anything HEAD's tree (an empty tree when HEAD
// is unborn) does not.
int index_differs_from_head(git_repository* repo, git_tree* head, git_index* index, bool& differs) {
  git_diff* raw = nullptr;
  if (git_diff_tree_to_index(&raw, repo, head, index, nullptr) != 0) return EDITOR_ERR_FAILED;
  DiffPtr diff(raw);
  differs = git_diff_num_deltas(diff.get()) > 0;
  return EDITOR_OK;
}

}  // namespace

int commit(const char* repo_root, const char* message) {
  if (message == nullptr) return EDITOR_ERR_INVALID;
  std::string cleaned;
  if (int status = clean_message(message, cleaned)) return status;
  if (cleaned.empty()) return EDITOR_ERR_INVALID;

  RepoTarget target;
  if (int status = open_target(repo_root, PathRole::Folder, target)) return status;
  git_repository* repo = target.repo.get();

  git_signature* raw_signature = nullptr;
  if (git_signature_default(&raw_signature, repo) != 0) return EDITOR_ERR_VCS_IDENTITY;
  SignaturePtr signature(raw_signature);

  IndexPtr index;
  if (int status = open_index(repo, index)) return status;
  if (git_index_has_conflicts(index.get())) return EDITOR_ERR_FAILED;

  TreePtr head;
  if (int status = head_tree(repo, head)) return status;
  // A merge being concluded keeps its other parents and may record a tree
  // equal to HEAD's; anything else needs a staged change.
  const bool merging = git_repository_state(repo) == GIT_REPOSITORY_STATE_MERGE;
  std::vector<git_oid> parent_ids;
  if (head) {
    git_oid head_id{};
    if (git_reference_name_to_id(&head_id, repo, "HEAD") != 0) return EDITOR_ERR_FAILED;
    parent_ids.push_back(head_id);
  }
  if (merging) {
    if (git_repository_mergehead_foreach(repo, &collect_merge_head, &parent_ids) != 0) return EDITOR_ERR_FAILED;
  } else {
    bool differs = false;
    if (int status = index_differs_from_head(repo, head.get(), index.get(), differs)) return status;
    if (!differs) return EDITOR_ERR_NOTHING_STAGED;
  }

  std::vector<CommitPtr> parents;
  std::vector<const git_commit*> parent_pointers;
  for (const git_oid& id : parent_ids) {
    git_commit* parent = nullptr;
    if (git_commit_lookup(&parent, repo, &id) != 0) return EDITOR_ERR_FAILED;
    parents.emplace_back(parent);
    parent_pointers.push_back(parent);
  }

  git_oid tree_id{};
  if (git_index_write_tree(&tree_id, index.get()) != 0) return EDITOR_ERR_FAILED;
  git_tree* raw_tree = nullptr;
  if (git_tree_lookup(&raw_tree, repo, &tree_id) != 0) return EDITOR_ERR_FAILED;
  TreePtr tree(raw_tree);

  git_oid commit_id{};
  if (git_commit_create(&commit_id, repo, "HEAD", signature.get(), signature.get(), nullptr, cleaned.c_str(),
                        tree.get(), parent_pointers.size(), parent_pointers.data()) != 0) {
    return EDITOR_ERR_FAILED;
  }
  // The commit stands even if the merge's notes cannot be removed; reporting
  // a failure now would only invite a second commit.
  if (merging) git_repository_state_cleanup(repo);
  return EDITOR_OK;
}

}  // namespace git_provider
