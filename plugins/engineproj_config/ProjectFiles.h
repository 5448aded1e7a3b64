// Whole reads of the small files an Unreal project keeps beside its sources
// (the .uproject, the generated Visual Studio project and property sheet, the
// .clangd). The plug-in runs on the GUI thread, so only a regular file (or a
// link to one) is read: the file is opened without blocking and anything else
// (a folder, a FIFO, a device) counts as unreadable instead of stalling.
#pragma once

#include <filesystem>
#include <string>

namespace ue {

struct FileBytes {
  enum class Status {
    Read,     // `bytes` holds the whole file
    Missing,  // nothing exists at the path (a dangling link included)
    Failed,   // something exists but is not a readable regular file
  };
  Status status = Status::Missing;
  std::string bytes;  // empty unless Read
};

// Reads the file at `path` whole. Failures come back as the status; only
// running out of memory throws.
FileBytes read_file(const std::filesystem::path& path);

// The bytes of the file at `path`; empty when it is missing or unreadable.
std::string read_all(const std::filesystem::path& path);

}  // namespace ue
