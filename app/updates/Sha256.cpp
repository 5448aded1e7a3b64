/*
 * Feeds one OpenSSL digest context, kept for the object's whole life, from memory or a device. The
 * constructor already calls reset, so add can follow at once; hex finishes the digest, so calling
 * it again needs a reset too.
 */
#include "app/updates/Sha256.h"

#include <QIODevice>

#include <openssl/evp.h>

namespace kiv_app::updates {

struct Sha256::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context(std::make_unique<Context>()) { reset(); }

Sha256::~Sha256() = default;

void Sha256::reset() { EVP_DigestInit_ex(context->md, EVP_sha256(), nullptr); }

void Sha256::add(const QByteArray& bytes) { EVP_DigestUpdate(context->md, bytes.constData(), size_t(bytes.size())); }

bool Sha256::add(QIODevice& device) {
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 read = device.read(buffer.data(), buffer.size());
    if (read < 0) return false;
    // No bytes can also mean none are ready yet, which counts as failure. Bytes read before a
    // failure stay in the digest.
    if (read == 0) return device.atEnd();
    EVP_DigestUpdate(context->md, buffer.constData(), size_t(read));
  }
}

QString Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context->md, digest, &size);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex());
}

}  // namespace kiv_app::updates
