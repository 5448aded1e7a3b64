// Fixtures shared by the file-table, scan and overlay tests: a temporary
// folder the test makes and removes itself, and hand-made table data.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "editor/files/FileTable.h"

namespace editor::test {

namespace fs = std::filesystem;

// A folder below the system's temporary folder, unique per process and test.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("kiv-files-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
             info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

  // Writes `content` to path()/rel, making the folders on the way.
  void write(const std::string& rel, const std::string& content = "x") const {
    const fs::path file = path_ / rel;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  void mkdir(const std::string& rel) const { fs::create_directories(path_ / rel); }

 private:
  fs::path path_;
};

struct FileSpec {
  std::string name;
  std::int64_t size = 1;
  std::int64_t mtime = 1;
  std::uint8_t verdict = 0;
};

// Table data of folders given by relative path in table order (the root ""
// first, parents before children), each with its files in name order.
inline FileTableData make_data(const std::vector<std::pair<std::string, std::vector<FileSpec>>>& dirs) {
  FileTableData data;
  std::map<std::string, std::uint32_t> index;
  for (const auto& [path, files] : dirs) {
    const auto slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto me = static_cast<std::uint32_t>(data.dir_parent.size());
    index[path] = me;
    data.dir_parent.push_back(path.empty() ? 0 : index.at(parent));
    data.dir_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
    data.dir_name_length.push_back(static_cast<std::uint16_t>(name.size()));
    data.names += name;
    for (const FileSpec& f : files) {
      data.file_dir.push_back(me);
      data.file_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
      data.file_name_length.push_back(static_cast<std::uint16_t>(f.name.size()));
      data.names += f.name;
      data.file_size.push_back(f.size);
      data.file_mtime.push_back(f.mtime);
      data.file_verdict.push_back(f.verdict);
    }
  }
  return data;
}

// "folder/name" of every file of a table, in table order.
inline std::vector<std::string> listed_files(const FileTable& table) {
  std::vector<std::string> out;
  for (std::size_t j = 0; j < table.file_count(); ++j) {
    const std::string& dir = table.dir_paths()[table.data().file_dir[j]];
    out.push_back(dir.empty() ? std::string(table.file_name(j))
                              : dir + "/" + std::string(table.file_name(j)));
  }
  return out;
}

// Runs git in `dir` with `args` (as the shell reads them), kept away from
// the user's and the system's git configuration and global ignore file. Its
// standard output, or nothing when git is missing or fails.
inline std::optional<std::string> run_git(const fs::path& dir, const std::string& args) {
  const std::string command = "GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null git -C '" + dir.string() +
                              "' -c core.excludesFile=/dev/null " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

inline std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace editor::test
