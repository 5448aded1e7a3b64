// The files of a table that a literal query has to read, as far as the
// content index can tell.
//
//   auto selection = editor::cidx::select_files(index, *match, *table, query, pending, &cancel);
//   if (selection) options.candidates = std::make_shared<CandidateBits>(selection->selected);
//   // no selection: search every file
//
// The index speaks only for files of the table whose size and time it
// indexed; changed, pending and unmatched files are always selected, binary
// ones never. Everything is read from the mapped segments.
#pragma once

#include "editor/cidx/OpenIndex.h"
#include "editor/cidx/TableMatch.h"
#include "editor/files/FileTable.h"
#include "editor/search/FileSearchOptions.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace editor::cidx {

// The shortest query the index can narrow: one trigram.
inline constexpr std::size_t kMinSelectableQuery = 3;

struct Selection {
  CandidateBits selected;    // one per table file: the file must be searched
  CandidateBits from_index;  // one per table file: selected as an index candidate
  std::uint64_t index_hits = 0;  // files selected through the index
  std::uint64_t unindexed = 0;   // files selected because the index cannot speak for them
};

// The selection for the literal text `query` over `table`, or nothing when
// the index cannot answer: a query under 3 bytes, holding CR or LF, or not
// UTF-8 as the trigram collector reads it; a match not made for this table;
// a query without trigrams; or `cancel` (may be null) seen set.
//
// `pending` are root-relative paths the watcher reported that the table does
// not reflect yet: "" marks every file as changed, a folder path every file
// below it, a file path that file. A segment whose lookup or posting list is
// damaged selects all of its files.
//
// Callers use the selection for literal queries only (case-insensitive ones
// included: the index folds case exactly as the literal matcher does). A
// regular expression's text is not a literal, so a regex search must read
// every file and passes no selection.
std::optional<Selection> select_files(const OpenIndex& index, const TableMatch& match, const FileTable& table,
                                      std::string_view query, std::span<const std::string> pending,
                                      const std::atomic<bool>* cancel);

}  // namespace editor::cidx
