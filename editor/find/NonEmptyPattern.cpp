#include "editor/find/NonEmptyPattern.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor/find/RegexSyntax.h"

namespace editor::detail {
namespace {

// Nested counted repetitions double the derived text at each level; past
// this size it is not derived at all.
constexpr std::size_t kMaxDerivedBytes = 256 * 1024;

// An expression's text, or nothing for one that matches nothing. A text is
// empty (matches the empty string) or has no `|` outside parentheses, so two
// texts concatenate as they are.
using Expr = std::optional<std::string>;

// What a node contributes to the derived expression. Paths of a node are
// its ways to match, in the order leftmost-first matching tries them; a
// free path matches empty text without any condition, so no path after the
// first free one is ever taken when what follows matches empty too.
struct Parts {
  Expr all;              // every match
  Expr nonempty;         // the non-empty matches
  Expr empty;            // where it matches empty text (assertions; "" = anywhere)
  bool free = false;     // it has a free path
  Expr nonempty_before;  // non-empty matches of paths before the first free one (all when !free)
};

class Deriver {
 public:
  bool too_large() const { return too_large_; }

  Parts derive(const RegexNode& node) {
    switch (node.type) {
      case RegexNode::Type::Empty:
        return Parts{"", std::nullopt, "", true, std::nullopt};
      case RegexNode::Type::Assertion:
        return Parts{node.text, std::nullopt, node.text, false, std::nullopt};
      case RegexNode::Type::Character:
        return Parts{node.text, node.text, std::nullopt, false, node.text};
      case RegexNode::Type::Concat: {
        Parts result = derive(node.children.front());
        for (std::size_t i = 1; i < node.children.size(); ++i) result = concat(result, derive(node.children[i]));
        return result;
      }
      case RegexNode::Type::Alternate:
        return alternate(node.children);
      case RegexNode::Type::Repeat:
        return repeat(derive(node.children.front()), node.min, node.max, node.greedy);
    }
    return Parts{};
  }

 private:
  Expr checked(std::string text) {
    if (text.size() > kMaxDerivedBytes) {
      too_large_ = true;
      return std::string();
    }
    return text;
  }
  Expr cat(const Expr& a, const Expr& b) {
    if (!a || !b || too_large_) return std::nullopt;
    return checked(*a + *b);
  }
  Expr alt(const Expr& a, const Expr& b) {
    if (!a) return b;
    if (!b || too_large_) return a;
    return checked("(?:" + *a + "|" + *b + ")");
  }
  Expr any_of(const std::vector<std::string>& choices) {
    if (choices.empty()) return std::nullopt;
    if (choices.size() == 1 || too_large_) return choices.front();
    std::string text = "(?:";
    for (const std::string& choice : choices) text.append(choice).append("|");
    text.back() = ')';
    return checked(std::move(text));
  }
  Expr times(const Expr& a, int min, int max, bool greedy) {
    if (!a) return min == 0 ? Expr("") : std::nullopt;
    if (max == 0 || too_large_) return std::string();
    std::string count;
    if (min == 0 && max < 0) {
      count = "*";
    } else if (min == 1 && max < 0) {
      count = "+";
    } else if (min == 0 && max == 1) {
      count = "?";
    } else {
      count.append("{").append(std::to_string(min));
      if (max != min) count.append(",");
      if (max > min) count.append(std::to_string(max));
      count.append("}");
    }
    return checked("(?:" + *a + ")" + count + (greedy ? "" : "?"));
  }

  // Paths of x y: x's paths in order, each followed by y's.
  Parts concat(const Parts& x, const Parts& y) {
    Parts r;
    r.all = cat(x.all, y.all);
    r.nonempty = alt(cat(x.nonempty, y.all), cat(x.empty, y.nonempty));
    r.empty = cat(x.empty, y.empty);
    r.free = x.free && y.free;
    // Before (x's first free path, y's first free path) come the pairs with
    // an earlier x path, then x's free path with an earlier y path. An
    // earlier x path that matches empty leads into y's paths, where y's free
    // path wins over all later ones: what it adds is in y's earlier paths.
    r.nonempty_before = r.free ? alt(cat(x.nonempty_before, y.all), y.nonempty_before) : r.nonempty;
    return r;
  }

  // Paths of x|y|...: x's, then y's, and so on.
  Parts alternate(const std::vector<RegexNode>& branches) {
    std::vector<std::string> all, nonempty, empty, before;
    bool free = false;
    for (const RegexNode& branch : branches) {
      const Parts x = derive(branch);
      all.push_back(*x.all);
      if (x.nonempty) nonempty.push_back(*x.nonempty);
      if (x.empty) empty.push_back(*x.empty);
      if (free) continue;
      const Expr& reachable = x.free ? x.nonempty_before : x.nonempty;
      if (reachable) before.push_back(*reachable);
      free = x.free;
    }
    Parts r;
    r.all = any_of(all);
    r.nonempty = any_of(nonempty);
    r.empty = any_of(empty);
    r.free = free;
    r.nonempty_before = any_of(before);
    return r;
  }

  Parts repeat(const Parts& x, int min, int max, bool greedy) {
    if (max == 0) return derive(RegexNode{});
    const auto less = [](int bound, int by) { return bound < 0 ? -1 : std::max(bound - by, 0); };
    Parts r;
    r.all = times(x.all, min, max, greedy);
    // The first non-empty iteration comes after some empty ones, all at the
    // same place: after none, or after at least one, which also counts
    // towards `min`.
    r.nonempty = cat(x.nonempty, times(x.all, std::max(min - 1, 0), less(max, 1), greedy));
    if (min >= 2) r.nonempty = alt(r.nonempty, cat(x.empty, cat(x.nonempty, times(x.all, 0, less(max, 2), greedy))));
    r.empty = min == 0 ? Expr("") : x.empty;
    // Skipping the repetition is free: a lazy one tries that before any
    // iteration, a greedy one after all of them.
    r.free = min == 0 || x.free;
    r.nonempty_before = min == 0 && !greedy ? std::nullopt : r.nonempty;
    return r;
  }

  bool too_large_ = false;
};

}  // namespace

NonEmptyPattern non_empty_pattern(std::string_view source, bool case_sensitive, int capturing_groups) {
  const std::optional<ParsedRegex> parsed = parse_regex(source, !case_sensitive);
  // A different group count means the source was not read as RE2 read it.
  if (!parsed || parsed->capturing_groups != capturing_groups) return {};
  Deriver deriver;
  const Parts parts = deriver.derive(parsed->root);
  if (deriver.too_large()) return {};
  if (!parts.empty) return {NonEmptyPattern::Kind::NeverEmpty, {}};
  if (!parts.nonempty_before) return {NonEmptyPattern::Kind::NeverReported, {}};
  return {NonEmptyPattern::Kind::Derived, *parts.nonempty_before};
}

}  // namespace editor::detail
