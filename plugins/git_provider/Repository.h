// How each entry point finds its repository and the path it is about, and
// the few reads of HEAD that several of them share.
//
//   RepoTarget target;
//   if (int status = open_target(path, PathRole::File, target)) return status;
//   // target.repo is this call's own repository; target.relative is "src/a.c"
#pragma once

#include <string>
#include <string_view>

#include "GitHandles.h"
#include "editor/PluginAPI.h"

namespace git_provider {

// What the path handed to an entry point names.
enum class PathRole {
  // A folder the user works in: links are resolved all the way, and the
  // repository is searched from the folder upwards.
  Folder,
  // A file (or a path to stage, ignore or diff) that need not exist: links in
  // its folders are resolved, a link in its last component is kept, the
  // repository is searched from its folder upwards, and it must lie below
  // the work-tree root and outside ".git".
  File,
};

// One call's repository and the path it was asked about.
struct RepoTarget {
  RepositoryPtr repo;
  std::string workdir;   // absolute, ends with "/"
  std::string relative;  // from the work-tree root, "/"-separated; empty for the root itself
  std::string search_from;  // the folder the repository was found from; searching again finds it again

  std::string absolute() const { return workdir + relative; }
};

// Opens the repository that holds `path` (absolute UTF-8). EDITOR_ERR_INVALID
// for a null, empty or relative path and for one outside the work tree
// (compared byte for byte, so case-sensitively); EDITOR_ERR_FAILED when no
// repository holds it or the repository has no work tree.
int open_target(const char* path, PathRole role, RepoTarget& out);

// The repository's index, as it is on disk now.
int open_index(git_repository* repo, IndexPtr& out);

// HEAD's tree; null with 0 when HEAD is unborn.
int head_tree(git_repository* repo, TreePtr& out);

// The blob HEAD holds at `relative`; null with 0 when HEAD is unborn or holds
// no file there.
int head_blob(git_repository* repo, const std::string& relative, BlobPtr& out);

// HEAD's commit id cut to kHeadLabelDigits hex digits, NUL-terminated;
// all zero when HEAD is unborn or unreadable.
void write_head_label(git_repository* repo, char (&label)[16]);

// `line` without its "\n" and a CR before it.
std::string_view without_line_break(std::string_view line);

// The lines of `text` without their breaks; a last line without "\n" counts,
// a final "\n" starts no further line.
template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    visit(without_line_break(text.substr(0, next)));
    text.remove_prefix(next);
  }
}

}  // namespace git_provider
