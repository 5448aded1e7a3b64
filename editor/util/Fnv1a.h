// FNV-1a 64-bit hashing, the one implementation every format and cache uses.
//
//   uint64_t key = editor::fnv1a64(path_bytes);                 // editor basis
//   uint64_t fp  = editor::fnv1a64(text, editor::kFnvPublishedBasis);
//
// Two offset bases are in use and neither may change, because stored files
// carry hashes made with them: the editor's own 19-digit basis (line-index
// sidecars, recovery records) and the published 20-digit one (root-rules
// fingerprints, file-table file names).
#pragma once

#include <cstdint>
#include <string_view>

namespace editor {

inline constexpr std::uint64_t kFnvEditorBasis = 1469598103934665603ull;
inline constexpr std::uint64_t kFnvPublishedBasis = 14695981039346656037ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Folds `bytes` into `state`; pass a previous result as `state` to hash a
// message given in pieces.
constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t state = kFnvEditorBasis) {
  for (unsigned char byte : bytes) {
    state ^= byte;
    state *= kFnvPrime;
  }
  return state;
}

}  // namespace editor
