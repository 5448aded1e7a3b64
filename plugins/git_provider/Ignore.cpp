// Ignoring a path adds a line that matches that one path: anchored at the
// root with "/", and with every character git would read as a pattern
// escaped, so a file named "*.log" does not hide every log file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "Provider.h"
#include "Repository.h"
#include "editor/io/AtomicFileWriter.h"

namespace git_provider {
namespace {

constexpr const char* kIgnoreFileName = ".gitignore";
constexpr std::string_view kPatternCharacters = "\\*?[";

std::string literal_pattern(std::string_view relative) {
  std::size_t kept = relative.size();
  while (kept > 0 && relative[kept - 1] == ' ') --kept;
  std::string line = "/";
  for (std::size_t i = 0; i < relative.size(); ++i) {
    const char c = relative[i];
    // Trailing spaces count only when escaped.
    if (kPatternCharacters.find(c) != std::string_view::npos || i >= kept) line += '\\';
    line += c;
  }
  return line;
}

// The file's bytes; an absent file reads as empty. False when it exists but
// cannot be read.
bool read_existing(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(fd);
      return got == 0;
    }
    out.append(chunk, static_cast<std::size_t>(got));
  }
}

bool has_line(std::string_view text, std::string_view wanted) {
  bool found = false;
  for_each_line(text, [&](std::string_view line) { found = found || line == wanted; });
  return found;
}

}  // namespace

int ignore(const char* path) {
  RepoTarget target;
  if (int status = open_target(path, PathRole::File, target)) return status;
  if (target.relative.find_first_of("\r\n") != std::string::npos) return EDITOR_ERR_INVALID;
  const std::string line = literal_pattern(target.relative);

  const std::string file = target.workdir + kIgnoreFileName;
  std::string text;
  if (!read_existing(file, text)) return EDITOR_ERR_IO;
  if (has_line(text, line)) return EDITOR_OK;
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += line;
  text += '\n';

  editor::AtomicFileWriter writer;
  if (!writer.open(file) || !writer.write(text) || !writer.commit()) return EDITOR_ERR_IO;
  return EDITOR_OK;
}

}  // namespace git_provider
