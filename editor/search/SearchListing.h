// The records one find-in-files call shares between its producer (which
// lists files), its pipeline workers and the search of one file: the listed
// Entry and the Listing that lets a worker find a table file again.
// Everything here lives for one call and belongs to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/search/FileSearchStats.h"
#include "editor/search/StoredText.h"

namespace editor {

class FileTable;
class FileTableOverlay;
class QueryFilter;

namespace detail {

class RegexPrefilter;

// One listed file. A producer makes part 0 of 1; the pipeline splits.
struct Entry {
  std::string path;                  // full native path, or empty: built from the table by the worker
  std::uint64_t size = 0;            // listed size, or 0
  std::uint64_t limit = 0;           // whole_file_bytes (plain) or rich_max_bytes (rich)
  bool rich = false;
  std::int64_t index = -1;           // table or overlay file index; -1 for none
  bool measure_size = false;         // the listed size is not trusted: measure on open
  bool in_overlay = false;           // `index` is a flat overlay index
  std::uint64_t overlay_dir = 0;     // the overlay folder holding the file
  std::uint32_t part = 0;
  std::uint32_t parts = 1;
  std::uint64_t part_bytes = 0;

  bool has_index() const { return index >= 0; }
};

// What workers need to find listed files again; read-only during the call.
struct Listing {
  const FileTable* table = nullptr;
  const FileTableOverlay* overlay = nullptr;
  const QueryFilter* filter = nullptr;     // table searches only
  std::vector<std::string> overlay_dirs;   // root-relative path of each overlay folder
  FileSearchStats* stats = nullptr;
  const std::function<std::optional<StoredText>(std::uint64_t)>* stored_text = nullptr;
  // The raw-byte pre-test of a regular-expression query; may be null.
  const RegexPrefilter* prefilter = nullptr;

  // The full native path of a table or overlay entry (one with an index),
  // as the table's root joined with the folder and the name.
  std::string open_path(const Entry& entry) const;
  // The root-relative path of a table or overlay entry, for the query filter.
  std::string relative_path(const Entry& entry) const;
};

// Appends `part` (relative, no leading separator) to the native path `path`
// the way std::filesystem::path's operator/= does: a separator goes between
// unless `path` is empty or already ends with one. The workers build their
// paths as plain strings, which costs a fraction of a path object's split
// into components.
void append_path_part(std::string& path, std::string_view part);

}  // namespace detail
}  // namespace editor
