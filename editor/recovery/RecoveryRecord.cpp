/*
 * Turns a recovery record into checksummed bytes and back, and fingerprints the file a record is
 * based on. Writing encodes the record in memory and then commits it through the atomic writer;
 * reading maps the file and parses it field by field. The encoder and the parser must keep the
 * same field order and widths, and a change to either calls for a new version number.
 */
#include "editor/recovery/RecoveryRecord.h"

#include <cstring>
#include <system_error>

#include "editor/io/AtomicFileWriter.h"
#include "editor/io/MappedFile.h"
#include "editor/text/MappingFaultGuard.h"
#include "editor/util/Fnv1a.h"
#include "editor/util/LittleEndian.h"
#include "editor/util/UnixTime.h"

namespace editor::recovery {
namespace {

constexpr char kMagic[8] = {'K', 'I', 'V', 'R', 'E', 'C', '\0', '\0'};

// The length comes first, so a string may hold any bytes, zeros included: "text" takes 12 bytes, 8
// for the length and 4 for the characters.
void put_string(std::string& out, const std::string& text) {
  append_le<std::uint64_t>(out, text.size());
  out.append(text);
}

std::string encode(const Record& record) {
  std::string out(kMagic, sizeof kMagic);
  append_le<std::uint32_t>(out, kRecordVersion);
  put_string(out, record.kind);
  out.push_back(record.base ? 1 : 0);
  if (record.base) {
    append_le<std::uint64_t>(out, record.base->size);
    append_le<std::uint64_t>(out, record.base->mtime_ms);
    append_le<std::uint64_t>(out, record.base->hash);
  }
  put_string(out, record.path);
  put_string(out, record.display_name);
  put_string(out, record.encoding);
  out.push_back(static_cast<char>(record.eol));
  put_string(out, record.patch);
  // The argument is hashed before anything is appended, so the checksum covers everything up to
  // itself, magic and version included.
  append_le<std::uint64_t>(out, fnv1a64(out));
  return out;
}

ReadResult status_only(ReadStatus status) { return ReadResult{status, Record{}}; }

// Checks run from the header inwards, so the status names the first problem met. The version is
// judged before the checksum, because another version may lay out its fields differently.
ReadResult parse(std::string_view bytes) {
  if (bytes.size() < sizeof kMagic) {
    // A file of just "KIV" matches the start of the magic and counts as truncated, while "ABC" is
    // a bad header. An empty file is truncated too, and is tested first to keep a possibly null
    // pointer out of `memcmp`.
    const bool magic_start = bytes.empty() || std::memcmp(bytes.data(), kMagic, bytes.size()) == 0;
    return status_only(magic_start ? ReadStatus::Truncated : ReadStatus::BadHeader);
  }
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return status_only(ReadStatus::BadHeader);
  if (bytes.size() < sizeof kMagic + 4) return status_only(ReadStatus::Truncated);
  const auto version = load_le<std::uint32_t>(bytes.data() + sizeof kMagic);
  if (version == 0) return status_only(ReadStatus::BadHeader);
  if (version != kRecordVersion) return status_only(ReadStatus::UnsupportedVersion);

  LeCursor cursor(bytes, sizeof kMagic + 4);
  Record record;
  std::uint8_t flag = 0;
  if (!cursor.prefixed<std::uint64_t>(record.kind) || !cursor.read(flag)) return status_only(ReadStatus::Truncated);
  if (flag > 1) return status_only(ReadStatus::Corrupt);
  if (flag == 1) {
    Fingerprint base;
    if (!cursor.read(base.size) || !cursor.read(base.mtime_ms) || !cursor.read(base.hash)) {
      return status_only(ReadStatus::Truncated);
    }
    record.base = base;
  }
  if (!cursor.prefixed<std::uint64_t>(record.path) || !cursor.prefixed<std::uint64_t>(record.display_name) || !cursor.prefixed<std::uint64_t>(record.encoding) ||
      !cursor.read(record.eol) || !cursor.prefixed<std::uint64_t>(record.patch)) {
    return status_only(ReadStatus::Truncated);
  }
  // Taken before the checksum is read, since reading moves the cursor past it.
  const std::size_t checksum_at = cursor.position();
  std::uint64_t checksum = 0;
  if (!cursor.read(checksum)) return status_only(ReadStatus::Truncated);
  if (!cursor.at_end() || fnv1a64(bytes.substr(0, checksum_at)) != checksum) {
    return status_only(ReadStatus::Corrupt);
  }
  return ReadResult{ReadStatus::Ok, std::move(record)};
}

}  // namespace

bool write(const std::filesystem::path& target, const Record& record) {
  // Encoding can throw when memory runs out; callers see that as an ordinary failed write.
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
    // Tested before `error`, which may also be set when the file is missing.
    if (status.type() == std::filesystem::file_type::not_found) return status_only(ReadStatus::NotFound);
    if (error || status.type() != std::filesystem::file_type::regular) return status_only(ReadStatus::Unreadable);
    const auto mapped = MappedFile::open(path);
    if (!mapped) return status_only(ReadStatus::Unreadable);
    // The parsed record owns its strings, so it outlives the mapping, which ends on return.
    return parse(mapped->view());
  } catch (...) {
    return status_only(ReadStatus::Unreadable);
  }
}

std::optional<Fingerprint> fingerprint_of(const std::filesystem::path& path) {
  std::error_code error;
  // Read before the content, so a write that lands during hashing leaves the older time in the
  // fingerprint rather than pairing the new time with partly old content.
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  const auto mapped = MappedFile::open(path);
  if (!mapped) return std::nullopt;
  const std::int64_t ns = to_unix_ns(time);
  // A file cut short while it is hashed must not kill the process; its
  // missing pages read as zeros, and the fingerprint is then of no state
  // the file ever had.
  MappingFaultGuard guard;
  // An empty file has no bytes to guard.
  if (mapped->size() > 0) guard = MappingFaultGuard(mapped->view().data(), mapped->size());
  const std::uint64_t hash = fnv1a64(mapped->view());
  guard.release();
  if (guard.damaged()) return std::nullopt;
  // The division drops the part below a millisecond: 1,234,567,890 ns becomes 1234 ms.
  return Fingerprint{mapped->size(), static_cast<std::uint64_t>(ns / 1'000'000), hash};
}

}  // namespace editor::recovery
