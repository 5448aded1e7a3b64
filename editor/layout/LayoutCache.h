// A least-recently-used cache of paragraph layouts, keyed by paragraph (line)
// number. Each layout carries the stamps it was made under; a lookup names
// the caller's current stamps and misses when any differs. The layout
// manager owns one (4096 entries) and is its only user, on the GUI thread.
//
//   LayoutCache cache(kLayoutCacheCapacity);
//   cache.put(7, wrap_paragraph(...));                       // newest first
//   if (const ParagraphLayout* hit = cache.peek(7, epoch, width, generation, stamp)) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

#include "editor/layout/ParagraphLayout.h"

namespace editor::layout {

inline constexpr std::uint64_t kLayoutCacheCapacity = 4096;

class LayoutCache {
 public:
  struct Node {
    std::uint32_t paragraph = 0;
    ParagraphLayout layout;  // owned; freed with the node
  };
  using Position = std::list<Node>::iterator;

  // A capacity below 1 is raised to 1, so the entry just stored always stays.
  explicit LayoutCache(std::uint64_t capacity = kLayoutCacheCapacity);

  // The paragraph's layout when cached and all four stamps equal (width
  // compared exactly); null otherwise. Allocates nothing and keeps the order.
  // Valid until the cache is next modified.
  const ParagraphLayout* peek(std::uint32_t paragraph, std::uint64_t epoch, float width,
                              std::uint64_t font_generation, std::uint64_t indent_stamp) const;

  // The paragraph's entry whatever its stamps, without reordering.
  std::optional<Position> find(std::uint32_t paragraph);

  // Stores the layout (stamps included) as the most recent entry, replacing
  // an existing one of the paragraph, then evicts the least recent beyond
  // the capacity. Returns the stored layout.
  ParagraphLayout& put(std::uint32_t paragraph, ParagraphLayout layout);

  // Makes the entry the most recent.
  void touch(Position position);

  // Drops least recently used entries while more than `capacity` remain.
  void evict_if_needed();

  void invalidate(std::uint32_t paragraph);

  // Renumbers after an edit at paragraph `line` that removed `removed` and
  // inserted `inserted` line breaks: entries of line .. line + removed are
  // dropped, later ones shift by inserted - removed, recency is kept.
  void splice_lines(std::uint32_t line, int removed, int inserted);

  void clear();

  // Every entry, most recent first, whatever its stamps.
  const std::list<Node>& entries() const { return list_; }
  std::size_t size() const { return map_.size(); }
  std::uint64_t capacity() const { return capacity_; }

 private:
  using Map = std::unordered_map<std::uint32_t, Position>;

  std::uint64_t capacity_;
  // Most recent first. Invariant: every node's paragraph is a key of map_
  // exactly once, map_ and list_ have the same size, and after any insertion
  // the size is at most capacity_.
  std::list<Node> list_;
  Map map_;
};

}  // namespace editor::layout
