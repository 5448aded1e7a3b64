/*
 * Wraps POSIX descriptors in an owning handle and puts a stream buffer on top for code that needs
 * a std::istream. Sequential reads share the descriptor's one file position, positioned reads
 * leave it alone, and both carry on after interrupts and short reads. The stream buffer borrows
 * the handle, so the handle must outlive it.
 */
#include "editor/search/FdInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ios>

namespace editor::detail {

FdFile::FdFile(const std::string& path) {
  // A signal can interrupt open; other failures leave the descriptor negative, which ok() reports.
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
}

FdFile::~FdFile() { close(); }

FdFile::FdFile(FdFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FdFile& FdFile::operator=(FdFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void FdFile::close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting makes a repeated close harmless, including the one in the destructor.
  fd_ = -1;
}

std::optional<std::uint64_t> FdFile::size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> FdFile::read(char* out, std::uint64_t count, std::uint64_t expected) const {
  std::uint64_t done = 0;
  // `expected` ends the loop but does not shrink the request. With count 8192 and expected 5000, a
  // first read of 5000 bytes saves the extra call that would return 0, and a file that has grown
  // may still yield more.
  while (done < count && done < expected) {
    const ssize_t n = ::read(fd_, out + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  return done;
}

std::optional<std::uint64_t> FdFile::read_at(std::uint64_t offset, char* out, std::uint64_t count) const {
  std::uint64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, out + done, static_cast<std::size_t>(count - done),
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  return done;
}

char* reserve_bytes(std::string& buffer, std::uint64_t bytes) {
  if (buffer.size() < bytes) buffer.resize(static_cast<std::size_t>(bytes));
  return buffer.data();
}

FdStreamBuf::int_type FdStreamBuf::underflow() {
  const auto n = file_.read(one_, sizeof one_);
  if (!n) throw std::ios_base::failure("read error");
  if (*n == 0) return traits_type::eof();
  setg(one_, one_, one_ + *n);
  return traits_type::to_int_type(*gptr());
}

std::streamsize FdStreamBuf::xsgetn(char* out, std::streamsize count) {
  std::streamsize done = std::min<std::streamsize>(count, egptr() - gptr());
  if (done > 0) {
    std::memcpy(out, gptr(), static_cast<std::size_t>(done));
    gbump(static_cast<int>(done));
  }
  if (done == count) return done;
  // The get area is used up by now, so the descriptor stands exactly at the stream's position and
  // the rest can bypass `one_`.
  const auto n = file_.read(out + done, static_cast<std::uint64_t>(count - done));
  if (!n) throw std::ios_base::failure("read error");
  return done + static_cast<std::streamsize>(*n);
}

FdStreamBuf::pos_type FdStreamBuf::seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) {
  int whence = SEEK_SET;
  if (dir == std::ios_base::cur) {
    whence = SEEK_CUR;
    // The descriptor runs ahead of the reader. After 4096 bytes were buffered and 100 taken, a
    // query with offset 0 seeks by -3996 and correctly reports 100.
    offset -= egptr() - gptr();  // bytes buffered but not yet handed out
  } else if (dir == std::ios_base::end) {
    whence = SEEK_END;
  }
  const off_t at = ::lseek(file_.fd(), static_cast<off_t>(offset), whence);
  // Emptying the get area makes the next read fetch from the new position instead of handing out
  // old bytes.
  setg(one_, one_, one_);
  return at < 0 ? pos_type(off_type(-1)) : pos_type(static_cast<off_type>(at));
}

FdStreamBuf::pos_type FdStreamBuf::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

}  // namespace editor::detail
