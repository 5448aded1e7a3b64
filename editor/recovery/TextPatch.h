// Text patches: how one byte string became another, as hunks that carry the
// bytes they removed and inserted with a little context on both sides.
//
//   auto hunks = editor::patch::diff(saved, current, 64);
//   std::string blob = editor::patch::encode(hunks);      // KPH1
//   ...after a crash...
//   auto decoded = editor::patch::decode(blob);
//   if (decoded && editor::patch::fits_at(on_disk, *decoded)) { ...apply at own offsets... }
//   else { auto place = editor::patch::locate(on_disk, *decoded); ... }
//
// Recovery records store these blobs; the RTF plug-in's recovery channel uses
// the same encoding and placement rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor::patch {

// One change. A patch is a vector of hunks in ascending `offset` order whose
// removed ranges do not overlap.
struct Hunk {
  std::uint64_t offset = 0;  // where `removed` starts in the base text
  std::string before;        // base bytes ending at `offset` (up to the context length)
  std::string removed;       // base bytes the edit removed
  std::string inserted;      // bytes the edit inserted
  std::string after;         // base bytes following `removed` (up to the context length)

  friend bool operator==(const Hunk&, const Hunk&) = default;
};

// Where `locate` placed each hunk. `positions` (the start of each hunk's
// removed text) is filled only when `failed` is 0.
struct Placement {
  std::vector<std::uint64_t> positions;
  std::uint64_t failed = 0;
};

inline constexpr char kMagic[4] = {'K', 'P', 'H', '1'};
inline constexpr std::size_t kHeaderBytes = 8;
inline constexpr std::size_t kMinHunkRecordBytes = 24;

// No hunk when the texts are equal, otherwise exactly one covering the span
// between their common prefix and common suffix.
std::vector<Hunk> diff(std::string_view base, std::string_view changed, std::size_t context);

// The KPH1 blob. Throws std::length_error for more than 2^32-1 hunks or a
// field longer than 4 GiB; nothing else throws.
std::string encode(const std::vector<Hunk>& hunks);

// The hunks of a KPH1 blob; empty for any malformed blob. The hunk count is
// checked against the blob's size before anything is allocated.
std::optional<std::vector<Hunk>> decode(std::string_view blob);

// True when every hunk's context and removed bytes stand at its own offset.
bool fits_at(std::string_view text, const std::vector<Hunk>& hunks);

// Finds each hunk by its context near where the drift of earlier hunks puts
// it; ties go to the earlier place.
Placement locate(std::string_view text, const std::vector<Hunk>& hunks);

// The text with each hunk applied at `positions[i]`. Removed bytes are skipped,
// not compared: the positions must come from `fits_at` (the hunks' offsets) or
// `locate`. Positions past the text are clipped to its end.
std::string apply(std::string_view text, const std::vector<Hunk>& hunks,
                  const std::vector<std::uint64_t>& positions);

}  // namespace editor::patch
