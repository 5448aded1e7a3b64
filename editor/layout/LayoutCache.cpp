/*
 * Pairs a recency list that owns the layouts with a hash map from paragraph number to list
 * position. Moving a node within the list keeps its iterator valid, so a change of recency leaves
 * the map alone, while insertion, removal and renumbering must change both. A layout with old
 * stamps may stay until it is replaced, evicted or dropped; peek just refuses it.
 */
#include "editor/layout/LayoutCache.h"

#include <algorithm>
#include <iterator>
#include <vector>
#include <utility>

namespace editor::layout {

LayoutCache::LayoutCache(std::uint64_t capacity) : capacity_(std::max<std::uint64_t>(capacity, 1)) {
  map_.max_load_factor(1.0f);
}

const ParagraphLayout* LayoutCache::peek(std::uint32_t paragraph, std::uint64_t epoch, float width,
                                         std::uint64_t font_generation, std::uint64_t indent_stamp) const {
  auto it = map_.find(paragraph);
  if (it == map_.end()) return nullptr;
  const ParagraphLayout& layout = it->second->layout;
  return layout.made_under(epoch, width, font_generation, indent_stamp) ? &layout : nullptr;
}

std::optional<LayoutCache::Position> LayoutCache::find(std::uint32_t paragraph) {
  auto it = map_.find(paragraph);
  if (it == map_.end()) return std::nullopt;
  return it->second;
}

ParagraphLayout& LayoutCache::put(std::uint32_t paragraph, ParagraphLayout layout) {
  auto it = map_.find(paragraph);
  if (it != map_.end()) {
    it->second->layout = std::move(layout);
    touch(it->second);
    return list_.front().layout;
  }
  // The node goes in first because the map stores its position.
  list_.push_front(Node{paragraph, std::move(layout)});
  map_.emplace(paragraph, list_.begin());
  evict_if_needed();
  return list_.front().layout;
}

void LayoutCache::touch(Position position) {
  if (position != list_.begin()) list_.splice(list_.begin(), list_, position);
}

void LayoutCache::evict_if_needed() {
  while (map_.size() > capacity_) {
    // The key is read from the node, so the map entry has to go before the node does.
    map_.erase(list_.back().paragraph);
    list_.pop_back();
  }
}

void LayoutCache::invalidate(std::uint32_t paragraph) {
  auto it = map_.find(paragraph);
  if (it == map_.end()) return;
  list_.erase(it->second);
  map_.erase(it);
}

void LayoutCache::splice_lines(std::uint32_t line, int removed, int inserted) {
  const std::int64_t last_dropped = static_cast<std::int64_t>(line) + std::max(removed, 0);
  const std::int64_t shift = static_cast<std::int64_t>(std::max(inserted, 0)) - std::max(removed, 0);
  // Later entries change their keys in their own map nodes: a line break
  // typed with a full cache allocates nothing, and entries before the edit
  // are not touched.
  std::vector<Map::node_type> moved;
  for (auto it = map_.begin(); it != map_.end();) {
    const std::int64_t number = it->first;
    if (number < line || (number > last_dropped && shift == 0)) {
      ++it;
    } else if (number <= last_dropped) {
      list_.erase(it->second);
      it = map_.erase(it);
    } else {
      // Extraction takes the node out of the map, so its successor is fetched first.
      const auto next = std::next(it);
      moved.push_back(map_.extract(it));
      it = next;
    }
  }
  // Reinserting after the scan keeps a shifted key from being visited again, or from meeting a
  // neighbour not yet moved: 13 becoming 14 while the old 14 is still there.
  for (Map::node_type& node : moved) {
    // Shifted numbers stay in range: they count lines that still exist.
    node.key() = static_cast<std::uint32_t>(node.key() + shift);
    node.mapped()->paragraph = node.key();
    map_.insert(std::move(node));
  }
}

void LayoutCache::clear() {
  map_.clear();
  list_.clear();
}

}  // namespace editor::layout
