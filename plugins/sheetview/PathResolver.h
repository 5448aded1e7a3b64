// The one path resolver behind both private URL schemes of a web view: it
// turns the path of a request URL into a regular file below a folder, or
// into nothing when the path could leave the folder, names a reserved
// device or no such file exists.
//
//   auto file = sheetview::resolve_doc_path(folder, "mermaid/x.mjs?v=2");
//   if (!file) fail_request();
//
// Pure apart from reading the file system; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace sheetview {

// The canonical path of the existing regular file that `relative` names below
// `root`; nothing for an empty root or any refused path. `relative` is UTF-8,
// may be percent-encoded ("%XX" strictly) and may carry a query or fragment,
// which are cut off first. Refused: an empty or absolute path, a NUL,
// colon or backslash, an empty segment, a segment ending in a space or a
// dot (so "." and ".."), a reserved device name ("con", "nul.txt",
// "lpt1", "com¹" ...), and a file whose canonical path (symbolic links
// resolved) lies outside the canonical root. Never says why.
std::optional<std::filesystem::path> resolve_doc_path(const std::filesystem::path& root,
                                                      std::string_view relative);

}  // namespace sheetview
