// Searching one listed file of a find-in-files call: a plain file read whole
// or streamed part by part, or a rich document through its stored text or
// the TextExtractor; and the making of match records with line numbers,
// columns and previews. The pipeline's workers call these for every entry.
//
//   auto result = editor::detail::search_plain(entry, path, listing, query, scratch, stop);
//
// Every failure (cannot open, seek or read, binary, undecodable, nothing
// extracted) is no result; nothing is reported in words. Paths are native
// path strings: a path object is made only for a file with a result (and for
// the extractor). Functions run on
// many worker threads at once, sharing the query and the listing read-only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "editor/find/SearchOptions.h"
#include "editor/search/FdInput.h"
#include "editor/search/FileSearchResult.h"
#include "editor/search/SearchListing.h"
#include "editor/search/TextExtractor.h"

namespace editor {

class TextQuery;
enum class FileVerdict : std::uint8_t;

// Where a searched text sits in its file.
struct TextPlace {
  std::uint32_t first_line = 0;    // line number of the text's first line
  std::uint64_t first_column = 0;  // column of the text's first byte, for a first line begun before it
  bool text_continues = false;     // the file goes on: a last line without break may be longer
  bool cut_long_lines = false;     // previews of long lines are windows
};

// A line length not known yet (the line goes on past the text).
inline constexpr std::uint64_t kUnknownLineLength = ~std::uint64_t{0};

// The preview window [begin, end) of a match, in columns. `text` holds line
// bytes whose first byte sits at column `base`. A line of at most
// kPreviewLongLine bytes is shown whole (0, line_length); a longer one from
// up to kPreviewContext bytes before the match to as many after it, moved
// inwards off UTF-8 continuation bytes. The window never begins before
// `base` (bytes before the view are unknown).
std::pair<std::uint64_t, std::uint64_t> preview_cut(std::string_view text, std::uint64_t base,
                                                    std::uint64_t line_length, std::uint64_t column,
                                                    std::uint64_t length);

namespace detail {

using StopPredicate = std::function<bool()>;

// The pipeline's serialisation of extractions. `enter` blocks until the
// caller may extract and returns false when the search stops instead; `leave`
// gives the place back. Both empty: no gate.
struct RichGate {
  std::function<bool()> enter;
  std::function<void()> leave;
};

// One plain file of one part. `scratch` is the worker's read buffer; its
// size is kept at its high mark (see reserve_bytes).
std::optional<FileSearchResult> search_plain(const Entry& entry, const std::string& path,
                                             const Listing& listing, const TextQuery& query,
                                             std::string& scratch, const StopPredicate& stop);

// One rich document: its stored text while the file is unchanged, else the
// extractor's text (through `gate`). `read_buffer` is the worker's and is
// freed afterwards when its capacity passed `scratch_cap`.
std::optional<FileSearchResult> search_rich(const Entry& entry, const std::string& path,
                                            const Listing& listing, const TextQuery& query,
                                            const TextExtractor& extractor, std::string& read_buffer,
                                            std::uint64_t scratch_cap, const StopPredicate& stop,
                                            const RichGate& gate);

// Every match of `query` in `text` (line endings made LF first), or nothing
// when there is none or `stop` (may be empty) ended the search. Previews of
// long lines are windows when `cut`.
std::optional<FileSearchResult> collect_matches(const std::string& path, std::string text,
                                                const TextQuery& query, bool cut, const StopPredicate& stop);

// How far add_matches counted line breaks: `breaks` of them in text[0, upto).
struct CountedLines {
  std::size_t upto = 0;
  std::uint64_t breaks = 0;
};

// Appends one match record per range (ascending offsets into `text`). Says
// how far it counted lines, so that a caller counting on needs not count
// those bytes again.
CountedLines add_matches(FileSearchResult& result, std::string_view text, std::span<const SearchMatch> ranges,
                         const TextPlace& place);

// Sets the result's size and time from the file now (each 0 when unreadable).
void stamp(FileSearchResult& result, const std::string& path, FileSearchStats* stats);

// A file opened for a search, with the time the open completed.
struct OpenedFile {
  FdFile file;
  std::chrono::steady_clock::time_point opened_at;
  bool ok() const { return file.ok(); }
};

// Opens `path` for reading; with `stats`, counts the open and its time.
OpenedFile open_for_search(const std::string& path, FileSearchStats* stats);

// With `stats`, counts the read time since the open and `bytes` read.
void note_read(FileSearchStats* stats, const OpenedFile& file, std::uint64_t bytes);

// Stores a learned verdict of a table or overlay entry, unless it is stored already.
void store_verdict(const Listing& listing, const Entry& entry, FileVerdict verdict);

// The memory a delivered-but-waiting result is charged with.
std::uint64_t held_bytes(const FileSearchResult& result);

}  // namespace detail
}  // namespace editor
