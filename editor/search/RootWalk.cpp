#include "editor/search/RootWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "editor/encoding/Utf8Step.h"
#include "editor/rules/IgnoreChain.h"
#include "editor/rules/QueryFilter.h"
#include "editor/rules/RootRules.h"
#include "editor/search/SearchListing.h"

namespace editor::detail {

struct RootWalk::Folder {
  enum class State { Queued, Taken, Listed };

  std::string path;  // native
  std::string rel;   // root-relative, empty for the root
  // The enclosing folder's chain until the folder is listed, its own after.
  std::shared_ptr<const IgnoreChain> chain;
  std::vector<Item> items;
  std::vector<std::shared_ptr<Folder>> subfolders;
  State state = State::Queued;  // guarded by the walk's mutex
};

namespace {

// What an entry is, the way a directory iterator that follows links for its
// type tests (but never enters a linked folder) sees it.
struct EntryType {
  bool folder = false;   // a folder, directly or through a link
  bool linked = false;   // ... through a link: never entered
  bool regular = false;  // a regular file, directly or through a link
  bool size_known = false;
  std::uint64_t size = 0;
};

EntryType entry_type(int dir_fd, const char* name, unsigned char type) {
  EntryType out;
  struct stat st {};
  switch (type) {
    case DT_DIR:
      out.folder = true;
      return out;
    case DT_REG:
      out.regular = true;  // its size is asked only when the file is admitted
      return out;
    case DT_LNK:
      break;
    case DT_UNKNOWN:
      if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return out;
      if (S_ISDIR(st.st_mode)) {
        out.folder = true;
        return out;
      }
      if (!S_ISLNK(st.st_mode)) {
        out.regular = S_ISREG(st.st_mode);
        out.size_known = out.regular;
        out.size = static_cast<std::uint64_t>(st.st_size);
        return out;
      }
      break;
    default:
      return out;
  }
  // A link: its target decides.
  if (::fstatat(dir_fd, name, &st, 0) != 0) return out;
  out.folder = S_ISDIR(st.st_mode);
  out.linked = out.folder;
  out.regular = S_ISREG(st.st_mode);
  out.size_known = out.regular;
  out.size = static_cast<std::uint64_t>(st.st_size);
  return out;
}

}  // namespace

RootWalk::RootWalk(const std::filesystem::path& root, const RootRules& rules, const QueryFilter* filter,
                   unsigned threads, std::function<void()> before_wait)
    : root_(root), rules_(rules), filter_(filter), thread_count_(threads), before_wait_(std::move(before_wait)) {}

RootWalk::~RootWalk() {
  {
    std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  work_cv_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

RootWalk::Start RootWalk::start() {
  const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? Start::Empty : Start::Unreadable;
  auto folder = std::make_shared<Folder>();
  folder->path = root_.native();
  folder->chain = rules_.chain;
  folder->state = Folder::State::Taken;
  ++busy_;
  list(*folder, fd);
  frames_.push_back({std::move(folder), 0});
  for (unsigned i = 0; i < thread_count_; ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // fewer workers only make the walk slower
    }
  }
  return Start::Listed;
}

RootWalk::Item* RootWalk::next() {
  while (!frames_.empty()) {
    Frame& frame = frames_.back();
    if (frame.at == 0) await(frame.folder);
    Folder& folder = *frame.folder;
    if (frame.at == folder.items.size()) {
      release(folder);
      frames_.pop_back();
      continue;
    }
    Item& item = folder.items[frame.at++];
    if (item.child >= 0) {
      // The frame holds the subfolder now, so it goes as soon as it is done.
      std::shared_ptr<Folder> sub = std::move(folder.subfolders[static_cast<std::size_t>(item.child)]);
      frames_.push_back({std::move(sub), 0});
    }
    return &item;
  }
  return nullptr;
}

void RootWalk::await(const std::shared_ptr<Folder>& folder) {
  std::unique_lock lock(mutex_);
  if (folder->state == Folder::State::Queued) {
    folder->state = Folder::State::Taken;
    ++busy_;
    lock.unlock();
    list(*folder, -1);
    return;
  }
  if (folder->state == Folder::State::Listed) return;
  if (before_wait_) {
    lock.unlock();
    before_wait_();
    lock.lock();
  }
  awaited_ = folder.get();
  listed_cv_.wait(lock, [&] { return folder->state == Folder::State::Listed; });
  awaited_ = nullptr;
}

void RootWalk::release(Folder& folder) {
  bool room = false;
  {
    std::lock_guard lock(mutex_);
    ahead_ -= folder.items.size();
    // Held-back workers go on once half the room is free again, not at
    // every folder the calling thread is done with.
    room = held_back_ && ahead_ < kMaxItemsAhead / 2;
    if (room) held_back_ = false;
  }
  if (room) work_cv_.notify_all();
  folder.items = {};
}

void RootWalk::work() {
  for (;;) {
    std::shared_ptr<Folder> folder;
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        if (stop_.load()) return;
        if (!queue_.empty() && ahead_ < (held_back_ ? kMaxItemsAhead / 2 : kMaxItemsAhead)) {
          folder = std::move(queue_.back());
          queue_.pop_back();
          // The calling thread may have taken it to list it itself.
          if (folder->state != Folder::State::Queued) {
            folder.reset();
            continue;
          }
          folder->state = Folder::State::Taken;
          ++busy_;
          break;
        }
        // Only a folder being listed can bring more work.
        if (queue_.empty() && busy_ == 0) return;
        if (!queue_.empty()) held_back_ = true;
        work_cv_.wait(lock);
      }
    }
    list(*folder, -1);
  }
}

void RootWalk::list(Folder& folder, int dir_fd) {
  folder.chain = extend_chain(folder.chain, rules_, root_, folder.rel);
  if (dir_fd < 0) {
    // Never through a link: a folder replaced by one after it was listed is
    // left out, like one that cannot be opened.
    dir_fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  DIR* stream = dir_fd >= 0 ? ::fdopendir(dir_fd) : nullptr;
  if (stream == nullptr && dir_fd >= 0) ::close(dir_fd);
  std::string rel = folder.rel.empty() ? std::string() : folder.rel + '/';
  const std::size_t prefix = rel.size();
  const IgnoreChain& chain = *folder.chain;
  while (stream != nullptr && !stop_.load(std::memory_order_relaxed)) {
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) break;
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    const EntryType type = entry_type(::dirfd(stream), entry->d_name, entry->d_type);
    Item& item = folder.items.emplace_back();
    const bool utf8 = encoding::detail::is_well_formed_utf8(name);
    if (!utf8) {
      // Not descended into, and a file counts as handled unsearched.
      if (!type.folder) item.kind = Kind::Handled;
      continue;
    }
    rel.resize(prefix);
    rel.append(name);
    if (type.folder) {
      if (type.linked || chain.is_ignored(rel, true)) continue;
      auto sub = std::make_shared<Folder>();
      sub->path = folder.path;
      append_path_part(sub->path, name);
      sub->rel = rel;
      sub->chain = folder.chain;
      item.child = static_cast<std::int64_t>(folder.subfolders.size());
      folder.subfolders.push_back(std::move(sub));
      continue;
    }
    if (!type.regular) continue;
    if (!rules_.admits_file(name) || chain.is_ignored(rel, false) || (filter_ != nullptr && !filter_->admits(rel))) {
      item.kind = Kind::Handled;
      continue;
    }
    item.kind = Kind::File;
    item.name_length = static_cast<std::uint32_t>(name.size());
    item.path = folder.path;
    append_path_part(item.path, name);
    item.size_known = type.size_known;
    item.size = type.size;
    if (!type.size_known) {
      struct stat st {};
      item.size_known = ::fstatat(::dirfd(stream), entry->d_name, &st, 0) == 0;
      item.size = item.size_known ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
  }
  if (stream != nullptr) ::closedir(stream);
  publish(folder);
}

void RootWalk::publish(Folder& folder) {
  bool wake_caller = false;
  bool wake_all = false;
  {
    std::lock_guard lock(mutex_);
    // Last in first out: pushed from the last subfolder back, so the first
    // is taken first.
    for (auto it = folder.subfolders.rbegin(); it != folder.subfolders.rend(); ++it) queue_.push_back(*it);
    ahead_ += folder.items.size();
    folder.state = Folder::State::Listed;
    --busy_;
    wake_caller = awaited_ == &folder;
    // With nothing left to list the waiting workers leave.
    wake_all = folder.subfolders.size() >= thread_count_ || (queue_.empty() && busy_ == 0);
  }
  if (wake_caller) listed_cv_.notify_one();
  if (wake_all) {
    work_cv_.notify_all();
  } else {
    for (std::size_t i = 0; i < folder.subfolders.size(); ++i) work_cv_.notify_one();
  }
}

}  // namespace editor::detail
