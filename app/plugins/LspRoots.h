// The folders a language-server session is started with, and when a change
// of the window's working folder must restart it.
//
//   const auto root = find_repo_workdir_root(folder);        // "" outside a repository
//   const auto commands = find_compile_commands_dir(root);   // "" without a database
//   if (lsp_restart_needed(running_root, new_root)) ...
//
// These touch the disk (existence tests, equivalence); they never throw.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace kiv_app {

// The compilation database a language server reads.
inline constexpr std::string_view kCompileCommandsFile = "compile_commands.json";
// Where it is looked for under a root, in this order ("" is the root itself).
inline constexpr std::array<std::string_view, 5> kCompileCommandsPlaces = {
    "", "build", "build/default", "build/core-only", ".vscode"};
// The entry that marks a repository's working folder; a file or a folder.
inline constexpr std::string_view kRepoMarker = ".git";

// The first of kCompileCommandsPlaces under `root` holding an entry named
// kCompileCommandsFile; empty for an empty root or when none has it.
std::filesystem::path find_compile_commands_dir(const std::filesystem::path& root);

// The nearest folder at or above `path` holding an entry named kRepoMarker
// (of any kind); empty when none up to the top.
std::filesystem::path find_repo_workdir_root(const std::filesystem::path& path);

// Whether a session serving `old_root` must restart to serve `new_root`:
// never for an empty new root; always from an empty old root; not when the
// two are lexically the same or name one existing object; an error while
// comparing counts as different.
bool lsp_restart_needed(const std::filesystem::path& old_root, const std::filesystem::path& new_root);

}  // namespace kiv_app
