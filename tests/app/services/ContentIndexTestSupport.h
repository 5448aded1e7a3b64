// Fixtures of the content-index service tests: projects of small folders on
// disk, a recorder over the core's build call that can hold a build open,
// and a content-index service over a file-table service of the tests.
#pragma once

#include "FileTableTestSupport.h"
#include "app/projects/ProjectFile.h"
#include "app/services/ContentIndexService.h"
#include "editor/cidx/BuildStats.h"
#include "editor/cidx/OpenIndex.h"

#include <chrono>
#include <filesystem>
#include <limits>

namespace content_index_test {

using file_table_test::Service;
using Index = kiv_app::ContentIndexService;
namespace cidx = editor::cidx;
namespace fs = std::filesystem;

// A project in `base` listing one folder per name, each holding `files`.
struct Project {
  QString file;
  QStringList folders;
  Service::Root root(int i) const { return {folders.value(i), file, nullptr}; }
};

inline Project make_project(const QString& base, const QStringList& names, const QStringList& files) {
  Project project{kiv_app::project::project_file_in(base), {}};
  for (const QString& name : names) {
    const QString folder = base + QLatin1Char('/') + name;
    if (!file_table_test::make_tree(folder, files))
      return {};
    project.folders << folder;
  }
  if (project.folders.isEmpty() ||
      kiv_app::project::create(project.file, project.folders.front()).error != kiv_app::project::Error::None)
    return {};
  for (const QString& folder : project.folders.mid(1)) {
    if (kiv_app::project::add_folder(project.file, folder).error != kiv_app::project::Error::None)
      return {};
  }
  return project;
}

inline QString index_dir(const Service::Root& root) { return Service::index_dir_for(root); }

// The segments that open in the root's index folder (through a link, too).
inline std::size_t segments_of(const Service::Root& root) {
  const auto rules = Service::rules_of(root);
  const cidx::OpenIndex index = cidx::OpenIndex::open(
      Service::fs_path(index_dir(root)),
      {Service::table_key_for(root).toStdString(), rules->fingerprint, cidx::kDefaultPartSize});
  return index.ok ? index.views.size() : 0;
}

// Stands in for the core's build: records every call and the progress the
// service publishes, and while held keeps a build from starting until it is
// let go or asked to stop. On a machine with less free space than the
// service demands the real build is told there is plenty.
class Builds {
 public:
  struct Call {
    cidx::BuildOptions options;
    bool folder_existed = false;  // something stood at the index folder when the build was called
    bool returned = false;
    bool stopped = false;  // the stop flag was set when the build returned
  };

  cidx::BuildResult run(const editor::FileTableSnapshot& snapshot, const cidx::BuildOptions& options) {
    std::unique_lock lock(mutex_);
    std::error_code error;
    calls_.push_back({options, fs::symlink_status(options.index_dir, error).type() != fs::file_type::not_found});
    const std::size_t call = calls_.size() - 1;
    while (held_ && !options.stop->load())
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    lock.unlock();

    cidx::BuildOptions used = options;
    if (fs::space(options.index_dir.parent_path(), error).available < options.min_free_bytes)
      used.free_space = [] { return std::numeric_limits<std::uint64_t>::max(); };
    cidx::BuildResult result = cidx::build_content_index(snapshot, used);

    lock.lock();
    calls_[call].returned = true;
    calls_[call].stopped = options.stop->load();
    return result;
  }
  void note(const Index::Progress& progress) {
    std::lock_guard lock(mutex_);
    published_.push_back(progress);
  }

  void hold(bool held) {
    std::lock_guard lock(mutex_);
    held_ = held;
    changed_.notify_all();
  }
  int count() const {
    std::lock_guard lock(mutex_);
    return int(calls_.size());
  }
  Call call(int i) const {
    std::lock_guard lock(mutex_);
    return calls_.at(std::size_t(i));
  }
  QStringList index_dirs() const {
    std::lock_guard lock(mutex_);
    QStringList dirs;
    for (const Call& call : calls_)
      dirs << QString::fromStdString(call.options.index_dir.string());
    return dirs;
  }
  std::vector<Index::Progress> published() const {
    std::lock_guard lock(mutex_);
    return published_;
  }
  void forget_published() {
    std::lock_guard lock(mutex_);
    published_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  std::vector<Call> calls_;
  std::vector<Index::Progress> published_;
};

// A content-index service over a file-table service with stops, both the
// tests' own. Held builds are let go before the services shut down.
struct Rig {
  Builds builds;
  file_table_test::Rig tables;
  Index index{tables.service};

  Rig() {
    index.set_seam({[this](const editor::FileTableSnapshot& snapshot,
                           const cidx::BuildOptions& options) { return builds.run(snapshot, options); },
                    [this](const Index::Progress& progress) { builds.note(progress); }});
  }
  ~Rig() { builds.hold(false); }
};

// The service has run every job and deletion it had.
inline bool settled(const Index& index) {
  return QTest::qWaitFor([&] { return index.idle(); }, file_table_test::kScanTimeoutMs);
}

}  // namespace content_index_test
