// The git provider through the real plug-in host: the change list of a
// large repository beside `git status --porcelain=v1 -uall` on the same
// tree (the source-control panel refreshes after every save), and the
// gutter blocks of a long unsaved buffer.
//
// The repository is generated (50,000 files, 500 modified, 500 untracked;
// far fewer in smoke mode) in a temporary folder with an empty home, so no
// configuration of the machine's changes what either side does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "BenchGit.h"
#include "BenchSupport.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginPaths.h"

namespace {

namespace fs = std::filesystem;

using kiv_bench::must_git;
using kiv_bench::numbered;

void init_and_commit(const fs::path& repo) {
  must_git(repo, {"add", "-A"});
  must_git(repo, {"-c", "user.name=Bench", "-c", "user.email=bench@example.com", "commit", "-q", "-m", "base"});
}

// The temporary home, the plug-in host and the generated repositories.
class Workspace {
 public:
  Workspace() {
    root_ = fs::temp_directory_path() / ("kiv-bench-git-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    git_provider_test::isolate_git_config(root_ / "home");
    const editor::LoadedPlugin* loaded = manager_.load_one(editor::plugin_directory() / "git_provider.so");
    if (loaded == nullptr || manager_.find_vcs_provider() != loaded) throw std::runtime_error("no git_provider.so");
    info_ = loaded->info;
  }
  ~Workspace() {
    manager_.unload_all();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const EditorPluginInfo& vcs() const { return *info_; }
  fs::path make_repo(const std::string& name) const {
    const fs::path repo = root_ / name;
    fs::create_directories(repo);
    must_git(repo, {"init", "-q", "-b", "main"});
    return repo;
  }

 private:
  fs::path root_;
  editor::PluginManager manager_;
  const EditorPluginInfo* info_ = nullptr;
};

Workspace& workspace() {
  static Workspace instance;
  return instance;
}

// Files in folders of 100; every hundredth file modified, as many untracked.
const fs::path& status_repo() {
  static const fs::path repo = [] {
    const int files = kiv_bench::smoke_mode() ? 500 : 50'000;
    const int every = 100;
    const fs::path dir = workspace().make_repo("status");
    auto folder = [&](int i) { return dir / numbered("d", i / every); };
    auto file = [&](int i) { return folder(i) / (numbered("f", i) + ".txt"); };
    for (int i = 0; i < files; ++i) {
      if (i % every == 0) fs::create_directories(file(i).parent_path());
      std::ofstream(file(i)) << "file " << i << "\n";
    }
    init_and_commit(dir);
    for (int i = 0; i < files; i += every) {
      std::ofstream(file(i), std::ios::app) << "changed\n";
      std::ofstream(folder(i) / (numbered("new", i) + ".txt")) << "new\n";
    }
    // One status first, so neither side pays for index entries written in
    // the same second as their files.
    must_git(dir, {"status", "--porcelain=v1", "-uall"});
    return dir;
  }();
  return repo;
}

void BM_ListChanges(benchmark::State& state) {
  const std::string repo = status_repo().string();
  const EditorPluginInfo& vcs = workspace().vcs();
  std::size_t count = 0;
  for (auto _ : state) {
    EditorVcsChangeList* list = nullptr;
    if (vcs.vcs_list_changes(repo.c_str(), &list) != EDITOR_OK) {
      state.SkipWithError("vcs_list_changes failed");
      break;
    }
    count = list->count;
    vcs.vcs_free_changes(list);
  }
  state.counters["changes"] = static_cast<double>(count);
}
BENCHMARK(BM_ListChanges)->Unit(benchmark::kMillisecond);

void BM_GitStatusYardstick(benchmark::State& state) { kiv_bench::time_git_status(state, status_repo()); }
BENCHMARK(BM_GitStatusYardstick)->Unit(benchmark::kMillisecond);

// A committed file of 20,000 lines and a buffer with 50 of them changed.
struct LongBuffer {
  std::string path;
  std::string text;
};

const LongBuffer& long_buffer() {
  static const LongBuffer buffer = [] {
    const int lines = kiv_bench::smoke_mode() ? 2'000 : 20'000;
    const int changed = 50;
    const fs::path dir = workspace().make_repo("hunks");
    std::string committed;
    std::string edited;
    for (int i = 0; i < lines; ++i) {
      const std::string line = numbered("    value_", i) + numbered(" = compute(", i) + ");\n";
      committed += line;
      edited += i % (lines / changed) == 0 ? "    // edited\n" + line : line;
    }
    std::ofstream(dir / "long.cpp", std::ios::binary) << committed;
    init_and_commit(dir);
    return LongBuffer{(dir / "long.cpp").string(), edited};
  }();
  return buffer;
}

void BM_LineHunks(benchmark::State& state) {
  const LongBuffer& buffer = long_buffer();
  const EditorPluginInfo& vcs = workspace().vcs();
  std::size_t blocks = 0;
  for (auto _ : state) {
    EditorVcsLineHunk* hunks = nullptr;
    std::size_t count = 0;
    if (vcs.vcs_line_hunks(buffer.path.c_str(), buffer.text.data(), buffer.text.size(), &hunks, &count) != EDITOR_OK) {
      state.SkipWithError("vcs_line_hunks failed");
      break;
    }
    blocks = count;
    vcs.vcs_free_line_hunks(hunks);
  }
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_LineHunks)->Unit(benchmark::kMillisecond);

}  // namespace
