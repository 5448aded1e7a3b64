#include "editor/io/AtomicFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace editor {
namespace {

// One generator for the whole process; drawing is serialised by the lock and
// the function-local static makes its one-time seeding thread-safe.
std::uint64_t next_temp_number() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  return generator();
}

// Same-name collisions are astronomically rare; a few retries cover them.
constexpr int kCreateAttempts = 8;
// Longest chain of links followed before the target is taken as it is.
constexpr int kMaxLinkHops = 40;
// The permission bits a saved file may carry; set-id and sticky bits are not
// carried onto a rewritten file.
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kFallbackUmask = 022;

// The file `path` finally names: a symbolic link in the last component is
// followed (relative links from the link's folder), so saving through a link
// replaces what it points to and keeps the link itself.
std::filesystem::path resolve_final_links(std::filesystem::path path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return path;
    link.resize(static_cast<std::size_t>(length));
    const std::filesystem::path next(link);
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

// The process umask without changing it (umask() itself writes, which would
// race with other threads creating files).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
      } catch (...) {
        break;
      }
    }
  }
  return kFallbackUmask;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Gives the temporary file the access the committed file should have. A
// failure leaves it at 0600, narrower than asked, which is safe; it does not
// fail the save.
void apply_access(int fd, const std::filesystem::path& destination, AtomicFileWriter::Access access) {
  if (access == AtomicFileWriter::Access::Private) {
    ::fchmod(fd, kPrivateMode);
    return;
  }
  struct stat st {};
  if (::stat(destination.c_str(), &st) != 0) {
    ::fchmod(fd, kNewFileMode & ~current_umask());
    return;
  }
  struct stat own {};
  if (::fstat(fd, &own) == 0 && (own.st_uid != st.st_uid || own.st_gid != st.st_gid)) {
    // Keeps the owner and group when this process may (root, or a group the
    // user is in); otherwise they stay the writer's own.
    [[maybe_unused]] const int ignored = ::fchown(fd, st.st_uid, st.st_gid);
  }
  ::fchmod(fd, st.st_mode & kPermissionBits);
}

// Makes the rename itself durable. The new content is already in place when
// this runs, so a folder that cannot be synced does not fail the save.
void sync_folder(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_) abort();
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept {
  move_from(other);
}

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
  if (this != &other) {
    if (!committed_) abort();
    move_from(other);
  }
  return *this;
}

void AtomicFileWriter::move_from(AtomicFileWriter& other) noexcept {
  target_ = std::move(other.target_);
  destination_ = std::move(other.destination_);
  temp_ = std::move(other.temp_);
  fd_ = std::exchange(other.fd_, -1);
  buffer_ = std::move(other.buffer_);
  bounce_ = std::move(other.bounce_);
  written_ = std::exchange(other.written_, 0);
  access_ = other.access_;
  good_ = std::exchange(other.good_, true);
  committed_ = std::exchange(other.committed_, true);
  other.target_.clear();
  other.destination_.clear();
  other.temp_.clear();
  other.buffer_.clear();
}

std::string AtomicFileWriter::temp_file_name(const std::filesystem::path& target, std::uint64_t number) {
  return "." + target.filename().string() + "." + std::to_string(number) + ".tmp";
}

bool AtomicFileWriter::open(const std::filesystem::path& target, Access access) {
  abort();
  if (target.empty() || target.filename().empty()) return false;
  target_ = target;
  destination_ = resolve_final_links(target);
  access_ = access;
  committed_ = false;
  const std::filesystem::path folder = destination_.parent_path();
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::filesystem::path candidate = folder / temp_file_name(destination_, next_temp_number());
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = candidate;
      good_ = true;
      written_ = 0;
      buffer_.clear();
      buffer_.reserve(kBufferSize);
      return true;
    }
    if (errno != EEXIST) break;
  }
  target_.clear();
  destination_.clear();
  return false;
}

bool AtomicFileWriter::write(std::string_view bytes) {
  return write(bytes.data(), bytes.size());
}

bool AtomicFileWriter::write(const void* data, std::size_t size) {
  if (!is_open() || !good_) return false;
  const char* bytes = static_cast<const char*>(data);
  if (buffer_.size() + size > kBufferSize && !flush_buffer()) return false;
  if (size >= kBufferSize) return write_direct(bytes, size);
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return good_;
}

bool AtomicFileWriter::write_copy(int source_fd, std::uint64_t offset, std::string_view bytes) {
  if (!is_open() || !good_ || !flush_buffer()) return false;
  auto in = static_cast<loff_t>(offset);
  std::size_t copied = 0;
  // The kernel copies page-aligned runs fast, and misaligned ones (after an
  // insertion) at half the speed of reading them into memory and writing
  // them out again.
  if ((offset - written_) % kPageBytes != 0) {
    if (!bounce_) bounce_ = std::make_unique_for_overwrite<char[]>(kBounceBytes);
    while (copied < bytes.size()) {
      const std::size_t want = std::min(kBounceBytes, bytes.size() - copied);
      const ssize_t got = ::pread(source_fd, bounce_.get(), want, in);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (!write_direct(bounce_.get(), static_cast<std::size_t>(got))) return false;
      copied += static_cast<std::size_t>(got);
      in += got;
    }
    return copied == bytes.size() || write_direct(bytes.data() + copied, bytes.size() - copied);
  }
  while (copied < bytes.size()) {
    const ssize_t moved = ::copy_file_range(source_fd, &in, fd_, nullptr, bytes.size() - copied, 0);
    if (moved > 0) {
      copied += static_cast<std::size_t>(moved);
      written_ += static_cast<std::uint64_t>(moved);
      continue;
    }
    if (moved < 0 && errno == EINTR) continue;
    // The disk is full or failing: writing the bytes would fail the same way.
    if (moved < 0 && (errno == ENOSPC || errno == EIO || errno == EDQUOT || errno == EFBIG)) return good_ = false;
    // No such call here, another file system, or a source that ends early:
    // the rest comes from memory (a mapping of a shrunken file reads zeros
    // there, which its owner notices).
    break;
  }
  return copied == bytes.size() || write_direct(bytes.data() + copied, bytes.size() - copied);
}

bool AtomicFileWriter::write_direct(const char* data, std::size_t size) {
  // The disk is left to the kernel's own writeback until the commit's sync:
  // asking it to start on each run as it is written halved the speed of a
  // large save, as every such request waits for the disk's queue.
  good_ = write_all(fd_, data, size);
  if (good_) written_ += size;
  return good_;
}

bool AtomicFileWriter::flush_buffer() {
  if (!buffer_.empty()) {
    good_ = good_ && write_all(fd_, buffer_.data(), buffer_.size());
    written_ += buffer_.size();
    buffer_.clear();
  }
  return good_;
}

void AtomicFileWriter::close_fd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
}

bool AtomicFileWriter::commit() {
  if (!is_open()) return false;
  bool ok = good_ && flush_buffer();
  if (ok) {
    apply_access(fd_, destination_, access_);
    ok = ::fsync(fd_) == 0;
  }
  // close() can report a deferred write error (network file systems).
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  buffer_.clear();
  const std::filesystem::path temp = std::exchange(temp_, {});
  if (ok && ::rename(temp.c_str(), destination_.c_str()) == 0) {
    sync_folder(destination_);
    committed_ = true;
    return true;
  }
  ::unlink(temp.c_str());
  return false;
}

void AtomicFileWriter::abort() {
  close_fd();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  target_.clear();
  destination_.clear();
  good_ = true;
}

}  // namespace editor
