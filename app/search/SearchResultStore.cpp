/*
 * Holds the whole result list in flat columns: per-file arrays, one array of lines and one of
 * spans, where a file or line records only where its part begins and the next one's start ends it.
 * Data is therefore only appended: add_file opens a file and add_line extends that last one.
 * row_start_ and row_total_ map files to visible rows; appends keep them in step, while a change
 * of the collapsed flags recalculates them. Lookups by row or line go through these starts and
 * expect indices in range.
 */
#include "app/search/SearchResultStore.h"

#include <algorithm>

namespace kiv_app {

void SearchResultStore::clear() {
  files_.clear();
  line_start_.clear();
  collapsed_flags_.clear();
  row_start_.clear();
  row_total_ = 0;
  collapse_new_ = false;
  lines_.clear();
  spans_.clear();
  texts_.clear();
}

int SearchResultStore::add_file(const StoredFile& file) {
  files_.push_back(file);
  line_start_.push_back(static_cast<std::uint32_t>(lines_.size()));
  collapsed_flags_.push_back(collapse_new_ ? 1 : 0);
  row_start_.push_back(row_total_);
  ++row_total_;
  return file_count() - 1;
}

void SearchResultStore::add_line(int file, int line, std::span<const MatchSpan> spans, const QString& text) {
  // Only the last file grows, so no later header has to move.
  if (files_.empty() || file != file_count() - 1) return;
  lines_.push_back({line, static_cast<int>(spans_.size())});
  spans_.insert(spans_.end(), spans.begin(), spans.end());
  // Keyed by the line's index over all files; only lines of rich files have an entry.
  if (files_.back().rich) texts_.insert(static_cast<int>(lines_.size()) - 1, text);
  if (!collapsed(file)) ++row_total_;
}

int SearchResultStore::line_count(int f) const {
  const auto next = static_cast<std::size_t>(f) + 1;
  const std::size_t end = next < line_start_.size() ? line_start_[next] : lines_.size();
  return static_cast<int>(end - line_start_[static_cast<std::size_t>(f)]);
}

SearchResultStore::RowRef SearchResultStore::row(int r) const {
  const auto after = std::upper_bound(row_start_.begin(), row_start_.end(), r);
  const int f = static_cast<int>(after - row_start_.begin()) - 1;
  const int header = row_start_[static_cast<std::size_t>(f)];
  return {r != header, f, r - header - 1};
}

std::span<const MatchSpan> SearchResultStore::matches(int f, int k) const {
  const auto g = static_cast<std::size_t>(first_line(f) + k);
  const auto first = static_cast<std::size_t>(lines_[g].first_span);
  const std::size_t end = g + 1 < lines_.size() ? static_cast<std::size_t>(lines_[g + 1].first_span) : spans_.size();
  return std::span<const MatchSpan>(spans_).subspan(first, end - first);
}

qint64 SearchResultStore::matches_before_row(int r) const {
  const RowRef ref = row(r);
  // A header counts from its file's first line, so the matches of a collapsed file are included
  // for the header after it.
  const auto g = static_cast<std::size_t>(first_line(ref.file) + (ref.is_line ? ref.line : 0));
  return g < lines_.size() ? lines_[g].first_span : match_count();
}

void SearchResultStore::set_collapsed(int f, bool collapsed) {
  std::uint8_t& flag = collapsed_flags_[static_cast<std::size_t>(f)];
  if ((flag != 0) == collapsed) return;
  flag = collapsed ? 1 : 0;
  recompute_rows();
}

void SearchResultStore::set_all_collapsed(bool collapsed) {
  std::fill(collapsed_flags_.begin(), collapsed_flags_.end(), collapsed ? 1 : 0);
  recompute_rows();
}

// Collapsing one file moves every later header, so all starts are summed again: a collapsed file
// of 3 lines and an open one of 2 start at rows 0 and 1, with 4 rows in total.
void SearchResultStore::recompute_rows() {
  row_total_ = 0;
  for (int f = 0; f < file_count(); ++f) {
    row_start_[static_cast<std::size_t>(f)] = row_total_;
    row_total_ += rows_of(f);
  }
}

qint64 SearchResultStore::memory_estimate() const {
  const auto bytes = [](const auto& column) {
    return static_cast<qint64>(column.capacity() * sizeof(typename std::decay_t<decltype(column)>::value_type));
  };
  qint64 total = bytes(files_) + bytes(line_start_) + bytes(collapsed_flags_) + bytes(row_start_) + bytes(lines_) +
                 bytes(spans_);
  // Two bytes per UTF-16 unit.
  for (const StoredFile& file : files_) total += 2 * (file.path.size() + file.display_dir.size());
  for (const QString& text : texts_) total += 2 * text.size() + 48;
  return total;
}

}  // namespace kiv_app
