// What the benchmarks that generate git repositories share: numbered file
// names, git commands that must succeed (git_provider_test::run_git), and
// their yardstick, `git status` on the generated tree.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/plugins/git_provider/GitCommand.h"

namespace kiv_bench {

// prefix + n, built by appending (GCC 12 warns falsely about "x" + to_string).
inline std::string numbered(const char* prefix, int n) {
  std::string name(prefix);
  name += std::to_string(n);
  return name;
}

// Runs git in `repo`; throws when it fails.
inline void must_git(const std::filesystem::path& repo, const std::vector<std::string>& args) {
  if (git_provider_test::run_git(repo, args).exit_code != 0) throw std::runtime_error("git " + args.front() + " failed");
}

// Times `git status --porcelain=v1 -uall` in `repo` for each iteration and
// reports the size of its output.
inline void time_git_status(benchmark::State& state, const std::filesystem::path& repo) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto result = git_provider_test::run_git(repo, {"status", "--porcelain=v1", "-uall"});
    if (result.exit_code != 0) {
      state.SkipWithError("git status failed");
      break;
    }
    bytes = result.out.size();
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
}

}  // namespace kiv_bench
