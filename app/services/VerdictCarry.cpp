#include "app/services/VerdictCarry.h"

#include <string_view>
#include <unordered_map>

namespace kiv_app {
namespace {

// Where one folder's files lie in a snapshot: a range of the table's files,
// or one folder record of the overlay with its first flat file index. Either
// way sorted by name in byte order.
struct DirFiles {
  const editor::FileTable* table = nullptr;
  const editor::FileTableOverlay* overlay = nullptr;
  const editor::OverlayDir* dir = nullptr;
  std::uint64_t first = 0;
  std::uint64_t count = 0;

  std::string_view name(std::uint64_t i) const {
    return table ? table->file_name(first + i) : std::string_view(dir->files[i].name);
  }
  std::int64_t size(std::uint64_t i) const {
    return table ? table->data().file_size[first + i] : dir->files[i].size;
  }
  std::int64_t mtime(std::uint64_t i) const {
    return table ? table->data().file_mtime[first + i] : dir->files[i].mtime;
  }
  editor::FileVerdict verdict(std::uint64_t i) const {
    return table ? table->verdict(first + i) : overlay->verdict(first + i);
  }
  void set_verdict(std::uint64_t i, editor::FileVerdict verdict) const {
    if (table)
      table->set_verdict(first + i, verdict);
    else
      overlay->set_verdict(first + i, verdict);
  }
};

// Calls visit(path, files) for each folder the snapshot holds: the table's
// folders its overlay does not remove, then the overlay's folders.
template <class Visit>
void for_each_folder(const editor::FileTableSnapshot& snapshot, Visit visit) {
  const editor::FileTable& table = *snapshot.table;
  const editor::FileTableOverlay* overlay = snapshot.overlay.get();
  const std::vector<std::uint32_t> none;
  const std::vector<std::uint32_t>& removed = overlay ? overlay->removed() : none;
  auto next_removed = removed.begin();
  for (std::size_t d = 0; d < table.dir_count(); ++d) {
    while (next_removed != removed.end() && *next_removed < d)
      ++next_removed;
    if (next_removed != removed.end() && *next_removed == d)
      continue;
    const std::uint64_t first = table.dir_first_file()[d];
    visit(std::string_view(table.dir_paths()[d]),
          DirFiles{&table, nullptr, nullptr, first, table.dir_first_file()[d + 1] - first});
  }
  if (!overlay)
    return;
  for (std::size_t k = 0; k < overlay->dirs().size(); ++k) {
    const editor::OverlayDir& dir = overlay->dirs()[k];
    visit(std::string_view(dir.path), DirFiles{nullptr, overlay, &dir, overlay->dir_first_file()[k], dir.files.size()});
  }
}

// One pass over a matched folder pair, with a single cursor into `to`.
std::uint64_t carry_folder(const DirFiles& from, const DirFiles& to) {
  std::uint64_t carried = 0;
  std::uint64_t cursor = 0;
  for (std::uint64_t i = 0; i < from.count && cursor < to.count; ++i) {
    const editor::FileVerdict verdict = from.verdict(i);
    if (verdict == editor::FileVerdict::Unknown)
      continue;
    const std::string_view name = from.name(i);
    while (cursor < to.count && to.name(cursor) < name)
      ++cursor;
    if (cursor == to.count)
      break;
    if (to.name(cursor) == name && to.size(cursor) == from.size(i) && to.mtime(cursor) == from.mtime(i) &&
        to.verdict(cursor) == editor::FileVerdict::Unknown) {
      to.set_verdict(cursor, verdict);
      ++carried;
    }
  }
  return carried;
}

}  // namespace

std::uint64_t carry_verdicts(const editor::FileTableSnapshot& from, const editor::FileTableSnapshot& to) {
  if (!from.table || !to.table)
    return 0;
  std::unordered_map<std::string_view, DirFiles> folders;
  for_each_folder(to, [&](std::string_view path, const DirFiles& files) { folders.try_emplace(path, files); });
  std::uint64_t carried = 0;
  for_each_folder(from, [&](std::string_view path, const DirFiles& files) {
    const auto it = folders.find(path);
    if (it != folders.end())
      carried += carry_folder(files, it->second);
  });
  return carried;
}

}  // namespace kiv_app
