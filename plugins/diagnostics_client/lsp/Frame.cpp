/*
 * Writes and reads messages prefixed with their length. The reader collects bytes in one buffer;
 * next first drops what remains of an oversized body, then finds a header, reads the length and
 * cuts the body out. While a body is incomplete its header stays in the buffer and is parsed again
 * on the next call.
 */
#include "lsp/Frame.h"

#include <charconv>

namespace lsp {
namespace {

constexpr QByteArrayView kHeaderEnd = "\r\n\r\n";
constexpr QByteArrayView kLengthField = "Content-Length:";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The decimal number after the field name: leading white space skipped,
// digits up to the first non-digit. None for a sign, no digit or a number
// past 64 bits.
std::optional<std::uint64_t> parse_length(QByteArrayView header, qsizetype at) {
  const char* cursor = header.data() + at;
  const char* end = header.data() + header.size();
  while (cursor < end && is_space(*cursor)) ++cursor;
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(cursor, end, value);
  // from_chars reports a missing digit or an overflow as an error and takes no sign for an
  // unsigned value; "42x" gives 42.
  if (error != std::errc() || stop == cursor) return std::nullopt;
  return value;
}

}  // namespace

QByteArray frame(QByteArrayView body) {
  // The size counts bytes, not characters: a body of "{}" announces 2.
  QByteArray out = "Content-Length: " + QByteArray::number(body.size()) + kHeaderEnd.toByteArray();
  out.append(body);
  return out;
}

void FrameReader::append(QByteArrayView bytes) { buffer_.append(bytes); }

std::optional<QByteArray> FrameReader::next() {
  for (;;) {
    if (skip_ > 0) {
      // With 100 bytes to skip and 30 buffered, 30 are dropped, 70 remain and the caller gets none
      // for now.
      const auto dropped = static_cast<qsizetype>(std::min<std::uint64_t>(skip_, buffer_.size()));
      buffer_.remove(0, dropped);
      skip_ -= static_cast<std::uint64_t>(dropped);
      if (skip_ > 0) return std::nullopt;
    }
    const qsizetype header_end = buffer_.indexOf(kHeaderEnd);
    if (header_end < 0) return std::nullopt;
    const qsizetype body_start = header_end + kHeaderEnd.size();
    // A view into the buffer, so it must be read before anything is removed; the parsed length is
    // a plain number and outlasts the removal.
    const QByteArrayView header = QByteArrayView(buffer_).first(header_end);
    const qsizetype field = header.indexOf(kLengthField);
    const std::optional<std::uint64_t> length =
        field < 0 ? std::nullopt : parse_length(header, field + kLengthField.size());
    if (!length) {
      buffer_.remove(0, body_start);
      continue;
    }
    // Tested before the cast to qsizetype below, which therefore cannot overflow. A body of
    // exactly the limit is still kept.
    if (*length > kMaxFrameBytes) {
      buffer_.remove(0, body_start);
      skip_ = *length;
      continue;
    }
    const auto body_size = static_cast<qsizetype>(*length);
    if (buffer_.size() - body_start < body_size) return std::nullopt;
    QByteArray body = buffer_.mid(body_start, body_size);
    buffer_.remove(0, body_start + body_size);
    return body;
  }
}

}  // namespace lsp
