// The release key and the detached signature every update archive carries.
// The build pins the key (UpdateBuildSettings.h); the release process signs
// the whole archive with its private half and publishes the 64 signature
// bytes beside it as <archive>.sig. Nothing is unpacked from an archive whose
// signature does not verify.
//
//   const auto key = release_key();
//   if (!key) return refuse();  // this build cannot update itself
//   const QString sig = signature_path_for(archive);
//   if (check_signature(mapped.view(), sig, *key) != SignatureCheck::Valid) refuse();
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv_app::updates {

// An Ed25519 public key.
using ReleaseKey = std::array<std::uint8_t, 32>;

// The size of an Ed25519 signature, the whole content of a .sig file.
inline constexpr std::size_t kSignatureSize = 64;

// The key spelt as 64 hexadecimal digits (either case); nothing for any
// other text.
std::optional<ReleaseKey> parse_release_key(std::string_view hex);

// This build's release key; nothing when the build pins none (or a
// malformed one).
std::optional<ReleaseKey> release_key();

// Where the signature of `archive` is: the archive's path + ".sig".
QString signature_path_for(const QString& archive);

enum class SignatureCheck {
  Valid,     // the signature verifies against the key
  Unsigned,  // no signature file, or one that is not exactly 64 bytes
  Mismatch,  // a signature, but not one the key made over these bytes
};

// Checks the signature in the file `signature_path` over all of `bytes`.
SignatureCheck check_signature(std::string_view bytes, const QString& signature_path,
                               const ReleaseKey& key);

}  // namespace kiv_app::updates
