/*
 * Lets several workers search one large UTF-8 file at once and joins their finds as if one pass
 * had read it. Each part moves its nominal offsets to a line end or to a spot no match was found
 * to cross, and counts lines and columns relative to its own range. Neighbours work out their
 * shared cut separately from the same offset, so they need no shared state. The merge must get the
 * parts in file order, since running totals turn relative positions into absolute ones.
 */
#include "editor/search/SplitFile.h"

#include <algorithm>
#include <cstring>

#include "editor/encoding/BinaryGate.h"
#include "editor/encoding/Detection.h"
#include "editor/files/FileTable.h"
#include "editor/find/TextQuery.h"
#include "editor/search/FileSearchOptions.h"
#include "editor/search/TextParts.h"
#include "editor/text/BufferLineIndex.h"

namespace editor::detail {
namespace {

// Reads `count` bytes at `offset` into `out`, whose size stays at its high
// mark (see reserve_bytes); the bytes read (fewer at the end of the file),
// or nothing on a read error.
std::optional<std::string_view> read_at(const FdFile& file, std::uint64_t offset, std::uint64_t count,
                                        std::string& out) {
  char* const data = reserve_bytes(out, count);
  const auto got = file.read_at(offset, data, count);
  if (!got) return std::nullopt;
  return std::string_view(data, static_cast<std::size_t>(*got));
}

// Turns CR LF and lone CR into LF in place, moving the two marks to where
// their bytes went; returns the new length.
std::size_t normalize_with_marks(char* text, std::size_t size, std::uint64_t& start_mark, std::uint64_t& end_mark) {
  // Output never overtakes input, so no unread byte is overwritten. For "a\r\nb" with marks 1 and
  // 3, the length falls from 4 to 3 and the marks become 1 and 2.
  std::size_t out = 0;
  std::uint64_t new_start = start_mark, new_end = end_mark;
  const auto place_marks = [&](std::size_t in) {
    if (in == start_mark) new_start = out;
    if (in == end_mark) new_end = out;
  };
  for (std::size_t in = 0; in < size; ++in) {
    place_marks(in);
    if (text[in] != '\r') {
      text[out++] = text[in];
      continue;
    }
    text[out++] = '\n';
    if (in + 1 < size && text[in + 1] == '\n') {
      ++in;
      place_marks(in);
    }
  }
  if (start_mark >= size) new_start = out;
  if (end_mark >= size) new_end = out;
  start_mark = new_start;
  end_mark = new_end;
  return out;
}

}  // namespace

// Splits only when two full parts fit: with part_bytes 4 and a limit below 7, size 7 stays whole,
// while size 9 gives 3 parts unless kMaxSplitParts is lower.
std::uint32_t split_count(std::uint64_t size, std::uint64_t limit, std::uint64_t part_bytes) {
  if (part_bytes == 0 || size <= limit || size / 2 < part_bytes) return 1;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>((size + part_bytes - 1) / part_bytes, kMaxSplitParts));
}

Boundary part_boundary(const FdFile& file, std::uint64_t size, std::uint64_t offset, const TextQuery& query,
                       std::string& scratch) {
  if (offset >= size) return {size, false, true};
  const std::uint64_t m = query.match_bytes();
  const std::uint64_t w = offset > m ? offset - m : 0;
  const std::uint64_t upto = std::min(size, offset + kBoundaryScanBytes + m + 1);
  const std::optional<std::string_view> read = read_at(file, w, upto - w, scratch);
  if (!read) return {0, false, false};
  const std::string_view buf = *read;
  const std::size_t k = static_cast<std::size_t>(offset - w);

  const std::size_t scan_end = std::min<std::size_t>(buf.size(), k + kBoundaryScanBytes);
  for (std::size_t i = k; i < scan_end; ++i) {
    // CR LF counts only at its LF, so a cut never parts the pair. The read runs past the scan, so
    // a CR is the buffer's last byte here only where the file ends.
    const bool line_end = buf[i] == '\n' || (buf[i] == '\r' && (i + 1 == buf.size() || buf[i + 1] != '\n'));
    if (line_end) return {w + i + 1, false, true};
  }

  if (m <= 1) return {offset, true, true};
  for (std::size_t q = k; q < scan_end; ++q) {
    // q is safe when no match starts at any of the m - 1 positions before it.
    const std::size_t lo = q >= m - 1 ? q - (m - 1) : 0;
    // With m = 3 and q = 10 the window is [8, 12): a match starting at 8 or 9 ends by 12, so it is
    // seen in full.
    const std::size_t hi = std::min<std::size_t>(buf.size(), q + (m - 1));
    const auto found = query.find_all_from(buf.substr(lo, hi - lo), 0);
    const bool straddled =
        std::any_of(found.begin(), found.end(), [&](const SearchMatch& r) { return lo + r.start < q; });
    if (!straddled) return {w + q, true, true};
  }
  if (w + buf.size() >= size) return {size, false, true};
  return {0, false, false};
}

PartOutcome search_part(const Entry& entry, const std::string& path, const Listing& listing,
                        const TextQuery& query, std::string& scratch, const StopPredicate& stop) {
  PartOutcome out;
  FileSearchStats* const stats = listing.stats;
  OpenedFile opened = open_for_search(path, stats);
  if (!opened.ok()) return out;

  std::uint64_t bytes_read = 0;
  [&] {
    const auto measured = opened.file.size();
    if (!measured) return;
    const std::uint64_t size = *measured;
    const std::optional<std::string_view> head_read = read_at(opened.file, 0, kPartHeadBytes, scratch);
    if (!head_read) return;
    const std::string_view head = *head_read;
    const bool binary = !has_text_bom(head) && looks_binary(head.substr(0, kTextHeadBytes));
    const encoding::TextEncoding enc = encoding::detect_prefix(head.substr(0, kDetectPrefixBytes));
    if (binary || !encoding::is_utf8_family(enc)) {
      // The parts judge the same head bytes, so they decide alike. Only part 0 then searches the
      // file whole, and entry_result takes that result because its part_ok stays unset.
      if (entry.part != 0) return;
      opened.file.close();
      Entry whole = entry;
      whole.parts = 1;
      out.result = search_plain(whole, path, listing, query, scratch, stop);
      return;
    }

    const std::uint64_t bom = encoding::bom(enc).size();
    if (entry.part == 0) {
      store_verdict(listing, entry, FileVerdict::Text);
      if (stats != nullptr) {
        stats->large_files.fetch_add(1, std::memory_order_relaxed);
        stats->large_bytes.fetch_add(size, std::memory_order_relaxed);
      }
    }

    // Part 0 starts past the BOM, so columns do not count those bytes.
    Boundary begin{bom, false, true};
    if (entry.part > 0) begin = part_boundary(opened.file, size, entry.part * entry.part_bytes, query, scratch);
    Boundary end{size, false, true};
    if (entry.part + 1 < entry.parts)
      end = part_boundary(opened.file, size, (entry.part + 1) * entry.part_bytes, query, scratch);
    if (!begin.ok || !end.ok) {
      out.redo = true;
      return;
    }
    // Both offsets can land on the same line end when one line spans the part. An earlier part
    // then holds these bytes, and part_ok keeps the file from being searched whole again.
    if (end.offset <= begin.offset) {
      out.part_ok = true;
      return;
    }

    const std::uint64_t m = query.match_bytes();
    // Bytes before the part are read only for a mid-line start, to fill previews and perhaps reach
    // the line's beginning.
    const std::uint64_t before = begin.mid_line ? std::min(begin.offset - bom, kPartContextBytes) : 0;
    const std::uint64_t after = std::min(size - end.offset, m + kPartContextBytes);
    const std::uint64_t first = begin.offset - before;
    const std::optional<std::string_view> part_read =
        read_at(opened.file, first, before + (end.offset - begin.offset) + after, scratch);
    if (!part_read) return;
    bytes_read = part_read->size();
    const bool continues = first + part_read->size() < size;

    std::uint64_t start_mark = before;
    std::uint64_t end_mark = std::min<std::uint64_t>(before + (end.offset - begin.offset), part_read->size());
    std::string_view text = *part_read;
    if (text.find('\r') != std::string_view::npos)
      text = text.substr(0, normalize_with_marks(scratch.data(), text.size(), start_mark, end_mark));

    out.lead = start_mark;
    const std::string_view own = text.substr(start_mark, end_mark - start_mark);
    // Context belongs to the neighbours; counting its breaks here would shift the line numbers of
    // later parts.
    out.newlines = count_newlines(own);
    const std::size_t last_lf = own.rfind('\n');
    out.has_newline = last_lf != std::string_view::npos;
    out.tail = out.has_newline ? own.size() - (last_lf + 1) : own.size();
    const std::string_view context = text.substr(0, start_mark);
    const std::uint64_t context_lines = count_newlines(context);
    // The line begins before the context, so its true columns are known only in merge_parts; until
    // then they count from kOpenLineBase.
    out.open_start = begin.mid_line && context_lines == 0;
    out.part_ok = true;

    // A match belongs to the part it starts in: those from end_mark on are dropped, as the next
    // part finds them, while one starting earlier may run into the context.
    std::vector<SearchMatch> ranges = query.find_all_from(text, start_mark);
    while (!ranges.empty() && ranges.back().start >= end_mark) ranges.pop_back();
    if (ranges.empty()) return;

    FileSearchResult result;
    result.path = path_to_utf8_generic(path);
    result.matches.reserve(ranges.size());
    add_matches(result, text, ranges, TextPlace{0, out.open_start ? kOpenLineBase : 0, continues, true});
    for (auto& match : result.matches) match.line -= static_cast<std::uint32_t>(context_lines);
    out.result = std::move(result);
  }();
  note_read(stats, opened, bytes_read);
  return out;
}

std::optional<FileSearchResult> merge_parts(std::span<PartOutcome* const> parts, const std::string& path,
                                            FileSearchStats* stats) {
  FileSearchResult merged;
  std::uint64_t lines = 0;      // line breaks before the current part
  std::uint64_t carried = 0;    // length of the line piece before the current part
  for (PartOutcome* part : parts) {
    if (part->result) {
      if (merged.path.empty()) merged.path = part->result->path;
      for (FileSearchMatch& match : part->result->matches) {
        if (part->open_start && match.line == 0) {
          // The part's first line began `carried` bytes before its own range,
          // not kOpenLineBase bytes before its context.
          const std::uint64_t shift = kOpenLineBase + part->lead;
          // With carried 500, lead 64 and a match 70 bytes into the text, column kOpenLineBase +
          // 70 becomes 506. A column that would fall before the line's start becomes 0 instead of
          // wrapping.
          const auto moved = [&](std::uint64_t column) { return column + carried > shift ? column + carried - shift : 0; };
          match.column = moved(match.column);
          match.preview_column = moved(match.preview_column);
        }
        match.line += static_cast<std::uint32_t>(lines);
        merged.matches.push_back(std::move(match));
      }
    }
    lines += part->newlines;
    // A line can span several parts: carried 10 and a 30-byte part without a break give 40; a
    // following part with a break and tail 5 gives 5.
    carried = (part->has_newline ? 0 : carried) + part->tail;
  }
  if (merged.matches.empty()) return std::nullopt;
  if (merged.path.empty()) merged.path = path_to_utf8_generic(path);
  stamp(merged, path, stats);
  return merged;
}

}  // namespace editor::detail
