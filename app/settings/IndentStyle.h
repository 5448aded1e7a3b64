// The indentation of a document: what the Tab key inserts and how many
// columns an indent stop spans (also the tab width the text view uses).
// A plain value; the editor settings hand out the configured behaviour and
// width, and the editing controller resolves the style of each document.
#pragma once

#include <cstdint>

namespace kiv_app {

struct IndentStyle {
  enum class TabBehavior : std::int32_t {
    Tabs = 0,    // the Tab key inserts one tab character
    Spaces = 1,  // it inserts spaces up to the next indent stop
  };

  // The width used wherever a configured width is below 1.
  static constexpr std::int32_t kFallbackWidth = 4;

  TabBehavior behavior = TabBehavior::Tabs;
  std::int32_t width = kFallbackWidth;  // columns, at least 1
};

}  // namespace kiv_app
