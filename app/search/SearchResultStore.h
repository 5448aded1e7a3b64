// Every result of the current find-in-files search in a few flat columns:
// per file its record and three index entries, per matched line two
// integers, per match two. It maps the flat row space of the result list (a
// header row per file, then a row per matched line unless the file is
// collapsed) to files and lines, counts the matches before a row, and keeps
// the line texts of rich documents, which cannot be read from disk again.
// Plain files' line texts are not kept: the result model loads them for the
// rows in view.
//
//   SearchResultStore store;
//   const int f = store.add_file(matched);               // the StoredFile part
//   store.add_line(f, 41, spans_of_line, QString());     // only the last file grows
//   const SearchResultStore::RowRef ref = store.row(7);  // header or line, by binary search
//
// A plain value owned by the result model, GUI thread only. Queries take
// indices the caller has checked (0 <= file < file_count(), 0 <= row <
// row_count(), 0 <= line < line_count(file)).
//
// Invariants: the lines of file f are lines_[line_start_[f] ..
// line_start_[f+1]) (the last file's run to the end), ascending by line
// number; the spans of line k are spans_[lines_[k].first_span ..
// lines_[k+1].first_span) (the last line's run to the end). The header of
// file f is row row_start_[f]; when it is not collapsed its line k is row
// row_start_[f] + 1 + k. row_start_ ascends and row_total_ is the sum of
// rows_of over the files.
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

#include "app/search/MatchedFile.h"

namespace kiv_app {

class SearchResultStore {
 public:
  // One matched line.
  struct LineEntry {
    int line = 0;        // 0-based line number in its file
    int first_span = 0;  // index of its first span
  };

  // What a row shows.
  struct RowRef {
    bool is_line = false;  // false: the file's header row
    int file = 0;
    int line = -1;  // the line's index within its file; -1 on a header
  };

  // Empties everything; files added later are expanded.
  void clear();
  // Appends a file without lines; returns its index. It starts collapsed
  // when collapse_new is set.
  int add_file(const StoredFile& file);
  // Appends a matched line to `file`, which must be the last file (else
  // nothing happens). `text` is kept only for a rich file. A collapsed file
  // gains no row.
  void add_line(int file, int line, std::span<const MatchSpan> spans, const QString& text);

  int file_count() const { return static_cast<int>(files_.size()); }
  qint64 match_count() const { return static_cast<qint64>(spans_.size()); }
  int row_count() const { return row_total_; }

  const StoredFile& file(int f) const { return files_[static_cast<std::size_t>(f)]; }
  // Index of the file's first line among all lines.
  int first_line(int f) const { return static_cast<int>(line_start_[static_cast<std::size_t>(f)]); }
  int line_count(int f) const;
  // 1 for a collapsed file, else 1 + its lines.
  int rows_of(int f) const { return collapsed(f) ? 1 : 1 + line_count(f); }
  bool collapsed(int f) const { return collapsed_flags_[static_cast<std::size_t>(f)] != 0; }
  // The file's header row.
  int header_row(int f) const { return row_start_[static_cast<std::size_t>(f)]; }

  // O(log files).
  RowRef row(int r) const;
  // The 0-based line number of line k of file f.
  int line0(int f, int k) const { return lines_[static_cast<std::size_t>(first_line(f) + k)].line; }
  // The spans of line k of file f; valid until the next add_line or clear.
  std::span<const MatchSpan> matches(int f, int k) const;
  // The kept text of line k of file f; empty for a plain file.
  QString stored_text(int f, int k) const { return texts_.value(first_line(f) + k); }
  // Matches of the files and lines before row r, collapsed ones included:
  // on a header, all matches of the earlier files.
  qint64 matches_before_row(int r) const;

  // Each lays the rows out again when a flag changes.
  void set_collapsed(int f, bool collapsed);
  // Leaves collapse_new as it is; the model sets it alongside.
  void set_all_collapsed(bool collapsed);
  // row_start_ and row_total_ from the flags, in one pass over the files.
  void recompute_rows();

  bool collapse_new() const { return collapse_new_; }
  void set_collapse_new(bool collapsed) { collapse_new_ = collapsed; }

  // Bytes held: each column's capacity, the files' texts and the kept line
  // texts with 48 bytes of overhead each.
  qint64 memory_estimate() const;

 private:
  std::vector<StoredFile> files_;
  std::vector<std::uint32_t> line_start_;
  std::vector<std::uint8_t> collapsed_flags_;
  std::vector<int> row_start_;
  int row_total_ = 0;
  bool collapse_new_ = false;
  std::vector<LineEntry> lines_;
  std::vector<MatchSpan> spans_;
  QHash<int, QString> texts_;  // by index among all lines; rich files only
};

}  // namespace kiv_app
