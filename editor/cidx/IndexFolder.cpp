/*
 * Sorts the entries of an index folder by name and by their own type, then deletes those the index
 * could have written. Names are parsed strictly, so a file that merely resembles an index file is
 * kept, and types are read without following links. Resetting and cleaning both collect the paths
 * first and delete afterwards, so the folder does not change while it is being listed. Resetting
 * stops at the first failure and reports it, while cleaning carries on.
 */
#include "editor/cidx/IndexFolder.h"

#include "editor/cidx/Manifest.h"

#include <algorithm>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace editor::cidx {
namespace {

namespace fs = std::filesystem;

bool all_digits(std::string_view text) {
  // Empty text is refused here because std::all_of is true for an empty range.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The names the index writes under their own name (not as temporary files).
bool is_index_target_name(std::string_view name) {
  return name == kManifestFileName || name == kStatsFileName || segment_id_of_name(name).has_value();
}

// The atomic writer's temporary file of an index file: "." + name + "." +
// number + ".tmp".
bool is_index_temp_name(std::string_view name) {
  constexpr std::string_view kTempSuffix = ".tmp";
  // The least a name needs is two dots and the suffix; the length test also keeps the two removals
  // below within the name.
  if (name.size() < 2 + kTempSuffix.size() || name.front() != '.' || !name.ends_with(kTempSuffix)) return false;
  name.remove_prefix(1);
  name.remove_suffix(kTempSuffix.size());
  // The last dot splits off the number: ".17.seg.42.tmp" is "17.seg.42" by now and gives "17.seg"
  // and "42".
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || !all_digits(name.substr(dot + 1))) return false;
  return is_index_target_name(name.substr(0, dot));
}

fs::file_type own_type(const fs::path& path) {
  // A missing path gives not_found; when the type cannot be read for another reason it is none,
  // which reset_index_folder refuses.
  std::error_code ec;
  return fs::symlink_status(path, ec).type();
}

}  // namespace

std::optional<std::uint32_t> segment_id_of_name(std::string_view name) {
  if (!name.ends_with(kSegmentSuffix)) return std::nullopt;
  name.remove_suffix(kSegmentSuffix.size());
  // all_digits comes first because it rejects the empty name that front() must not see. Ten digits
  // always fit the 64-bit sum, so the range test below is exact: 4294967295 passes and 4294967296
  // does not.
  if (!all_digits(name) || (name.front() == '0' && name.size() > 1) || name.size() > 10) return std::nullopt;
  std::uint64_t id = 0;
  for (char c : name) id = id * 10 + static_cast<std::uint64_t>(c - '0');
  if (id > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

bool is_index_file_name(std::string_view name) { return is_index_target_name(name) || is_index_temp_name(name); }

bool is_real_folder(const fs::path& dir) { return own_type(dir) == fs::file_type::directory; }

bool reset_index_folder(const fs::path& dir) {
  std::error_code ec;
  switch (own_type(dir)) {
    case fs::file_type::not_found:
      return fs::create_directories(dir, ec) && !ec;
    case fs::file_type::symlink:
      // Removes the link itself; whatever it points to stays as it is.
      if (!fs::remove(dir, ec) || ec) return false;
      // create_directory returns false without an error when a folder is already there, so one
      // that appeared after the link was removed counts as a failure.
      return fs::create_directory(dir, ec) && !ec;
    case fs::file_type::directory:
      break;
    default:
      return false;
  }
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (is_index_file_name(name) && own_type(it->path()) != fs::file_type::directory) doomed.push_back(it->path());
  }
  // A listing that broke off is incomplete, so nothing is deleted from it.
  if (ec) return false;
  for (const fs::path& path : doomed) {
    fs::remove(path, ec);
    // Only an error counts: a file that has vanished since the listing makes remove return false
    // with no error set.
    if (ec) return false;
  }
  return true;
}

void clean_index_folder(const fs::path& dir, std::span<const std::uint32_t> keep) {
  std::error_code ec;
  if (!is_real_folder(dir)) return;
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (own_type(it->path()) == fs::file_type::directory) continue;
    const std::optional<std::uint32_t> id = segment_id_of_name(name);
    // With an empty `keep` every segment file is stale.
    const bool stale_segment = id && std::find(keep.begin(), keep.end(), *id) == keep.end();
    if (stale_segment || is_index_temp_name(name)) doomed.push_back(it->path());
  }
  for (const fs::path& path : doomed) fs::remove(path, ec);
}

bool save_folder_stats(const fs::path& dir, const RootStats& stats) {
  if (!is_real_folder(dir)) return false;
  const fs::path file = dir / kStatsFileName;
  std::error_code ec;
  if (own_type(file) == fs::file_type::symlink && (!fs::remove(file, ec) || ec)) return false;
  return save_stats(dir, stats);
}

}  // namespace editor::cidx
