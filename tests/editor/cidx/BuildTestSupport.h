// Fixtures of the index-build tests: a root folder whose files are on disk
// and in a table with their real sizes and times, an index folder beside it,
// and readers of what a build left there.
#pragma once

#include "editor/cidx/ContentIndexBuild.h"
#include "editor/cidx/OpenIndex.h"
#include "editor/cidx/Selection.h"
#include "editor/cidx/TableMatch.h"
#include "editor/util/UnixTime.h"
#include "IndexTestSupport.h"
#include "SegmentTestSupport.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace editor::cidx::testing {

// The part size of the test builds: small, so large files stay small.
inline constexpr std::uint64_t kTestPartSize = 64;

class BuildRoot {
 public:
  BuildRoot() { std::filesystem::create_directories(root); }

  // A file on disk and in the table. Folders are created as needed.
  void add(const std::string& path, const std::string& content, FileVerdict verdict = FileVerdict::Unknown) {
    std::filesystem::create_directories((root / path).parent_path());
    write_file(root / path, content);
    files.push_back({path, content, *mtime_unix_ns(root / path), verdict});
  }
  // A file the table lists with `content`'s size but that is not on disk.
  void add_missing(const std::string& path, const std::string& content) { files.push_back({path, content}); }

  std::shared_ptr<const FileTable> table() const { return make_table(root, files); }
  FileTableSnapshot snapshot() const { return {table(), nullptr}; }

  BuildOptions options() const {
    BuildOptions options;
    options.index_dir = index;
    options.binding = {"root-key", 42, kTestPartSize};
    options.min_free_bytes = 0;
    return options;
  }

  TempFolder temp;
  std::filesystem::path root = temp / "root";
  std::filesystem::path index = temp / "index";
  std::vector<RootFile> files;
};

// Every file name the segments of the index hold, sorted (repeats kept).
inline std::vector<std::string> indexed_names(const std::filesystem::path& index, const IndexBinding& binding) {
  const OpenIndex opened = OpenIndex::open(index, binding);
  std::vector<std::string> names;
  for (const SegmentView& view : opened.views)
    for (std::uint32_t f = 0; f < view.file_count(); ++f)
      if (auto file = view.file(f)) names.push_back(file->name);
  std::sort(names.begin(), names.end());
  return names;
}

// The stored text of `name` in the newest segment holding it; nothing when
// no segment holds it or its segment stores no texts.
inline std::optional<std::string> stored_text(const std::filesystem::path& index, const IndexBinding& binding,
                                              const std::string& name) {
  const OpenIndex opened = OpenIndex::open(index, binding);
  std::optional<std::string> text;
  for (const SegmentView& view : opened.views) {
    for (std::uint32_t f = 0; f < view.file_count(); ++f) {
      auto file = view.file(f);
      if (!file || file->name != name) continue;
      const auto stored = view.text(f);
      text = stored ? std::optional<std::string>(std::string(*stored)) : std::nullopt;
    }
  }
  return text;
}

// The table files the index names as candidates for the literal `query`.
inline std::vector<std::string> index_hits(const std::filesystem::path& index, const IndexBinding& binding,
                                           const FileTable& table, std::string_view query) {
  const OpenIndex opened = OpenIndex::open(index, binding);
  const TableMatch match = TableMatch::make(opened, table, nullptr);
  const auto selection = select_files(opened, match, table, query, {}, nullptr);
  if (!selection) {
    ADD_FAILURE() << "no selection for " << query;
    return {};
  }
  return paths_of(table, selection->from_index);
}

inline std::vector<std::uint32_t> manifest_segments(const std::filesystem::path& index) {
  const auto manifest = load_manifest(index);
  return manifest ? manifest->segments : std::vector<std::uint32_t>{};
}

}  // namespace editor::cidx::testing
