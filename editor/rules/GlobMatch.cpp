#include "editor/rules/GlobMatch.h"

#include <cstddef>

#include "editor/rules/AsciiFold.h"

namespace editor {
namespace {

struct ClassMember {
  char low;
  char high;
  std::size_t next;  // pattern index after the member
};

// Reads one class member starting at `at` (which is inside the pattern).
ClassMember read_member(std::string_view pattern, std::size_t at) {
  ClassMember member{};
  std::size_t i = at;
  if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
  member.low = pattern[i];
  member.high = pattern[i];
  ++i;
  if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
    std::size_t high = i + 1;
    if (pattern[high] == '\\' && high + 1 < pattern.size()) ++high;
    member.high = pattern[high];
    i = high + 1;
  }
  member.next = i;
  return member;
}

bool in_range(char c, char low, char high) {
  const auto u = static_cast<unsigned char>(c);
  return u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high);
}

bool member_admits(const ClassMember& member, char c, bool ignore_case) {
  if (in_range(c, member.low, member.high)) return true;
  if (!ignore_case) return false;
  return in_range(ascii_lower(c), member.low, member.high) ||
         in_range(ascii_upper(c), member.low, member.high);
}

// Matches the class that opens at pattern[open] == '['. Returns the index
// after the closing ']' and whether `c` is admitted; returns 0 as the index
// when the class is not closed (then "[" is a literal byte).
std::size_t match_class(std::string_view pattern, std::size_t open, char c, bool ignore_case,
                        bool& admitted) {
  std::size_t i = open + 1;
  bool negated = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negated = true;
    ++i;
  }
  if (i >= pattern.size()) return 0;
  bool hit = false;
  bool first = true;
  while (i < pattern.size()) {
    if (pattern[i] == ']' && !first) {
      admitted = c != '/' && (hit != negated);
      return i + 1;
    }
    first = false;
    const ClassMember member = read_member(pattern, i);
    if (member_admits(member, c, ignore_case)) hit = true;
    i = member.next;
  }
  return 0;
}

}  // namespace

GlobResult glob_at(std::string_view pattern, std::string_view text, bool ignore_case) {
  if (pattern.empty()) return text.empty() ? GlobResult::Match : GlobResult::NoMatch;
  std::size_t p = 0;
  std::size_t t = 0;
  while (p < pattern.size()) {
    const char pc = pattern[p];
    if (pc == '*') {
      const bool segment_start = p == 0 || pattern[p - 1] == '/';
      if (segment_start && p + 1 < pattern.size() && pattern[p + 1] == '*') {
        if (p + 2 == pattern.size()) return GlobResult::Match;
        if (pattern[p + 2] == '/') {
          // "**/**/" stands for the same segments as "**/"; taking a run of
          // them as one keeps the recursion within the length of the text
          // whatever an ignore file holds.
          std::size_t after = p + 3;
          while (pattern.substr(after, 3) == "**/") after += 3;
          const std::string_view rest = pattern.substr(after);
          std::size_t at = t;
          for (;;) {
            const GlobResult r = glob_at(rest, text.substr(at), ignore_case);
            if (r == GlobResult::Match || r == GlobResult::TextEnded) return r;
            const std::size_t slash = text.find('/', at);
            if (slash == std::string_view::npos) return GlobResult::TextEnded;
            at = slash + 1;
          }
        }
      }
      while (p < pattern.size() && pattern[p] == '*') ++p;
      const std::string_view rest = pattern.substr(p);
      for (std::size_t at = t;; ++at) {
        const GlobResult r = glob_at(rest, text.substr(at), ignore_case);
        if (r != GlobResult::NoMatch) return r;
        if (at >= text.size()) return GlobResult::TextEnded;
        if (text[at] == '/') return GlobResult::StopAtSlash;
      }
    }
    if (t >= text.size()) return GlobResult::TextEnded;
    const char tc = text[t];
    if (pc == '\\') {
      // A backslash that ends the pattern stands for itself.
      const char literal = p + 1 < pattern.size() ? pattern[p + 1] : '\\';
      if (!bytes_equal(literal, tc, ignore_case)) return GlobResult::NoMatch;
      p += p + 1 < pattern.size() ? 2 : 1;
      ++t;
      continue;
    }
    if (pc == '?') {
      if (tc == '/') return GlobResult::NoMatch;
      ++p;
      ++t;
      continue;
    }
    if (pc == '[') {
      bool admitted = false;
      const std::size_t after = match_class(pattern, p, tc, ignore_case, admitted);
      if (after != 0) {
        if (!admitted) return GlobResult::NoMatch;
        p = after;
        ++t;
        continue;
      }
    }
    if (!bytes_equal(pc, tc, ignore_case)) return GlobResult::NoMatch;
    ++p;
    ++t;
  }
  return t == text.size() ? GlobResult::Match : GlobResult::NoMatch;
}

bool glob_match(std::string_view pattern, std::string_view text, bool ignore_case) {
  return glob_at(pattern, text, ignore_case) == GlobResult::Match;
}

}  // namespace editor
