// The cache of line-index sidecars: the finished line index of a large file,
// kept in the application's data folder so that the next opening of the
// unchanged file installs its index at once instead of scanning it.
//
//   // opening a mapped, progressively indexed file
//   const editor::SidecarKey key = SidecarStore::identity_for(path, bytes, size);
//   if (auto index = SidecarStore::try_load(path, key)) document.restore_index_from_sidecar(std::move(*index));
//   // its index became complete and the document has no edits
//   SidecarStore::store_async(path, key, *document.table().line_index().share_original());
//
// One file per absolute document path, named by the path's FNV-1a hash; a
// file is used only when the key it carries equals the file's identity now
// (size, modification time, hashes of head and tail), and the folder is
// trimmed to kBudgetBytes, least recently used first. No state and no
// instances. Every write is an atomic rename, so loads, stores, trimming and
// clearing may run on any threads at once without locks; the last writer of
// a path wins and a deletion that loses a race is skipped.
#pragma once

#include "editor/recovery/LineIndexSidecar.h"
#include "editor/text/BufferLineIndex.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kiv_app {

class SidecarStore {
 public:
  SidecarStore() = delete;

  // All sidecar files together stay within this many bytes.
  static constexpr qint64 kBudgetBytes = 268'435'456;
  // Name of the cache below the application's local data folder.
  static constexpr QLatin1StringView kFolderName{"line-index-cache"};
  // Suffix of sidecar files; other files in the folder are left alone.
  static constexpr QLatin1StringView kSuffix{".kividx"};

  // The cache folder, created (with its parents) on every call; a failure to
  // create it is not reported.
  static QString cache_dir();

  // The identity of the loaded file at `path` whose `size` bytes are at
  // `bytes`: its modification time now (Unix-epoch milliseconds, 0 when it
  // cannot be read) with the size and the hashes of head and tail. Reads the
  // file's metadata only.
  static editor::SidecarKey identity_for(const QString& path, const char* bytes, std::uint64_t size);

  // The cached index of `path` when its sidecar was made for `key`; the file
  // then counts as just used. A sidecar that is damaged or made for another
  // key is deleted. Reads the whole sidecar on the calling thread.
  static std::optional<editor::BufferLineIndex> try_load(const QString& path, const editor::SidecarKey& key);

  // Writes the sidecar of the complete `index` of `path` on the calling
  // thread, then trims the cache. A failure is silent and changes nothing;
  // an incomplete index is not stored.
  static void store(const QString& path, const editor::SidecarKey& key, const editor::BufferLineIndex& index);

  // The same for the shared newlines of a complete index, but only the
  // sidecar's file name is found on the calling thread: the serialisation,
  // the write and the trimming run on QThreadPool::globalInstance(), and
  // nobody waits for them.
  static void store_async(const QString& path, const editor::SidecarKey& key, editor::OriginalNewlines newlines);

  // Deletes least recently used sidecars until they fit kBudgetBytes.
  static void enforce_budget();

  // Deletes every sidecar; failures are ignored.
  static void clear_all();

  // Tests only: `name` replaces the hash that names a path's sidecar file
  // (it gets the absolute path and returns the file name without suffix), so
  // that two paths can be made to share one file. nullptr restores the hash.
  using FileNamer = QString (*)(const QString& absolute_path);
  static void set_file_namer(FileNamer namer);
};

}  // namespace kiv_app
