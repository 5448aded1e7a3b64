// The base-protocol framing of the language-server connection: every
// message on the child's standard input and output is a header block ending
// in CR LF CR LF that announces the body's byte count, then the body.
//
//   process.write(lsp::frame(body));
//   reader.append(process.readAllStandardOutput());
//   while (std::optional<QByteArray> body = reader.next()) handle(*body);
//
// Neither locks; a reader belongs to one thread.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace lsp {

// Frames larger than this are skipped unread: no diagnostics notification
// comes near it, and keeping one would let a broken server fill memory.
inline constexpr std::uint64_t kMaxFrameBytes = 64ull * 1024 * 1024;

// "Content-Length: N" CR LF CR LF, then the body; no other header field.
QByteArray frame(QByteArrayView body);

// Reassembles bodies from the output stream, however it is split.
class FrameReader {
 public:
  // Appends received bytes at the end.
  void append(QByteArrayView bytes);

  // The next complete body, removed from the front with its header; none
  // while it has not fully arrived. A header block without a usable
  // Content-Length (missing, no digits, a sign) is dropped and reading goes
  // on after it. The body of a frame announcing more than kMaxFrameBytes is
  // counted off as it arrives and never kept.
  std::optional<QByteArray> next();

  // Bytes held and not yet consumed.
  qsizetype buffered() const { return buffer_.size(); }

 private:
  QByteArray buffer_;
  std::uint64_t skip_ = 0;  // body bytes of an oversized frame still to drop
};

}  // namespace lsp
