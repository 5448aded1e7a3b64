/*
 * Brings a snapshot of a file table up to date with a list of changed paths, and folds an overlay
 * back into one full table. apply_changes copies the overlay into a Work, rewalks folders whose
 * ignore file changed, then moved folders, then relists the remaining parents, and turns the Work
 * into a new overlay. The base table is only read, and a failure or stop drops the Work, so the
 * caller's snapshot stays as it was. merge joins the base folders that are not hidden with the
 * overlay's folders and builds a table from them.
 */
#include "editor/files/ApplyChanges.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <map>
#include <set>
#include <sys/stat.h>

#include "editor/files/ScanTree.h"
#include "editor/rules/IgnoreChain.h"

namespace editor {
namespace {

std::string_view parent_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view last_segment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty()) out += '/';
  out += name;
  return out;
}

// True when `path` equals `folder` or lies below it.
bool at_or_below(std::string_view path, std::string_view folder) {
  if (folder.empty()) return true;
  // The slash test keeps "src2" from counting as below "src".
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

std::filesystem::path absolute(const std::filesystem::path& root, std::string_view rel) {
  // Appending an empty path would put a trailing slash on the root.
  return rel.empty() ? root : root / std::string(rel);
}

// A folder itself (a final link is not followed).
bool is_real_dir(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A real folder that a listing can start on; one without read permission
// counts, as it lists empty.
bool listable_dir(const std::filesystem::path& path) {
  if (!is_real_dir(path)) return false;
  DIR* stream = ::opendir(path.c_str());
  if (stream == nullptr) return errno == EACCES;
  ::closedir(stream);
  return true;
}

// The direct files of one folder. They must ascend by name: known_verdict searches them by
// halving, and same_files and same_as_base compare them pair by pair.
struct WorkDir {
  std::vector<OverlayFile> files;
  std::vector<std::uint8_t> verdicts;  // one per file
};

// Verdicts are left out, so a difference in verdict alone does not count as a change.
bool same_files(const std::vector<OverlayFile>& a, const std::vector<OverlayFile>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const OverlayFile& x, const OverlayFile& y) {
    return x.name == y.name && x.size == y.size && x.mtime == y.mtime;
  });
}

// The working state of one apply_changes call: the base table, the folders
// it hides and the folders listed anew, keyed by path.
class Work {
 public:
  // Unpacks the overlay into a form that can be edited. The overlay numbers its files across all
  // its folders, so a verdict is found at the folder's first number plus the file's place in the
  // folder.
  Work(const FileTable& base, const FileTableOverlay* overlay) : base_(base) {
    if (overlay == nullptr) return;
    removed_.insert(overlay->removed().begin(), overlay->removed().end());
    const auto& dirs = overlay->dirs();
    for (std::size_t k = 0; k < dirs.size(); ++k) {
      WorkDir w;
      w.files = dirs[k].files;
      const std::uint64_t first = overlay->dir_first_file()[k];
      w.verdicts.reserve(w.files.size());
      for (std::size_t j = 0; j < w.files.size(); ++j) {
        w.verdicts.push_back(static_cast<std::uint8_t>(overlay->verdict(first + j)));
      }
      dirs_.emplace(dirs[k].path, std::move(w));
    }
  }

  bool changed() const { return changed_; }

  // The folder's number in the base table, found by binary search, so dir_paths must ascend. The
  // same number indexes dir_first_file and is what removed_ holds.
  std::optional<std::uint32_t> base_dir(std::string_view path) const {
    const auto& paths = base_.dir_paths();
    const auto it = std::lower_bound(paths.begin(), paths.end(), path);
    if (it == paths.end() || *it != path) return std::nullopt;
    return static_cast<std::uint32_t>(it - paths.begin());
  }

  bool is_removed(std::uint32_t dir) const { return removed_.count(dir) != 0; }

  bool exists(std::string_view path) const {
    // Looked up first, because a base folder that was listed anew is also in removed_.
    if (dirs_.find(path) != dirs_.end()) return true;
    const auto dir = base_dir(path);
    return dir && !is_removed(*dir);
  }

  // Hides `path` and everything below it. Changes the overlay only when
  // something of the subtree was still there.
  void remove_subtree(std::string_view path) {
    // The folder itself is handled apart from the range below it, here and in dirs_, because the
    // two need not be neighbours: "src-old" sorts between "src" and "src/ui".
    if (const auto dir = base_dir(path)) hide(*dir);
    const auto [first, last] = base_under(base_, path);
    for (std::size_t d = first; d < last; ++d) hide(static_cast<std::uint32_t>(d));
    if (const auto self = dirs_.find(path); self != dirs_.end()) {
      dirs_.erase(self);
      changed_ = true;
    }
    const auto [begin, end] = map_range_under(path);
    if (begin != end) {
      dirs_.erase(begin, end);
      changed_ = true;
    }
  }

  // Puts a listing in place of what is known of the folder. When the files are the same as now,
  // the old entry stays with its verdicts and nothing is marked as changed.
  void set_dir(const std::string& path, WorkDir dir) {
    if (const auto found = dirs_.find(path); found != dirs_.end()) {
      if (same_files(found->second.files, dir.files)) return;
    } else if (const auto base = base_dir(path); base && !is_removed(*base)) {
      if (same_as_base(*base, dir.files)) return;
    }
    changed_ = true;
    // The base version has to be hidden as well, or merge would list the folder twice.
    if (const auto base = base_dir(path)) removed_.insert(*base);
    dirs_[path] = std::move(dir);
  }

  // The verdict of the file `name` of folder `path` as currently known, when
  // it has the same size and time.
  std::uint8_t known_verdict(const std::string& path, const OverlayFile& file) const {
    if (const auto found = dirs_.find(path); found != dirs_.end()) {
      const auto& files = found->second.files;
      const auto it = std::lower_bound(files.begin(), files.end(), file.name,
                                       [](const OverlayFile& f, const std::string& n) { return f.name < n; });
      if (it != files.end() && it->name == file.name && it->size == file.size && it->mtime == file.mtime) {
        return found->second.verdicts[static_cast<std::size_t>(it - files.begin())];
      }
      // The base table is not asked here, since an entry in dirs_ replaces the base folder
      // completely. 0 is the answer whenever no matching file is known.
      return 0;
    }
    const auto base = base_dir(path);
    if (!base || is_removed(*base)) return 0;
    std::size_t lo = base_.dir_first_file()[*base];
    // The entry after the folder's own marks its end, so the table needs one closing entry behind
    // the last folder.
    std::size_t hi = base_.dir_first_file()[*base + 1];
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (base_.file_name(mid) < file.name) lo = mid + 1; else hi = mid;
    }
    if (lo < base_.dir_first_file()[*base + 1] && base_.file_name(lo) == file.name &&
        base_.data().file_size[lo] == file.size && base_.data().file_mtime[lo] == file.mtime) {
      return static_cast<std::uint8_t>(base_.verdict(lo));
    }
    return 0;
  }

  // Names of the folders directly below `path` that exist now.
  std::vector<std::string> children(std::string_view path) const {
    std::vector<std::string> out;
    // Cuts the folder and its slash off: below "src", "src/ui/icons" becomes "ui/icons", and the
    // slash still in it shows that it is not a direct child.
    const std::size_t skip = path.empty() ? 0 : path.size() + 1;
    const auto [first, last] = base_under(base_, path);
    for (std::size_t d = first; d < last; ++d) {
      const std::string_view rest = std::string_view(base_.dir_paths()[d]).substr(skip);
      if (rest.find('/') == std::string_view::npos && !is_removed(static_cast<std::uint32_t>(d))) {
        out.emplace_back(rest);
      }
    }
    const auto [begin, end] = map_range_under(path);
    for (auto it = begin; it != end; ++it) {
      const std::string_view rest = std::string_view(it->first).substr(skip);
      if (rest.find('/') == std::string_view::npos) out.emplace_back(rest);
    }
    // Names from the base and from dirs_ are brought into one order, and a name found in both is
    // kept once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  // Builds the overlay from the working state. Verdicts are appended in the same folder order as
  // the files, so the overlay's running file numbers fit both. The file lists are moved out, so
  // the Work must not be used afterwards.
  std::shared_ptr<const FileTableOverlay> finish() {
    std::vector<std::uint32_t> removed(removed_.begin(), removed_.end());
    std::vector<OverlayDir> dirs;
    std::vector<std::uint8_t> verdicts;
    dirs.reserve(dirs_.size());
    for (auto& [path, dir] : dirs_) {
      verdicts.insert(verdicts.end(), dir.verdicts.begin(), dir.verdicts.end());
      dirs.push_back(OverlayDir{path, std::move(dir.files)});
    }
    return std::make_shared<const FileTableOverlay>(std::move(removed), std::move(dirs), std::move(verdicts));
  }

 private:
  using DirMap = std::map<std::string, WorkDir, std::less<>>;

  void hide(std::uint32_t dir) {
    // Hiding a folder that is already hidden leaves changed_ alone.
    if (removed_.insert(dir).second) changed_ = true;
  }

  bool same_as_base(std::uint32_t dir, const std::vector<OverlayFile>& files) const {
    const std::size_t first = base_.dir_first_file()[dir];
    const std::size_t last = base_.dir_first_file()[dir + 1];
    // Equal counts are also what keeps the index into `files` in range below.
    if (last - first != files.size()) return false;
    const FileTableData& data = base_.data();
    for (std::size_t j = first; j < last; ++j) {
      const OverlayFile& f = files[j - first];
      if (base_.file_name(j) != f.name || data.file_size[j] != f.size || data.file_mtime[j] != f.mtime) return false;
    }
    return true;
  }

  // Map entries strictly below `path` ("" : every entry but the root's).
  std::pair<DirMap::const_iterator, DirMap::const_iterator> map_range_under(std::string_view path) const {
    if (path.empty()) {
      auto begin = dirs_.begin();
      // The root's empty path sorts before every other key, so it can only be the first entry.
      if (begin != dirs_.end() && begin->first.empty()) ++begin;
      return {begin, dirs_.end()};
    }
    const std::string low = std::string(path) + '/';
    // '0' is the character right after '/', so the keys from "src/" up to but not including "src0"
    // are exactly those that start with "src/".
    const std::string high = std::string(path) + '0';
    return {dirs_.lower_bound(low), dirs_.lower_bound(high)};
  }

  // Held by reference: the table must outlive the Work.
  const FileTable& base_;
  // Numbers of base folders that are gone or replaced by an entry in dirs_. The set keeps them
  // ascending, which merge relies on.
  std::set<std::uint32_t> removed_;
  DirMap dirs_;
  // Never set back to false: a subtree taken out and walked in again counts as a change even if
  // its files are the same.
  bool changed_ = false;
};

// The fixed inputs of one call beside the working state.
struct Apply {
  const std::filesystem::path& root;
  const RootRules& rules;
  ChainCache chains;
  const std::atomic<bool>& cancel;
};

// Turns a listing into files sorted by name. With `carry_from`, a file whose name, size and time
// are unchanged keeps its verdict; without it every verdict starts at 0.
WorkDir work_dir_of(const detail::Listing& listing, const Work* carry_from) {
  std::vector<std::size_t> order(listing.size.size());
  // Positions are sorted instead of the listing's parallel arrays, so each name stays matched with
  // its size and time.
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  auto name_of = [&listing](std::size_t k) {
    return std::string_view(listing.names).substr(listing.name_offset[k], listing.name_length[k]);
  };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return name_of(a) < name_of(b); });
  WorkDir w;
  w.files.reserve(order.size());
  w.verdicts.reserve(order.size());
  for (const std::size_t k : order) {
    OverlayFile file{std::string(name_of(k)), static_cast<std::int64_t>(listing.size[k]), listing.mtime[k]};
    // Must come before `file` is moved away, as the lookup needs its name.
    w.verdicts.push_back(carry_from != nullptr ? carry_from->known_verdict(listing.rel_path, file) : 0);
    w.files.push_back(std::move(file));
  }
  return w;
}

// Walks the folder `path` whole into the working state: 0 done (or the
// folder is not there), 1 failed while the folder is still there, 2 stopped.
int add_subtree(Apply& apply, Work& work, const std::string& path) {
  const std::filesystem::path folder = absolute(apply.root, path);
  if (!listable_dir(folder)) return 0;
  auto parent_chain = chain_for_dir(apply.rules, apply.root, parent_of(path), apply.chains);
  ScanProgress progress;
  detail::Walked walked =
      detail::walk_tree(apply.root, path, std::move(parent_chain), apply.rules, 1, progress, apply.cancel);
  if (walked.status == kScanCancelled) return ApplyResult::Stopped;
  // A folder that vanished during the walk is no failure. Listings are stored only after a
  // complete walk, so a broken one leaves nothing half done.
  if (walked.status != kScanDone) return listable_dir(folder) ? ApplyResult::Failed : 0;
  for (const detail::Listing& listing : walked.listings) work.set_dir(listing.rel_path, work_dir_of(listing, nullptr));
  return 0;
}

bool below_any(std::string_view path, const std::vector<std::string>& folders) {
  return std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return at_or_below(path, f); });
}

ApplyResult stop_with(int status) {
  ApplyResult result;
  result.status = status;
  return result;
}

}  // namespace

std::pair<std::size_t, std::size_t> base_under(const FileTable& table, std::string_view path) {
  const auto& paths = table.dir_paths();
  // The root sorts first, so everything below it starts at 1; the minimum covers a table without
  // folders.
  if (path.empty()) return {std::min<std::size_t>(1, paths.size()), paths.size()};
  const std::string low = std::string(path) + '/';
  // The same bounds as in map_range_under: for "src", both "src" and "src-old" fall before the
  // range and "src0" after it.
  const std::string high = std::string(path) + '0';
  const auto first = std::lower_bound(paths.begin(), paths.end(), low);
  const auto last = std::lower_bound(first, paths.end(), high);
  return {static_cast<std::size_t>(first - paths.begin()), static_cast<std::size_t>(last - paths.begin())};
}

ApplyResult apply_changes(const FileTableSnapshot& snapshot, const RootRules& rules,
                          const std::vector<std::string>& changed_paths,
                          const std::vector<std::string>& created_or_moved,
                          const std::atomic<bool>& cancel) {
  if (!snapshot.table) return stop_with(ApplyResult::Failed);
  const FileTable& table = *snapshot.table;
  Work work(table, snapshot.overlay.get());
  Apply apply{table.root(), rules, {}, cancel};

  std::set<std::string> rewalk;
  std::set<std::string> relist;
  for (const std::string& path : changed_paths) {
    // A file is recorded in its folder's listing, so the parent is what must be listed again:
    // "ui/main.cpp" gives "ui", and "main.cpp" gives the root.
    const std::string parent(parent_of(path));
    if (rules.use_gitignore) {
      // Root-level ignore files decide for the whole tree: only a full scan
      // can follow them.
      if (is_git_info_exclude(path, rules.ignore_case) || is_gitignore_name(path, rules.ignore_case)) {
        return stop_with(ApplyResult::Failed);
      }
      // A changed ignore file can affect everything below its folder, so the folder is walked
      // whole. If the folder is not known, the path goes to the relisting step, which climbs to a
      // known one.
      if (is_gitignore_name(last_segment(path), rules.ignore_case) && work.exists(parent)) {
        rewalk.insert(parent);
        continue;
      }
    }
    relist.insert(parent);
  }

  std::vector<std::string> walked;
  for (const std::string& folder : rewalk) {
    // The set yields a folder before those inside it, so once "a" is walked, "a/b" is skipped.
    if (below_any(folder, walked)) continue;
    // Taken out first, so that folders the new walk no longer returns do not linger.
    work.remove_subtree(folder);
    if (const int r = add_subtree(apply, work, folder); r != 0) return stop_with(r);
    walked.push_back(folder);
  }

  std::set<std::string> moved(created_or_moved.begin(), created_or_moved.end());
  for (const std::string& path : moved) {
    if (path.empty() || below_any(path, walked)) continue;
    // Only known folders need this walk. The relisting step skips a subfolder whose name it
    // already knows, so it would miss one replaced by another folder of the same name.
    if (!work.exists(path) || !listable_dir(absolute(apply.root, path))) continue;
    work.remove_subtree(path);
    if (const int r = add_subtree(apply, work, path); r != 0) return stop_with(r);
    walked.push_back(path);
  }

  std::set<std::string> handled;
  for (std::string folder : relist) {
    while (!folder.empty() && !work.exists(folder)) folder = std::string(parent_of(folder));
    // Several paths can climb to the same folder: if only "a" is known, "a/b" and "a/b/c" both end
    // at "a", which is listed once.
    if (!handled.insert(folder).second) continue;
    const std::filesystem::path dir = absolute(apply.root, folder);
    detail::Listing listing;
    listing.rel_path = folder;
    std::vector<std::string> subdirs;
    int listed = detail::kUnlistable;
    // The root is listed even if it is a link. Below it, a link or a plain file where a folder was
    // stays unlistable, and the old subtree is removed.
    if (folder.empty() || is_real_dir(dir)) {
      const auto chain = chain_for_dir(rules, apply.root, folder, apply.chains);
      listed = detail::list_directory(dir, listing, subdirs, cancel, rules, chain.get());
    }
    if (listed == detail::kUnlistable) {
      // Without the root there is nothing to compare with; any other folder is treated as gone.
      if (folder.empty()) return stop_with(ApplyResult::Failed);
      work.remove_subtree(folder);
      continue;
    }
    if (listed == detail::kNamesTooLong) return stop_with(ApplyResult::Failed);
    // Tested before the listing is used, because names missing from one cut short would look
    // deleted.
    if (cancel.load()) return stop_with(ApplyResult::Stopped);

    // Built before set_dir replaces the entry that the verdicts are carried over from.
    WorkDir now = work_dir_of(listing, &work);
    std::sort(subdirs.begin(), subdirs.end());
    // `children` returns a copy, so removing subtrees inside the loop is fine.
    for (const std::string& child : work.children(folder)) {
      if (!std::binary_search(subdirs.begin(), subdirs.end(), child)) work.remove_subtree(join(folder, child));
    }
    work.set_dir(folder, std::move(now));
    for (const std::string& name : subdirs) {
      const std::string child = join(folder, name);
      // A known subfolder keeps its contents here; changes inside it arrive through their own
      // paths.
      if (work.exists(child)) continue;
      if (const int r = add_subtree(apply, work, child); r != 0) return stop_with(r);
    }
  }

  ApplyResult result;
  result.status = ApplyResult::Applied;
  if (work.changed()) {
    result.overlay = work.finish();
    result.changed = true;
  } else {
    // Nothing differs, so the caller gets the same overlay object back, or null if there was none.
    result.overlay = snapshot.overlay;
  }
  return result;
}

ApplyResult apply_changes(const FileTableSnapshot& snapshot, const RootRules& rules,
                          const std::vector<std::string>& changed_paths, const std::atomic<bool>& cancel) {
  return apply_changes(snapshot, rules, changed_paths, {}, cancel);
}

// Lists the base folders that are not hidden, then the overlay's folders, with all verdicts, and
// has build_table make one table of them. Overlay folders come last whatever their paths, so the
// listings need not be in path order. Gives nothing when push_file refuses a file or no table
// results.
std::optional<FileTable> merge(const FileTableSnapshot& snapshot) {
  if (!snapshot.table) return std::nullopt;
  const FileTable& table = *snapshot.table;
  const FileTableOverlay* overlay = snapshot.overlay.get();
  const FileTableData& data = table.data();
  std::vector<detail::Listing> listings;
  listings.reserve(table.dir_count() + (overlay != nullptr ? overlay->dirs().size() : 0));

  static const std::vector<std::uint32_t> kNoneRemoved;
  const std::vector<std::uint32_t>& removed = overlay != nullptr ? overlay->removed() : kNoneRemoved;
  std::size_t removed_at = 0;  // both ascend: walk them in step
  for (std::size_t d = 0; d < table.dir_count(); ++d) {
    while (removed_at < removed.size() && removed[removed_at] < d) ++removed_at;
    // With {1, 3} removed, folder 0 stays and 1 is skipped; at 2 the cursor moves on to 3, so 2
    // stays and 3 is skipped.
    if (removed_at < removed.size() && removed[removed_at] == d) continue;
    detail::Listing listing;
    listing.rel_path = table.dir_paths()[d];
    const std::size_t first = table.dir_first_file()[d];
    const std::size_t last = table.dir_first_file()[d + 1];
    for (std::size_t j = first; j < last; ++j) {
      if (!detail::push_file(listing, table.file_name(j), static_cast<std::uint64_t>(data.file_size[j]),
                             data.file_mtime[j])) {
        return std::nullopt;
      }
      // Added once per pushed file, so that verdicts line up with the listing's other arrays.
      listing.verdict.push_back(static_cast<std::uint8_t>(table.verdict(j)));
    }
    listings.push_back(std::move(listing));
  }
  if (overlay != nullptr) {
    const auto& dirs = overlay->dirs();
    for (std::size_t k = 0; k < dirs.size(); ++k) {
      detail::Listing listing;
      listing.rel_path = dirs[k].path;
      // Verdicts are numbered across the whole overlay, so each folder starts from its own first
      // number.
      const std::uint64_t first = overlay->dir_first_file()[k];
      for (std::size_t j = 0; j < dirs[k].files.size(); ++j) {
        const OverlayFile& f = dirs[k].files[j];
        if (!detail::push_file(listing, f.name, static_cast<std::uint64_t>(f.size), f.mtime)) return std::nullopt;
        listing.verdict.push_back(static_cast<std::uint8_t>(overlay->verdict(first + j)));
      }
      listings.push_back(std::move(listing));
    }
  }
  detail::Built built = detail::build_table(std::move(listings), nullptr);
  if (!built.table) return std::nullopt;
  return FileTable(table.root(), std::move(*built.table));
}

}  // namespace editor
