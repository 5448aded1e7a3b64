// SHA-256 fed piece by piece, through the C library the build links for
// signatures: its digest uses the processor's SHA instructions where there
// are any, several times faster than Qt's portable one on a large update.
//
//   Sha256 hash;
//   hash.add(chunk);            // as the bytes arrive
//   if (hash.hex() == expected) ...
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace kiv_app::updates {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Starts over.
  void reset();
  void add(const QByteArray& bytes);
  // Adds everything `device` gives until its end; false on a read error.
  bool add(QIODevice& device);
  // The digest of what was added, 64 lower-case hexadecimal digits. Adding
  // more afterwards needs a reset first.
  QString hex();

 private:
  struct Context;
  std::unique_ptr<Context> context;
};

}  // namespace kiv_app::updates
