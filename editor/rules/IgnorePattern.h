// One line of gitignore syntax, parsed once into a pattern with flags and a
// fast-path kind. IgnoreList holds these in file order; QueryFilter parses its
// include and exclude strings with the same rules.
//
//   auto p = editor::IgnorePattern::parse("!/build/");  // negated, anchored, dir_only
//   p->matches("build", /*is_dir=*/true, /*ignore_case=*/true);
//
// Immutable after parsing; shared read-only between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace editor {

class IgnorePattern {
 public:
  // Chosen at parse time so that most patterns decide without the glob
  // matcher. The values are part of the contract.
  enum class Kind : std::int32_t {
    Glob = 0,    // prefix check on `literal`, then glob_match of `body`
    Exact = 1,   // `body` holds no special byte: equality with `literal`
    Any = 2,     // not anchored, `body` is stars only: always matches
    Prefix = 3,  // not anchored, `body` = literal text then stars
    Suffix = 4,  // not anchored, `body` = stars then literal text
  };

  // The line after removal of a final CR and unescaped trailing spaces; still
  // holds "!" and leading/trailing "/". This form enters rule fingerprints.
  std::string text;
  // `text` without the leading "!", one trailing "/" and one leading "/".
  std::string body;
  // Suffix: `body` after its leading stars. Otherwise: `body` before its
  // first special byte ("*", "?", "[", "\"), all of it when there is none.
  std::string literal;
  Kind kind = Kind::Glob;
  bool negated = false;   // the line began with "!": a match re-includes
  bool dir_only = false;  // the line ended with "/": folders only
  bool anchored = false;  // matched against the whole path, not the last segment

  // Empty for blank lines, comments ("#" first) and lines that hold nothing
  // after their markers ("!", "/", "!/", "//").
  static std::optional<IgnorePattern> parse(std::string_view line);

  // Whether the pattern matches `path` (relative, "/"-separated). `negated`
  // plays no part; lists and chains read it.
  bool matches(std::string_view path, bool is_dir, bool ignore_case) const;
  // The same with the path's last segment (the bytes after its last "/")
  // found once by the caller, for lists that test many patterns.
  bool matches(std::string_view path, std::string_view last_segment, bool is_dir,
               bool ignore_case) const;
};

// True for the bytes that make a pattern more than literal text.
constexpr bool is_glob_special(char c) {
  return c == '*' || c == '?' || c == '[' || c == '\\';
}

}  // namespace editor
