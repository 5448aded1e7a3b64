/*
 * Reads a pattern in one pass from left to right and builds a tree whose leaves carry their own
 * flags. Alternation calls concatenation, which calls item for each element, and a group calls
 * alternation again for what lies inside it. They share one position and one set of flags: every
 * step starts where the last one stopped, and a leaf takes the flags in force when it is read. A
 * false from any step travels up unchanged and ends in an empty result, so no partial tree gets
 * out.
 */
#include "editor/find/RegexSyntax.h"

#include <utility>

#include "editor/encoding/Utf8Step.h"

namespace editor::detail {
namespace {

struct Flags {
  bool fold = false;        // i
  bool multi_line = false;  // m
  bool dot_nl = false;      // s
  bool ungreedy = false;    // U
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Recursive descent over the source; the first thing it does not follow
// fails the whole reading.
class Parser {
 public:
  // The source is only viewed, so its bytes must outlive the parser; the nodes copy what they
  // keep.
  Parser(std::string_view source, bool fold) : source_(source) { flags_.fold = fold; }

  std::optional<RegexNode> parse() {
    RegexNode node;
    // A stray `)` ends the top alternation early, and the test for the end turns that into a
    // failure.
    if (!alternation(node) || !at_end()) return std::nullopt;
    return node;
  }
  int capturing_groups() const { return groups_; }

 private:
  bool at_end() const { return pos_ >= source_.size(); }
  bool next_is(char c) const { return !at_end() && source_[pos_] == c; }

  // Wraps the body in the fold flag in force: `a` becomes `(?i:a)` or `(?-i:a)`. RegexShortcut
  // takes these exact prefixes apart again, so the two must change together.
  RegexNode character(std::string_view body) const {
    RegexNode node;
    node.type = RegexNode::Type::Character;
    node.text.append(flags_.fold ? "(?i:" : "(?-i:").append(body).append(")");
    return node;
  }
  static RegexNode assertion(std::string text) {
    RegexNode node;
    node.type = RegexNode::Type::Assertion;
    node.text = std::move(text);
    return node;
  }
  // Keeps the promise that Concat and Alternate have two or more children: no items give an Empty
  // node, and a single item stands for itself. In `a|` the second branch is Empty, so the
  // Alternate still has two.
  static RegexNode group_of(RegexNode::Type type, std::vector<RegexNode> items) {
    if (items.empty()) return RegexNode{};
    if (items.size() == 1) return std::move(items.front());
    RegexNode node;
    node.type = type;
    node.children = std::move(items);
    return node;
  }

  bool alternation(RegexNode& out) {
    std::vector<RegexNode> branches;
    for (;;) {
      RegexNode branch;
      if (!concat(branch)) return false;
      branches.push_back(std::move(branch));
      if (!next_is('|')) break;
      ++pos_;
    }
    out = group_of(RegexNode::Type::Alternate, std::move(branches));
    return true;
  }

  bool concat(RegexNode& out) {
    std::vector<RegexNode> items;
    while (!at_end() && !next_is('|') && !next_is(')')) {
      const char c = source_[pos_];
      // A brace is measured first without taking its bounds. In `a{,3}` no digit follows the
      // brace, the length is 0, and the brace is read as a literal.
      if (c == '*' || c == '+' || c == '?' || (c == '{' && count_length(nullptr, nullptr) > 0)) {
        // A repetition takes the last item; flag groups leave none, so
        // `x(?i)*` repeats the x, as RE2 reads it.
        if (items.empty() || !repetition(items.back())) return false;
        continue;
      }
      if (!item(items)) return false;
    }
    out = group_of(RegexNode::Type::Concat, std::move(items));
    return true;
  }

  // The length of a `{n}`, `{n,}` or `{n,m}` at the position (0 when the
  // brace is a literal), and its bounds.
  std::size_t count_length(int* min, int* max) const {
    std::size_t at = pos_ + 1;
    const auto number = [&](int& value) {
      const std::size_t begin = at;
      value = 0;
      while (at < source_.size() && is_digit(source_[at])) {
        // Digits past this bound are consumed but no longer added, so the value stays at or below
        // 999,999 and cannot overflow an int.
        if (value < 100'000) value = value * 10 + (source_[at] - '0');
        ++at;
      }
      return at > begin;
    };
    int low = 0, high = 0;
    if (!number(low)) return 0;
    if (at < source_.size() && source_[at] == ',') {
      ++at;
      if (at < source_.size() && source_[at] == '}') {
        // `{2,}` has no upper bound, which the tree spells as -1.
        high = -1;
      } else if (!number(high)) {
        return 0;
      }
    } else {
      high = low;
    }
    if (at >= source_.size() || source_[at] != '}') return 0;
    if (min != nullptr) *min = low;
    if (max != nullptr) *max = high;
    // Counts both braces: for `{2,5}` the closing one is 4 bytes on, so the length is 5.
    return at + 1 - pos_;
  }

  bool repetition(RegexNode& target) {
    int min = 0, max = -1;
    switch (source_[pos_]) {
      case '*':
        ++pos_;
        break;
      case '+':
        min = 1;
        ++pos_;
        break;
      case '?':
        max = 1;
        ++pos_;
        break;
      default:
        pos_ += count_length(&min, &max);
        break;
    }
    const bool lazy = next_is('?');
    if (lazy) ++pos_;
    RegexNode repeat;
    repeat.type = RegexNode::Type::Repeat;
    repeat.min = min;
    repeat.max = max;
    // `U` swaps the meaning of a trailing `?`: `a*` is greedy without the flag, and `a*?` is
    // greedy with it.
    repeat.greedy = lazy == flags_.ungreedy;
    // The item moves into the new node before that node takes its place in the list, so `ab*`
    // repeats only the b.
    repeat.children.push_back(std::move(target));
    target = std::move(repeat);
    return true;
  }

  bool item(std::vector<RegexNode>& items) {
    switch (source_[pos_]) {
      case '(':
        return group(items);
      case '[':
        return character_class(items);
      case '\\':
        return escape(items);
      case '.':
        ++pos_;
        // The dot's `s` flag sits inside the fold wrapper, giving `(?-i:(?-s:.))`. RegexShortcut
        // compares against this spelling to know at once that the dot matches no line break.
        items.push_back(character(flags_.dot_nl ? "(?s:.)" : "(?-s:.)"));
        return true;
      case '^':
        ++pos_;
        items.push_back(assertion(flags_.multi_line ? "(?m:^)" : "(?-m:^)"));
        return true;
      case '$':
        ++pos_;
        items.push_back(assertion(flags_.multi_line ? "(?m:$)" : "(?-m:$)"));
        return true;
      default:
        return literal(items);
    }
  }

  // One character as itself, ASCII punctuation escaped.
  bool literal(std::vector<RegexNode>& items) {
    const encoding::detail::Utf8Step step = encoding::detail::utf8_step(source_, pos_);
    // Malformed UTF-8 fails the whole reading.
    if (step.status != encoding::detail::Utf8Status::Ok) return false;
    const std::size_t length = step.length;
    const std::string_view spelled = source_.substr(pos_, length);
    pos_ += length;
    const char c = spelled.front();
    // Escaping keeps a quoted `*` or a literal `{` from turning into an operator when the node's
    // text is compiled. Spaces, control characters and longer UTF-8 sequences go in as they are.
    if (length == 1 && c > ' ' && c < 0x7F && !is_ascii_alnum(c)) {
      const char escaped[] = {'\\', c};
      items.push_back(character(std::string_view(escaped, 2)));
    } else {
      items.push_back(character(spelled));
    }
    return true;
  }

  bool group(std::vector<RegexNode>& items) {
    // Saved before any flag is read, and put back only once the group closes. A bare `(?i)`
    // returns early and skips that, which lets its flags last until the enclosing group restores
    // its own.
    const Flags outer = flags_;
    ++pos_;
    if (next_is('?')) {
      ++pos_;
      if (source_.substr(pos_, 2) == "P<") {
        const std::size_t close = source_.find('>', pos_);
        if (close == std::string_view::npos) return false;
        pos_ = close + 1;
        ++groups_;
      } else if (next_is(':')) {
        ++pos_;
      } else {
        // Changes gather in a copy: `(?i-s:` turns i on and s off, and leaves m and U as they
        // were.
        Flags set = flags_;
        bool negated = false;
        while (!at_end() && !next_is(')') && !next_is(':')) {
          const char flag = source_[pos_++];
          if (flag == '-' && !negated) {
            negated = true;
            continue;
          }
          bool* field = flag == 'i' ? &set.fold
                        : flag == 'm' ? &set.multi_line
                        : flag == 's' ? &set.dot_nl
                        : flag == 'U' ? &set.ungreedy
                                      : nullptr;
          if (field == nullptr) return false;
          *field = !negated;
        }
        if (at_end()) return false;
        flags_ = set;
        if (next_is(')')) {
          // `(?i)` holds to the end of the enclosing group, alternatives
          // after it included.
          ++pos_;
          return true;
        }
        ++pos_;
      }
    } else {
      ++groups_;
    }
    RegexNode inner;
    // Alternation stops at `)` without consuming it, so an unclosed group is noticed here.
    if (!alternation(inner) || !next_is(')')) return false;
    ++pos_;
    flags_ = outer;
    items.push_back(std::move(inner));
    return true;
  }

  // Only looks for the end of the class; the text is kept as written, and its members are not
  // read.
  bool character_class(std::vector<RegexNode>& items) {
    const std::size_t begin = pos_;
    std::size_t at = pos_ + 1;
    if (at < source_.size() && source_[at] == '^') ++at;
    if (at < source_.size() && source_[at] == ']') ++at;  // a leading ] is a member
    while (at < source_.size() && source_[at] != ']') {
      if (source_[at] == '[' && at + 1 < source_.size() && source_[at + 1] == ':') {
        // The `]` of `[:alpha:]` must not end the class. Without a closing `:]` the bracket counts
        // as an ordinary member.
        const std::size_t close = source_.find(":]", at + 2);
        if (close != std::string_view::npos) {
          at = close + 2;
          continue;
        }
      }
      if (source_[at] == '\\') {
        if (at + 1 >= source_.size()) return false;
        const char e = source_[at + 1];
        // A braced escape is skipped as a whole; for others two bytes are enough, which covers
        // `\]`.
        if ((e == 'p' || e == 'P' || e == 'x') && at + 2 < source_.size() && source_[at + 2] == '{') {
          const std::size_t close = source_.find('}', at + 3);
          if (close == std::string_view::npos) return false;
          at = close + 1;
        } else {
          at += 2;
        }
        continue;
      }
      ++at;
    }
    if (at >= source_.size()) return false;
    pos_ = at + 1;
    items.push_back(character(source_.substr(begin, pos_ - begin)));
    return true;
  }

  bool escape(std::vector<RegexNode>& items) {
    if (pos_ + 1 >= source_.size()) return false;
    const std::size_t begin = pos_;
    const char e = source_[pos_ + 1];
    // The position now lies past the backslash and the letter, so the cases below add only what
    // follows them.
    pos_ += 2;
    switch (e) {
      case 'A':
      case 'z':
      case 'b':
      case 'B':
        items.push_back(assertion(std::string(source_.substr(begin, 2))));
        return true;
      case 'Q':
        return quoted(items);
      case 'p':
      case 'P':
      case 'x':
        if (next_is('{')) {
          const std::size_t close = source_.find('}', pos_);
          if (close == std::string_view::npos) return false;
          pos_ = close + 1;
        } else {
          // `\x41` takes two more bytes and `\pL` one. The bound is checked before the text is cut
          // out.
          pos_ += e == 'x' ? 2 : 1;
          if (pos_ > source_.size()) return false;
        }
        break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
        // At most three octal digits in all: `\1012` is read as `\101` followed by a literal 2.
        for (int digit = 0; digit < 2 && !at_end() && source_[pos_] >= '0' && source_[pos_] <= '7'; ++digit) ++pos_;
        break;
      case 'd':
      case 'D':
      case 's':
      case 'S':
      case 'w':
      case 'W':
      case 'C':
      case 'a':
      case 'f':
      case 't':
      case 'n':
      case 'r':
      case 'v':
        break;
      default:
        // Escaped ASCII punctuation stands for itself; a letter or digit not listed above fails
        // the reading.
        if (static_cast<unsigned char>(e) >= 0x80 || is_ascii_alnum(e)) return false;
        break;
    }
    items.push_back(character(source_.substr(begin, pos_ - begin)));
    return true;
  }

  // After `\Q`: every character up to `\E` (or the end) is itself.
  bool quoted(std::vector<RegexNode>& items) {
    while (!at_end()) {
      if (source_.substr(pos_, 2) == "\\E") {
        pos_ += 2;
        return true;
      }
      if (!literal(items)) return false;
    }
    return true;
  }

  std::string_view source_;
  std::size_t pos_ = 0;
  Flags flags_;
  int groups_ = 0;
};

}  // namespace

std::optional<ParsedRegex> parse_regex(std::string_view source, bool fold) {
  Parser parser(source, fold);
  std::optional<RegexNode> root = parser.parse();
  if (!root) return std::nullopt;
  // The group count is complete only after parse() has run.
  return ParsedRegex{std::move(*root), parser.capturing_groups()};
}

}  // namespace editor::detail
