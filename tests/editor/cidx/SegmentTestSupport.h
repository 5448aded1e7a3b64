// Helpers the content-index tests share: a temporary folder per test, whole
// file reads, little-endian fields, and segments built from small texts.
#pragma once

#include "editor/cidx/RadixSort.h"
#include "editor/cidx/SegmentWriter.h"
#include "editor/cidx/TrigramCollector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace editor::cidx::testing {

// A fresh folder for one test, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("kiv_cidx_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Names of the entries of the folder, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <typename T>
T get_le(std::string_view bytes, std::uint64_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value |= std::uint64_t{static_cast<std::uint8_t>(bytes[at + i])} << (8 * i);
  }
  return static_cast<T>(value);
}

template <typename T>
void set_le(std::string& bytes, std::uint64_t at, T value) {
  auto bits = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i, bits >>= 8) bytes[at + i] = static_cast<char>(bits);
}

// A version 2 copy of a version 3 segment: no text sections.
inline std::string as_version_2(std::string bytes) {
  const std::uint64_t names_end = get_le<std::uint64_t>(bytes, 40 + 16 * 10) + get_le<std::uint64_t>(bytes, 48 + 16 * 10);
  set_le<std::uint32_t>(bytes, 8, 2);
  std::fill(bytes.begin() + 216, bytes.begin() + 256, '\0');
  bytes.resize(names_end);
  return bytes;
}

// A file of the segment named `name` whose content is `content`.
struct TextFile {
  std::string name;
  std::string content;
  std::string stored_text = {};  // what a rich document would store
};

// The sorted pairs of the files' trigrams, file number = position.
inline std::vector<std::uint64_t> pairs_of(const std::vector<TextFile>& files) {
  TrigramCollector collector;
  std::vector<std::uint64_t> pairs;
  for (std::size_t f = 0; f < files.size(); ++f) {
    for (std::uint32_t gram : collector.collect(files[f].content)) {
      pairs.push_back(std::uint64_t{gram} << 32 | f);
    }
  }
  std::vector<std::uint64_t> scratch;
  radix_sort_pairs(pairs, scratch, nullptr);
  return pairs;
}

inline std::vector<SegmentFile> records_of(const std::vector<TextFile>& files) {
  std::vector<SegmentFile> records;
  for (std::size_t f = 0; f < files.size(); ++f) {
    records.push_back({files[f].name, files[f].content.size(),
                       static_cast<std::int64_t>(1'700'000'000'000'000'000 + f), files[f].stored_text});
  }
  return records;
}

// Writes the segment of `files` to `path`; true on success.
inline bool write_text_segment(const std::filesystem::path& path, const std::vector<TextFile>& files) {
  const auto pairs = pairs_of(files);
  const auto records = records_of(files);
  return write_segment(path, pairs, records, nullptr, nullptr);
}

}  // namespace editor::cidx::testing
