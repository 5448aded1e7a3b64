/*
 * Indexes where rows start in a piece table and cuts single rows into cells on demand. The index
 * is filled either in one go by build_index or in batches by append_rows, and finish_rows closes
 * it with the text's size. Whichever call first completes row 0 settles the delimiter, the column
 * count and the size of the numeric cache, in that order. Row reads then need just two
 * neighbouring entries of row_starts_.
 */
#include "app/viewers/CsvModel.h"

#include <algorithm>
#include <array>

#include "editor/text/PieceTable.h"

namespace kiv_app {

namespace {

constexpr std::uint8_t kUndecided = 0xFF;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

CsvModel::CsvModel(const editor::PieceTable& table, std::string_view extension)
    : table_(table), extension_(extension) {
  build_index();
  finish_rows();
}

CsvModel::CsvModel(const editor::PieceTable& table, std::string_view extension, Deferred)
    : table_(table), extension_(extension) {
  // The scanner never reports the start at 0, so it is seeded here, before the first batch is
  // appended.
  if (table_.size() > 0) row_starts_.push_back(0);
}

void CsvModel::build_index() {
  row_starts_.clear();
  index_complete_ = false;
  if (table_.size() > 0) row_starts_.push_back(0);
  // One scanner serves all chunks, because its quote flag and byte position must carry over: a
  // quoted cell may span two chunks.
  RowScanner scanner;
  table_.for_each_chunk(0, table_.size(), [&](std::string_view run) {
    scanner.scan(run, row_starts_);
    return !scanner.full();
  });
}

bool CsvModel::append_rows(const std::vector<std::uint64_t>& starts) {
  row_starts_.insert(row_starts_.end(), starts.begin(), starts.end());
  if (header_settled_ || row_count() < 1) return false;
  settle_header();
  return true;
}

bool CsvModel::finish_rows() {
  const std::uint64_t size = table_.size();
  // A text that ends in a line feed has already recorded its size as a start; a second copy would
  // add an empty last row. "a\nb\n" has {0, 2, 4} and stays at two rows, while "a\nb" has {0, 2}
  // and gains 3. An empty text gets {0}, which is no rows.
  if (row_starts_.empty() || row_starts_.back() != size) row_starts_.push_back(size);
  index_complete_ = true;
  if (header_settled_) return false;
  settle_header();
  return true;
}

void CsvModel::settle_header() {
  header_settled_ = true;
  // The delimiter must be set before the next line, as row_cells splits on it to count the
  // columns.
  delimiter_ = extension_ == "tsv" || extension_ == "tab" ? '\t' : detect_delimiter();
  column_count_ = row_count() > 0 ? static_cast<int>(row_cells(0, kShownRowBytes).size()) : 0;
  numeric_cache_.assign(static_cast<std::size_t>(column_count_), kUndecided);
}

char CsvModel::detect_delimiter() const {
  if (row_starts_.size() < 2) return ',';
  static constexpr std::array<char, 4> kCandidates{',', '\t', ';', '|'};
  const std::string text = row_text(0, kShownRowBytes);
  char best = ',';
  std::size_t best_count = 0;
  for (const char candidate : kCandidates) {
    std::size_t count = 0;
    bool quoted = false;
    for (const char c : text) {
      if (c == '"')
        quoted = !quoted;
      else if (!quoted && c == candidate)
        ++count;
    }
    // The comparison is strict, so an equal count keeps the earlier candidate: "a,b;c" counts one
    // comma and one semicolon, and stays with the comma.
    if (count > best_count) {
      best = candidate;
      best_count = count;
    }
  }
  return best;
}

int CsvModel::row_count() const {
  // A row counts once the start after it is known, hence one less than the number of starts.
  return row_starts_.empty() ? 0 : static_cast<int>(row_starts_.size() - 1);
}

std::string CsvModel::row_text(int row, std::uint64_t byte_limit) const {
  if (row < 0 || row >= row_count()) return {};
  const std::uint64_t begin = row_starts_[static_cast<std::size_t>(row)];
  const std::uint64_t length = row_starts_[static_cast<std::size_t>(row) + 1] - begin;
  std::string text = table_.substr(begin, std::min(length, byte_limit));
  // A row that was cut short does not reach its line end, so trailing CR or LF bytes here would be
  // content and are kept.
  if (length > byte_limit) return text;
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

// Walks the row once with a quote flag. The text "a ""b""",c gives the cells a "b" and c: the
// outer quotes vanish, each doubled one leaves a single quote, and delimiters inside quotes are
// plain content.
std::vector<std::string> CsvModel::row_cells(int row, std::uint64_t byte_limit) const {
  std::vector<std::string> cells;
  if (row < 0 || row >= row_count()) return cells;
  const std::string text = row_text(row, byte_limit);
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        cell += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == delimiter_) {
      cells.push_back(std::move(cell));
      // A moved-from string has an unspecified value, so it is cleared before the next cell is
      // collected.
      cell.clear();
    } else {
      cell += c;
    }
  }
  // The last cell has no delimiter after it. Pushing it unconditionally is what gives an empty row
  // its one cell and a trailing delimiter its empty one.
  cells.push_back(std::move(cell));
  return cells;
}

std::vector<std::string> CsvModel::header() const { return row_cells(0); }

bool CsvModel::is_number(std::string_view cell) {
  std::size_t i = 0;
  if (i < cell.size() && cell[i] == '-') ++i;
  const std::string_view rest = cell.substr(i);
  if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity") ||
      equals_ignoring_case(rest, "nan"))
    return true;
  std::size_t digits = 0;
  while (i < cell.size() && is_digit(cell[i])) ++i, ++digits;
  if (i < cell.size() && cell[i] == '.') {
    ++i;
    while (i < cell.size() && is_digit(cell[i])) ++i, ++digits;
  }
  // Rejects cells such as "-", "." and "e5", which have no digit before the exponent.
  if (digits == 0) return false;
  if (i < cell.size() && (cell[i] == 'e' || cell[i] == 'E')) {
    ++i;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < cell.size() && is_digit(cell[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  // Anything left over, such as a blank or a unit, makes the cell text: "12 " stops at index 2 of
  // 3.
  return i == cell.size();
}

bool CsvModel::column_is_numeric(int column) const {
  if (column < 0 || column >= column_count_) return false;
  std::uint8_t& cached = numeric_cache_[static_cast<std::size_t>(column)];
  if (cached != kUndecided) return cached == 1;
  // Row 0 is the header, so the sample is rows 1 to 100 and the end is at most 101.
  const int end = std::min(row_count(), kNumericSampleRows + 1);
  // While the background index is short of the sample, a numeric verdict
  // may still turn: it is given but not kept.
  const bool final_sample = index_complete_ || end == kNumericSampleRows + 1;
  bool numeric = false;
  for (int row = 1; row < end; ++row) {
    const std::vector<std::string> cells = row_cells(row, kShownRowBytes);
    if (static_cast<std::size_t>(column) >= cells.size()) continue;
    const std::string& cell = cells[static_cast<std::size_t>(column)];
    if (cell.empty()) continue;
    if (!is_number(cell)) {
      // A negative verdict is kept even while rows are still arriving: appended rows come after
      // this one, so the offending cell stays in the sample.
      cached = 0;
      return false;
    }
    numeric = true;
  }
  if (final_sample) cached = numeric ? 1 : 0;
  return numeric;
}

}  // namespace kiv_app
