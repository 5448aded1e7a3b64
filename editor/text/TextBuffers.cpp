#include "editor/text/TextBuffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace editor {
namespace {

// The first block of added bytes; most documents never outgrow it.
constexpr std::size_t kFirstAddedBlock = 4096;

}  // namespace

std::shared_ptr<MappedOriginal> MappedOriginal::map(int fd, std::uint64_t size) {
  void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  ::madvise(data, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
  return std::shared_ptr<MappedOriginal>(new MappedOriginal(static_cast<const char*>(data), size, fd));
}

MappedOriginal::MappedOriginal(const char* data, std::uint64_t length, int fd)
    : data_(data), length_(length), fd_(fd), guard_(data, length) {}

MappedOriginal::~MappedOriginal() {
  // Unregistered before the region goes, so no fault can be answered into it.
  guard_.release();
  ::munmap(const_cast<char*>(data_), static_cast<std::size_t>(length_));
  if (fd_ >= 0) ::close(fd_);
}

AddedBytes::AddedBytes(AddedBytes&& other) noexcept
    : block_(std::move(other.block_)), size_(std::exchange(other.size_, 0)) {}

AddedBytes& AddedBytes::operator=(AddedBytes&& other) noexcept {
  if (this != &other) {
    block_ = std::move(other.block_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void AddedBytes::append(std::string_view bytes) {
  if (bytes.empty()) return;
  const std::size_t needed = size_ + bytes.size();
  // `bytes` may be a view of this very buffer: the old block stays until
  // they are copied.
  std::shared_ptr<Block> old = block_;
  if (!block_ || needed > block_->capacity) {
    auto grown = std::make_shared<Block>();
    grown->capacity = std::max({needed, kFirstAddedBlock, block_ ? 2 * block_->capacity : std::size_t{0}});
    grown->data = std::make_unique_for_overwrite<char[]>(grown->capacity);
    if (size_ > 0) std::memcpy(grown->data.get(), block_->data.get(), size_);
    block_ = std::move(grown);
  }
  std::memmove(block_->data.get() + size_, bytes.data(), bytes.size());
  size_ = needed;
}

void AddedBytes::clear() {
  block_.reset();
  size_ = 0;
}

}  // namespace editor
