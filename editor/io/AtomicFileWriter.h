// Writes a file so that no reader ever sees it half-written: the bytes go to
// a hidden temporary file next to the target, and `commit` renames that file
// over the target. Documents, recovery records, file tables and index files
// are all written through it.
//
//   editor::AtomicFileWriter writer;
//   if (!writer.open(path)) return false;
//   writer.write(header);
//   writer.write(body);
//   return writer.commit();  // the old file or the complete new one, never less
//
// The temporary file is created exclusively (never through a link) with mode
// 0600, so no other user can read or swap it while it is being written. On
// commit it receives the target's permission bits (a new file gets 0666 less
// the umask) unless the writer was opened for a private file, then it is
// flushed to disk, renamed, and the folder is flushed too, so the replacement
// survives a power loss. A target that is a symbolic link is saved through the
// link: the file it points to is replaced and the link stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace editor {

class AtomicFileWriter {
 public:
  // Who may read the committed file.
  enum class Access {
    // The target's permission bits, or 0666 less the umask for a new file.
    LikeTarget,
    // 0600 whatever the target had: recovery records and other private state.
    Private,
  };

  // Idle: no paths, no open file.
  AtomicFileWriter() = default;
  // Aborts unless the last write was committed.
  ~AtomicFileWriter();

  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  // Takes over the paths, the open file and the flags; `other` becomes idle
  // and counts as committed, so its destruction removes nothing.
  AtomicFileWriter(AtomicFileWriter&& other) noexcept;
  // Aborts this writer's own uncommitted write, then takes over as above.
  AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;

  // Aborts whatever the writer held, then creates a fresh temporary file for
  // `target` in the folder of the file `target` finally names (links
  // followed). False, with the writer idle, when it cannot be created (no
  // folder, no permission, an empty name).
  bool open(const std::filesystem::path& target, Access access = Access::LikeTarget);

  // Appends bytes. False when no file is open, when an earlier write failed,
  // or when this one fails; one failure makes every later write and the
  // commit fail.
  bool write(std::string_view bytes);
  bool write(const void* data, std::size_t size);
  // Appends `bytes`, which are the bytes at `offset` of the open file
  // `source_fd` (a mapped original): the kernel copies them from file to
  // file where it can, without passing them through this process; else
  // (another file system, no such call, a file that no longer holds them)
  // they are written from `bytes`. Fails as write does.
  bool write_copy(int source_fd, std::uint64_t offset, std::string_view bytes);
  // Copies whose source and target offsets differ within a page of this
  // size go through a buffer of kBounceBytes instead.
  static constexpr std::uint64_t kPageBytes = 4096;
  static constexpr std::size_t kBounceBytes = 4 * 1024 * 1024;

  // Flushes, sets the permission bits, syncs and renames the temporary file
  // over the target. False (temporary file removed, target untouched) when
  // nothing is open, any write failed, or the flush, sync or rename fails.
  // The target path is kept after a commit.
  bool commit();

  // Closes and removes the temporary file and forgets both paths. Does
  // nothing on an idle writer.
  void abort();

  // A temporary file is open.
  bool is_open() const { return fd_ >= 0; }
  // The target as given to `open`; empty when idle.
  const std::filesystem::path& target() const { return target_; }
  // The temporary file; empty when none is open.
  const std::filesystem::path& temp_path() const { return temp_; }

  // "." + file name + "." + number + ".tmp": the temporary file name form.
  static std::string temp_file_name(const std::filesystem::path& target, std::uint64_t number);

 private:
  bool flush_buffer();
  bool write_direct(const char* data, std::size_t size);
  void close_fd();
  void move_from(AtomicFileWriter& other) noexcept;

  // Bytes held before they go to the file; at most kBufferSize.
  static constexpr std::size_t kBufferSize = 64 * 1024;

  std::filesystem::path target_;       // as given; empty when idle
  std::filesystem::path destination_;  // the file the rename replaces (links resolved)
  std::filesystem::path temp_;         // empty when none is open or it was consumed
  int fd_ = -1;                        // the open temporary file, or -1
  std::vector<char> buffer_;           // pending bytes, not yet written to fd_
  std::unique_ptr<char[]> bounce_;     // made by the first misaligned copy
  std::uint64_t written_ = 0;          // bytes in the file so far
  Access access_ = Access::LikeTarget;
  bool good_ = true;                   // no write failed since open; true when idle
  bool committed_ = false;             // the last write was committed
};

}  // namespace editor
