// The input of the table benchmarks: a generated CSV of about 64-byte rows
// (an id, a name, a price, a count, a city and a note, every fourth note
// quoted with a comma inside), or the file named by KIV_BENCH_CSV_FILE.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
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

// A BenchInputFile of CSV (write_csv_file).
class CsvFile : public BenchInputFile {
 public:
  CsvFile(const std::string& name, std::uint64_t full, std::uint64_t smoke)
      : BenchInputFile(name, ".csv", full, smoke, write_csv_file, "KIV_BENCH_CSV_FILE") {}
};

}  // namespace kiv_bench
