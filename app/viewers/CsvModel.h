// The read-only rows and cells of a delimited table (comma, TAB, semicolon
// or pipe separated) over the text buffer of a loaded document. The model
// never copies the file: one streaming pass records where each row starts
// (8 bytes a row), and a row's cells are cut out of the buffer only when
// somebody asks for that row. Row 0 is the header; data rows are 1 to
// row_count() - 1.
//
//   kiv_app::CsvModel model(document.table(), "csv");
//   for (const std::string& cell : model.row_cells(1)) show(cell);
//
// A double quote anywhere flips "inside quotes": a line feed inside quotes
// does not end the row, and the cell splitter drops the quotes (a doubled
// one inside quotes stays as one). Cells are raw bytes (the view shows them
// as UTF-8), neither decoded nor trimmed.
//
// A large text is indexed in the background instead: the deferred
// constructor starts with no rows, append_rows adds the row starts a
// RowScanner found, in text order, and finish_rows ends the index; until
// then only complete rows are counted, and the delimiter and the column
// count are settled once the header row is complete.
//
// GUI thread only: the const members fill the numeric cache. The document
// must outlive the model.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace editor {
class PieceTable;
}

namespace kiv_app {

class CsvModel {
 public:
  // Most rows indexed: every row number and count the view and the status
  // bar compute stays an int. The text past the last recorded start is the
  // last row.
  static constexpr std::uint64_t kMaxRows = std::numeric_limits<int>::max();
  // What the view, the delimiter guess and the numeric test read of a row
  // at most, so that one huge row (an unbalanced quote joins the rest of
  // the file into one) cannot stall a paint. Copying a cell reads it all.
  static constexpr std::uint64_t kShownRowBytes = 256 * 1024;
  static constexpr std::uint64_t kWholeRow = std::numeric_limits<std::uint64_t>::max();
  // Data rows the numeric test samples per column.
  static constexpr int kNumericSampleRows = 100;

  // The row-start pass over a text given in runs, in order: a double quote
  // flips the quote flag, a line feed outside quotes starts a row at the
  // next byte. At most `max_rows` starts are recorded, 0 counted.
  class RowScanner {
   public:
    explicit RowScanner(std::uint64_t max_rows = kMaxRows) : max_rows_(max_rows) {}
    // Appends the starts found in `run` (the next bytes of the text) to
    // `starts`.
    template <typename Starts>
    void scan(std::string_view run, Starts& starts);
    bool full() const { return recorded_ >= max_rows_; }

   private:
    std::uint64_t max_rows_;
    std::uint64_t position_ = 0;
    std::uint64_t recorded_ = 1;  // the start at 0
    bool quoted_ = false;
  };

  struct Deferred {};

  // Indexes the whole text at once. `extension` is the file's, lower case,
  // without the dot: "tsv" and "tab" always split on TAB, any other
  // extension on the delimiter detect_delimiter guesses.
  CsvModel(const editor::PieceTable& table, std::string_view extension);
  // No rows yet: the index comes through append_rows and finish_rows.
  CsvModel(const editor::PieceTable& table, std::string_view extension, Deferred);

  // Rebuilds the row index from the whole text now.
  void build_index();
  // Appends row starts found past the last one (ascending, inside the
  // text). True when the header row became complete with them, so the
  // delimiter and column count were just settled.
  bool append_rows(const std::vector<std::uint64_t>& starts);
  // Ends the index at the text's end; true when that settled the header.
  bool finish_rows();
  bool index_complete() const { return index_complete_; }

  // The delimiter guessed from row 0: comma, TAB, semicolon or pipe,
  // counted outside quotes; the most frequent wins, ties go to the earlier
  // of those four, and no delimiter at all gives comma.
  char detect_delimiter() const;

  // Complete rows, header included; 0 for an empty text.
  int row_count() const;
  // The cells of `row`: at least one (an empty row has one empty cell), a
  // trailing delimiter gives a trailing empty cell. Empty for a row out of
  // range. Only the first `byte_limit` bytes of the row are read.
  std::vector<std::string> row_cells(int row, std::uint64_t byte_limit = kWholeRow) const;
  // The row's bytes without its line end (trailing CR and LF removed); empty
  // out of range. Of a row longer than `byte_limit`, its first bytes.
  std::string row_text(int row, std::uint64_t byte_limit = kWholeRow) const;
  // The cells of row 0; empty without rows.
  std::vector<std::string> header() const;
  // Whether column `column`'s non-empty cells in the first data rows are
  // all numbers, with at least one; decided once per column.
  bool column_is_numeric(int column) const;

  // A number: an optional minus, then inf, infinity or nan in any case, or
  // digits with an optional point and more digits (at least one digit in
  // all) and an optional exponent (e or E, an optional sign, digits).
  static bool is_number(std::string_view cell);

  char delimiter() const { return delimiter_; }
  int column_count() const { return column_count_; }
  const std::deque<std::uint64_t>& row_starts() const { return row_starts_; }

 private:
  // The delimiter and the column count, once row 0 is complete.
  void settle_header();

  const editor::PieceTable& table_;
  char delimiter_ = ',';
  int column_count_ = 0;
  // The start of every complete row, then the start of the first row not
  // yet complete, which is the text's size once the index is complete.
  // Never empty once built: an empty text gives {0}.
  std::deque<std::uint64_t> row_starts_;
  // Per column: 0xFF undecided, 0 not numeric, 1 numeric.
  mutable std::vector<std::uint8_t> numeric_cache_;
  std::string extension_;
  bool index_complete_ = false;
  bool header_settled_ = false;
};

template <typename Starts>
void CsvModel::RowScanner::scan(std::string_view run, Starts& starts) {
  const char* data = run.data();
  const std::size_t size = run.size();
  std::size_t i = 0;
  while (i < size && !full()) {
    // Only quotes and line feeds matter; skip to the next of either.
    const char* quote = static_cast<const char*>(std::memchr(data + i, '"', size - i));
    const std::size_t stop = quote ? static_cast<std::size_t>(quote - data) : size;
    if (!quoted_) {
      while (i < stop && !full()) {
        const char* feed = static_cast<const char*>(std::memchr(data + i, '\n', stop - i));
        if (!feed) break;
        i = static_cast<std::size_t>(feed - data) + 1;
        starts.push_back(position_ + i);
        ++recorded_;
      }
    }
    if (!quote) break;
    quoted_ = !quoted_;
    i = stop + 1;
  }
  position_ += size;
}

}  // namespace kiv_app
