// A whole file mapped read-only into memory, owned by this object. The
// content index maps its segment files through it and recovery records are
// read through it, so lookups read straight from the page cache.
//
//   auto mapped = editor::MappedFile::open(path);
//   if (!mapped) return std::nullopt;
//   parse(mapped->view());
//
// Move-only. Holds no file descriptor: it is closed as soon as the mapping
// exists or has failed. The bytes are read-only and may be read from any
// number of threads while the owner lives; the owner itself is not shared
// between threads without outside synchronisation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace editor {

class MappedFile {
 public:
  // Maps the regular file at `path`: the mapping, or nothing when the file is
  // missing, unreadable, not a regular file, or cannot be mapped. An empty
  // file yields an opened mapping with no bytes.
  static std::optional<MappedFile> open(const std::filesystem::path& path);

  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  // Takes the other's bytes and leaves it empty.
  MappedFile(MappedFile&& other) noexcept;
  // Unmaps its own bytes first, then takes the other's; self-assignment
  // changes nothing.
  MappedFile& operator=(MappedFile&& other) noexcept;

  // Unmaps now: 0, or -1 when the system refuses; 0 when nothing is mapped.
  // Afterwards data() is null and size() 0.
  int unmap();

  // The bytes; null for an empty file or after unmap. Valid while this lives.
  const std::uint8_t* data() const { return data_; }
  std::uint64_t size() const { return size_; }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(data_), static_cast<std::size_t>(size_)};
  }

 private:
  MappedFile(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}

  const std::uint8_t* data_ = nullptr;  // null exactly when size_ is 0
  std::uint64_t size_ = 0;
};

}  // namespace editor
