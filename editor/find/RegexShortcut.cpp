#include "editor/find/RegexShortcut.h"

#include <re2/re2.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "editor/encoding/Utf8Step.h"
#include "editor/find/LineRegex.h"
#include "editor/find/RegexSyntax.h"

namespace editor::detail {
namespace {

// Beyond this many different characters an expression is not tested for
// line breaks (each one may be compiled on its own); the answers for this
// many are remembered.
constexpr std::size_t kMaxTestedCharacters = 256;
constexpr std::size_t kMaxRememberedCharacters = 4096;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One plain character of a literal; `fold` only for a letter.
struct LiteralChar {
  std::string bytes;
  bool fold = false;
};

// The plain character a character node spells ("(?-i:a)", "(?i:\.)", "é"
// and the like), or nothing for a class, an escape, a dot, a line break and
// a folded letter whose folds leave ASCII.
std::optional<LiteralChar> literal_of(std::string_view text) {
  bool fold = false;
  if (text.starts_with("(?i:")) {
    fold = true;
    text.remove_prefix(4);
  } else if (text.starts_with("(?-i:")) {
    text.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  if (!text.ends_with(')')) return std::nullopt;
  text.remove_suffix(1);
  std::string bytes;
  if (text.size() == 2 && text[0] == '\\' && static_cast<unsigned char>(text[1]) < 0x80 && !is_ascii_letter(text[1]) &&
      !(text[1] >= '0' && text[1] <= '9')) {
    bytes = text.substr(1);
  } else if (!text.empty() && text[0] != '\\' && text[0] != '[' && text[0] != '(' && text[0] != '.') {
    const encoding::detail::Utf8Step step = encoding::detail::utf8_step(text, 0);
    if (step.status != encoding::detail::Utf8Status::Ok || step.length != text.size()) return std::nullopt;
    bytes = text;
  } else {
    return std::nullopt;
  }
  if (bytes == "\n") return std::nullopt;
  if (!fold) return LiteralChar{bytes, false};
  if (bytes.size() > 1) return std::nullopt;
  const char c = bytes.front();
  if (!is_ascii_letter(c)) return LiteralChar{bytes, false};
  if (c == 'k' || c == 'K' || c == 's' || c == 'S') return std::nullopt;
  return LiteralChar{std::string(1, static_cast<char>(c | 0x20)), true};
}

// Gathers the runs of plain characters that every match of a node holds.
class Runs {
 public:
  void walk(const RegexNode& node) {
    switch (node.type) {
      case RegexNode::Type::Empty:
      case RegexNode::Type::Assertion:
        // Empty width: the characters on either side stay next to each other.
        return;
      case RegexNode::Type::Character:
        if (const std::optional<LiteralChar> c = literal_of(node.text)) {
          append(*c);
        } else {
          cut();
          consumed_ = true;
        }
        return;
      case RegexNode::Type::Concat:
        for (const RegexNode& child : node.children) walk(child);
        return;
      case RegexNode::Type::Alternate:
        cut();
        consumed_ = true;
        return;
      case RegexNode::Type::Repeat:
        cut();
        // Held at least once, though not next to what comes before or after.
        if (node.min >= 1) {
          walk(node.children.front());
        } else {
          consumed_ = true;
        }
        cut();
        consumed_ = true;
        return;
    }
  }

  std::vector<RegexLiteral> take() {
    cut();
    return std::move(done_);
  }

 private:
  void append(const LiteralChar& c) {
    const bool letter = c.bytes.size() == 1 && is_ascii_letter(c.bytes.front());
    // One fold for the whole run: a letter of the other kind starts a new one.
    if (letter && has_letter_ && c.fold != current_.fold) cut();
    if (letter && !has_letter_) {
      current_.fold = c.fold;
      has_letter_ = true;
    }
    // Nothing that takes room came before the first run: matches start with it.
    if (current_.text.empty()) current_.prefix = !consumed_;
    current_.text += c.bytes;
  }
  void cut() {
    // Spaces are the most common bytes there are: a run is looked for
    // without them at its ends.
    std::string& text = current_.text;
    if (!text.empty()) consumed_ = true;
    const std::size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos) {
      if (first > 0) current_.prefix = false;
      text = text.substr(first, text.find_last_not_of(' ') - first + 1);
      done_.push_back(std::move(current_));
    }
    current_ = {};
    has_letter_ = false;
  }

  RegexLiteral current_;
  bool has_letter_ = false;
  bool consumed_ = false;  // something that takes room came before
  std::vector<RegexLiteral> done_;
};

void collect_characters(const RegexNode& node, std::set<std::string>& out) {
  if (node.type == RegexNode::Type::Character) out.insert(node.text);
  for (const RegexNode& child : node.children) collect_characters(child, out);
}

// Whether the character node's text can match a line break: at once for a
// plain character and a dot without (?s), else by compiling it, remembered
// for the next search (a sliced walk asks again for every slice).
bool matches_line_break(const std::string& character) {
  if (literal_of(character) || character == "(?i:(?-s:.))" || character == "(?-i:(?-s:.))") return false;
  static std::mutex mutex;
  static std::map<std::string, bool> known;
  {
    const std::lock_guard lock(mutex);
    if (const auto found = known.find(character); found != known.end()) return found->second;
  }
  RE2::Options options;
  options.set_max_mem(kRegexMaxMemory);
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_log_errors(false);
  const RE2 one(character, options);
  const bool matches = !one.ok() || RE2::FullMatch("\n", one);
  const std::lock_guard lock(mutex);
  if (known.size() >= kMaxRememberedCharacters) known.clear();
  known.emplace(character, matches);
  return matches;
}

// No character node of the tree matches a line break.
bool holds_no_line_break(const RegexNode& root) {
  std::set<std::string> characters;
  collect_characters(root, characters);
  if (characters.size() > kMaxTestedCharacters) return false;
  for (const std::string& character : characters) {
    if (matches_line_break(character)) return false;
  }
  return true;
}

}  // namespace

RegexShortcut regex_shortcut(std::string_view source, bool case_sensitive) {
  const std::optional<ParsedRegex> parsed = parse_regex(source, !case_sensitive);
  if (!parsed) return {};
  Runs runs;
  runs.walk(parsed->root);
  return RegexShortcut{runs.take(), holds_no_line_break(parsed->root)};
}

}  // namespace editor::detail
