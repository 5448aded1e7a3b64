// A folder tree for benchmarks that scan: the one named by KIV_BENCH_TREE
// (for example an unpacked kernel source tree), otherwise a generated one of
// `dirs` folders (spread over 20 top folders) with `files_per_dir` small C
// files each, removed again when the object goes.
//
//   static const kiv_bench::BenchTree tree("scan", smoke_mode() ? 20 : 400, 50);
//   editor::scan_tree(tree.path(), ...);
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "BenchSupport.h"

namespace kiv_bench {

class BenchTree {
 public:
  BenchTree(const std::string& name, int dirs, int files_per_dir) {
    const std::string given = env_or_empty("KIV_BENCH_TREE");
    if (!given.empty()) {
      path_ = given;
      return;
    }
    generated_ = true;
    path_ = std::filesystem::temp_directory_path() / ("kiv-bench-" + name + "-" + std::to_string(::getpid()));
    for (int d = 0; d < dirs; ++d) {
      const auto dir = path_ / ("d" + std::to_string(d % 20)) / ("s" + std::to_string(d));
      std::filesystem::create_directories(dir);
      for (int f = 0; f < files_per_dir; ++f) std::ofstream(dir / ("file" + std::to_string(f) + ".c")) << "int x;\n";
    }
  }
  ~BenchTree() {
    if (generated_) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  BenchTree(const BenchTree&) = delete;
  BenchTree& operator=(const BenchTree&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool generated_ = false;
};

}  // namespace kiv_bench
