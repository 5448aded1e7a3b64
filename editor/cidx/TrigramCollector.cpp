#include "editor/cidx/TrigramCollector.h"

namespace editor::cidx {

namespace {

constexpr std::size_t kSeenWords = kTrigramValueCount / 64;

// The small case fold shared by index and query. Overlong forms and
// surrogates arrive here decoded arithmetically and fold like any code point.
std::uint32_t fold_code_point(std::uint32_t cp) {
  if (cp >= 0x41 && cp <= 0x5A) return cp + 0x20;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;
  return cp;
}

}  // namespace

TrigramCollector::TrigramCollector() : seen_(kSeenWords, 0) {}

void TrigramCollector::begin() {
  output_.clear();
  window_ = 0;
  count_ = 0;
  pending_length_ = 0;
}

void TrigramCollector::flush_pending() {
  for (std::uint32_t i = 0; i < pending_length_; ++i) push(pending_[i]);
  pending_length_ = 0;
}

void TrigramCollector::complete_pending() {
  const std::uint32_t length = expected_length_;
  static constexpr std::uint8_t kLeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
  static constexpr std::uint8_t kLeadMarker[5] = {0, 0, 0xC0, 0xE0, 0xF0};
  std::uint32_t cp = pending_[0] & kLeadMask[length];
  for (std::uint32_t i = 1; i < length; ++i) cp = (cp << 6) | (pending_[i] & 0x3F);
  const std::uint32_t folded = fold_code_point(cp);
  if (folded != cp) {
    // Every fold stays within the bits this length can carry, so the
    // sequence is rewritten in place with the same length.
    for (std::uint32_t i = length - 1; i > 0; --i) {
      pending_[i] = static_cast<std::uint8_t>(0x80 | ((folded >> (6 * (length - 1 - i))) & 0x3F));
    }
    pending_[0] = static_cast<std::uint8_t>(kLeadMarker[length] | (folded >> (6 * (length - 1))));
  }
  for (std::uint32_t i = 0; i < length; ++i) push(pending_[i]);
  pending_length_ = 0;
}

void TrigramCollector::feed(std::string_view bytes) {
  const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* const end = at + bytes.size();
  while (at != end) {
    if (pending_length_ == 0 && *at < 0x80) at = push_ascii_run(at, end);
    if (at == end) break;
    const std::uint8_t c = *at++;
    if (pending_length_ > 0) {
      if (c >= 0x80 && c <= 0xBF) {
        pending_[pending_length_++] = c;
        if (pending_length_ == expected_length_) complete_pending();
        continue;
      }
      flush_pending();
    }
    if (c >= 0xC0 && c <= 0xF7) {
      expected_length_ = c <= 0xDF ? 2 : (c <= 0xEF ? 3 : 4);
      pending_[0] = c;
      pending_length_ = 1;
      continue;
    }
    push(c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c);
  }
}

const std::uint8_t* TrigramCollector::push_ascii_run(const std::uint8_t* at, const std::uint8_t* end) {
  // The push step with the state in locals: most text is ASCII, and the
  // compiler cannot keep members in registers across the output's growth.
  std::uint32_t window = window_;
  std::uint32_t count = count_;
  std::uint64_t* const seen = seen_.data();
  for (; at != end && *at < 0x80; ++at) {
    const std::uint8_t c = *at >= 'A' && *at <= 'Z' ? static_cast<std::uint8_t>(*at + 32) : *at;
    window = ((window << 8) | c) & (kTrigramValueCount - 1);
    if (count < 2) {
      ++count;
      continue;
    }
    std::uint64_t& word = seen[window >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (window & 63);
    if ((word & bit) == 0) {
      word |= bit;
      output_.push_back(window);
    }
  }
  window_ = window;
  count_ = count;
  return at;
}

const std::vector<std::uint32_t>& TrigramCollector::end() {
  flush_pending();
  for (const std::uint32_t gram : output_) seen_[gram >> 6] = 0;
  return output_;
}

const std::vector<std::uint32_t>& TrigramCollector::collect(std::string_view bytes) {
  begin();
  feed(bytes);
  return end();
}

}  // namespace editor::cidx
