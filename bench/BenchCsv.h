// The input of the table benchmarks: a generated CSV of about 64-byte rows
// (an id, a name, a price, a count, a city and a note, every fourth note
// quoted with a comma inside), or the file named by KIV_BENCH_FILE.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"

namespace kiv_bench {

// `size` bytes of CSV: a header row, then data rows; the last row is cut
// where the size ends.
inline std::string csv_text(std::uint64_t size, std::uint64_t first_row = 0) {
  static constexpr std::array<const char*, 6> kCities{"Oslo", "Lima", "Kyiv", "Porto", "Quito", "Tartu"};
  std::string text = first_row == 0 ? "id,name,price,qty,city,note\n" : "";
  for (std::uint64_t row = first_row; text.size() < size; ++row) {
    const std::string id = std::to_string(row);
    text += id + ",Item " + id + "," + std::to_string(row % 997) + "." + std::to_string(10 + row % 90) + "," +
            std::to_string(row % 13) + "," + kCities[row % kCities.size()] + "," +
            (row % 4 == 0 ? "\"packed, boxed\"" : "loose") + "\n";
  }
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// csv_text of `size` bytes written to `path` a MiB at a time.
inline void write_csv_file(const std::string& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::uint64_t written = 0;
  std::uint64_t row = 0;
  while (written < size) {
    std::string chunk = csv_text(1 << 20, row);
    // Whole rows only, so that the next chunk goes on with the next row.
    chunk.resize(chunk.rfind('\n') + 1);
    row += static_cast<std::uint64_t>(std::count(chunk.begin(), chunk.end(), '\n')) - (row == 0 ? 1 : 0);
    const std::uint64_t take = std::min<std::uint64_t>(chunk.size(), size - written);
    out.write(chunk.data(), static_cast<std::streamsize>(take));
    written += take;
  }
}

// The file named by KIV_BENCH_FILE, or a generated CSV of `full` bytes
// (`smoke` in smoke mode) deleted with the object (keep it in a
// function-local static). Read once when made, so that every timing finds
// it in the page cache.
class CsvFile {
 public:
  CsvFile(const std::string& name, std::uint64_t full, std::uint64_t smoke) {
    path_ = env_or_empty("KIV_BENCH_FILE");
    if (path_.empty()) {
      path_ = (std::filesystem::temp_directory_path() /
               ("kiv-bench-" + name + "-" + std::to_string(::getpid()) + ".csv"))
                  .string();
      generated_ = true;
      write_csv_file(path_, input_size(full, smoke));
    }
    warm_page_cache(path_);
  }
  ~CsvFile() {
    if (generated_) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  const std::string& path() const { return path_; }
  std::uint64_t size() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(path_, error);
    return error ? 0 : size;
  }

 private:
  std::string path_;
  bool generated_ = false;
};

}  // namespace kiv_bench
