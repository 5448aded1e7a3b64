// Which file of a root's file table is which file of its content index.
//
//   auto match = editor::cidx::TableMatch::make(index, *table, &cancel);
//   std::uint64_t entry = match.at(i);
//   if (entry != editor::cidx::TableMatch::kNone) {
//     const auto& view = index.views[entry >> 32];   // file entry & 0xFFFFFFFF there
//   }
//
// A table file is matched only when the index holds its path with exactly the
// size and modification time the table lists; otherwise the index cannot
// speak for it. When several segments hold a path, the newest (last in the
// manifest) wins. Built once per table and cached by SearchIndex.
#pragma once

#include "editor/cidx/OpenIndex.h"
#include "editor/files/FileTable.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace editor::cidx {

// How often matching and selecting poll their cancel flag, in files.
inline constexpr std::uint64_t kCancelPollFiles = 4096;

struct TableMatch {
  static constexpr std::uint64_t kNone = 0xFFFFFFFFFFFFFFFFull;

  // The match of every file of `table`. When `cancel` (may be null) is seen
  // set, the match is returned as far as it got: callers must not keep it.
  static TableMatch make(const OpenIndex& index, const FileTable& table, const std::atomic<bool>* cancel);

  // The entry of table file `file`; kNone beyond the end.
  std::uint64_t at(std::uint64_t file) const { return file < entries.size() ? entries[file] : kNone; }

  // One per table file: view index * 2^32 + file number in that segment, or kNone.
  std::vector<std::uint64_t> entries;
  std::uint64_t stale = 0;   // files the index holds with another size or time
  std::uint64_t absent = 0;  // files whose path the index does not hold
};

// Sets `out` to the root-relative path of table file `file`: its folder's
// path, "/" unless that is the root, and its name. The form segments store.
void table_relative_path(const FileTable& table, std::size_t file, std::string& out);

}  // namespace editor::cidx
