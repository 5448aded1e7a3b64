/*
 * Decides whether a detached Ed25519 signature belongs to an archive's bytes. release_key decodes
 * the pinned text through parse_release_key; check_signature reads the signature file and passes
 * its content to ed25519_verifies. An OpenSSL step that fails there counts as not verified, so it
 * comes out as Mismatch, not as a separate error.
 */
#include "app/updates/ReleaseSignature.h"

#include "app/updates/UpdateBuildSettings.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace kiv_app::updates {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool ed25519_verifies(const ReleaseKey& key, const QByteArray& signature, std::string_view bytes) {
  const std::unique_ptr<EVP_PKEY, KeyFree> public_key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (!public_key || !context) return false;
  // The digest argument stays null because Ed25519 does its own hashing. It also works only in one
  // call, so all the bytes must be in memory at once.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, public_key.get()) != 1) {
    return false;
  }
  // Compared with 1 because an error can be negative, which would convert to true.
  return EVP_DigestVerify(context.get(),
                          reinterpret_cast<const unsigned char*>(signature.constData()),
                          std::size_t(signature.size()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
}

}  // namespace

std::optional<ReleaseKey> parse_release_key(std::string_view hex) {
  ReleaseKey key{};
  // The length test keeps the reads below in range: the last round, i = 31, takes digits 62 and
  // 63.
  if (hex.size() != key.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = hex_value(hex[2 * i]);
    const int low = hex_value(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "a7" gives 10 and 7, so 160 + 7 = 167.
    key[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return key;
}

std::optional<ReleaseKey> release_key() {
  return parse_release_key(update_build_settings().release_key);
}

QString signature_path_for(const QString& archive) { return archive + QStringLiteral(".sig"); }

SignatureCheck check_signature(std::string_view bytes, const QString& signature_path,
                               const ReleaseKey& key) {
  QFile file(signature_path);
  // Any reason for not opening the file, missing permission included, gives Unsigned.
  if (!file.open(QIODevice::ReadOnly)) return SignatureCheck::Unsigned;
  // One byte more than a signature tells a longer file from a complete one.
  const QByteArray signature = file.read(qint64(kSignatureSize) + 1);
  if (signature.size() != qsizetype(kSignatureSize)) return SignatureCheck::Unsigned;
  return ed25519_verifies(key, signature, bytes) ? SignatureCheck::Valid : SignatureCheck::Mismatch;
}

}  // namespace kiv_app::updates
