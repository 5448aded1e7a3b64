#include "editor/search/SearchOneFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "editor/encoding/BinaryGate.h"
#include "editor/encoding/Decoding.h"
#include "editor/encoding/Detection.h"
#include "editor/encoding/LineEndings.h"
#include "editor/files/FileTable.h"
#include "editor/files/FileTableOverlay.h"
#include "editor/find/TextQuery.h"
#include "editor/search/FileSearchOptions.h"
#include "editor/search/RegexPrefilter.h"
#include "editor/search/ScratchString.h"
#include "editor/search/TextParts.h"
#include "editor/text/BufferLineIndex.h"
#include "editor/util/UnixTime.h"

namespace editor {
namespace {

using Clock = std::chrono::steady_clock;
using encoding::TextEncoding;

std::uint64_t ns_since(Clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Bytes kept before an unreported match of a streamed long line: room for
// its preview window and its whole-word neighbour.
constexpr std::uint64_t kStreamOverlap = kPreviewLongLine + 1;

// The streamed search of a plain file larger than its whole-read limit: the
// decoded parts are searched as they come, whole lines at a time, and inside
// a line longer than kPreviewLongLine (literals only) in forced pieces with
// an overlap of at most kStreamOverlap bytes.
//
// The pending text lives in `pend`'s storage, whose size is kept at its high
// mark (see reserve_bytes) while `length_` says how much of it is text, so
// growing it never clears memory. A UTF-8 file's bytes are read straight
// into that storage behind the kept text and searched where they lie; only
// text that holds CR is copied, once, to be normalised.
class LargeSearch {
 public:
  LargeSearch(const std::string& path, const TextQuery& query, const detail::StopPredicate& stop,
              std::string& pend, std::string& work)
      : path_(path), query_(query), stop_(stop), m_(query.match_bytes()), k_(query.max_newlines()), pend_(pend),
        work_(work) {}

  // Makes the storage hold at least `bytes` without growing.
  void reserve(std::size_t bytes) {
    if (pend_.capacity() < bytes) pend_.reserve(bytes);
  }

  // Room for `count` more bytes behind the pending text; valid until the
  // next call.
  char* room(std::size_t count) { return detail::reserve_bytes(pend_, length_ + count) + length_; }

  // The `count` bytes just written at room() are the next part of the text.
  void on_appended(std::size_t count) {
    const std::size_t s = length_;
    length_ += count;
    const std::string_view part = pending().substr(s);
    if (const std::size_t lf = part.rfind('\n'); lf != std::string_view::npos) {
      flush(s + lf + 1, false, false);
      return;
    }
    const std::string_view pend = pending();
    if (pend.size() > 1) {
      // A CR before the last byte ends a line for sure; the last one may
      // still be the first half of a CR LF.
      const std::size_t low = std::max<std::size_t>(s > 0 ? s - 1 : 0, kept_);
      const std::size_t high = pend.size() - 1;
      for (std::size_t at = high; at > low; --at) {
        if (pend[at - 1] == '\r') {
          flush(at, false, false);
          return;
        }
      }
    }
    if (m_ == 0) return;  // a regular expression waits for whole lines
    const std::string_view known = pend.substr(0, std::min<std::size_t>(kept_, pend.size()));
    if (const std::size_t lf = known.rfind('\n'); lf != std::string_view::npos) {
      if (pend.size() - (lf + 1) >= kStreamOverlap) flush_forced();
    } else if (col_ + pend.size() > kPreviewLongLine) {
      flush_forced();
    }
  }

  // A decoded part, which a restarted pass begins again.
  void on_part(const TextPart& part) {
    if (part.first) {
      result_.matches.clear();
      length_ = 0;
      from_ = lines_ = col_ = kept_ = 0;
    }
    if (!part.text.empty()) std::memcpy(room(part.text.size()), part.text.data(), part.text.size());
    on_appended(part.text.size());
  }

  std::optional<FileSearchResult> finish() {
    flush(length_, false, true);
    if (result_.matches.empty() || (stop_ && stop_())) return std::nullopt;
    result_.path = path_to_utf8_generic(path_);
    return std::move(result_);
  }

 private:
  std::string_view pending() const { return {pend_.data(), length_}; }

  void flush_forced() { flush(length_ - (pending().back() == '\r' ? 1 : 0), true, false); }

  void flush(std::size_t cut, bool forced, bool final) {
    const std::size_t c = std::min(cut, length_);
    const bool has_cr = std::memchr(pend_.data(), '\r', c) != nullptr;
    std::string_view text = pending().substr(0, c);
    if (has_cr) {
      work_.assign(text);
      normalize_to_lf(work_);
      text = work_;
    }
    const std::uint64_t length = text.size();
    const std::vector<SearchMatch> ranges = query_.find_all_from(text, from_, stop_);

    // Hold back what the next text may still change: a forced piece's matches
    // whose preview window is not complete yet, and a multi-line literal's
    // match that ends at the cut (its whole-word neighbour is unknown).
    std::size_t report = ranges.size();
    if (!final && !ranges.empty()) {
      if (forced && ranges.back().end + kPreviewContext >= length) {
        report = 0;
        while (report < ranges.size() && ranges[report].end + kPreviewContext < length) ++report;
      } else if (!forced && k_ > 0 && ranges.back().end == length) {
        report = 0;
        while (report < ranges.size() && ranges[report].end < length) ++report;
      }
    }
    const detail::CountedLines counted = detail::add_matches(
        result_, text, std::span<const SearchMatch>(ranges.data(), report),
        TextPlace{static_cast<std::uint32_t>(lines_), col_, forced && !final, true});
    if (report > 0) from_ = ranges[report - 1].end;
    if (final) return;

    std::uint64_t w = 0, l = 0;
    if (forced) {
      l = report < ranges.size() ? ranges[report].start : std::max(length + 1 > m_ ? length + 1 - m_ : 0, from_);
      w = l > kStreamOverlap ? l - kStreamOverlap : 0;
    } else {
      w = length;
      // Keep the last k lines for a literal that spans k line breaks.
      for (std::uint64_t i = 0; i < k_ && w > 1; ++i) {
        const std::size_t lf = text.rfind('\n', w - 2);
        w = lf == std::string_view::npos ? 0 : lf + 1;
      }
      l = std::max(w, from_);
      if (m_ > 0 && l > kStreamOverlap) w = std::max(w, l - kStreamOverlap);
    }
    if (w > 0) {
      const std::string_view done = text.substr(0, w);
      // The line breaks before the last reported match are counted already.
      lines_ += counted.upto <= w ? counted.breaks + count_newlines(done.substr(counted.upto)) : count_newlines(done);
      const std::size_t lf = done.rfind('\n');
      col_ = lf == std::string_view::npos ? col_ + w : w - (lf + 1);
    }
    from_ = l - w;
    // The pending text becomes what is left of the searched text, then the
    // bytes after the cut.
    const std::size_t rest = length_ - c;
    const std::size_t left = static_cast<std::size_t>(length - w);
    if (has_cr) {
      std::memmove(pend_.data() + left, pend_.data() + c, rest);
      std::memcpy(pend_.data(), work_.data() + w, left);
    } else {
      std::memmove(pend_.data(), pend_.data() + w, left + rest);
    }
    length_ = left + rest;
    kept_ = length - w;
  }

  const std::string& path_;
  const TextQuery& query_;
  const detail::StopPredicate& stop_;
  const std::uint64_t m_;  // match bytes; 0 for a regular expression
  const std::uint64_t k_;  // line breaks one match may hold
  std::string& pend_;      // storage of the decoded text not yet searched, or kept as overlap
  std::string& work_;      // the normalised copy of a flushed text that held CR
  std::size_t length_ = 0;  // bytes of pend_ that hold the pending text
  FileSearchResult result_;
  std::uint64_t from_ = 0;   // where the next search in the work text starts
  std::uint64_t lines_ = 0;  // line breaks before the work text
  std::uint64_t col_ = 0;    // length of the line piece before the work text
  std::uint64_t kept_ = 0;   // already normalised prefix of pend
};

// The streamed search. The parts are those read_text_parts hands over: the
// first of part size + 1 bytes (the head included), then part size bytes at
// a time, the encoding guessed from the first of them. A UTF-8 file's parts
// are its raw bytes and never need the restart of a failed decoding, so they
// are read here straight into the search's own storage; every other
// encoding goes through read_text_parts.
std::optional<FileSearchResult> search_large(const detail::FdFile& file, std::string_view head, const detail::Entry& entry,
                                             const std::string& path, const TextQuery& query,
                                             const detail::StopPredicate& stop) {
  thread_local detail::ScratchSlot pend_slot, work_slot;
  detail::ScratchString pend(pend_slot), work(work_slot);
  LargeSearch search(path, query, stop, pend.get(), work.get());
  const std::uint64_t n = detail::effective_part_bytes(entry.limit);

  // Room for a part behind the usual kept text from the start, so that the
  // storage does not grow (and copy itself) at the second part.
  search.reserve(static_cast<std::size_t>(n + 1 + 2 * kStreamOverlap));
  std::size_t count = head.size();
  char* const data = search.room(static_cast<std::size_t>(std::max<std::uint64_t>(n + 1, count)));
  std::memcpy(data, head.data(), count);
  bool at_end = false;  // a read came back short: nothing follows
  if (count < n + 1) {
    const auto got = file.read(data + count, n + 1 - count);
    if (!got) return std::nullopt;
    at_end = *got < n + 1 - count;
    count += static_cast<std::size_t>(*got);
  }
  const std::string_view first(data, count);
  const TextEncoding encoding = encoding::detect_prefix(first.substr(0, kDetectPrefixBytes));

  if (!encoding::is_utf8_family(encoding)) {
    std::string buffer(first);
    detail::FdStreamBuf stream_buffer(file);
    std::istream in(&stream_buffer);
    const ReadTextCode code = read_text_parts(in, buffer, entry.limit, [&](const TextPart& part) {
      search.on_part(part);
      return !(stop && stop());
    });
    if (code != ReadTextCode::Done) return std::nullopt;
    return search.finish();
  }

  const std::size_t mark = encoding::bom(encoding).size();
  std::memmove(data, data + mark, count - mark);
  count -= mark;
  for (;;) {
    search.on_appended(count);
    const bool go_on = !(stop && stop());
    if (at_end) break;
    if (!go_on) return std::nullopt;
    const auto got = file.read(search.room(static_cast<std::size_t>(n)), n);
    if (!got) return std::nullopt;
    at_end = *got < n;
    count = static_cast<std::size_t>(*got);
  }
  return search.finish();
}

// A rich document's size and time now.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
};

std::optional<FileStamp> file_stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_size), mtime_unix_ns(st)};
}

}  // namespace

std::pair<std::uint64_t, std::uint64_t> preview_cut(std::string_view text, std::uint64_t base,
                                                    std::uint64_t line_length, std::uint64_t column,
                                                    std::uint64_t length) {
  if (line_length <= kPreviewLongLine) return {0, line_length};
  // Bytes outside the view are unknown and count as character starts.
  const auto continuation_at = [&](std::uint64_t col) {
    return col >= base && col - base < text.size() && is_continuation(static_cast<unsigned char>(text[col - base]));
  };
  std::uint64_t begin = column > kPreviewContext ? column - kPreviewContext : 0;
  begin = std::max(begin, base);
  while (begin < column && continuation_at(begin)) ++begin;
  const std::uint64_t match_end = column + length;
  const std::uint64_t m = std::min(match_end, line_length);
  std::uint64_t end = std::min(m + kPreviewContext, line_length);
  if (m + kPreviewContext < line_length && match_end < end)
    while (end > m && continuation_at(end)) --end;
  return {begin, end};
}

namespace detail {

OpenedFile open_for_search(const std::string& path, FileSearchStats* stats) {
  OpenedFile opened;
  const auto start = Clock::now();
  opened.file = FdFile(path);
  opened.opened_at = Clock::now();
  if (stats != nullptr) stats->note_open(opened.ok(), ns_since(start));
  return opened;
}

void note_read(FileSearchStats* stats, const OpenedFile& file, std::uint64_t bytes) {
  if (stats == nullptr) return;
  stats->read_ns.fetch_add(ns_since(file.opened_at), std::memory_order_relaxed);
  stats->bytes_read.fetch_add(bytes, std::memory_order_relaxed);
}

void store_verdict(const Listing& listing, const Entry& entry, FileVerdict verdict) {
  if (!entry.has_index()) return;
  const auto index = static_cast<std::size_t>(entry.index);
  if (entry.in_overlay) {
    if (listing.overlay != nullptr && listing.overlay->verdict(index) != verdict)
      listing.overlay->set_verdict(index, verdict);
  } else if (listing.table != nullptr && listing.table->verdict(index) != verdict) {
    listing.table->set_verdict(index, verdict);
  }
}

std::optional<FileSearchResult> search_plain(const Entry& entry, const std::string& path,
                                             const Listing& listing, const TextQuery& query,
                                             std::string& scratch, const StopPredicate& stop) {
  FileSearchStats* const stats = listing.stats;
  OpenedFile opened = open_for_search(path, stats);
  if (!opened.ok()) return std::nullopt;
  FdFile& file = opened.file;

  std::uint64_t worked = 0;
  const auto result = [&]() -> std::optional<FileSearchResult> {
    // The file's own size is asked before its head is read, so that reading
    // a small file stops at its end without one more read call.
    std::uint64_t size = entry.size;
    std::optional<std::uint64_t> measured;
    if (entry.measure_size) {
      measured = file.size();
      if (!measured) return std::nullopt;
    }
    const std::uint64_t head_bytes = entry.measure_size ? kTextHeadBytes : std::min(entry.size, kTextHeadBytes);
    const auto head_read =
        file.read(reserve_bytes(scratch, head_bytes), head_bytes, measured.value_or(~std::uint64_t{0}));
    if (!head_read) return std::nullopt;
    std::uint64_t length = *head_read;
    worked = length;
    if (entry.measure_size) size = length < kTextHeadBytes ? length : std::max(*measured, length);

    const std::string_view head(scratch.data(), static_cast<std::size_t>(length));
    const bool binary = !has_text_bom(head) && looks_binary(head);
    store_verdict(listing, entry, binary ? FileVerdict::Binary : FileVerdict::Text);
    if (binary) {
      if (stats != nullptr) stats->binary_skipped.fetch_add(1, std::memory_order_relaxed);
      return std::nullopt;
    }
    worked = size;

    if (size > entry.limit) {
      if (stats != nullptr) {
        stats->large_files.fetch_add(1, std::memory_order_relaxed);
        stats->large_bytes.fetch_add(size, std::memory_order_relaxed);
      }
      auto found = search_large(file, head, entry, path, query, stop);
      if (found) stamp(*found, path, stats);
      return found;
    }

    char* const data = reserve_bytes(scratch, std::max(size, length));
    const auto rest = file.read(data + length, size > length ? size - length : 0);
    if (!rest || (stop && stop())) return std::nullopt;
    length += *rest;
    const std::string_view bytes(data, static_cast<std::size_t>(length));
    // Marks other than UTF-8's announce a text whose raw bytes say nothing.
    const bool raw_testable = !has_text_bom(bytes) || bytes.starts_with(kUtf8Bom);
    if (raw_testable && !query.can_match_raw(bytes)) return std::nullopt;
    if (raw_testable && listing.prefilter != nullptr && !listing.prefilter->can_match(bytes)) return std::nullopt;
    file.close();

    auto decoded = encoding::decode_text(bytes, std::nullopt);
    if (stats != nullptr) stats->decoded.fetch_add(1, std::memory_order_relaxed);
    if (!decoded || (stop && stop())) return std::nullopt;
    auto found = collect_matches(path, std::move(decoded->text), query, true, stop);
    if (found) stamp(*found, path, stats);
    return found;
  }();
  note_read(stats, opened, worked);
  return result;
}

std::optional<FileSearchResult> search_rich(const Entry& entry, const std::string& path,
                                            const Listing& listing, const TextQuery& query,
                                            const TextExtractor& extractor, std::string& read_buffer,
                                            std::uint64_t scratch_cap, const StopPredicate& stop,
                                            const RichGate& gate) {
  FileSearchStats* const stats = listing.stats;
  const auto start = Clock::now();

  if (listing.stored_text != nullptr && *listing.stored_text && entry.has_index() && !entry.in_overlay) {
    const std::optional<StoredText> stored = (*listing.stored_text)(static_cast<std::uint64_t>(entry.index));
    if (stored) {
      const std::optional<FileStamp> now = file_stamp(path);
      if (now && now->size == stored->size && now->mtime_ns == stored->mtime) {
        std::optional<FileSearchResult> result;
        if (now->size <= entry.limit && !stored->text.empty()) {
          result = collect_matches(path, std::string(stored->text), query, false, stop);
          if (result) {
            result->size = now->size;
            result->mtime_ms = unix_ns_to_ms(now->mtime_ns);
          }
        }
        if (stats != nullptr) {
          stats->stored_used.fetch_add(1, std::memory_order_relaxed);
          stats->stored_ns.fetch_add(ns_since(start), std::memory_order_relaxed);
        }
        return result;
      }
    }
  }

  if (gate.enter && !gate.enter()) return std::nullopt;
  struct Leave {
    const RichGate& gate;
    ~Leave() {
      if (gate.leave) gate.leave();
    }
  } leave{gate};
  if (stop && stop()) return std::nullopt;

  const auto result = [&]() -> std::optional<FileSearchResult> {
    FdFile file(path);
    if (!file.ok()) return std::nullopt;
    std::uint64_t size = entry.size;
    if (entry.measure_size) {
      const auto measured = file.size();
      if (!measured) return std::nullopt;
      size = *measured;
    }
    if (size > entry.limit) return std::nullopt;
    const auto got = file.read(reserve_bytes(read_buffer, size), size);
    if (!got) return std::nullopt;
    file.close();
    const std::string_view bytes(read_buffer.data(), static_cast<std::size_t>(*got));
    std::optional<std::string> text = extractor.extract(path, bytes, stop);
    if (!text || text->empty()) return std::nullopt;
    auto found = collect_matches(path, std::move(*text), query, false, stop);
    if (found) stamp(*found, path, stats);
    return found;
  }();
  if (read_buffer.capacity() > scratch_cap) std::string().swap(read_buffer);
  if (stats != nullptr) {
    stats->extracted.fetch_add(1, std::memory_order_relaxed);
    stats->extract_ns.fetch_add(ns_since(start), std::memory_order_relaxed);
  }
  return result;
}

std::optional<FileSearchResult> collect_matches(const std::string& path, std::string text,
                                                const TextQuery& query, bool cut, const StopPredicate& stop) {
  normalize_to_lf(text);
  const std::vector<SearchMatch> ranges = query.find_all(text, stop);
  // A stopped search's matches may be only some of the file's.
  if (ranges.empty() || (stop && stop())) return std::nullopt;
  FileSearchResult result;
  result.path = path_to_utf8_generic(path);
  result.matches.reserve(ranges.size());
  add_matches(result, text, ranges, TextPlace{0, 0, false, cut});
  return result;
}

CountedLines add_matches(FileSearchResult& result, std::string_view text, std::span<const SearchMatch> ranges,
                         const TextPlace& place) {
  std::uint64_t line = place.first_line;
  std::size_t counted = 0;     // LF bytes of text[0, counted) are in `line`
  std::size_t line_start = 0;  // just after the last counted LF
  bool after_lf = false;       // some LF precedes the current line
  std::size_t line_end = 0;    // first LF at or after the previous start, or the text's end
  bool end_known = false;
  for (const SearchMatch& range : ranges) {
    const std::size_t start = static_cast<std::size_t>(std::min<std::uint64_t>(range.start, text.size()));
    if (counted < start) {
      const std::string_view between = text.substr(counted, start - counted);
      if (const std::uint64_t breaks = count_newlines(between); breaks > 0) {
        line += breaks;
        const void* lf = memrchr(between.data(), '\n', between.size());
        line_start = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
        after_lf = true;
        end_known = false;
      }
      counted = start;
    }
    if (!end_known || line_end < start) {
      const std::size_t lf = text.find('\n', start);
      line_end = lf == std::string_view::npos ? text.size() : lf;
      end_known = true;
    }
    const bool terminated = line_end < text.size();
    const std::size_t ls = after_lf ? line_start : 0;
    const std::uint64_t base = after_lf ? 0 : place.first_column;

    FileSearchMatch match;
    match.line = static_cast<std::uint32_t>(line);
    match.column = base + (range.start - ls);
    match.length = range.end - range.start;
    const std::uint64_t line_length =
        !terminated && place.text_continues ? kUnknownLineLength : base + (line_end - ls);
    const std::string_view line_text = text.substr(ls, line_end - ls);
    if (place.cut_long_lines && line_length > kPreviewLongLine) {
      const auto [begin, end] = preview_cut(line_text, base, line_length, match.column, match.length);
      const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(begin - base, line_text.size()));
      const std::size_t to = static_cast<std::size_t>(std::min<std::uint64_t>(end - base, line_text.size()));
      match.preview.assign(line_text.substr(from, to > from ? to - from : 0));
      match.preview_column = begin;
    } else {
      match.preview.assign(line_text);
      match.preview_column = 0;
    }
    result.matches.push_back(std::move(match));
  }
  return {counted, line - place.first_line};
}

void stamp(FileSearchResult& result, const std::string& path, FileSearchStats* stats) {
  const auto start = Clock::now();
  const std::optional<FileStamp> now = file_stamp(path);
  result.size = now ? now->size : 0;
  result.mtime_ms = now ? unix_ns_to_ms(now->mtime_ns) : 0;
  if (stats != nullptr) {
    stats->stamped.fetch_add(1, std::memory_order_relaxed);
    stats->stamp_ns.fetch_add(ns_since(start), std::memory_order_relaxed);
  }
}

std::uint64_t held_bytes(const FileSearchResult& result) {
  std::uint64_t bytes = result.path.size();
  for (const auto& match : result.matches) bytes += kHeldBytesPerMatch + match.preview.size();
  return bytes;
}

}  // namespace detail
}  // namespace editor
