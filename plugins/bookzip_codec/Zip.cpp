#include "Zip.h"

#include <zip.h>

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace richtext {
namespace {

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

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
    if (read.status == ZipReadStatus::Ok) entries.push_back({file->name, std::move(read.data)});
  }
  return entries;
}

}  // namespace richtext
