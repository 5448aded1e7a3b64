// Content-index fixtures: a file table made from a list of paths, and an
// index folder whose segments hold some of those files.
#pragma once

#include "editor/cidx/Manifest.h"
#include "editor/files/FileTable.h"
#include "SegmentTestSupport.h"

#include <map>
#include <memory>
#include <set>

namespace editor::cidx::testing {

// One file of a test root: where it is, what it holds, and its listed state.
struct RootFile {
  std::string path;  // relative, "/" between components
  std::string content;
  std::int64_t mtime = 1'700'000'000'000'000'000;
  FileVerdict verdict = FileVerdict::Unknown;
  std::string stored_text = {};
};

// A table of `files` in the order a scan makes: folders ascending by path,
// files grouped by folder and ascending by name. Sizes are content sizes.
inline std::shared_ptr<const FileTable> make_table(const std::filesystem::path& root,
                                                   const std::vector<RootFile>& files) {
  std::set<std::string> folders = {""};
  for (const RootFile& file : files) {
    for (std::size_t slash = file.path.find('/'); slash != std::string::npos;
         slash = file.path.find('/', slash + 1)) {
      folders.insert(file.path.substr(0, slash));
    }
  }
  std::map<std::string, std::uint32_t> folder_index;
  FileTableData data;
  for (const std::string& folder : folders) {
    folder_index[folder] = static_cast<std::uint32_t>(data.dir_parent.size());
    const std::size_t slash = folder.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : folder.substr(0, slash);
    const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    data.dir_parent.push_back(folder.empty() ? 0 : folder_index.at(parent));
    data.dir_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
    data.dir_name_length.push_back(static_cast<std::uint16_t>(name.size()));
    data.names += name;
  }
  std::vector<std::pair<std::pair<std::uint32_t, std::string>, const RootFile*>> order;
  for (const RootFile& file : files) {
    const std::size_t slash = file.path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file.path.substr(0, slash);
    order.push_back({{folder_index.at(folder), file.path.substr(slash + 1)}, &file});
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, file] : order) {
    data.file_dir.push_back(key.first);
    data.file_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
    data.file_name_length.push_back(static_cast<std::uint16_t>(key.second.size()));
    data.names += key.second;
    data.file_size.push_back(static_cast<std::int64_t>(file->content.size()));
    data.file_mtime.push_back(file->mtime);
    data.file_verdict.push_back(static_cast<std::uint8_t>(file->verdict));
  }
  EXPECT_TRUE(is_valid(data)) << "the test table breaks an invariant";
  return std::make_shared<const FileTable>(root, std::move(data));
}

// Writes the segment of `files` (sizes, times and stored texts as listed).
inline bool write_root_segment(const std::filesystem::path& path, const std::vector<RootFile>& files) {
  std::vector<TextFile> texts;
  for (const RootFile& file : files) texts.push_back({file.path, file.content, file.stored_text});
  std::vector<SegmentFile> records = records_of(texts);
  for (std::size_t f = 0; f < files.size(); ++f) records[f].mtime = files[f].mtime;
  return write_segment(path, pairs_of(texts), records, nullptr, nullptr);
}

// The table index of the file at `path`.
inline std::size_t table_index(const FileTable& table, std::string_view path) {
  std::string rel;
  for (std::size_t i = 0; i < table.file_count(); ++i) {
    const std::string& folder = table.dir_paths()[table.data().file_dir[i]];
    rel = folder.empty() ? std::string(table.file_name(i)) : folder + "/" + std::string(table.file_name(i));
    if (rel == path) return i;
  }
  ADD_FAILURE() << "no table file " << path;
  return table.file_count();
}

// The paths of the files whose bit is set, sorted.
inline std::vector<std::string> paths_of(const FileTable& table, const std::vector<bool>& bits) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < table.file_count() && i < bits.size(); ++i) {
    if (!bits[i]) continue;
    const std::string& folder = table.dir_paths()[table.data().file_dir[i]];
    paths.push_back(folder.empty() ? std::string(table.file_name(i))
                                   : folder + "/" + std::string(table.file_name(i)));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace editor::cidx::testing
