// Zip archives held in memory, on libzip: reading with limits that keep a
// hostile archive (a zip bomb) from taking the process's memory (find in
// files and the content index read every book they meet), and writing one
// back, with the entries that could not be read copied as they were stored.
//
//   richtext::ZipReader zip(bytes);               // reads bytes in place; keep them alive
//   if (const richtext::ZipFile* opf = zip.find(u"OEBPS/content.opf"_s)) {
//     const richtext::ZipRead read = zip.read(*opf);
//     if (read.status == richtext::ZipReadStatus::Ok) use(read.data);
//   }
//   std::vector<richtext::ZipEntry> entries = richtext::zip_take_apart(zip);
//   change(entries);
//   const QByteArray book = richtext::zip_write(entries, &zip);
//
// One reader serves one call of its user and one thread. Every read counts
// against the reader's budget of kZipMaxTotalBytes.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct zip;

namespace richtext {

// Limits of one reader: more entries than this and the archive is refused.
inline constexpr std::uint64_t kZipMaxEntries = 65536;
// No entry is inflated past this many bytes.
inline constexpr std::uint64_t kZipMaxEntryBytes = std::uint64_t{256} << 20;
// All reads of one reader together inflate at most this many bytes.
inline constexpr std::uint64_t kZipMaxTotalBytes = std::uint64_t{1} << 30;

// One file of an archive.
struct ZipEntry {
  QString name;     // the entry name, its raw bytes read as UTF-8
  QByteArray data;  // the uncompressed bytes; empty for a stored copy
  // Set for a file that could not be read: its index in the reader it came
  // from, which zip_write copies it from as it is stored there (compressed
  // bytes, method, CRC and encryption).
  std::optional<std::uint64_t> stored_copy;
};

// One file of an archive as its central directory lists it.
struct ZipFile {
  QString name;                     // raw bytes read as UTF-8, whole
  std::uint64_t index = 0;          // libzip's entry index
  std::uint64_t declared_size = 0;  // the uncompressed size the directory declares
};

enum class ZipReadStatus {
  Ok,
  Absent,   // damaged, encrypted, an unknown method, a bad CRC, or not the declared size
  OverCap,  // the declared size passes a limit: the archive is not to be read
};

struct ZipRead {
  ZipReadStatus status = ZipReadStatus::Absent;
  QByteArray data;  // the bytes when Ok
};

class ZipReader {
 public:
  // Opens `bytes` as an archive without copying them; they must stay
  // unchanged while the reader lives.
  explicit ZipReader(const QByteArray& bytes);
  explicit ZipReader(QByteArray&&) = delete;
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // The archive could be opened: it is a zip archive of at most
  // kZipMaxEntries entries.
  bool is_open() const { return archive_ != nullptr; }
  // Opening failed because of the entry limit (is_open() is then false).
  bool over_cap() const { return over_cap_; }

  // The files (not the directories) in central-directory order; empty when
  // not open.
  const std::vector<ZipFile>& files() const { return files_; }
  // The last file of that exact name, or null.
  const ZipFile* find(const QString& name) const;

  // Whether reading every file of `files` (each counted as often as it is
  // listed) keeps within the per-entry limit and what is left of the
  // budget, judged by the declared sizes.
  bool fits(const std::vector<const ZipFile*>& files) const;

  // Inflates one file. OverCap when its declared size passes a limit (the
  // budget included), without inflating anything. Absent when it cannot be
  // read to its end with its CRC checked, or inflates to more or fewer bytes
  // than declared; at most the declared size plus one byte is ever held.
  ZipRead read(const ZipFile& file);

 private:
  friend QByteArray zip_write(const std::vector<ZipEntry>& entries, const ZipReader* source);

  zip* archive_ = nullptr;
  bool over_cap_ = false;
  std::vector<ZipFile> files_;
  QHash<QString, std::size_t> by_name_;  // name -> position in files_, last one wins
  std::uint64_t spent_ = 0;              // bytes inflated so far
};

// Every file of the archive that reads (ZipReader::read) in central-directory
// order; empty when `zip` is not an archive or any read passes a limit.
std::vector<ZipEntry> zip_read_all(const QByteArray& zip);

// Every file of `reader` in central-directory order, for writing the archive
// back: read, or a stored copy when it cannot be read (ZipReadStatus::Absent).
// A file whose name a later file repeats is left out (the reader's find
// answers the later one). Empty when the reader is not open, holds no file,
// or the reads would pass a limit.
std::vector<ZipEntry> zip_take_apart(ZipReader& reader);

// The archive of `entries`: the first one named "mimetype" first and stored,
// then every other not so named in order, deflated at level 6; a stored copy
// comes from `source` unchanged. Names are written as UTF-8, every entry's
// time is 1980-01-01 00:00 (DOS date 0x0021, time 0), and no comment is
// added. Empty on any failure: two entries of one
// name, a stored copy without its source, or one libzip cannot copy (a
// stored, not deflated, entry with a bad CRC is one).
QByteArray zip_write(const std::vector<ZipEntry>& entries, const ZipReader* source = nullptr);

}  // namespace richtext
