/*
 * Stateless lookups over single bytes, used by the typing and backspace commands. A quote is both
 * opener and closer, so callers must test should_skip_over before opener_action.
 */
#include "app/editor/Brackets.h"

#include "app/view/TextHitTest.h"

namespace kiv_app {

Brackets::PairAction Brackets::opener_action(char typed, unsigned char before) {
  switch (typed) {
    case '(':
      return {true, '(', ')'};
    case '[':
      return {true, '[', ']'};
    case '{':
      return {true, '{', '}'};
    case '"':
    case '\'':
      // A quote after a word character is an apostrophe or a closing quote.
      if (TextHitTest::is_word_char(before)) return {};
      return {true, typed, typed};
    default:
      return {};
  }
}

bool Brackets::is_closer(char typed) {
  return typed == ')' || typed == ']' || typed == '}' || typed == '"' || typed == '\'';
}

// The is_closer test comes first, so an ordinary letter equal to the byte at the caret is still
// inserted: ')' before ')' is skipped, 'a' before 'a' is not.
bool Brackets::should_skip_over(char typed, unsigned char at) {
  return is_closer(typed) && static_cast<unsigned char>(typed) == at;
}

bool Brackets::is_empty_pair(unsigned char before, unsigned char after) {
  return (before == '(' && after == ')') || (before == '[' && after == ']') || (before == '{' && after == '}') ||
         (before == '"' && after == '"') || (before == '\'' && after == '\'');
}

}  // namespace kiv_app
