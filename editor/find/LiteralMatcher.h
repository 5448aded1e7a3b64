// Finds a literal pattern in a byte buffer: exact bytes, or with simple
// Unicode case folding (ASCII, Latin-1, Cyrillic and Greek capitals fold to
// their small letters). The in-document search runs it over piece-table
// chunks, TextQuery and find in files over plain strings.
//
//   LiteralMatcher matcher("needle", /*case_sensitive=*/false);
//   for (std::size_t p = matcher.find_in(text, 0); p != LiteralMatcher::npos;
//        p = matcher.find_in(text, p + 1)) { ... }
//
// Every match is exactly `size()` bytes long: a case-insensitive match pairs
// each character of the pattern with a character of the same byte length.
// Characters are read leniently: a lead byte C0-DF, E0-EF or F0-F7 followed by
// one, two or three bytes 80-BF is one character; any other byte is a
// character of its own and compares as the raw byte. The buffer side of a
// comparison never reads outside the candidate window, so a result does not
// depend on where a caller cuts its text into buffers.
//
// Immutable after construction; const members may run on many threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace editor {

// ASCII letters and digits, '_' and every byte 80-FF (each byte of a
// non-ASCII UTF-8 character counts as part of a word).
bool is_word_byte(unsigned char byte);

// True when [start, end) of `text` is a whole word: the byte before `start`
// (when there is one) and the byte at `end` (when there is one) are not word
// bytes. `start` <= `end` <= text.size().
bool is_whole_word_at(std::string_view text, std::size_t start, std::size_t end);

class LiteralMatcher {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Does not copy `pattern`: the bytes must outlive the matcher. An empty
  // pattern never matches.
  LiteralMatcher(std::string_view pattern, bool case_sensitive);

  std::size_t size() const { return pattern_.size(); }
  bool case_sensitive() const { return case_sensitive_; }

  // The smallest p >= from with p + size() <= buffer.size() where the pattern
  // matches, or npos (always for an empty pattern or one longer than the
  // buffer).
  std::size_t find_in(std::string_view buffer, std::size_t from) const;

  // Whether the `size()` bytes at `window` match the pattern.
  bool window_matches(const unsigned char* window) const;

 private:
  // The bytes a matching window can hold at one offset: `byte[0]` or
  // `byte[1]` (equal when only one byte fits).
  struct ByteChoice {
    unsigned char byte[2] = {0, 0};
    bool single() const { return byte[0] == byte[1]; }
  };

  bool folded_window_matches(const unsigned char* window) const;
  std::size_t find_one_byte(const unsigned char* data, std::size_t length, std::size_t from) const;

  std::string_view pattern_;
  bool case_sensitive_;
  // Case-insensitive and every pattern byte below 80: folding is plain ASCII
  // case folding of `pattern_.size()` bytes.
  bool ascii_folding_ = false;
  // Necessary conditions for a match at p: buffer[p] is one of `first_` and
  // buffer[p + size() - 1] one of `last_`. Exact for a case-sensitive matcher;
  // for a folding one they hold the first and last byte of every character
  // sequence that folds like the pattern's first and last character.
  ByteChoice first_;
  ByteChoice last_;
};

}  // namespace editor
