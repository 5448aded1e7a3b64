// Fixtures shared by the find-in-files tests: a temporary folder unique to the
// process and test, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>
#include <fstream>
#include <string>
#include <string_view>

#include "editor/files/FileTable.h"

namespace search_test {

// Owns a folder that exists from construction to destruction. It must be created while a test is
// running, since the path is built from the current test's names. Two objects in one test would
// share the path, and the second would wipe the first one's files; copying is disabled because
// each copy would delete the folder.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("kiv_search_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    // Clears what an aborted run with the same process id may have left.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to the relative path `rel`, creating folders; returns the full path.
  std::filesystem::path write(const std::string& rel, std::string_view bytes) const {
    const auto full = path_ / rel;
    std::filesystem::create_directories(full.parent_path());
    // Binary mode keeps CR and LF bytes as given, and truncation lets a test rewrite the same name
    // in a loop. The stream closes on return, so the caller can read the file at once.
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
  }

 private:
  std::filesystem::path path_;
};

// UTF-16 code units as bytes in the given order, with or without the mark.
inline std::string utf16(std::u16string_view units, bool little_endian, bool with_bom = true) {
  std::string out;
  if (with_bom) out = little_endian ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
  for (char16_t unit : units) {
    // For example, U+006E becomes 6E 00 in little-endian order and 00 6E in big-endian order.
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += little_endian ? low : high;
    out += little_endian ? high : low;
  }
  return out;
}

// A table made of (relative path, size) files, folders derived and sorted.
inline std::shared_ptr<const editor::FileTable> make_table(const std::filesystem::path& root, std::vector<std::pair<std::string, std::int64_t>> files) {
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    const auto dir = [](const std::string& p) { auto s = p.rfind('/'); return s == std::string::npos ? std::string() : p.substr(0, s); };
    return std::make_pair(dir(a.first), a.first) < std::make_pair(dir(b.first), b.first);
  });
  // The empty string is the root. Each prefix ending before a slash is added, so "a/b/c.txt"
  // yields "a" and "a/b"; after sorting, the root has index 0 and parents come before their
  // children.
  std::vector<std::string> dirs{""};
  for (const auto& [path, size] : files)
    for (std::size_t s = path.find('/'); s != std::string::npos; s = path.find('/', s + 1)) dirs.push_back(path.substr(0, s));
  std::sort(dirs.begin(), dirs.end());
  dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
  editor::FileTableData data;
  for (const auto& d : dirs) {
    const auto slash = d.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : d.substr(0, slash);
    const std::string name = slash == std::string::npos ? d : d.substr(slash + 1);
    // The root is its own parent, index 0. The search cannot miss, as every parent was added
    // above.
    data.dir_parent.push_back(static_cast<std::uint32_t>(std::find(dirs.begin(), dirs.end(), d.empty() ? "" : parent) - dirs.begin()));
    // Folder and file names share one string, so the offset must be taken before the name is
    // appended.
    data.dir_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
    data.dir_name_length.push_back(static_cast<std::uint16_t>(name.size()));
    data.names += name;
  }
  for (const auto& [path, size] : files) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    data.file_dir.push_back(static_cast<std::uint32_t>(std::find(dirs.begin(), dirs.end(), dir) - dirs.begin()));
    data.file_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
    data.file_name_length.push_back(static_cast<std::uint16_t>(name.size()));
    // Taken from the caller and not compared with the disk, so a test must state the true size
    // where it matters.
    data.file_size.push_back(size);
    data.file_mtime.push_back(0);
    data.file_verdict.push_back(0);
    data.names += name;
  }
  return std::make_shared<const editor::FileTable>(root, std::move(data));
}

}  // namespace search_test
