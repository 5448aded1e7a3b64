// What the benchmarks that generate git repositories share: numbered file
// names and git commands that must succeed (git_provider_test::run_git).
#pragma once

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

}  // namespace kiv_bench
