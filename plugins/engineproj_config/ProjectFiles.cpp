/*
 * Reads a whole file through one descriptor and reports missing, failed and read apart, so a
 * caller can treat only a missing file as empty.
 */
#include "plugins/engineproj_config/ProjectFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ue {
namespace {

// Read size per call; the files are a few kilobytes to a few hundred.
constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

FileBytes read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? FileBytes::Status::Missing : FileBytes::Status::Failed, {}};
  // Stays Failed until a read returns 0 at the end of the file, so an error midway discards the
  // bytes gathered so far.
  FileBytes result{FileBytes::Status::Failed, {}};
  struct stat st {};
  // Asks the open descriptor, not the path, so the check and the reads concern the same file.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string bytes;
    char chunk[kReadChunk];
    for (;;) {
      const ssize_t count = ::read(fd, chunk, sizeof chunk);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) break;
      if (count == 0) {
        result = {FileBytes::Status::Read, std::move(bytes)};
        break;
      }
      bytes.append(chunk, static_cast<std::size_t>(count));
    }
  }
  ::close(fd);
  return result;
}

std::string read_all(const std::filesystem::path& path) { return std::move(read_file(path).bytes); }

}  // namespace ue
