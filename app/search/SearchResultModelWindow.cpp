// The window of rows whose line texts the result model keeps: what it asks
// the loader for, what it keeps of the answers, and how it follows the view.
#include "app/search/SearchResultModel.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>

namespace kiv_app {

int trim_search_preview(QString& text, int column) {
  // The limit keeps a match that begins with blanks whole: four spaces and "foo" with column 2
  // lose only 2 spaces. A negative column removes nothing.
  const int limit = std::clamp(column, 0, static_cast<int>(text.size()));
  int blanks = 0;
  while (blanks < limit && (text[blanks] == QLatin1Char(' ') || text[blanks] == QLatin1Char('\t'))) ++blanks;
  text.remove(0, blanks);
  return blanks;
}

SearchResultModel::Line SearchResultModel::make_line(QString text, QList<int> starts, QList<int> lengths) {
  // Without matches all leading blanks may go. With them, no more than the smallest start is
  // removed, so the shift turns no start negative: two tabs, "foo bar" and start 6 give the text
  // "foo bar", start 4 and first_column 6.
  const int first = starts.isEmpty() ? static_cast<int>(text.size()) : *std::min_element(starts.begin(), starts.end());
  const int removed = trim_search_preview(text, first);
  for (int& start : starts) start -= removed;
  return {std::move(text), std::move(starts), std::move(lengths), first};
}

int SearchResultModel::line_index(int file, int line) const {
  const int count = store_.line_count(file);
  int low = 0;
  int high = count;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (store_.line0(file, middle) < line)
      low = middle + 1;
    else
      high = middle;
  }
  return low < count && store_.line0(file, low) == line ? low : -1;
}

std::optional<SearchResultModel::Line> SearchResultModel::line_of(int file, int line_index) const {
  if (!store_.file(file).rich) {
    const auto found = loaded_.constFind(key(file, line_index));
    if (found == loaded_.constEnd()) return std::nullopt;
    return *found;
  }
  // A rich line's text and byte spans are in the store: positions move to
  // UTF-16 units of that text.
  const QString text = store_.stored_text(file, line_index);
  const QByteArray utf8 = text.toUtf8();
  const qint64 size = utf8.size();
  QList<int> starts;
  QList<int> lengths;
  // Spans are clamped to the text, the end being summed in 64 bits so it cannot wrap; one left
  // empty is skipped in both lists, keeping them parallel. In "é=x" the byte span at 3 of length 1
  // becomes UTF-16 start 2, length 1, as é takes two bytes but one unit.
  for (const MatchSpan& span : store_.matches(file, line_index)) {
    const qint64 begin = std::clamp<qint64>(span.start, 0, size);
    const qint64 end = std::clamp<qint64>(qint64{span.start} + span.length, begin, size);
    if (end == begin) continue;
    starts.append(static_cast<int>(QString::fromUtf8(utf8.constData(), begin).size()));
    lengths.append(static_cast<int>(QString::fromUtf8(utf8.constData() + begin, end - begin).size()));
  }
  return make_line(text, std::move(starts), std::move(lengths));
}

void SearchResultModel::request_missing() {
  struct Entry {
    LineRequest request;
    int priority = 0;  // rows between the entry's nearest line and the centre
  };
  QList<Entry> entries;
  QSet<quint64> missing;
  bool any_new = false;
  const int end = window_end();
  for (int row = window_start_; row < end; ++row) {
    const SearchResultStore::RowRef ref = store_.row(row);
    if (!ref.is_line) continue;
    const StoredFile& file = store_.file(ref.file);
    if (file.rich) continue;
    const quint64 line_key = key(ref.file, ref.line);
    if (loaded_.contains(line_key)) continue;
    any_new = any_new || !requested_.contains(line_key);
    missing.insert(line_key);
    const int distance = std::abs(row - centre_);
    // A file's rows are adjacent, so comparing with the last entry is enough to give each file one
    // entry, even with loaded lines in between.
    if (entries.isEmpty() || entries.back().request.file != ref.file) {
      Entry& entry = entries.emplace_back();
      entry.request = {ref.file, file.path, file.size, file.mtime_ms, {}, {}};
      entry.priority = distance;
    }
    Entry& entry = entries.back();
    entry.priority = std::min(entry.priority, distance);
    entry.request.lines.append(store_.line0(ref.file, ref.line));
    const std::span<const MatchSpan> spans = store_.matches(ref.file, ref.line);
    entry.request.spans.append(QList<MatchSpan>(spans.begin(), spans.end()));
  }
  // Everything missing is in flight already: asking again would only make
  // the loader start over.
  if (missing.isEmpty() || !any_new) return;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
  QList<LineRequest> requests;
  requests.reserve(entries.size());
  for (Entry& entry : entries) requests.append(std::move(entry.request));
  // The new request carries everything missing, also lines already in flight, so the set is
  // replaced, not merged. It must be in place before the signal: a directly connected slot may
  // answer at once, and apply_lines drops lines not in it.
  requested_ = std::move(missing);
  ++request_generation_;
  emit windowRequested(epoch_, request_generation_, requests);
}

// Keys name a file and a line, not a row, so they survive rows shifting; each is turned back into
// its current row for the test. Forgetting a request makes its late answer be dropped and lets the
// line be asked for again when it returns to the window.
void SearchResultModel::keep_window() {
  const int start = window_start_;
  const int end = window_end();
  const auto inside = [&](quint64 line_key) {
    const int file = static_cast<int>(line_key >> 32);
    const int index = static_cast<int>(line_key & 0xFFFFFFFFu);
    if (file >= store_.file_count() || store_.collapsed(file) || index >= store_.line_count(file)) return false;
    const int row = store_.header_row(file) + 1 + index;
    return row >= start && row < end;
  };
  for (auto it = loaded_.begin(); it != loaded_.end();) it = inside(it.key()) ? std::next(it) : loaded_.erase(it);
  for (auto it = requested_.begin(); it != requested_.end();)
    it = inside(*it) ? std::next(it) : requested_.erase(it);
}

void SearchResultModel::ensure_window_around(int row) {
  // Kept even when the window stays put, since later requests are ordered by it.
  centre_ = row;
  if (row >= window_start_ + kResultWindowMargin && row < window_start_ + kResultWindowRows - kResultWindowMargin)
    return;
  // Half a window is kept above the row: 4,000 gives start 1,500. Up to 2,500, and for the -1 of
  // an invalid index, the start is 0. Near the list's end the start is not pulled back, so the
  // window is shorter there.
  const int start = row <= kResultWindowRows / 2 ? 0 : row - kResultWindowRows / 2;
  if (start == window_start_) return;
  window_start_ = start;
  keep_window();
  request_missing();
}

void SearchResultModel::apply_lines(quint64 epoch, const QList<LoadedLine>& lines) {
  if (epoch != epoch_) return;
  const QList<int> roles{Qt::DisplayRole, LineTextRole, MatchStartsRole, MatchLengthsRole, LoadedRole};
  int run_file = -1;
  int run_first = 0;
  int run_last = 0;
  // One dataChanged per run of answers for the same file: a header at row 10 and indices 2 to 5
  // give rows 13 to 16, cut to the window. Rows in between that got no answer are reported along
  // with them.
  const auto report_run = [&] {
    if (run_file < 0 || store_.collapsed(run_file)) return;
    const int header = store_.header_row(run_file);
    const int top = std::max(header + 1 + run_first, window_start_);
    const int bottom = std::min(header + 1 + run_last, window_end() - 1);
    if (top <= bottom) emit dataChanged(index(top), index(bottom), roles);
  };
  for (const LoadedLine& loaded : lines) {
    if (loaded.file < 0 || loaded.file >= store_.file_count()) continue;
    const int found = line_index(loaded.file, loaded.line);
    if (found < 0) continue;
    const quint64 line_key = key(loaded.file, found);
    // Removing the key is also the test, so a second answer for the same line changes nothing.
    if (!requested_.remove(line_key)) continue;
    loaded_.insert(line_key, make_line(loaded.text, loaded.starts, loaded.lengths));
    if (loaded.file != run_file) {
      report_run();
      run_file = loaded.file;
      run_first = run_last = found;
    } else {
      run_first = std::min(run_first, found);
      run_last = std::max(run_last, found);
    }
  }
  report_run();
}

}  // namespace kiv_app
