// Plain POSIX reading for the search workers. Many workers open, read and
// close small files at once; the standard file streams go through the C
// library's FILE list, whose global lock then serialises them. These helpers
// read through file descriptors only, and FdStreamBuf lets the readers that
// take a std::istream (read_text_parts) run over such a descriptor.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <streambuf>
#include <string>

namespace editor::detail {

// An open read-only file descriptor, closed on destruction. Move-only.
class FdFile {
 public:
  FdFile() = default;
  // Opens the file at a native path.
  explicit FdFile(const std::string& path);
  ~FdFile();
  FdFile(FdFile&& other) noexcept;
  FdFile& operator=(FdFile&& other) noexcept;
  FdFile(const FdFile&) = delete;
  FdFile& operator=(const FdFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void close();

  // The file's current size; nothing when it cannot be asked.
  std::optional<std::uint64_t> size() const;
  // Reads up to `count` bytes at the current position into `out`, retrying
  // short reads until `count` or the end of the file; a read that reaches
  // `expected` bytes (the size the caller knows) ends without asking again.
  // The bytes read, or nothing on a read error.
  std::optional<std::uint64_t> read(char* out, std::uint64_t count,
                                    std::uint64_t expected = ~std::uint64_t{0}) const;
  // The same at `offset`, leaving the position alone.
  std::optional<std::uint64_t> read_at(std::uint64_t offset, char* out, std::uint64_t count) const;

 private:
  int fd_ = -1;
};

// Makes `buffer` hold at least `bytes` (growing only; kept content stays).
// Workers keep their buffer's size at its high mark, so a file costs no
// clearing of storage it reuses.
char* reserve_bytes(std::string& buffer, std::uint64_t bytes);

// A read-only stream buffer over a descriptor it does not own. Reads go
// straight into the caller's memory; a read error surfaces as the stream's
// bad state (the standard streams catch what a buffer throws and set badbit).
class FdStreamBuf : public std::streambuf {
 public:
  explicit FdStreamBuf(const FdFile& file) : file_(file) {}

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char* out, std::streamsize count) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  const FdFile& file_;
  char one_[4096];
};

}  // namespace editor::detail
