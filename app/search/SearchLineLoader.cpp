/*
 * Turns line requests into texts with match positions, one file at a time. For each request, load
 * has read bring the one-file cache up to date, cuts the wanted lines out as byte views, and fills
 * in matches either from the search's own spans or by running the query again. Matches are found
 * in UTF-8 bytes and converted to UTF-16 units just before they go into a record. The GUI thread
 * touches only the query fields and the two atomics; the cache and the compiled query belong to
 * the thread that runs load, and so need no lock.
 */
#include "app/search/SearchLineLoader.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

#include "app/io/FsPath.h"
#include "editor/encoding/Decoding.h"
#include "editor/encoding/LineEndings.h"
#include "editor/search/TextParts.h"
#include "editor/text/BufferLineIndex.h"
#include "editor/util/UnixTime.h"

namespace kiv_app {
namespace {

// A match in a UTF-8 line, in bytes.
struct ByteSpan {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// UTF-16 units of the bytes as QString::fromUtf8 decodes them; ASCII, the
// common case, is counted without decoding.
qsizetype utf16_length(std::string_view bytes) {
  // An ASCII byte is exactly one unit. Otherwise the counts differ: "é" is two bytes but one unit,
  // and a character outside the basic plane is four bytes but two units.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return static_cast<qsizetype>(bytes.size());
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).size();
}

// Appends the spans to the record in UTF-16 units of the line: each clipped
// to the line, empty ones dropped. The start is counted on from the previous
// span while the spans ascend.
void to_qchars(std::string_view line, const std::vector<ByteSpan>& spans, LoadedLine& record) {
  // The position reached so far, in both measures. It stays at the start of the last kept span,
  // not its end, so overlapping spans still count forward. In "aé b", the byte span (4, 1) becomes
  // start 3, length 1.
  std::uint64_t counted_bytes = 0;
  qsizetype counted_units = 0;
  for (const ByteSpan& span : spans) {
    // Clipping the start first keeps the subtraction below from wrapping: in a line of 10 bytes,
    // the span (8, 5) becomes (8, 2), and (12, 3) becomes (10, 0) and is dropped.
    const std::uint64_t start = std::min<std::uint64_t>(span.start, line.size());
    const std::uint64_t length = std::min<std::uint64_t>(span.length, line.size() - start);
    if (length == 0) continue;
    // A span that starts before the last one cannot be reached by counting on, so the count begins
    // again at the line's start.
    if (start < counted_bytes) {
      counted_bytes = 0;
      counted_units = 0;
    }
    counted_units += utf16_length(line.substr(counted_bytes, start - counted_bytes));
    counted_bytes = start;
    record.starts.append(static_cast<int>(counted_units));
    record.lengths.append(static_cast<int>(utf16_length(line.substr(start, length))));
  }
}

QList<QPair<int, int>> matches_in(const editor::TextQuery& query, std::string_view line) {
  std::vector<ByteSpan> spans;
  for (const editor::SearchMatch& match : query.find_all(line)) spans.push_back({match.start, match.end - match.start});
  // A record used only to share the conversion in to_qchars; its two lists grow together, so one
  // index fits both.
  LoadedLine scratch;
  to_qchars(line, spans, scratch);
  QList<QPair<int, int>> pairs;
  pairs.reserve(scratch.starts.size());
  for (qsizetype i = 0; i < scratch.starts.size(); ++i) pairs.append({scratch.starts[i], scratch.lengths[i]});
  return pairs;
}

}  // namespace

// No parent, because an object with one cannot be moved to another thread.
SearchLineLoader::SearchLineLoader() : QObject(nullptr) { register_line_record_types(); }

SearchLineLoader::~SearchLineLoader() = default;

void SearchLineLoader::set_query(quint64 epoch, const QString& query, bool case_sensitive, bool whole_word,
                                 bool regex) {
  // Epoch and query change under one lock, so query_for can never pair the new epoch with the old
  // text. The epoch is also atomic because current reads it without the lock.
  std::lock_guard lock(query_mutex_);
  query_epoch_.store(epoch, std::memory_order_relaxed);
  query_text_ = query;
  case_sensitive_ = case_sensitive;
  whole_word_ = whole_word;
  regex_ = regex;
}

void SearchLineLoader::supersede(quint64 generation) { superseded_.store(generation, std::memory_order_relaxed); }

bool SearchLineLoader::current(quint64 epoch, quint64 generation) const {
  // The epoch has to match exactly, while a generation only must not be older: after supersede(7),
  // generation 6 stops and 7 goes on. Relaxed order is enough, since no other data is read on the
  // strength of these values.
  return epoch == query_epoch_.load(std::memory_order_relaxed) &&
         generation >= superseded_.load(std::memory_order_relaxed);
}

const editor::TextQuery* SearchLineLoader::query_for(quint64 epoch) {
  // compiled_ is tested too, because compiled_epoch_ starts at 0 and would match epoch 0 before
  // anything was compiled. The pointer returned stays valid until a query of another epoch is
  // compiled.
  if (compiled_ && compiled_epoch_ == epoch) return compiled_.get();
  std::string pattern;
  editor::SearchOptions options;
  {
    std::lock_guard lock(query_mutex_);
    if (epoch != query_epoch_.load(std::memory_order_relaxed)) return nullptr;
    pattern = query_text_.toStdString();
    options = {case_sensitive_, whole_word_, regex_};
  }
  // Compiled from copies after the lock is released, so that set_query on the GUI thread does not
  // wait for it.
  compiled_ = std::make_unique<editor::TextQuery>(pattern, options);
  compiled_epoch_ = epoch;
  return compiled_.get();
}

void SearchLineLoader::read(const QString& path) {
  const std::filesystem::path file = to_fs_path(path);
  struct stat st {};
  const bool exists = ::stat(file.c_str(), &st) == 0;
  // Taken as the search takes its times, or every unchanged file would look edited.
  const qint64 size = exists ? static_cast<qint64>(st.st_size) : -1;
  const qint64 mtime_ms = exists ? editor::unix_ns_to_ms(editor::mtime_unix_ns(st)) : -1;
  // The same path, size and time mean the cached text still stands. A failed read left
  // cache_valid_ false, so that file is tried again at each request.
  if (cache_valid_ && path == cached_path_ && size == cached_size_ && mtime_ms == cached_mtime_ms_) return;

  cached_path_ = path;
  cached_size_ = size;
  cached_mtime_ms_ = mtime_ms;
  // Invalid until the text is complete: each early return below then leaves an empty cache, never
  // the lines of the previous file under the new path.
  cache_valid_ = false;
  cache_large_ = false;
  content_.clear();
  line_offsets_.clear();
  if (!exists || !S_ISREG(st.st_mode)) return;
  // A file of exactly 4 MiB is still read whole. A larger one counts as valid without any content,
  // and load fetches its lines itself.
  if (size > kLoaderWholeFileBytes) {
    cache_valid_ = true;
    cache_large_ = true;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  // Sized from the stat, without zeroing: the decoded copy is what is kept.
  const auto capacity = static_cast<std::size_t>(size);
  const std::unique_ptr<char[]> bytes(new char[std::max<std::size_t>(capacity, 1)]);
  in.read(bytes.get(), static_cast<std::streamsize>(capacity));
  // Only the bytes that arrived count, as the file may have shrunk since the stat.
  const std::string_view read_bytes(bytes.get(), static_cast<std::size_t>(in.gcount()));
  std::optional<editor::encoding::DecodedText> decoded = editor::encoding::decode_text(read_bytes, std::nullopt);
  if (!decoded) return;
  content_ = std::move(decoded->text);
  // Has to come before the scan, as the offsets index the normalized text.
  editor::normalize_to_lf(content_);
  const editor::BlockNewlines newlines = editor::scan_block(content_);
  line_offsets_.reserve(newlines.offsets.size() + 1);
  line_offsets_.push_back(0);
  for (const std::uint32_t newline : newlines.offsets) line_offsets_.push_back(std::uint64_t{newline} + 1);
  cache_valid_ = true;
}

void SearchLineLoader::load(quint64 epoch, quint64 generation, QList<LineRequest> requests) {
  for (const LineRequest& request : requests) {
    if (!current(epoch, generation)) return;
    read(request.path);

    // A large file's requested lines, read once, in ascending order.
    std::vector<std::uint32_t> numbers;
    std::vector<std::optional<std::string>> large_lines;
    if (cache_large_) {
      for (const int line : request.lines)
        if (line >= 0) numbers.push_back(static_cast<std::uint32_t>(line));
      std::sort(numbers.begin(), numbers.end());
      numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
      auto found = editor::read_text_lines(to_fs_path(request.path), static_cast<std::uint64_t>(kLoaderWholeFileBytes),
                                           numbers);
      if (found) large_lines = std::move(*found);
    }
    // The bytes of one line, or nothing when it is negative, past the end or could not be read.
    // The view points into content_ or large_lines, so it must not outlive this request.
    const auto line_bytes = [&](int line) -> std::optional<std::string_view> {
      if (line < 0) return std::nullopt;
      if (cache_large_) {
        const auto at = std::lower_bound(numbers.begin(), numbers.end(), static_cast<std::uint32_t>(line));
        const auto slot = static_cast<std::size_t>(at - numbers.begin());
        if (at == numbers.end() || *at != static_cast<std::uint32_t>(line) || slot >= large_lines.size() ||
            !large_lines[slot])
          return std::nullopt;
        return std::string_view(*large_lines[slot]);
      }
      if (!cache_valid_ || static_cast<std::size_t>(line) >= line_offsets_.size()) return std::nullopt;
      const auto index = static_cast<std::size_t>(line);
      const std::size_t begin = line_offsets_[index];
      // Every line but the last ends just before the next one's start.
      const std::size_t end = index + 1 < line_offsets_.size() ? line_offsets_[index + 1] - 1 : content_.size();
      return std::string_view(content_).substr(begin, end - begin);
    };

    // The search's positions fit only the file as the search read it.
    const bool unchanged = cache_valid_ && cached_size_ == static_cast<qint64>(request.size) &&
                           cached_mtime_ms_ == request.mtime_ms;
    const editor::TextQuery* query = nullptr;
    if (!unchanged) {
      query = query_for(epoch);
      // Another search came in the meantime, so this request and those after it go unanswered.
      if (!query) return;
    }

    QList<LoadedLine> records;
    records.reserve(request.lines.size());
    for (qsizetype j = 0; j < request.lines.size(); ++j) {
      // Added before the line is looked up, so record j answers line j even when there is no text
      // for it.
      LoadedLine& record = records.emplace_back();
      record.file = request.file;
      record.line = request.lines[j];
      const std::optional<std::string_view> bytes = line_bytes(record.line);
      if (!bytes) continue;
      record.text = QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()));
      if (unchanged) {
        // There may be fewer span lists than lines; a line without one gets its text and no
        // matches.
        if (j < request.spans.size()) {
          record.starts.reserve(request.spans[j].size());
          record.lengths.reserve(request.spans[j].size());
        }
        std::vector<ByteSpan> spans;
        // Negative values become 0 before the cast, which would otherwise turn them into huge
        // unsigned numbers.
        if (j < request.spans.size())
          for (const MatchSpan& span : request.spans[j])
            spans.push_back({static_cast<std::uint64_t>(std::max(span.start, 0)),
                             static_cast<std::uint64_t>(std::max(span.length, 0))});
        to_qchars(*bytes, spans, record);
      } else {
        for (const QPair<int, int>& match : matches_in(*query, *bytes)) {
          record.starts.append(match.first);
          record.lengths.append(match.second);
        }
      }
    }
    // Asked again after the slow part, so that lines which became outdated meanwhile are not sent.
    if (!current(epoch, generation)) return;
    emit linesLoaded(epoch, records);
  }
}

QList<QPair<int, int>> match_line(const QString& line, const QString& query, bool case_sensitive, bool whole_word,
                                  bool regex) {
  // Compiles the query on every call and uses nothing of the loader's cache.
  const editor::TextQuery compiled(query.toStdString(), {case_sensitive, whole_word, regex});
  return matches_in(compiled, line.toStdString());
}

}  // namespace kiv_app
