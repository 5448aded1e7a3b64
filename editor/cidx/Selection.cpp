/*
 * Narrows a literal query to the table files that could hold it. select_files turns the query into
 * trigrams, asks each segment through segment_candidates which of its files hold all of them, then
 * walks the table and joins the two through the entries of the match. The answer errs towards
 * reading too much: a file with all the trigrams may still lack the query, and a file the index
 * cannot vouch for is selected unless it is binary.
 */
#include "editor/cidx/Selection.h"

#include "editor/cidx/TrigramCollector.h"

#include <algorithm>
#include <unordered_set>

namespace editor::cidx {

namespace {

bool cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// UTF-8 as the collector reads it: every lead byte followed by its
// continuation bytes within the query, nothing else at or above 0x80.
bool reads_as_utf8(std::string_view query) {
  // A cut sequence would lose real matches, because the collector folds whole characters only. In
  // a file, D0 90 (U+0410) is folded to D0 B0, but a query that starts with the lone byte 90 keeps
  // it as 90, and its trigrams would not be found.
  for (std::size_t i = 0; i < query.size();) {
    const auto lead = static_cast<std::uint8_t>(query[i]);
    std::size_t length;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      length = 4;
    } else {
      return false;
    }
    if (length > query.size() - i) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<std::uint8_t>(query[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// The file numbers of one segment that may hold every trigram; all of them
// when the segment's answer is damaged.
CandidateBits segment_candidates(const SegmentView& view, const std::vector<std::uint32_t>& trigrams,
                                 const std::atomic<bool>* cancel) {
  CandidateBits bits(view.file_count(), false);
  const auto everything = [&] { return CandidateBits(view.file_count(), true); };
  std::vector<std::uint32_t> numbers;
  numbers.reserve(trigrams.size());
  for (const std::uint32_t gram : trigrams) {
    const TrigramLookup found = view.lookup(gram);
    // One absent trigram rules out the whole segment, so the bits go back all false.
    if (found.status == TrigramLookup::kAbsent) return bits;
    if (found.status == TrigramLookup::kDamaged) return everything();
    numbers.push_back(found.number);
  }
  // Starting with the rarest trigram keeps the intersections small and lets an empty one end the
  // loop early.
  std::stable_sort(numbers.begin(), numbers.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return view.doc_freq(a) < view.doc_freq(b); });
  std::vector<std::uint32_t> current;
  std::vector<std::uint32_t> scratch;
  for (std::size_t n = 0; n < numbers.size(); ++n) {
    // These bits look like a segment without candidates, so the caller has to test the flag before
    // it uses them.
    if (cancelled(cancel)) return bits;
    auto files = view.files_of(numbers[n]);
    if (!files) return everything();
    if (n == 0) {
      current = std::move(*files);
    } else {
      scratch.clear();
      // Both lists must be ascending, as the writer stores them: 1, 4, 9 and 4, 9, 12 leave 4, 9.
      std::set_intersection(current.begin(), current.end(), files->begin(), files->end(),
                            std::back_inserter(scratch));
      current.swap(scratch);
    }
    if (current.empty()) return bits;
  }
  for (const std::uint32_t file : current) bits[file] = true;
  return bits;
}

}  // namespace

std::optional<Selection> select_files(const OpenIndex& index, const TableMatch& match, const FileTable& table,
                                      std::string_view query, std::span<const std::string> pending,
                                      const std::atomic<bool>* cancel) {
  if (query.size() < kMinSelectableQuery || query.find_first_of("\r\n") != std::string_view::npos) {
    return std::nullopt;
  }
  if (!reads_as_utf8(query)) return std::nullopt;
  const std::size_t file_count = table.file_count();
  // The loop below reads entries by table file number, so the counts have to agree.
  if (match.entries.size() != file_count) return std::nullopt;
  TrigramCollector collector;
  const std::vector<std::uint32_t> trigrams = collector.collect(query);
  if (trigrams.empty()) return std::nullopt;

  std::vector<CandidateBits> candidates;
  candidates.reserve(index.views.size());
  for (const SegmentView& view : index.views) candidates.push_back(segment_candidates(view, trigrams, cancel));
  // Discards the partial bits that segment_candidates returns once it is cancelled.
  if (cancelled(cancel)) return std::nullopt;

  const std::unordered_set<std::string_view> changed(pending.begin(), pending.end());
  const bool all_changed = changed.contains(std::string_view());
  // A folder is marked when it or an ancestor below the root is pending;
  // parents come before their children, so one pass suffices.
  const std::size_t dir_count = table.dir_count();
  std::vector<bool> marked(dir_count, false);
  if (!changed.empty() && !all_changed) {
    const auto& parents = table.data().dir_parent;
    const auto& paths = table.dir_paths();
    for (std::size_t d = 1; d < dir_count; ++d) {
      // With "src" pending, src is marked by its own path and src/ui through its parent. Folder 0
      // is the root and is never marked; all_changed covers that case.
      marked[d] = changed.contains(paths[d]) || (parents[d] != 0 && marked[parents[d]]);
    }
  }

  Selection selection;
  selection.selected.assign(file_count, false);
  selection.from_index.assign(file_count, false);
  const auto& file_dirs = table.data().file_dir;
  std::string path;
  for (std::size_t file = 0; file < file_count; ++file) {
    if (file % kCancelPollFiles == 0 && cancelled(cancel)) return std::nullopt;
    if (table.verdict(file) == FileVerdict::Binary) continue;
    bool is_changed = all_changed || marked[file_dirs[file]];
    if (!is_changed && !changed.empty()) {
      // The path is built only when the folder has not settled the question, and the string is
      // reused from file to file.
      table_relative_path(table, file, path);
      is_changed = changed.contains(path);
    }
    const std::uint64_t entry = match.entries[file];
    const std::uint64_t view = entry >> 32;
    const std::uint32_t number = static_cast<std::uint32_t>(entry);
    // The order of the tests matters: view has to be in range before it indexes views and
    // candidates. An entry of 0x200000005 means file 5 of view 2.
    if (is_changed || entry == TableMatch::kNone || view >= index.views.size() ||
        number >= index.views[view].file_count() || number >= candidates[view].size()) {
      selection.selected[file] = true;
      ++selection.unindexed;
    } else if (candidates[view][number]) {
      // A matched file that is no candidate falls through unselected: its indexed content lacks at
      // least one trigram of the query.
      selection.selected[file] = true;
      selection.from_index[file] = true;
      ++selection.index_hits;
    }
  }
  return selection;
}

}  // namespace editor::cidx
