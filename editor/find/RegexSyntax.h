// RE2's pattern syntax read into a tree of what decides how long a match
// is: characters (each matches one character, whatever its class or
// escape), assertions (match empty text where they hold), concatenations,
// alternations and repetitions. NonEmptyPattern derives its expression from
// the tree.
//
//   const auto parsed = parse_regex("(?m)a(?i)b*|c", false);  // compiled case-sensitively
//   // parsed->root: Alternate{Concat{"(?-i:a)", Repeat{"(?i:b)"}}, "(?i:c)"}
//
// A source RE2 accepted is read as RE2 reads it; anything the reader does
// not follow (and every source RE2 refuses) gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor::detail {

// Characters and assertions keep their text with the flags in force spelled
// out, so a node means the same wherever an expression built from the tree
// puts it.
struct RegexNode {
  enum class Type : std::uint8_t { Empty, Assertion, Character, Concat, Alternate, Repeat };
  Type type = Type::Empty;
  std::string text;                 // Assertion, Character
  std::vector<RegexNode> children;  // Concat, Alternate: two or more; Repeat: exactly one
  int min = 0;
  int max = -1;  // -1: no upper bound
  bool greedy = true;
};

struct ParsedRegex {
  RegexNode root;
  int capturing_groups = 0;
};

// `fold`: the source is compiled case-insensitively.
std::optional<ParsedRegex> parse_regex(std::string_view source, bool fold);

}  // namespace editor::detail
