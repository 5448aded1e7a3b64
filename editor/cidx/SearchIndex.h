// An opened content index shared by every search of one root, with the table
// match of the root's current file table cached.
//
//   auto search_index = std::make_shared<const editor::cidx::SearchIndex>(std::move(opened));
//   auto match = search_index->match_for(table, &cancel);      // computed once per table
//   auto selection = select_files(search_index->index(), *match, *table, query, pending, &cancel);
//   options.stored_text = editor::cidx::stored_texts(search_index, match, from_index_bits);
//
// The content-index service keeps one per root and replaces it after a
// build. The index is read-only; the cache is guarded by a mutex, so any
// number of searches may use one search index at once.
#pragma once

#include "editor/cidx/OpenIndex.h"
#include "editor/cidx/TableMatch.h"
#include "editor/files/FileTable.h"
#include "editor/search/FileSearchOptions.h"
#include "editor/search/StoredText.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace editor::cidx {

class SearchIndex {
 public:
  explicit SearchIndex(OpenIndex index);

  const OpenIndex& index() const { return index_; }

  // The match of `table`: the cached one when it was made for this very table
  // (still alive), else a new one, cached in place of the old. Null for a null
  // table, and when `cancel` (may be null) is set by the end of the
  // computation; the old cache then stays. Concurrent callers for the same
  // table wait for one computation.
  std::shared_ptr<const TableMatch> match_for(const std::shared_ptr<const FileTable>& table,
                                              const std::atomic<bool>* cancel) const;

 private:
  OpenIndex index_;
  mutable std::mutex mutex_;
  // Guarded by mutex_: the table the cached match was made for, and the match.
  mutable std::weak_ptr<const FileTable> cached_table_;
  mutable std::shared_ptr<const TableMatch> cached_match_;
};

// The stored text of table file i, for find in files: only for files the
// selection took from the index (bit i of `from_index` set) whose segment
// stores texts and whose record reads; the text comes with the size and time
// of the file when it was taken. The callable keeps the three objects alive,
// only reads, and may be called from several threads at once. It yields
// nothing whenever any of them is null.
std::function<std::optional<StoredText>(std::uint64_t)> stored_texts(
    std::shared_ptr<const SearchIndex> index, std::shared_ptr<const TableMatch> match,
    std::shared_ptr<const CandidateBits> from_index);

}  // namespace editor::cidx
