/*
 * Turns a caller's path into an open repository plus a work-tree-relative name, and reads the
 * index and HEAD through that repository. open_target comes first: it fills the RepoTarget whose
 * repository and relative path the other functions take. head_blob builds on head_tree, and both
 * report absence as success with a null handle, so callers must test the handle as well as the
 * status.
 */
#include "Repository.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "VcsCodes.h"

namespace git_provider {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGitFolderName = ".git";

// Compares whole components at any depth: "sub/.git/config" matches, ".gitignore" does not.
bool inside_git_folder(const fs::path& relative) {
  return std::any_of(relative.begin(), relative.end(),
                     [](const fs::path& part) { return part == kGitFolderName; });
}

}  // namespace

int open_target(const char* path, PathRole role, RepoTarget& out) {
  if (path == nullptr || *path == '\0') return EDITOR_ERR_INVALID;
  fs::path given = fs::path(path).lexically_normal();
  if (!given.is_absolute()) return EDITOR_ERR_INVALID;
  // "/w/src/" has an empty last component; dropping it lets the parent and filename split below
  // work.
  if (!given.has_filename()) given = given.parent_path();

  std::error_code error;
  fs::path resolved;
  fs::path start;
  if (role == PathRole::Folder) {
    resolved = fs::weakly_canonical(given, error);
    start = resolved;
  } else {
    // Resolving only the parent keeps a symlink's own name instead of its target's.
    start = fs::weakly_canonical(given.parent_path(), error);
    resolved = start / given.filename();
  }
  // Must precede the loop, whose is_directory calls overwrite `error`.
  if (error) return EDITOR_ERR_INVALID;
  while (!fs::is_directory(start, error) && start.has_relative_path()) start = start.parent_path();

  git_repository* repo = nullptr;
  if (git_repository_open_ext(&repo, start.c_str(), 0, nullptr) != 0) return EDITOR_ERR_FAILED;
  out.repo.reset(repo);
  out.search_from = start.string();
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr) return EDITOR_ERR_FAILED;
  out.workdir = workdir;

  const std::string text = resolved.string();
  // The root matches only with a slash added, because workdir ends in one. That slash also keeps
  // "/w2/a" out of "/w/", while "/w/src/a.c" yields "src/a.c".
  if (text + "/" == out.workdir) {
    out.relative.clear();
  } else if (text.compare(0, out.workdir.size(), out.workdir) == 0) {
    out.relative = text.substr(out.workdir.size());
  } else {
    return EDITOR_ERR_INVALID;
  }
  if (role == PathRole::File && (out.relative.empty() || inside_git_folder(out.relative))) {
    return EDITOR_ERR_INVALID;
  }
  return EDITOR_OK;
}

int open_index(git_repository* repo, IndexPtr& out) {
  git_index* index = nullptr;
  if (git_repository_index(&index, repo) != 0) return EDITOR_ERR_FAILED;
  out.reset(index);
  return EDITOR_OK;
}

int head_tree(git_repository* repo, TreePtr& out) {
  out.reset();
  const int unborn = git_repository_head_unborn(repo);
  if (unborn == 1) return EDITOR_OK;
  if (unborn < 0) return EDITOR_ERR_FAILED;
  git_object* tree = nullptr;
  if (git_revparse_single(&tree, repo, "HEAD^{tree}") != 0) return EDITOR_ERR_FAILED;
  // The cast holds because "^{tree}" peels HEAD's commit to its tree.
  out.reset(reinterpret_cast<git_tree*>(tree));
  return EDITOR_OK;
}

int head_blob(git_repository* repo, const std::string& relative, BlobPtr& out) {
  out.reset();
  TreePtr tree;
  if (int status = head_tree(repo, tree)) return status;
  if (!tree) return EDITOR_OK;
  git_tree_entry* raw_entry = nullptr;
  const int found = git_tree_entry_bypath(&raw_entry, tree.get(), relative.c_str());
  if (found == GIT_ENOTFOUND) return EDITOR_OK;
  if (found != 0) return EDITOR_ERR_FAILED;
  TreeEntryPtr entry(raw_entry);
  // A folder or submodule entry counts as no file.
  if (git_tree_entry_type(entry.get()) != GIT_OBJECT_BLOB) return EDITOR_OK;
  git_blob* blob = nullptr;
  if (git_blob_lookup(&blob, repo, git_tree_entry_id(entry.get())) != 0) return EDITOR_ERR_FAILED;
  out.reset(blob);
  return EDITOR_OK;
}

void write_head_label(git_repository* repo, char (&label)[16]) {
  std::fill(std::begin(label), std::end(label), '\0');
  git_oid head{};
  if (git_reference_name_to_id(&head, repo, "HEAD") != 0) return;
  // The size includes the NUL: 7 digits take 8 of the 16 bytes.
  git_oid_tostr(label, kHeadLabelDigits + 1, &head);
}

std::string_view without_line_break(std::string_view line) {
  // A CR without "\n" is content: "a\r" stays whole, "a\r\n" becomes "a".
  if (line.empty() || line.back() != '\n') return line;
  line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace git_provider
