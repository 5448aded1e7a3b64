/*
 * Maps a regular file read-only and hands the mapping to a single owner. Opening checks the file
 * through its descriptor, so the checks and the mapping concern the same file. Destruction and
 * move assignment both release through `unmap`, where a null address means there is nothing to
 * give back.
 */
#include "editor/io/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace editor {

std::optional<MappedFile> MappedFile::open(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
  // below like every other file that is not regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return std::nullopt;
  }
  // mmap refuses a length of zero, so an empty file becomes a default object with null data
  // instead of a failure.
  if (st.st_size == 0) {
    ::close(fd);
    return MappedFile();
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The mapping keeps the file's pages reachable by itself, so the descriptor can be closed before
  // the result is even checked.
  void* address = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (address == MAP_FAILED) return std::nullopt;
  return MappedFile(static_cast<const std::uint8_t*>(address), size);
}

MappedFile::~MappedFile() {
  unmap();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

int MappedFile::unmap() {
  if (data_ == nullptr) return 0;
  const int result = ::munmap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_));
  data_ = nullptr;
  size_ = 0;
  return result;
}

}  // namespace editor
