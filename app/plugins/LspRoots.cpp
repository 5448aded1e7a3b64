/*
 * Looks for marker entries on disk to find the folder of a compilation database below a root and
 * the repository folder around a path, and compares two roots to decide on a restart. A failed
 * lookup counts as nothing found.
 */
#include "app/plugins/LspRoots.h"

#include <system_error>

namespace kiv_app {

namespace {

// Anything by that name, a dangling link included.
bool entry_exists(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::exists(status);
}

}  // namespace

std::filesystem::path find_compile_commands_dir(const std::filesystem::path& root) {
  if (root.empty()) return {};
  for (const std::string_view place : kCompileCommandsPlaces) {
    const std::filesystem::path folder = place.empty() ? root : root / place;
    if (entry_exists(folder / kCompileCommandsFile)) return folder;
  }
  return {};
}

std::filesystem::path find_repo_workdir_root(const std::filesystem::path& path) {
  std::filesystem::path folder = path;
  while (!folder.empty()) {
    if (entry_exists(folder / kRepoMarker)) return folder;
    const std::filesystem::path parent = folder.parent_path();
    // The parent of "/" is "/" itself, and a relative path such as "src" has an empty one; without
    // this test the climb from "/" would not end.
    if (parent.empty() || parent == folder) break;
    folder = parent;
  }
  return {};
}

bool lsp_restart_needed(const std::filesystem::path& old_root, const std::filesystem::path& new_root) {
  if (new_root.empty()) return false;
  if (old_root.empty()) return true;
  // Compares the spelling first, so "/a/b" and "/a/./b" match without the disk being asked.
  if (old_root.lexically_normal() == new_root.lexically_normal()) return false;
  std::error_code error;
  const bool same = std::filesystem::equivalent(old_root, new_root, error);
  return error || !same;
}

}  // namespace kiv_app
