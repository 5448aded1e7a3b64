// Helpers shared by the benchmark programs: smoke mode, input sizes, a
// folder for their files, sample text and the peak resident memory.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// A folder for one program's files, $KIV_BENCH_DIR or the system temporary
// folder / "kiv-bench-<name>-<pid>", removed with everything in it when the
// object goes (keep it in a function-local static).
struct BenchFolder {
  std::filesystem::path dir;
  explicit BenchFolder(const std::string& name) {
    const std::string base = env_or_empty("KIV_BENCH_DIR");
    dir = (base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base)) /
          ("kiv-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~BenchFolder() { std::filesystem::remove_all(dir); }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
};

// `size` bytes of mixed ASCII and Cyrillic lines of about 60 bytes, all of
// it mappable to windows-1251.
inline std::string windows1251_sample_text(std::uint64_t size) {
  const std::string line = "Строка текста для проверки сохранения, line of text 0123\n";
  std::string text;
  text.reserve(size);
  while (text.size() + line.size() <= size) text += line;
  text.append(size - text.size(), 'x');
  return text;
}

// The shortest wall time in seconds of `runs` runs of a shell command (its
// output discarded), for a yardstick measured in the same run as ours;
// negative when `program` is not installed or the command fails to start.
inline double best_wall_seconds(const std::string& program, const std::string& command, int runs = 2) {
  if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) return -1;
  double best = -1;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system((command + " >/dev/null").c_str()) == -1) return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}

// Reads a file once, so that the first timing finds it in the page cache as
// the yardstick's later runs do.
inline void warm_page_cache(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
  }
}

// Writes `size` bytes of lines of 60 to 80 bytes (newline included) to
// `path`, like a log.
inline void write_log_lines(const std::string& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  std::uint64_t written = 0;
  unsigned line = 0;
  while (written < size) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      const unsigned length = 60 + (line * 7919u) % 21;
      std::string text = "2026-12-21 17:00:00 INFO line " + std::to_string(line++) + " ";
      text.resize(length - 1, 'x');
      chunk += text;
      chunk += '\n';
    }
    const std::uint64_t take = std::min<std::uint64_t>(chunk.size(), size - written);
    out.write(chunk.data(), static_cast<std::streamsize>(take));
    written += take;
  }
}

// Writes `size` bytes of a service's log, about 81 bytes a line (26.5
// million lines in 2 GiB): mostly requests, and a few percent each of
// warnings about tokens ("warning: token ...", some capitalised), errors
// ("error 504 timeout ...", some "error 502 retry ...") and lines that start
// with "user". For searches whose matches must be neither everywhere nor
// nowhere.
inline void write_service_log(const std::string& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  std::uint64_t written = 0;
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  char line[192];
  unsigned second = 0;
  while (written < size) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      const std::uint64_t r = next();
      const unsigned kind = static_cast<unsigned>(r % 100);
      const unsigned worker = static_cast<unsigned>((r >> 8) % 32);
      const unsigned number = static_cast<unsigned>((r >> 16) % 100000);
      const unsigned took = static_cast<unsigned>((r >> 40) % 900) + 1;
      const unsigned clock = second++ / 50;
      int length = 0;
      if (kind < 3) {
        length = std::snprintf(line, sizeof line, "user u%05u logged in from 10.%u.%u.%u with session %08x\n", number,
                               worker, took % 256, number % 256, static_cast<unsigned>(r >> 32));
      } else if (kind < 9) {
        length = std::snprintf(line, sizeof line, "2026-12-21 %02u:%02u:%02u WARN [w%02u] %s: %s refresh for %08x took %ums\n",
                               clock / 3600 % 24, clock / 60 % 60, clock % 60, worker,
                               kind < 5 ? "Warning" : "warning", kind == 8 ? "Token" : "token",
                               static_cast<unsigned>(r >> 32), took);
      } else if (kind < 12) {
        length = std::snprintf(line, sizeof line, "2026-12-21 %02u:%02u:%02u ERROR [w%02u] error %u %s after %ums upstream %u\n",
                               clock / 3600 % 24, clock / 60 % 60, clock % 60, worker, 500 + took % 5,
                               kind == 11 ? "retry" : "timeout", took, number);
      } else {
        length = std::snprintf(line, sizeof line,
                               "2026-12-21 %02u:%02u:%02u INFO [w%02u] GET /api/items/%u status=200 took=%ums len=%u\n",
                               clock / 3600 % 24, clock / 60 % 60, clock % 60, worker, number, took, number % 9000);
      }
      chunk.append(line, static_cast<std::size_t>(length));
    }
    const std::uint64_t take = std::min<std::uint64_t>(chunk.size(), size - written);
    out.write(chunk.data(), static_cast<std::streamsize>(take));
    written += take;
  }
}

// The environment variable that may name an existing file in place of a
// generated input of `full` bytes, by the size mode the benchmark needs:
// KIV_BENCH_HUGE_LOG from 1 GiB on (HugeSlice), KIV_BENCH_LARGE_LOG from
// 4 MiB (LargeText), none below. Separate variables, so that benchmarks of
// both kinds in one run each get an input of their kind.
inline const char* log_variable_for(std::uint64_t full) {
  if (full >= (1ull << 30)) return "KIV_BENCH_HUGE_LOG";
  if (full >= (4ull << 20)) return "KIV_BENCH_LARGE_LOG";
  return nullptr;
}

// The input file of a large-file benchmark: the file named by the
// environment variable `variable` (null: always generated) when that file
// is of the size mode of `full` bytes, else `full` bytes (`smoke` in smoke
// mode) that `write` writes to a file of the temporary folder, deleted with
// the object (keep it in a function-local static). It is read once when
// made, so the first timing finds it in the page cache.
class BenchInputFile {
 public:
  using Writer = void (*)(const std::string& path, std::uint64_t size);

  BenchInputFile(const std::string& name, const std::string& suffix, std::uint64_t full, std::uint64_t smoke,
                 Writer write, const char* variable) {
    if (variable != nullptr) {
      const std::string given = env_or_empty(variable);
      std::error_code error;
      const std::uint64_t size = given.empty() ? 0 : std::filesystem::file_size(given, error);
      const char* own = log_variable_for(full);
      if (!given.empty() && !error && (own == nullptr || log_variable_for(size) == own)) {
        path_ = given;
      } else if (!given.empty()) {
        std::fprintf(stderr, "%s names %s, not a file of this benchmark's size mode; generating one\n", variable,
                     given.c_str());
      }
    }
    if (path_.empty()) {
      path_ = (std::filesystem::temp_directory_path() /
               ("kiv-bench-" + name + "-" + std::to_string(::getpid()) + suffix))
                  .string();
      generated_ = true;
      write(path_, input_size(full, smoke));
    }
    warm_page_cache(path_);
  }
  ~BenchInputFile() {
    if (generated_) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  BenchInputFile(const BenchInputFile&) = delete;
  BenchInputFile& operator=(const BenchInputFile&) = delete;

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

// A BenchInputFile of log lines (write_log_lines), or the log its size's
// variable names (log_variable_for); always generated when its text matters
// (`generated_only`).
class LogLinesFile : public BenchInputFile {
 public:
  LogLinesFile(const std::string& name, std::uint64_t full, std::uint64_t smoke, bool generated_only = false)
      : BenchInputFile(name, ".txt", full, smoke, write_log_lines,
                       generated_only ? nullptr : log_variable_for(full)) {}
};

// The largest resident memory this process has had so far.
inline std::uint64_t peak_rss_bytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// CPU time of the calling thread, ms: what a step costs it, whatever else the
// machine runs meanwhile.
inline double thread_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The peak resident memory since the last reset_peak_rss (since the start
// without one), from the kernel's high-water mark.
inline double peak_rss_since_reset_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}
// Resets the high-water mark to the current resident size and returns that
// size, MiB. Memory freed earlier goes back to the system first, or the
// work measured next would reuse it unseen.
inline double reset_peak_rss() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return peak_rss_since_reset_mib();
}

}  // namespace kiv_bench
