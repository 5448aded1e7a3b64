// The status of every path of a repository, as one sorted list. A large
// repository is read by several threads at once, each with its own
// repository object and a disjoint part of the tree: stat calls, not
// libgit2's own work, are what such a read waits on.
#pragma once

#include <string>
#include <vector>

#include "Repository.h"

namespace git_provider {

struct StatusEntry {
  std::string path;     // from the work-tree root
  unsigned flags = 0;   // git_status_t bits
};

// Untracked folders file by file, no ignored files, no rename detection;
// sorted by path. Never writes the index.
int read_status(const RepoTarget& target, std::vector<StatusEntry>& out);

}  // namespace git_provider
