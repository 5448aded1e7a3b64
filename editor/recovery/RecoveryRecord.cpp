#include "editor/recovery/RecoveryRecord.h"

#include <cstring>
#include <system_error>

#include "editor/io/AtomicFileWriter.h"
#include "editor/io/MappedFile.h"
#include "editor/util/Fnv1a.h"
#include "editor/util/UnixTime.h"

namespace editor::recovery {
namespace {

constexpr char kMagic[8] = {'K', 'I', 'V', 'R', 'E', 'C', '\0', '\0'};

void put_u64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void put_string(std::string& out, const std::string& text) {
  put_u64(out, text.size());
  out.append(text);
}

std::string encode(const Record& record) {
  std::string out(kMagic, sizeof kMagic);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((kRecordVersion >> (8 * i)) & 0xff));
  put_string(out, record.kind);
  out.push_back(record.base ? 1 : 0);
  if (record.base) {
    put_u64(out, record.base->size);
    put_u64(out, record.base->mtime_ms);
    put_u64(out, record.base->hash);
  }
  put_string(out, record.path);
  put_string(out, record.display_name);
  put_string(out, record.encoding);
  out.push_back(static_cast<char>(record.eol));
  put_string(out, record.patch);
  put_u64(out, fnv1a64(out));
  return out;
}

// Reads fields in place; every read checks the bytes that remain.
class Cursor {
 public:
  explicit Cursor(std::string_view data, std::size_t pos) : data_(data), pos_(pos) {}

  bool byte(std::uint8_t& value) {
    if (pos_ >= data_.size()) return false;
    value = static_cast<std::uint8_t>(data_[pos_++]);
    return true;
  }
  bool u64(std::uint64_t& value) {
    if (data_.size() - pos_ < 8) return false;
    value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    pos_ += 8;
    return true;
  }
  bool string(std::string& value) {
    std::uint64_t length = 0;
    if (!u64(length) || data_.size() - pos_ < length) return false;
    value.assign(data_.substr(pos_, length));
    pos_ += length;
    return true;
  }
  std::size_t position() const { return pos_; }
  bool at_end() const { return pos_ == data_.size(); }

 private:
  std::string_view data_;
  std::size_t pos_;
};

ReadResult status_only(ReadStatus status) { return ReadResult{status, Record{}}; }

ReadResult parse(std::string_view bytes) {
  if (bytes.size() < sizeof kMagic) {
    const bool magic_start = bytes.empty() || std::memcmp(bytes.data(), kMagic, bytes.size()) == 0;
    return status_only(magic_start ? ReadStatus::Truncated : ReadStatus::BadHeader);
  }
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return status_only(ReadStatus::BadHeader);
  if (bytes.size() < sizeof kMagic + 4) return status_only(ReadStatus::Truncated);
  std::uint32_t version = 0;
  for (int i = 0; i < 4; ++i) version |= std::uint32_t(static_cast<unsigned char>(bytes[8 + i])) << (8 * i);
  if (version == 0) return status_only(ReadStatus::BadHeader);
  if (version != kRecordVersion) return status_only(ReadStatus::UnsupportedVersion);

  Cursor cursor(bytes, sizeof kMagic + 4);
  Record record;
  std::uint8_t flag = 0;
  if (!cursor.string(record.kind) || !cursor.byte(flag)) return status_only(ReadStatus::Truncated);
  if (flag > 1) return status_only(ReadStatus::Corrupt);
  if (flag == 1) {
    Fingerprint base;
    if (!cursor.u64(base.size) || !cursor.u64(base.mtime_ms) || !cursor.u64(base.hash)) {
      return status_only(ReadStatus::Truncated);
    }
    record.base = base;
  }
  if (!cursor.string(record.path) || !cursor.string(record.display_name) || !cursor.string(record.encoding) ||
      !cursor.byte(record.eol) || !cursor.string(record.patch)) {
    return status_only(ReadStatus::Truncated);
  }
  const std::size_t checksum_at = cursor.position();
  std::uint64_t checksum = 0;
  if (!cursor.u64(checksum)) return status_only(ReadStatus::Truncated);
  if (!cursor.at_end() || fnv1a64(bytes.substr(0, checksum_at)) != checksum) {
    return status_only(ReadStatus::Corrupt);
  }
  return ReadResult{ReadStatus::Ok, std::move(record)};
}

}  // namespace

bool write(const std::filesystem::path& target, const Record& record) {
  try {
    const std::string bytes = encode(record);
    AtomicFileWriter writer;
    if (!writer.open(target, AtomicFileWriter::Access::Private)) return false;
    if (!writer.write(bytes)) return false;
    return writer.commit();
  } catch (...) {
    return false;
  }
}

ReadResult read(const std::filesystem::path& path) {
  try {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return status_only(ReadStatus::NotFound);
    if (error || status.type() != std::filesystem::file_type::regular) return status_only(ReadStatus::Unreadable);
    const auto mapped = MappedFile::open(path);
    if (!mapped) return status_only(ReadStatus::Unreadable);
    return parse(mapped->view());
  } catch (...) {
    return status_only(ReadStatus::Unreadable);
  }
}

std::optional<Fingerprint> fingerprint_of(const std::filesystem::path& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  const auto mapped = MappedFile::open(path);
  if (!mapped) return std::nullopt;
  const std::int64_t ns = to_unix_ns(time);
  return Fingerprint{mapped->size(), static_cast<std::uint64_t>(ns / 1'000'000), fnv1a64(mapped->view())};
}

}  // namespace editor::recovery
