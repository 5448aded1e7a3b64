// The flat, compact list of every folder and admitted file under one search
// root, with sizes, times and one content verdict per file. The directory
// scan builds it, overlays of watched changes sit on top of it, find in files
// and the content-index builder read it, and the file-table service keeps one
// per root and stores it as a KIVFTAB file.
//
//   auto table = editor::load_file_table(file, key, rules.fingerprint, root);
//   if (!table) table = editor::scan_tree(root, rules, nullptr, 0, progress, cancel).table;
//   for (std::size_t j = 0; j < table->file_count(); ++j)
//     if (table->verdict(j) != editor::FileVerdict::Binary) search(table->file_path(j));
//
// A table is built once and then shared read-only (shared pointer to const).
// Only the verdict bytes and the learned counter change after construction;
// they are relaxed atomics, so any number of threads may read and set
// verdicts at once, also while another thread saves the table.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// What a search learned about a file's content; one byte in tables and files.
enum class FileVerdict : std::uint8_t {
  Unknown = 0,  // never looked at
  Text = 1,
  Binary = 2,
};

inline constexpr std::uint8_t kMaxFileVerdict = 2;

// The arrays of a table. D folders, F files, N name bytes.
//
// Invariants (checked by is_valid before outside data is trusted):
//   1 <= D <= 2^32-1, F <= 2^32-1, N <= 2^32-1; folder arrays hold D entries,
//   file arrays F. Folder 0 is the root: parent 0, name length 0. Every other
//   folder's parent lies below its own index and its name is a storable range
//   of `names`. Every file's folder is below D and never below the previous
//   file's; its name is a storable range of `names`; its verdict is <= 2.
// Order (made by the table builder, relied on by lookups, not checked):
//   folders ascend by relative path in byte order; files are grouped by folder
//   in folder order and ascend by name within a folder.
struct FileTableData {
  std::vector<std::uint32_t> dir_parent;
  std::vector<std::uint32_t> dir_name_offset;
  std::vector<std::uint16_t> dir_name_length;
  std::vector<std::uint32_t> file_dir;
  std::vector<std::uint32_t> file_name_offset;
  std::vector<std::uint16_t> file_name_length;
  std::vector<std::int64_t> file_size;
  std::vector<std::int64_t> file_mtime;  // nanoseconds since 1970-01-01 UTC
  std::vector<std::uint8_t> file_verdict;
  std::string names;  // every folder and file name back to back
};

class FileTable {
 public:
  // Moves the arrays in, derives the folder paths and per-folder file ranges,
  // and makes `file_verdict` the live verdicts (then empties that array).
  // Does not validate: pass data that is_valid accepted or the builder made.
  FileTable(std::filesystem::path root, FileTableData data);

  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  // Transfers everything, the verdict block and counter included; the source
  // is left empty.
  FileTable(FileTable&& other) noexcept = default;
  FileTable& operator=(FileTable&& other) noexcept = default;

  const std::filesystem::path& root() const { return root_; }
  // The arrays; `file_verdict` is empty (the live verdicts are separate).
  const FileTableData& data() const { return data_; }
  // Relative path of every folder: "" for the root, else parent path, "/"
  // and name. Ascending in byte order for builder-made tables.
  const std::vector<std::string>& dir_paths() const { return dir_paths_; }
  // D + 1 entries: folder d holds files [dir_first_file[d], dir_first_file[d+1]).
  const std::vector<std::uint64_t>& dir_first_file() const { return dir_first_file_; }

  std::size_t dir_count() const { return data_.dir_parent.size(); }
  std::size_t file_count() const { return data_.file_dir.size(); }

  // The file's name inside `names`; a range past the end of `names` is cut
  // there (empty when it starts beyond it).
  std::string_view file_name(std::size_t file) const;
  // root / folder path (when not empty) / name.
  std::filesystem::path file_path(std::size_t file) const;

  // Relaxed load of the live verdict.
  FileVerdict verdict(std::size_t file) const;
  // Relaxed exchange; counts one learned verdict when a verdict other than
  // Unknown replaces Unknown.
  void set_verdict(std::size_t file, FileVerdict verdict) const;
  // Verdicts learned since this table was constructed.
  std::uint64_t verdicts_learned() const;

 private:
  std::filesystem::path root_;
  FileTableData data_;
  std::vector<std::string> dir_paths_;
  std::vector<std::uint64_t> dir_first_file_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> verdicts_;  // F bytes
  std::unique_ptr<std::atomic<std::uint64_t>> learned_;
};

// True when the name may be stored: not empty, ".", ".."; no NUL or "/";
// well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_storable_name(std::string_view name);

// True when every invariant of FileTableData holds.
bool is_valid(const FileTableData& data);

// The KIVFTAB file: a 48-byte little-endian header, the key, the nine arrays
// in member order (verdicts from the live bytes), then the names.
inline constexpr std::string_view kFileTableMagic{"KIVFTAB\0", 8};
inline constexpr std::uint32_t kFileTableVersion = 2;
inline constexpr std::uint64_t kFileTableHeaderSize = 48;

// Exact size of a KIVFTAB file: 48 + K + 10 D + 27 F + N.
constexpr std::uint64_t file_table_file_size(std::uint64_t key_length, std::uint64_t dirs,
                                             std::uint64_t files, std::uint64_t name_bytes) {
  return kFileTableHeaderSize + key_length + 10 * dirs + 27 * files + name_bytes;
}

// Writes the table through an atomic writer. False (an older file stays) when
// the key is longer than 2^32-1 bytes or anything fails.
bool save_file_table(const FileTable& table, std::string_view key, std::uint64_t stamp,
                     const std::filesystem::path& file);

// The table stored in `file` under exactly this key and stamp, rooted at
// `root`; nothing when the file is missing, short, foreign, of another
// version, key or stamp, or damaged (folders or files out of the builder's
// order included). Its learned counter starts at 0.
std::optional<FileTable> load_file_table(const std::filesystem::path& file, std::string_view key,
                                         std::uint64_t stamp, std::filesystem::path root);

}  // namespace editor
