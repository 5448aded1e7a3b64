// Helpers shared by the benchmark programs: smoke mode and input sizes.
#pragma once

#include <cstdlib>
#include <cstdint>
#include <string>

namespace kiv_bench {

// True when ctest runs the benchmark once on small input to prove it works.
inline bool smoke_mode() {
  const char* value = std::getenv("KIV_BENCH_SMOKE");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// `full` bytes normally, `smoke` bytes in smoke mode.
inline std::uint64_t input_size(std::uint64_t full, std::uint64_t smoke) {
  return smoke_mode() ? smoke : full;
}

// The value of an environment variable, or empty.
inline std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace kiv_bench
