/*
 * Turns the difference between two byte strings into hunks, stores them as a little-endian blob,
 * and puts them back onto a text that may have changed since. `diff` builds the hunks, `encode`
 * and `decode` carry them through storage, `fits_at` or `locate` settles where they go, and
 * `apply` writes the new text. Both placement passes walk the hunks in order with a lower bound,
 * `next`, that moves past the removed bytes of each accepted hunk, so accepted places strictly
 * ascend. `apply` relies on that order.
 */
#include "editor/recovery/TextPatch.h"

#include "editor/util/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace editor::patch {
namespace {

constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

void put_field(std::string& out, const std::string& field) {
  // The size must be checked before the cast: a truncated length would make `decode` misread
  // everything after this field.
  if (field.size() > kMaxU32) throw std::length_error("editor::patch::encode: string longer than 4 GiB");
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(field.size()));
  out.append(field);
}

// Hunk offsets read from a blob can be any 64-bit value; a wrapped sum would send the search in
// `locate` to the start of the text instead of its end.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// First start >= `from` where `needle` occurs; an empty needle occurs at `from`.
std::optional<std::uint64_t> find_forward(std::string_view text, std::string_view needle, std::uint64_t from) {
  if (from > text.size()) return std::nullopt;
  const auto found = text.find(needle, from);
  if (found == std::string_view::npos) return std::nullopt;
  return found;
}

// Last start in [low, high] where `needle` occurs.
std::optional<std::uint64_t> find_backward(std::string_view text, std::string_view needle, std::uint64_t low,
                                           std::uint64_t high) {
  // Tested first because the subtraction below is unsigned and would wrap for a needle longer than
  // the text.
  if (needle.size() > text.size()) return std::nullopt;
  high = std::min<std::uint64_t>(high, text.size() - needle.size());
  if (high < low) return std::nullopt;
  const auto found = text.rfind(needle, high);
  // `rfind` scans down to 0, so its hit can lie below `low`; being the last one up to `high`, it
  // proves the range holds none.
  if (found == std::string_view::npos || found < low) return std::nullopt;
  return found;
}

}  // namespace

std::vector<Hunk> diff(std::string_view base, std::string_view changed, std::size_t context) {
  if (base == changed) return {};
  const std::size_t shorter = std::min(base.size(), changed.size());
  std::size_t prefix = 0;
  while (prefix < shorter && base[prefix] == changed[prefix]) ++prefix;
  std::size_t suffix = 0;
  if (prefix < shorter) {
    // Suffix bytes may not reuse prefix bytes. For "aab" to "ab" the prefix is 1 and the limit 1,
    // so the suffix stops at "b" and the hunk removes one "a" at offset 1. Without the limit the
    // suffix would grow to 2 and the length of `inserted` would wrap below zero.
    const std::size_t limit = shorter - prefix;
    while (suffix < limit && base[base.size() - 1 - suffix] == changed[changed.size() - 1 - suffix]) ++suffix;
  }
  Hunk hunk;
  hunk.offset = prefix;
  const std::size_t before = std::min(context, prefix);
  hunk.before.assign(base.substr(prefix - before, before));
  hunk.removed.assign(base.substr(prefix, base.size() - suffix - prefix));
  hunk.inserted.assign(changed.substr(prefix, changed.size() - suffix - prefix));
  hunk.after.assign(base.substr(base.size() - suffix, std::min(context, suffix)));
  return {std::move(hunk)};
}

std::string encode(const std::vector<Hunk>& hunks) {
  if (hunks.size() > kMaxU32) throw std::length_error("editor::patch::encode: more than 2^32-1 hunks");
  std::string out(kMagic, sizeof kMagic);
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(hunks.size()));
  for (const Hunk& hunk : hunks) {
    // The field order here is the format: `decode` reads the same five fields in the same order.
    append_le<std::uint64_t>(out, hunk.offset);
    put_field(out, hunk.before);
    put_field(out, hunk.removed);
    put_field(out, hunk.inserted);
    put_field(out, hunk.after);
  }
  return out;
}

std::optional<std::vector<Hunk>> decode(std::string_view blob) {
  if (blob.size() < kHeaderBytes || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  LeCursor reader(blob, sizeof kMagic);
  std::uint32_t count = 0;
  reader.read(count);
  // A record takes at least 24 bytes: an 8-byte offset and four 4-byte lengths. A 56-byte blob has
  // room for (56 - 8) / 24 = 2 records, so a count of 3 is refused here.
  if (count > (blob.size() - kHeaderBytes) / kMinHunkRecordBytes) return std::nullopt;
  std::vector<Hunk> hunks(count);
  for (Hunk& hunk : hunks) {
    if (!reader.read(hunk.offset) || !reader.prefixed<std::uint32_t>(hunk.before) ||
        !reader.prefixed<std::uint32_t>(hunk.removed) || !reader.prefixed<std::uint32_t>(hunk.inserted) ||
        !reader.prefixed<std::uint32_t>(hunk.after)) {
      return std::nullopt;
    }
  }
  // Bytes left over after the last hunk make the whole blob malformed.
  if (!reader.at_end()) return std::nullopt;
  return hunks;
}

bool fits_at(std::string_view text, const std::vector<Hunk>& hunks) {
  std::uint64_t next = 0;
  for (const Hunk& hunk : hunks) {
    const std::uint64_t offset = hunk.offset;
    // These tests come first so that the unsigned subtractions below cannot wrap.
    if (offset < next || offset > text.size() || hunk.before.size() > offset) return false;
    if (text.size() - offset < std::uint64_t(hunk.removed.size()) + hunk.after.size()) return false;
    if (text.substr(offset - hunk.before.size(), hunk.before.size()) != hunk.before) return false;
    if (text.substr(offset, hunk.removed.size()) != hunk.removed) return false;
    if (text.substr(offset + hunk.removed.size(), hunk.after.size()) != hunk.after) return false;
    // A pure insertion still advances by one, so a second hunk at the same offset is refused.
    next = offset + std::max<std::uint64_t>(1, hunk.removed.size());
  }
  return true;
}

// Searches for each hunk's context and removed bytes as one needle, starting where the last placed
// hunk's shift suggests. If a hunk with offset 100 landed at 110, one with offset 150 is expected
// at 160. A hunk that fails leaves that shift and `next` as they were, and later hunks are still
// tried, so `failed` counts each miss.
Placement locate(std::string_view text, const std::vector<Hunk>& hunks) {
  const std::uint64_t length = text.size();
  Placement result;
  std::vector<std::uint64_t> positions;
  positions.reserve(hunks.size());
  std::uint64_t next = 0;
  bool placed_any = false;
  std::uint64_t last_offset = 0;    // own offset of the last placed hunk
  std::uint64_t last_position = 0;  // where it was placed
  std::string needle;
  for (const Hunk& hunk : hunks) {
    std::uint64_t expected = hunk.offset;
    if (placed_any) {
      expected = hunk.offset >= last_offset ? saturating_add(last_position, hunk.offset - last_offset) : last_position;
    }
    needle.clear();
    needle.append(hunk.before).append(hunk.removed).append(hunk.after);
    const std::uint64_t before = hunk.before.size();
    // The bound applies to the removed bytes, not the context: with `next` 20 and 5 bytes of
    // context the needle may start at 15.
    const std::uint64_t lower = next > before ? next - before : 0;
    // Happens after an insertion placed at the very end, where `next` is one past the text and a
    // hunk without leading context has nowhere to go.
    if (length < lower) {
      ++result.failed;
      continue;
    }
    const std::uint64_t start = expected > before ? expected - before : 0;
    const std::uint64_t anchor = std::min(start, length);
    const auto forward = find_forward(text, needle, start < lower ? lower : anchor);
    std::optional<std::uint64_t> backward;
    // When the expected start lies below the bound, nothing before it is allowed, so only the
    // forward search runs.
    if (start >= lower) backward = find_backward(text, needle, lower, anchor);
    std::optional<std::uint64_t> chosen;
    if (forward && backward) {
      // The strict comparison gives ties to the backward hit. With the anchor at 40 and hits at 43
      // and 38, the distances are 3 and 2, so 38 wins.
      chosen = (*forward - anchor) < (anchor - *backward) ? forward : backward;
    } else {
      chosen = forward ? forward : backward;
    }
    if (!chosen) {
      ++result.failed;
      continue;
    }
    const std::uint64_t position = *chosen + before;
    positions.push_back(position);
    next = position + std::max<std::uint64_t>(1, hunk.removed.size());
    placed_any = true;
    last_offset = hunk.offset;
    last_position = position;
  }
  if (result.failed == 0) result.positions = std::move(positions);
  return result;
}

std::string apply(std::string_view text, const std::vector<Hunk>& hunks,
                  const std::vector<std::uint64_t>& positions) {
  const std::uint64_t length = text.size();
  std::string out;
  out.reserve(text.size());
  std::uint64_t copied = 0;
  const std::size_t count = std::min(hunks.size(), positions.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t position = std::min(positions[i], length);
    if (position > copied) out.append(text.substr(copied, position - copied));
    out.append(hunks[i].inserted);
    // `copied` counts the bytes of `text` already dealt with, kept or removed. A hunk at 10 that
    // removes 3 bytes copies up to 10, adds its insertion and moves on to 13. The outer max stops
    // it from going back, so no byte is copied twice.
    copied = std::max(copied, std::min(length, position + hunks[i].removed.size()));
  }
  if (copied < length) out.append(text.substr(copied));
  return out;
}

}  // namespace editor::patch
