// The set of distinct trigrams of one text, in order of first occurrence.
//
//   editor::cidx::TrigramCollector collector;
//   const std::vector<std::uint32_t>& grams = collector.collect(text);
//
//   collector.begin();
//   for (std::string_view part : parts) collector.feed(part);
//   const std::vector<std::uint32_t>& grams = collector.end();
//
// A trigram is three consecutive bytes b0 b1 b2 of the text after a small case
// fold (ASCII, Latin-1, Cyrillic and Greek capitals), packed as
// b0 * 65536 + b1 * 256 + b2. The index builder reduces every file with a
// collector and the query side reduces the query with one, so both fold alike.
// The fold never changes the length of a UTF-8 sequence, hence never the
// length of the byte stream.
//
// A collector belongs to one thread. Its 2 MiB seen set is allocated once, so a
// worker keeps one collector for its whole life and reuses it file after file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace editor::cidx {

// Number of possible trigram values (24 bits); also the most distinct trigrams
// a segment can hold.
inline constexpr std::uint32_t kTrigramValueCount = 0x1000000;

class TrigramCollector {
 public:
  TrigramCollector();

  // Starts a file: the output is emptied (its capacity kept), nothing pending.
  void begin();
  // Folds and pushes `bytes`. May be called any number of times per file; the
  // cut between calls may fall anywhere, also inside a UTF-8 sequence, and the
  // result is the same as one call with the whole text.
  void feed(std::string_view bytes);
  // Pushes a still open sequence unfolded, leaves the seen set all clear and
  // returns the file's trigrams. The reference is valid until the next
  // `begin` or `collect`. Calling `end` twice in a row is harmless.
  const std::vector<std::uint32_t>& end();
  // `begin`, `feed(bytes)`, `end`.
  const std::vector<std::uint32_t>& collect(std::string_view bytes);

  // Pushes one byte as it is (no fold).
  void push(std::uint8_t byte) {
    window_ = ((window_ << 8) | byte) & (kTrigramValueCount - 1);
    if (count_ < 2) {
      ++count_;
      return;
    }
    std::uint64_t& word = seen_[window_ >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (window_ & 63);
    if ((word & bit) == 0) {
      word |= bit;
      output_.push_back(window_);
    }
  }
  // Pushes the bytes of the open sequence unfolded and closes it.
  void flush_pending();

 private:
  void complete_pending();
  // Pushes the ASCII bytes from `at` on (none open a sequence, so only the
  // ASCII fold applies); returns the first byte that is not ASCII, or `end`.
  const std::uint8_t* push_ascii_run(const std::uint8_t* at, const std::uint8_t* end);

  // Bit t is set while trigram t has been emitted for the current file; all
  // bits are clear between files (`end` clears exactly the words it touched).
  std::vector<std::uint64_t> seen_;
  std::vector<std::uint32_t> output_;
  // The last three bytes pushed, b0 in bits 16..23, b2 in bits 0..7.
  std::uint32_t window_ = 0;
  // Bytes pushed since `begin`, saturating at 2.
  std::uint32_t count_ = 0;
  // An open UTF-8 sequence: its lead byte and the continuation bytes seen so
  // far. pending_length_ is 0 when no sequence is open, else below
  // expected_length_ (2, 3 or 4).
  std::uint8_t pending_[4] = {0, 0, 0, 0};
  std::uint32_t pending_length_ = 0;
  std::uint32_t expected_length_ = 0;
};

}  // namespace editor::cidx
