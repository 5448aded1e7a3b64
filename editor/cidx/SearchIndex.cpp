/*
 * Computes the match between an index and a file table once for repeated searches, then uses it to
 * lead from a table file number to the segment record and text behind it. An entry of the match
 * carries the view index in its high 32 bits and the file number within that view in its low 32.
 */
#include "editor/cidx/SearchIndex.h"

namespace editor::cidx {

SearchIndex::SearchIndex(OpenIndex index) : index_(std::move(index)) {}

std::shared_ptr<const TableMatch> SearchIndex::match_for(const std::shared_ptr<const FileTable>& table,
                                                         const std::atomic<bool>* cancel) const {
  if (!table) return nullptr;
  std::lock_guard lock(mutex_);
  // An expired weak pointer locks to null, which cannot equal the non-null table, so a new table
  // at a reused address does not get the old match.
  if (cached_match_ && cached_table_.lock() == table) return cached_match_;
  auto match = std::make_shared<const TableMatch>(TableMatch::make(index_, *table, cancel));
  if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return nullptr;
  cached_table_ = table;
  cached_match_ = match;
  return match;
}

std::function<std::optional<StoredText>(std::uint64_t)> stored_texts(
    std::shared_ptr<const SearchIndex> index, std::shared_ptr<const TableMatch> match,
    std::shared_ptr<const CandidateBits> from_index) {
  return [index = std::move(index), match = std::move(match),
          from_index = std::move(from_index)](std::uint64_t file) -> std::optional<StoredText> {
    if (!index || !match || !from_index) return std::nullopt;
    if (file >= from_index->size() || !(*from_index)[file]) return std::nullopt;
    const std::uint64_t entry = match->at(file);
    if (entry == TableMatch::kNone) return std::nullopt;
    const std::uint64_t view_index = entry >> 32;
    const auto& views = index->index().views;
    if (view_index >= views.size()) return std::nullopt;
    const SegmentView& view = views[view_index];
    // The cast keeps the low half: entry 0x0000000200000005 is file 5 of view 2.
    const auto number = static_cast<std::uint32_t>(entry);
    const auto text = view.text(number);
    if (!text) return std::nullopt;
    const auto record = view.file(number);
    if (!record) return std::nullopt;
    return StoredText{*text, record->size, record->mtime};
  };
}

}  // namespace editor::cidx
