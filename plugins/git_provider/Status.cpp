#include "Status.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <new>
#include <string_view>
#include <thread>


namespace git_provider {
namespace {

// Index entries per thread below which another thread costs more than it saves.
constexpr std::size_t kEntriesPerThread = 2000;
constexpr std::size_t kMaxThreads = 8;
// How often the heaviest folder may give way to its children while looking
// for parts of even size.
constexpr int kMaxSplits = 64;
constexpr std::string_view kGitFolderName = ".git";

int scan(git_repository* repo, const std::vector<std::string>* names, std::vector<StatusEntry>& out) {
  git_status_options options = GIT_STATUS_OPTIONS_INIT;
  options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  std::vector<char*> paths;
  if (names != nullptr) {
    // A name matches itself and everything below it, never as a pattern.
    options.flags |= GIT_STATUS_OPT_DISABLE_PATHSPEC_MATCH;
    for (const std::string& name : *names) paths.push_back(const_cast<char*>(name.c_str()));
    options.pathspec = {paths.data(), paths.size()};
  }
  git_status_list* raw = nullptr;
  if (git_status_list_new(&raw, repo, &options) != 0) return EDITOR_ERR_FAILED;
  StatusListPtr statuses(raw);
  const std::size_t count = git_status_list_entrycount(statuses.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_status_entry* entry = git_status_byindex(statuses.get(), i);
    const git_diff_delta* delta = entry->index_to_workdir ? entry->index_to_workdir : entry->head_to_index;
    if (delta == nullptr) continue;
    out.push_back(StatusEntry{delta->old_file.path ? delta->old_file.path : delta->new_file.path, entry->status});
  }
  return EDITOR_OK;
}

int scan_from(const std::string& search_from, const std::vector<std::string>& names,
              std::vector<StatusEntry>& out) noexcept {
  try {
    git_repository* raw = nullptr;
    if (git_repository_open_ext(&raw, search_from.c_str(), 0, nullptr) != 0) return EDITOR_ERR_FAILED;
    RepositoryPtr repo(raw);
    return scan(repo.get(), &names, out);
  } catch (const std::bad_alloc&) {
    return EDITOR_ERR_NO_MEMORY;
  } catch (...) {
    return EDITOR_ERR_FAILED;
  }
}

// A path the status of which one thread reads whole.
struct Part {
  std::string path;
  std::size_t weight = 0;   // index entries at or below it (at least 1)
  bool splittable = false;  // its children, from every source, cover all it holds
};

// Lists a folder's children as the index, HEAD and the work tree each see
// them. A child may be split further only where all three agree it is a
// plain folder: a submodule, a file in one source or a folder only the work
// tree has must stay whole, or a narrower pathspec would miss it.
class TreeSplitter {
 public:
  TreeSplitter(const RepoTarget& target, git_index* index, git_tree* head)
      : repo_(target.repo.get()), workdir_(target.workdir), head_(head) {
    const std::size_t count = git_index_entrycount(index);
    index_paths_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) index_paths_.emplace_back(git_index_get_byindex(index, i)->path);
    std::sort(index_paths_.begin(), index_paths_.end());
  }

  // `folder` is "" for the root or a path without a trailing "/".
  std::vector<Part> children(const std::string& folder) const {
    const std::string base = folder.empty() ? std::string() : folder + "/";
    std::map<std::string, Seen> seen;
    for (auto at = std::lower_bound(index_paths_.begin(), index_paths_.end(), base);
         at != index_paths_.end() && at->substr(0, base.size()) == base; ++at) {
      const std::string_view rest = at->substr(base.size());
      const std::size_t slash = rest.find('/');
      Seen& child = seen[std::string(rest.substr(0, slash))];
      ++child.index_entries;
      (slash == std::string_view::npos ? child.index_exact : child.index_deeper) = true;
    }
    add_head_children(folder, seen);
    add_work_tree_children(base, seen);

    std::vector<Part> parts;
    for (const auto& [name, child] : seen) {
      const bool splittable = child.index_deeper && !child.index_exact && !child.head_not_folder && !child.work_not_folder;
      parts.push_back(Part{base + name, std::max<std::size_t>(child.index_entries, 1), splittable});
    }
    return parts;
  }

 private:
  struct Seen {
    std::size_t index_entries = 0;
    bool index_exact = false;
    bool index_deeper = false;
    bool head_not_folder = false;
    bool work_not_folder = false;
  };

  void add_head_children(const std::string& folder, std::map<std::string, Seen>& seen) const {
    if (head_ == nullptr) return;
    const git_tree* tree = head_;
    TreePtr subtree;
    if (!folder.empty()) {
      git_tree_entry* raw_entry = nullptr;
      if (git_tree_entry_bypath(&raw_entry, head_, folder.c_str()) != 0) return;
      TreeEntryPtr entry(raw_entry);
      git_tree* raw_tree = nullptr;
      if (git_tree_entry_type(entry.get()) != GIT_OBJECT_TREE ||
          git_tree_lookup(&raw_tree, repo_, git_tree_entry_id(entry.get())) != 0) {
        return;
      }
      subtree.reset(raw_tree);
      tree = raw_tree;
    }
    const std::size_t count = git_tree_entrycount(tree);
    for (std::size_t i = 0; i < count; ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(tree, i);
      Seen& child = seen[git_tree_entry_name(entry)];
      child.head_not_folder = child.head_not_folder || git_tree_entry_type(entry) != GIT_OBJECT_TREE;
    }
  }

  void add_work_tree_children(const std::string& base, std::map<std::string, Seen>& seen) const {
    const std::string folder = workdir_ + base;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* item = ::readdir(dir)) {
      const std::string_view name = item->d_name;
      if (name == "." || name == ".." || name == kGitFolderName) continue;
      struct stat info {};
      const bool is_folder = item->d_type == DT_DIR ||
                             (item->d_type == DT_UNKNOWN && ::lstat((folder + item->d_name).c_str(), &info) == 0 &&
                              S_ISDIR(info.st_mode));
      Seen& child = seen[std::string(name)];
      child.work_not_folder = child.work_not_folder || !is_folder;
    }
    ::closedir(dir);
  }

  git_repository* repo_;
  std::string workdir_;
  git_tree* head_;
  std::vector<std::string_view> index_paths_;  // sorted; they point into the index
};

// Disjoint lists of paths that together cover the whole tree, as even in
// index entries as the folders allow.
std::vector<std::vector<std::string>> split_tree(const RepoTarget& target, git_index* index, git_tree* head,
                                                 std::size_t groups) {
  const TreeSplitter splitter(target, index, head);
  std::vector<Part> parts = splitter.children("");
  std::size_t total = 0;
  for (const Part& part : parts) total += part.weight;
  for (int split = 0; split < kMaxSplits; ++split) {
    const auto heaviest = std::max_element(parts.begin(), parts.end(),
                                           [](const Part& a, const Part& b) { return a.weight < b.weight; });
    if (heaviest == parts.end() || !heaviest->splittable || heaviest->weight * groups <= total) break;
    const std::string folder = heaviest->path;
    parts.erase(heaviest);
    std::vector<Part> children = splitter.children(folder);
    parts.insert(parts.end(), std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
  }

  // Heaviest first, each to the lightest list so far.
  std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.weight > b.weight; });
  std::vector<std::vector<std::string>> lists(std::min(groups, parts.size()));
  std::vector<std::size_t> load(lists.size(), 0);
  for (Part& part : parts) {
    const std::size_t lightest = static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    load[lightest] += part.weight;
    lists[lightest].push_back(std::move(part.path));
  }
  return lists;
}

}  // namespace

int read_status(const RepoTarget& target, std::vector<StatusEntry>& out) {
  git_repository* repo = target.repo.get();
  IndexPtr index;
  if (int status = open_index(repo, index)) return status;
  const std::size_t groups = std::min(kMaxThreads, git_index_entrycount(index.get()) / kEntriesPerThread);
  if (groups < 2) return scan(repo, nullptr, out);

  TreePtr head;
  if (int status = head_tree(repo, head)) return status;
  const std::vector<std::vector<std::string>> lists = split_tree(target, index.get(), head.get(), groups);
  if (lists.size() < 2) return scan(repo, nullptr, out);

  std::vector<std::vector<StatusEntry>> found(lists.size());
  std::vector<int> results(lists.size(), EDITOR_ERR_FAILED);
  {
    std::vector<std::jthread> workers;
    workers.reserve(lists.size() - 1);
    for (std::size_t i = 1; i < lists.size(); ++i) {
      workers.emplace_back([&, i] { results[i] = scan_from(target.search_from, lists[i], found[i]); });
    }
    // This thread takes the first list, with the call's own repository.
    results[0] = scan(repo, &lists[0], found[0]);
  }
  for (int result : results) {
    if (result != EDITOR_OK) return result;
  }
  for (std::vector<StatusEntry>& part : found) {
    out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  std::sort(out.begin(), out.end(), [](const StatusEntry& a, const StatusEntry& b) { return a.path < b.path; });
  return EDITOR_OK;
}

}  // namespace git_provider
