#include "editor/layout/LayoutCache.h"

#include <algorithm>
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
  if (layout.layout_epoch != epoch || layout.width != width || layout.font_generation != font_generation ||
      layout.indent_stamp != indent_stamp) {
    return nullptr;
  }
  return &layout;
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
  for (auto it = list_.begin(); it != list_.end();) {
    const std::int64_t number = it->paragraph;
    if (number >= line && number <= last_dropped) {
      it = list_.erase(it);
      continue;
    }
    // Shifted numbers stay in range: they count lines that still exist.
    if (number > last_dropped) it->paragraph = static_cast<std::uint32_t>(number + shift);
    ++it;
  }
  rebuild_map();
}

void LayoutCache::clear() {
  map_.clear();
  list_.clear();
}

void LayoutCache::rebuild_map() {
  map_.clear();
  map_.rehash(std::max<std::size_t>(list_.size(), 2));
  for (auto it = list_.begin(); it != list_.end(); ++it) map_.emplace(it->paragraph, it);
}

}  // namespace editor::layout
