/*
 * Turns flat arrays of folders and files into a table with ready folder paths, per-folder file
 * ranges and atomic verdicts, and moves such tables to and from disk. Loading goes in stages:
 * header and size, key and arrays, is_valid on the raw arrays, construction, and last the order
 * check, which needs the derived paths. Saving writes the same layout but takes the verdicts from
 * the atomics, because the constructor empties their array. Names are offset and length ranges
 * into one shared string, so a range is checked or cut before its bytes are used.
 */
#include "editor/files/FileTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/io/AtomicFileWriter.h"
#include "editor/util/LittleEndian.h"

namespace editor {

// The arrays are written and read as their in-memory bytes.
static_assert(std::endian::native == std::endian::little,
              "KIVFTAB arrays are stored in host byte order, which must be little-endian");

namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
// Bounds the buffer through which saving copies verdicts out of the atomics.
constexpr std::size_t kVerdictChunk = 65536;

std::string_view name_range(const std::string& names, std::uint64_t offset, std::uint64_t length) {
  // substr throws when the offset lies past the end, so that case returns early; a length that is
  // too long is merely cut.
  if (offset >= names.size()) return {};
  return std::string_view(names).substr(offset, length);
}

bool range_inside(const std::string& names, std::uint32_t offset, std::uint16_t length) {
  // Added in 64 bits, because an offset near 2^32 plus a length would wrap in 32 bits and pass as
  // small.
  return std::uint64_t{offset} + length <= names.size();
}

// Reads exactly `size` bytes.
bool read_exact(int fd, void* out, std::size_t size) {
  auto* bytes = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t got = ::read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before all bytes arrived, which counts as failure just like a read
    // error.
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

template <typename T>
bool read_array(int fd, std::vector<T>& out, std::uint64_t count) {
  // Allocates before reading, so the caller must have bounded the count first.
  out.resize(static_cast<std::size_t>(count));
  return read_exact(fd, out.data(), out.size() * sizeof(T));
}

template <typename T>
bool write_array(AtomicFileWriter& writer, const std::vector<T>& values) {
  return writer.write(values.data(), values.size() * sizeof(T));
}

// The order the builder gives every table and lookups by path rely on:
// folders strictly ascending by path, files strictly ascending by name within
// their folder. A stored table out of this order is damaged: binary searches
// over it would find the wrong folders.
bool is_ordered(const FileTable& table) {
  const auto& paths = table.dir_paths();
  for (std::size_t d = 1; d < paths.size(); ++d) {
    if (!(paths[d - 1] < paths[d])) return false;
  }
  const auto& first = table.dir_first_file();
  for (std::size_t d = 0; d + 1 < first.size(); ++d) {
    // Starts at the folder's second file, so names are compared only within one folder; folders
    // with no file or one file skip the loop. The strict comparison also rejects duplicate names.
    for (std::uint64_t j = first[d] + 1; j < first[d + 1]; ++j) {
      if (!(table.file_name(j - 1) < table.file_name(j))) return false;
    }
  }
  return true;
}

// Owns one descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same descriptor twice.
class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

}  // namespace

FileTable::FileTable(std::filesystem::path root, FileTableData data)
    : root_(std::move(root)), data_(std::move(data)) {
  const std::size_t dirs = data_.dir_parent.size();
  const std::size_t files = data_.file_dir.size();
  dir_paths_.resize(dirs);
  for (std::size_t m = 1; m < dirs; ++m) {
    const std::string_view name =
        name_range(data_.names, data_.dir_name_offset[m], data_.dir_name_length[m]);
    const std::uint32_t parent = data_.dir_parent[m];
    // The parent's path must already be built, which holds only for a lower index. Any other
    // parent falls back to the root's empty path, which keeps the access in bounds. A folder "ui"
    // under "src" becomes "src/ui", and one directly under the root gets no leading slash.
    const std::string& parent_path = parent < m ? dir_paths_[parent] : dir_paths_[0];
    if (parent_path.empty()) {
      dir_paths_[m] = std::string(name);
    } else {
      dir_paths_[m].reserve(parent_path.size() + 1 + name.size());
      dir_paths_[m] = parent_path;
      dir_paths_[m] += '/';
      dir_paths_[m] += name;
    }
  }
  dir_first_file_.assign(dirs + 1, 0);
  if (dirs > 0) {
    for (std::size_t j = 0; j < files; ++j) {
      // Counts go one slot to the right so that the running sum below turns them into start
      // positions. Folders with 2, 0 and 3 files give 0, 2, 0, 3 and then 0, 2, 2, 5, so the
      // middle folder has the empty range [2, 2). The min keeps an out-of-range folder number
      // inside the array.
      ++dir_first_file_[std::min<std::size_t>(data_.file_dir[j], dirs - 1) + 1];
    }
  }
  for (std::size_t d = 1; d <= dirs; ++d) dir_first_file_[d] += dir_first_file_[d - 1];

  verdicts_ = std::make_unique<std::atomic<std::uint8_t>[]>(files);
  // Files without a stored verdict keep the zero the new array starts with, which is Unknown.
  const std::size_t known = std::min(files, data_.file_verdict.size());
  for (std::size_t j = 0; j < known; ++j) {
    verdicts_[j].store(data_.file_verdict[j], std::memory_order_relaxed);
  }
  // Held through a pointer because an atomic cannot be moved, while the table can. It starts at
  // zero after the stored verdicts are in place, so those do not count as learned.
  learned_ = std::make_unique<std::atomic<std::uint64_t>>(0);
  data_.file_verdict.clear();
  data_.file_verdict.shrink_to_fit();
}

std::string_view FileTable::file_name(std::size_t file) const {
  return name_range(data_.names, data_.file_name_offset[file], data_.file_name_length[file]);
}

std::filesystem::path FileTable::file_path(std::size_t file) const {
  const std::string& folder = dir_paths_[data_.file_dir[file]];
  std::filesystem::path path = root_;
  if (!folder.empty()) path /= folder;
  path /= std::string(file_name(file));
  return path;
}

FileVerdict FileTable::verdict(std::size_t file) const {
  return static_cast<FileVerdict>(verdicts_[file].load(std::memory_order_relaxed));
}

void FileTable::set_verdict(std::size_t file, FileVerdict verdict) const {
  // The exchange hands back the previous value in one step, so when two threads set the same
  // Unknown file, only one of them sees Unknown and counts it. Changing Text to Binary counts
  // nothing.
  const auto old = verdicts_[file].exchange(static_cast<std::uint8_t>(verdict),
                                            std::memory_order_relaxed);
  if (verdict != FileVerdict::Unknown && old == static_cast<std::uint8_t>(FileVerdict::Unknown)) {
    learned_->fetch_add(1, std::memory_order_relaxed);
  }
}

std::uint64_t FileTable::verdicts_learned() const {
  return learned_->load(std::memory_order_relaxed);
}

bool is_storable_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  const std::size_t size = name.size();
  std::size_t i = 0;
  // Checks the position before reading the byte, so a sequence cut off by the end of the name
  // fails.
  auto continuation = [&](std::size_t at, unsigned char low, unsigned char high) {
    return at < size && p[at] >= low && p[at] <= high;
  };
  while (i < size) {
    const unsigned char lead = p[i];
    if (lead == 0 || lead == '/') return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Lead bytes C0 and C1 are left out because they could only spell ASCII characters in overlong
    // form.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // The second byte's range is narrowed for the edge leads: E0 A0 80 is U+0800, the first
      // character that needs three bytes, and ED 9F BF is U+D7FF, the last before the surrogates.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      // In the same way F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (!continuation(i + 1, low, high)) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (!continuation(i + k, 0x80, 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

// Checks the array sizes first, because the loops after them index every array by the same folder
// or file number.
bool is_valid(const FileTableData& data) {
  const std::uint64_t dirs = data.dir_parent.size();
  const std::uint64_t files = data.file_dir.size();
  if (dirs < 1 || dirs > kMaxCount || files > kMaxCount || data.names.size() > kMaxCount) {
    return false;
  }
  if (data.dir_name_offset.size() != dirs || data.dir_name_length.size() != dirs) return false;
  if (data.file_name_offset.size() != files || data.file_name_length.size() != files ||
      data.file_size.size() != files || data.file_mtime.size() != files ||
      data.file_verdict.size() != files) {
    return false;
  }
  if (data.dir_parent[0] != 0 || data.dir_name_length[0] != 0) return false;
  for (std::size_t i = 1; i < dirs; ++i) {
    // A parent below its own index rules out cycles and lets the constructor build paths in one
    // forward pass.
    if (data.dir_parent[i] >= i) return false;
    if (!range_inside(data.names, data.dir_name_offset[i], data.dir_name_length[i])) return false;
    if (!is_storable_name(std::string_view(data.names)
                              .substr(data.dir_name_offset[i], data.dir_name_length[i]))) {
      return false;
    }
  }
  std::uint32_t previous_dir = 0;
  for (std::size_t j = 0; j < files; ++j) {
    const std::uint32_t dir = data.file_dir[j];
    // Folder numbers that never fall keep each folder's files contiguous, which the ranges in
    // dir_first_file rely on.
    if (dir < previous_dir || dir >= dirs) return false;
    previous_dir = dir;
    if (!range_inside(data.names, data.file_name_offset[j], data.file_name_length[j])) return false;
    if (!is_storable_name(std::string_view(data.names)
                              .substr(data.file_name_offset[j], data.file_name_length[j]))) {
      return false;
    }
    if (data.file_verdict[j] > kMaxFileVerdict) return false;
  }
  return true;
}

bool save_file_table(const FileTable& table, std::string_view key, std::uint64_t stamp,
                     const std::filesystem::path& file) {
  // The header stores the key length in 32 bits.
  if (key.size() > kMaxCount) return false;
  AtomicFileWriter writer;
  if (!writer.open(file)) return false;
  const FileTableData& data = table.data();
  const std::size_t files = table.file_count();

  std::array<char, kFileTableHeaderSize> header{};
  std::memcpy(header.data(), kFileTableMagic.data(), kFileTableMagic.size());
  store_le<std::uint32_t>(header.data() + 8, kFileTableVersion);
  store_le<std::uint32_t>(header.data() + 12, static_cast<std::uint32_t>(key.size()));
  store_le<std::uint64_t>(header.data() + 16, stamp);
  store_le<std::uint64_t>(header.data() + 24, table.dir_count());
  store_le<std::uint64_t>(header.data() + 32, files);
  store_le<std::uint64_t>(header.data() + 40, data.names.size());

  // The order here must match the reads in load_file_table, since the file holds no per-array
  // offsets.
  bool ok = writer.write(header.data(), header.size()) && writer.write(key) &&
            write_array(writer, data.dir_parent) && write_array(writer, data.dir_name_offset) &&
            write_array(writer, data.dir_name_length) && write_array(writer, data.file_dir) &&
            write_array(writer, data.file_name_offset) &&
            write_array(writer, data.file_name_length) && write_array(writer, data.file_size) &&
            write_array(writer, data.file_mtime);
  if (ok) {
    std::vector<std::uint8_t> chunk(std::min(files, kVerdictChunk));
    // Other threads may set verdicts meanwhile; each byte is loaded once and holds the value of
    // that moment. With 100000 files this writes 65536 bytes and then 34464.
    for (std::size_t start = 0; ok && start < files; start += kVerdictChunk) {
      const std::size_t count = std::min(kVerdictChunk, files - start);
      for (std::size_t k = 0; k < count; ++k) {
        chunk[k] = static_cast<std::uint8_t>(table.verdict(start + k));
      }
      ok = writer.write(chunk.data(), count);
    }
  }
  ok = ok && writer.write(data.names);
  if (!ok) {
    writer.abort();
    return false;
  }
  return writer.commit();
}

std::optional<FileTable> load_file_table(const std::filesystem::path& file, std::string_view key,
                                         std::uint64_t stamp, std::filesystem::path root) {
  // Non-blocking, so that a FIFO planted under the table's name is refused
  // below instead of waiting for a writer; regular files read the same.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  const FileCloser closer(fd);
  struct stat st {};
  // Asks the open descriptor rather than the path, so the type and size belong to the very file
  // being read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  if (file_size < kFileTableHeaderSize) return std::nullopt;

  std::array<char, kFileTableHeaderSize> header{};
  if (!read_exact(fd, header.data(), header.size())) return std::nullopt;
  if (std::string_view(header.data(), kFileTableMagic.size()) != kFileTableMagic) {
    return std::nullopt;
  }
  if (load_le<std::uint32_t>(header.data() + 8) != kFileTableVersion) return std::nullopt;
  const std::uint32_t key_length = load_le<std::uint32_t>(header.data() + 12);
  // A table saved under another key length or stamp is refused before any array is allocated.
  if (key_length != key.size() || load_le<std::uint64_t>(header.data() + 16) != stamp) return std::nullopt;
  const auto dirs = load_le<std::uint64_t>(header.data() + 24);
  const auto files = load_le<std::uint64_t>(header.data() + 32);
  const auto name_bytes = load_le<std::uint64_t>(header.data() + 40);
  if (dirs < 1 || dirs > kMaxCount || files > kMaxCount || name_bytes > kMaxCount) {
    return std::nullopt;
  }
  // Every count is below 2^32, so the sum cannot overflow, and it bounds
  // every allocation below by the size of the file itself.
  if (file_table_file_size(key_length, dirs, files, name_bytes) != file_size) return std::nullopt;

  std::string stored_key(key_length, '\0');
  if (!read_exact(fd, stored_key.data(), stored_key.size()) || stored_key != key) {
    return std::nullopt;
  }
  FileTableData data;
  // Each folder takes 4 + 4 + 2 bytes and each file 4 + 4 + 2 + 8 + 8 + 1, the 10 and 27 of the
  // size check above.
  if (!read_array(fd, data.dir_parent, dirs) || !read_array(fd, data.dir_name_offset, dirs) ||
      !read_array(fd, data.dir_name_length, dirs) || !read_array(fd, data.file_dir, files) ||
      !read_array(fd, data.file_name_offset, files) ||
      !read_array(fd, data.file_name_length, files) || !read_array(fd, data.file_size, files) ||
      !read_array(fd, data.file_mtime, files) || !read_array(fd, data.file_verdict, files)) {
    return std::nullopt;
  }
  data.names.resize(static_cast<std::size_t>(name_bytes));
  if (!read_exact(fd, data.names.data(), data.names.size())) return std::nullopt;
  // Must come before construction, because the constructor does not validate what it is given.
  if (!is_valid(data)) return std::nullopt;
  FileTable table(std::move(root), std::move(data));
  if (!is_ordered(table)) return std::nullopt;
  return table;
}

}  // namespace editor
