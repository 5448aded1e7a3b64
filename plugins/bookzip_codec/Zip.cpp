#include "Zip.h"

#include <zip.h>

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace richtext {
namespace {

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

constexpr char kMimetypeName[] = "mimetype";
constexpr zip_uint32_t kDeflateLevel = 6;
// 1980-01-01, the first day a DOS date can hold, at 00:00:00: written
// without time-zone arithmetic, so a book's bytes do not depend on when or
// where it was saved.
constexpr zip_uint16_t kDosDate = 0x0021;
constexpr zip_uint16_t kDosTime = 0;

// The bytes an in-memory sink holds after its archive was closed, or
// nothing when they cannot be read.
std::optional<QByteArray> sink_bytes(zip_source_t* sink) {
  if (zip_source_open(sink) != 0) return std::nullopt;
  std::optional<QByteArray> bytes;
  if (zip_source_seek(sink, 0, SEEK_END) == 0) {
    const zip_int64_t size = zip_source_tell(sink);
    if (size >= 0 && zip_source_seek(sink, 0, SEEK_SET) == 0) {
      QByteArray data(static_cast<qsizetype>(size), Qt::Uninitialized);
      if (zip_source_read(sink, data.data(), static_cast<zip_uint64_t>(size)) == size) bytes = std::move(data);
    }
  }
  zip_source_close(sink);
  return bytes;
}

// Adds one entry to `archive`: its bytes, or the stored copy from `source`.
bool add_entry(zip_t* archive, const ZipEntry& entry, zip_t* source, bool as_mimetype) {
  const QByteArray name = entry.name.toUtf8();
  zip_source_t* data = nullptr;
  if (entry.stored_copy) {
    if (!source) return false;
    // ZIP_FL_ENCRYPTED implies ZIP_FL_COMPRESSED: the bytes as stored, neither
    // inflated nor decrypted, with the CRC the source declares.
    data = zip_source_zip(archive, source, *entry.stored_copy, ZIP_FL_ENCRYPTED, 0, -1);
  } else {
    data = zip_source_buffer(archive, entry.data.constData(), static_cast<zip_uint64_t>(entry.data.size()), 0);
  }
  if (!data) return false;
  zip_int64_t index = zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8);
  // libzip takes a name with a control character for no UTF-8 and refuses
  // it so; such a name is stored as its bytes, as the book held it, and the
  // reader reads those bytes again.
  if (index < 0) index = zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_RAW);
  if (index < 0) {
    zip_source_free(data);
    return false;
  }
  const auto at = static_cast<zip_uint64_t>(index);
  if (entry.stored_copy) {
    // A stored copy keeps its method by itself; an encrypted one needs its
    // method named (no password: the bytes are already encrypted).
    zip_stat_t stat;
    if (zip_stat_index(source, *entry.stored_copy, 0, &stat) != 0) return false;
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE &&
        zip_file_set_encryption(archive, at, stat.encryption_method, nullptr) != 0)
      return false;
  } else if (zip_set_file_compression(archive, at, as_mimetype ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                      as_mimetype ? 0 : kDeflateLevel) != 0) {
    return false;
  }
  return zip_file_set_dostime(archive, at, kDosTime, kDosDate, 0) == 0;
}

// The entry count the last end-of-central-directory record declares (the
// ZIP64 record's when a locator points to one), or -1 without a record.
// libzip builds its whole directory when it opens an archive, so a count
// over the limit is refused before that.
std::int64_t declared_entry_count(const QByteArray& bytes) {
  constexpr qsizetype kEndRecordSize = 22;
  constexpr qsizetype kLocatorSize = 20;
  constexpr qsizetype kZip64RecordSize = 56;
  if (bytes.size() < kEndRecordSize) return -1;
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  const qsizetype end = bytes.lastIndexOf("PK\x05\x06", bytes.size() - kEndRecordSize);
  if (end < 0 || end < bytes.size() - kEndRecordSize - 0xFFFF) return -1;
  auto count = static_cast<std::int64_t>(qFromLittleEndian<quint16>(data + end + 10));
  const qsizetype locator = end - kLocatorSize;
  if (locator >= 0 && qFromLittleEndian<quint32>(data + locator) == 0x07064b50) {
    const auto record = qFromLittleEndian<quint64>(data + locator + 8);
    if (bytes.size() >= kZip64RecordSize && record <= quint64(bytes.size() - kZip64RecordSize) &&
        qFromLittleEndian<quint32>(data + record) == 0x06064b50)
      count = static_cast<std::int64_t>(std::min<quint64>(qFromLittleEndian<quint64>(data + record + 32), INT64_MAX));
  }
  return count;
}

}  // namespace

ZipReader::ZipReader(const QByteArray& bytes) {
  if (declared_entry_count(bytes) > static_cast<std::int64_t>(kZipMaxEntries)) {
    over_cap_ = true;
    return;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  if (source) {
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive_) zip_source_free(source);
  }
  zip_error_fini(&error);
  if (!archive_) return;

  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > kZipMaxEntries) {
    over_cap_ = count >= 0;
    zip_discard(archive_);
    archive_ = nullptr;
    return;
  }
  files_.reserve(static_cast<std::size_t>(count));
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    zip_stat_t stat;
    if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &stat) != 0) continue;
    if (!(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) continue;
    const QString name = QString::fromUtf8(stat.name);
    if (name.isEmpty() || name.endsWith(u'/')) continue;
    by_name_.insert(name, files_.size());
    files_.push_back({name, index, stat.size});
  }
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

const ZipFile* ZipReader::find(const QString& name) const {
  const auto it = by_name_.constFind(name);
  return it == by_name_.cend() ? nullptr : &files_[*it];
}

bool ZipReader::fits(const std::vector<const ZipFile*>& files) const {
  std::uint64_t total = spent_;
  for (const ZipFile* file : files) {
    if (file->declared_size > kZipMaxEntryBytes) return false;
    total += file->declared_size;  // at most 65,536 x 256 MiB: no overflow
    if (total > kZipMaxTotalBytes) return false;
  }
  return true;
}

ZipRead ZipReader::read(const ZipFile& file) {
  if (!archive_) return {};
  if (!fits({&file})) return {ZipReadStatus::OverCap, {}};

  const std::unique_ptr<zip_file_t, FileCloser> stream(zip_fopen_index(archive_, file.index, 0));
  if (!stream) return {};
  QByteArray data(static_cast<qsizetype>(file.declared_size), Qt::Uninitialized);
  std::uint64_t got = 0;
  while (got < file.declared_size) {
    const zip_int64_t n = zip_fread(stream.get(), data.data() + got, file.declared_size - got);
    if (n <= 0) return {};
    got += static_cast<std::uint64_t>(n);
  }
  // The end must come now: libzip checks the CRC there, and one byte more
  // means the entry inflates past what it declared.
  char probe;
  if (zip_fread(stream.get(), &probe, 1) != 0) return {};
  spent_ += got;
  return {ZipReadStatus::Ok, std::move(data)};
}

std::vector<ZipEntry> zip_read_all(const QByteArray& zip) {
  ZipReader reader(zip);
  std::vector<const ZipFile*> files;
  files.reserve(reader.files().size());
  for (const ZipFile& file : reader.files()) files.push_back(&file);
  if (!reader.fits(files)) return {};

  std::vector<ZipEntry> entries;
  for (const ZipFile* file : files) {
    ZipRead read = reader.read(*file);
    if (read.status == ZipReadStatus::Ok) entries.push_back({file->name, std::move(read.data), std::nullopt});
  }
  return entries;
}

std::vector<ZipEntry> zip_take_apart(ZipReader& reader) {
  std::vector<const ZipFile*> files;
  files.reserve(reader.files().size());
  for (const ZipFile& file : reader.files()) {
    if (reader.find(file.name) == &file) files.push_back(&file);
  }
  if (files.empty() || !reader.fits(files)) return {};

  std::vector<ZipEntry> entries;
  entries.reserve(files.size());
  for (const ZipFile* file : files) {
    ZipRead read = reader.read(*file);
    switch (read.status) {
      case ZipReadStatus::Ok:
        entries.push_back({file->name, std::move(read.data), std::nullopt});
        break;
      case ZipReadStatus::Absent:
        entries.push_back({file->name, {}, file->index});
        break;
      case ZipReadStatus::OverCap:
        return {};
    }
  }
  return entries;
}

QByteArray zip_write(const std::vector<ZipEntry>& entries, const ZipReader* source) {
  zip_t* const from = source ? source->archive_ : nullptr;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = sink ? zip_open_from_source(sink, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (sink) zip_source_free(sink);
    return {};
  }
  // The archive releases the sink when it closes; the bytes are read after.
  zip_source_keep(sink);

  const auto mimetype = std::find_if(entries.cbegin(), entries.cend(),
                                     [](const ZipEntry& entry) { return entry.name == QLatin1String(kMimetypeName); });
  bool added = mimetype == entries.cend() || add_entry(archive, *mimetype, from, true);
  for (auto it = entries.cbegin(); added && it != entries.cend(); ++it) {
    if (it->name != QLatin1String(kMimetypeName)) added = add_entry(archive, *it, from, false);
  }
  std::optional<QByteArray> bytes;
  if (added && zip_close(archive) == 0) {
    bytes = sink_bytes(sink);
  } else {
    zip_discard(archive);
  }
  zip_source_free(sink);
  return bytes.value_or(QByteArray());
}

}  // namespace richtext
