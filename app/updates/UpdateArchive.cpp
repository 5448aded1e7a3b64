#include "app/updates/UpdateArchive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv_app::updates {

namespace {

// Longest link target accepted, the system's own path limit.
constexpr std::size_t kMaxLinkTarget = 4096;
// Links followed while resolving one link, as the system's own loop limit.
constexpr int kMaxLinkHops = 40;
// Bytes read from the archive and written at a time.
constexpr std::size_t kChunkSize = 64 * 1024;
// Modes of entries whose archive carries no Unix mode.
constexpr mode_t kDefaultFolderMode = 0755;
constexpr mode_t kDefaultFileMode = 0644;

enum class Kind { Folder, File, Link };

struct Entry {
  zip_uint64_t index = 0;
  std::string name;                // as the archive spells it
  std::vector<std::string> parts;  // the normalised path below the folder
  Kind kind = Kind::File;
  mode_t mode = 0;  // permission bits only
};

struct ArchiveClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveClose>;

std::string join(const std::vector<std::string>& parts, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) path += '/';
    path += parts[i];
  }
  return path;
}

std::string key_of(const std::vector<std::string>& parts) { return join(parts, parts.size()); }

// The parts of `path` between its '/', empty ones included.
std::vector<std::string> split_at_slashes(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Splits at '/', dropping empty and "." parts; nothing for an absolute name,
// a ".." part or a name with no part left.
std::optional<std::vector<std::string>> split_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  for (std::string& part : split_at_slashes(name)) {
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

// The entry's kind and permission bits; nothing for a kind that may not be
// unpacked, or a folder name ('/' at the end) on anything but a folder.
std::optional<Entry> read_entry(zip_t* archive, zip_uint64_t index) {
  const char* raw_name = zip_get_name(archive, index, 0);
  if (!raw_name) return std::nullopt;
  Entry entry;
  entry.index = index;
  entry.name = raw_name;
  const bool folder_name = !entry.name.empty() && entry.name.back() == '/';
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
    return std::nullopt;
  }
  const mode_t unix_mode = system == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
  switch (unix_mode & S_IFMT) {
    case 0:
      entry.kind = folder_name ? Kind::Folder : Kind::File;
      break;
    case S_IFDIR:
      entry.kind = Kind::Folder;
      break;
    case S_IFREG:
      entry.kind = Kind::File;
      break;
    case S_IFLNK:
      entry.kind = Kind::Link;
      break;
    default:
      return std::nullopt;
  }
  if (folder_name && entry.kind != Kind::Folder) return std::nullopt;
  if (unix_mode == 0) {
    entry.mode = entry.kind == Kind::Folder ? kDefaultFolderMode : kDefaultFileMode;
  } else {
    entry.mode = unix_mode & 0777;
  }
  auto parts = split_name(entry.name);
  if (!parts) return std::nullopt;
  entry.parts = std::move(*parts);
  return entry;
}

// Whether the link at `link` pointing to `target` stays inside the top folder
// it lies in, followed through the other links of the archive as the system
// would follow them. Everything that is not in `links` is a real folder or
// file, because links are only made once every other entry is in place.
bool link_stays_inside(const std::vector<std::string>& link, const std::string& target,
                       const std::map<std::string, std::string>& links) {
  const std::string& top = link.front();
  std::vector<std::string> stack(link.begin(), link.end() - 1);
  std::deque<std::string> pending;
  const auto push_target = [&pending](const std::string& text) {
    if (text.empty() || text.front() == '/') return false;
    const std::vector<std::string> parts = split_at_slashes(text);
    pending.insert(pending.begin(), parts.begin(), parts.end());
    return true;
  };
  if (!push_target(target)) return false;
  int hops = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.front());
    pending.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (stack.size() <= 1) return false;
      stack.pop_back();
      continue;
    }
    stack.push_back(part);
    if (stack.front() != top) return false;
    const auto found = links.find(key_of(stack));
    if (found == links.end()) continue;
    if (++hops > kMaxLinkHops) return false;
    stack.pop_back();
    if (!push_target(found->second)) return false;
  }
  return !stack.empty() && stack.front() == top;
}

class Unpacker {
 public:
  Unpacker(zip_t* archive, std::filesystem::path folder, const ArchiveLimits& limits)
      : archive_(archive), folder_(std::move(folder)), limits_(limits) {}

  UnpackResult run() {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0) return {UnpackStatus::Failed, {}};
    if (zip_uint64_t(count) > limits_.max_entries) return {UnpackStatus::TooLarge, {}};

    std::vector<Entry> entries;
    std::map<std::string, std::string> links;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
      std::optional<Entry> entry = read_entry(archive_, i);
      if (!entry) return refused(i);
      if (entry->kind == Kind::Link) {
        std::string target;
        if (const auto result = read_link_target(*entry, target)) return *result;
        if (!links.emplace(key_of(entry->parts), std::move(target)).second) return refused(i);
      }
      entries.push_back(std::move(*entry));
    }
    for (const Entry& entry : entries) {
      if (entry.kind == Kind::Link &&
          !link_stays_inside(entry.parts, links.at(key_of(entry.parts)), links)) {
        return {UnpackStatus::Refused, entry.name};
      }
    }
    for (const Entry& entry : entries) {
      if (entry.kind == Kind::Link) continue;
      if (const auto result = place(entry)) return *result;
    }
    for (const Entry& entry : entries) {
      if (entry.kind != Kind::Link) continue;
      if (auto failure = folder_failure(make_parents(entry.parts), entry)) return *failure;
      const std::filesystem::path path = path_of(entry.parts);
      if (::symlink(links.at(key_of(entry.parts)).c_str(), path.c_str()) != 0) {
        return errno == EEXIST ? UnpackResult{UnpackStatus::Refused, entry.name}
                               : UnpackResult{UnpackStatus::Failed, {}};
      }
    }
    return finish_folders();
  }

 private:
  UnpackResult refused(zip_uint64_t index) const {
    const char* name = zip_get_name(archive_, index, 0);
    return {UnpackStatus::Refused, name ? name : std::string()};
  }

  std::filesystem::path path_of(const std::vector<std::string>& parts, std::size_t count) const {
    std::filesystem::path path = folder_;
    for (std::size_t i = 0; i < count; ++i) path /= parts[i];
    return path;
  }
  std::filesystem::path path_of(const std::vector<std::string>& parts) const {
    return path_of(parts, parts.size());
  }

  // Counts `size` more bytes of content; false once past the limit.
  bool count_bytes(std::uint64_t size) {
    written_ += size;
    return written_ <= limits_.max_bytes;
  }

  std::optional<UnpackResult> read_link_target(const Entry& entry, std::string& target) {
    const std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive_, entry.index, 0));
    if (!file) return UnpackResult{UnpackStatus::Failed, {}};
    char buffer[kMaxLinkTarget + 1];
    std::size_t length = 0;
    while (length < sizeof buffer) {
      const zip_int64_t got = zip_fread(file.get(), buffer + length, sizeof buffer - length);
      if (got < 0) return UnpackResult{UnpackStatus::Failed, {}};
      if (got == 0) break;
      length += std::size_t(got);
    }
    target.assign(buffer, length);
    if (length == 0 || length > kMaxLinkTarget || target.find('\0') != std::string::npos) {
      return UnpackResult{UnpackStatus::Refused, entry.name};
    }
    if (!count_bytes(length)) return UnpackResult{UnpackStatus::TooLarge, {}};
    return std::nullopt;
  }

  // Makes the folder `parts[0..count)` unless it is one already; a folder
  // made here gets its final mode at the end (the default one unless an
  // entry names it). Refused when something else has that name.
  UnpackStatus make_folder(const std::vector<std::string>& parts, std::size_t count) {
    const std::string key = join(parts, count);
    if (folder_modes_.count(key)) return UnpackStatus::Unpacked;
    const std::filesystem::path path = path_of(parts, count);
    if (::mkdir(path.c_str(), 0700) != 0) {
      if (errno != EEXIST) return UnpackStatus::Failed;
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return UnpackStatus::Refused;
    }
    folder_modes_.emplace(key, kDefaultFolderMode);
    return UnpackStatus::Unpacked;
  }

  UnpackStatus make_parents(const std::vector<std::string>& parts) {
    for (std::size_t count = 1; count < parts.size(); ++count) {
      const UnpackStatus status = make_folder(parts, count);
      if (status != UnpackStatus::Unpacked) return status;
    }
    return UnpackStatus::Unpacked;
  }

  // Nothing when the folder was made, else the result that ends the unpacking.
  static std::optional<UnpackResult> folder_failure(UnpackStatus status, const Entry& entry) {
    if (status == UnpackStatus::Unpacked) return std::nullopt;
    return UnpackResult{status, status == UnpackStatus::Refused ? entry.name : std::string()};
  }

  std::optional<UnpackResult> place(const Entry& entry) {
    if (auto failure = folder_failure(make_parents(entry.parts), entry)) return failure;
    if (entry.kind == Kind::Folder) {
      if (auto failure = folder_failure(make_folder(entry.parts, entry.parts.size()), entry)) {
        return failure;
      }
      folder_modes_[key_of(entry.parts)] = entry.mode;
      return std::nullopt;
    }
    return write_file(entry);
  }

  std::optional<UnpackResult> write_file(const Entry& entry) {
    const std::filesystem::path path = path_of(entry.parts);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      return errno == EEXIST ? UnpackResult{UnpackStatus::Refused, entry.name}
                             : UnpackResult{UnpackStatus::Failed, {}};
    }
    std::optional<UnpackResult> result = copy_content(entry, fd);
    if (!result && ::fchmod(fd, entry.mode) != 0) result = UnpackResult{UnpackStatus::Failed, {}};
    if (::close(fd) != 0 && !result) result = UnpackResult{UnpackStatus::Failed, {}};
    return result;
  }

  std::optional<UnpackResult> copy_content(const Entry& entry, int fd) {
    const std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive_, entry.index, 0));
    if (!file) return UnpackResult{UnpackStatus::Failed, {}};
    std::vector<char> buffer(kChunkSize);
    for (;;) {
      const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
      if (got < 0) return UnpackResult{UnpackStatus::Failed, {}};
      if (got == 0) return std::nullopt;
      if (!count_bytes(std::uint64_t(got))) return UnpackResult{UnpackStatus::TooLarge, {}};
      const char* data = buffer.data();
      std::size_t left = std::size_t(got);
      while (left > 0) {
        const ssize_t put = ::write(fd, data, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return UnpackResult{UnpackStatus::Failed, {}};
        data += put;
        left -= std::size_t(put);
      }
    }
  }

  // Gives the folders their modes, deepest first, so that a folder without
  // write permission no longer matters to what is inside it.
  UnpackResult finish_folders() {
    std::vector<std::pair<std::string, mode_t>> folders(folder_modes_.begin(), folder_modes_.end());
    std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
      return std::count(a.first.begin(), a.first.end(), '/') >
             std::count(b.first.begin(), b.first.end(), '/');
    });
    for (const auto& [key, mode] : folders) {
      if (::chmod((folder_ / key).c_str(), mode) != 0) return {UnpackStatus::Failed, {}};
    }
    return {UnpackStatus::Unpacked, {}};
  }

  zip_t* archive_;
  std::filesystem::path folder_;
  ArchiveLimits limits_;
  std::uint64_t written_ = 0;                   // content bytes so far
  std::map<std::string, mode_t> folder_modes_;  // every folder made, by its key
};

}  // namespace

UnpackResult unpack_archive(std::string_view bytes, const std::filesystem::path& folder,
                            const ArchiveLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return {UnpackStatus::Failed, {}};
  }
  const Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);
    return {UnpackStatus::Failed, {}};
  }
  return Unpacker(archive.get(), folder, limits).run();
}

}  // namespace kiv_app::updates
