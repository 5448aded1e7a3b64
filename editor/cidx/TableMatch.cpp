/*
 * Links table files to index files by path. TableMatch::make first gathers the files of all
 * segments in a hash map, then looks up each table file under the path that table_relative_path
 * builds, and compares size and time. Both sides must spell paths alike, or files would count as
 * absent.
 */
#include "editor/cidx/TableMatch.h"

#include <unordered_map>

namespace editor::cidx {

namespace {

bool cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// A file as the index holds it.
struct Covered {
  std::uint32_t view = 0;
  std::uint32_t number = 0;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
};

}  // namespace

void table_relative_path(const FileTable& table, std::size_t file, std::string& out) {
  const std::string& folder = table.dir_paths()[table.data().file_dir[file]];
  out.assign(folder);
  if (!out.empty()) out.push_back('/');
  out.append(table.file_name(file));
}

TableMatch TableMatch::make(const OpenIndex& index, const FileTable& table, const std::atomic<bool>* cancel) {
  TableMatch match;
  const std::size_t file_count = table.file_count();
  match.entries.assign(file_count, kNone);

  std::uint64_t covered_files = 0;
  for (const SegmentView& view : index.views) covered_files += view.file_count();
  std::unordered_map<std::string, Covered> covered;
  covered.reserve(covered_files);
  for (std::size_t v = 0; v < index.views.size(); ++v) {
    const SegmentView& view = index.views[v];
    for (std::uint32_t number = 0; number < view.file_count(); ++number) {
      if (number % kCancelPollFiles == 0 && cancelled(cancel)) return match;
      auto record = view.file(number);
      // A record that cannot be read is skipped, so its path may end up absent or matched by an
      // older segment.
      if (!record) continue;
      // Views are visited in order and a later one overwrites an earlier one, which is how the
      // newest segment wins.
      covered.insert_or_assign(std::move(record->name),
                               Covered{static_cast<std::uint32_t>(v), number, record->size, record->mtime});
    }
  }

  const auto& sizes = table.data().file_size;
  const auto& mtimes = table.data().file_mtime;
  std::string path;
  for (std::size_t file = 0; file < file_count; ++file) {
    if (file % kCancelPollFiles == 0 && cancelled(cancel)) return match;
    table_relative_path(table, file, path);
    const auto found = covered.find(path);
    if (found == covered.end()) {
      ++match.absent;
    } else if (sizes[file] >= 0 && static_cast<std::uint64_t>(sizes[file]) == found->second.size &&
               mtimes[file] == found->second.mtime) {
      // View 2 and file 5 give 0x200000005.
      match.entries[file] = std::uint64_t{found->second.view} << 32 | found->second.number;
    } else {
      ++match.stale;
    }
  }
  return match;
}

}  // namespace editor::cidx
