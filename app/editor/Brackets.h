// The bracket and quote tables of typing: which typed characters open a
// pair, which close one (and are typed over when the same character already
// follows the caret), and which two bytes around a caret form an empty pair
// that one backspace removes. ASCII only; the editing controller asks them
// per caret.
//
//   Brackets::opener_action('"', 'a');    // no pair after a letter
//   Brackets::is_empty_pair('(', ')');    // true
#pragma once

namespace kiv_app {

struct Brackets {
  struct PairAction {
    bool pair = false;  // insert opener and closer together
    char opener = 0;
    char closer = 0;
  };

  // Whether typing `typed` with `before` in front of the caret inserts a
  // pair: the three brackets always, a quote only after a byte that is no
  // ASCII letter, digit, '_' or byte from 0x80 (pass 0 at offset 0).
  static PairAction opener_action(char typed, unsigned char before);
  // ')', ']', '}', '"' and '\''.
  static bool is_closer(char typed);
  // `typed` is a closer and equals the byte at the caret.
  static bool should_skip_over(char typed, unsigned char at);
  // "()", "[]", "{}", two double quotes or two single quotes.
  static bool is_empty_pair(unsigned char before, unsigned char after);
};

}  // namespace kiv_app
