// The indentation of a document: what the Tab key inserts and how many
// columns an indent stop spans (also the tab width the text view uses).
// A plain value; the editor settings hand out the configured behaviour and
// width, and the editing controller resolves the style of each document,
// configured or guessed from its first lines by detect().
//
//   IndentStyle style = IndentStyle::detect(sample, IndentStyle::kDetectMaxLines);
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv_app {

struct IndentStyle {
  enum class TabBehavior : std::int32_t {
    Tabs = 0,    // the Tab key inserts one tab character
    Spaces = 1,  // it inserts spaces up to the next indent stop
  };

  // The width used wherever a configured width is below 1.
  static constexpr std::int32_t kFallbackWidth = 4;
  // How much of a document detection reads, whatever its size.
  static constexpr std::uint64_t kDetectSampleBytes = 8192;
  static constexpr int kDetectMaxLines = 100;

  TabBehavior behavior = TabBehavior::Tabs;
  std::int32_t width = kFallbackWidth;  // columns, at least 1

  // Guesses the style from the lines of `text` (split at LF), looking at no
  // more than `max_lines`. Tabs with width 4 when no line is indented or 60 %
  // or more of the indented lines start with a tab; otherwise Spaces, width
  // 2 when the shallowest space-indented line has one or two spaces, else 4.
  // Lines of spaces only, and lines whose spaces run into a tab, count for
  // neither.
  static IndentStyle detect(std::string_view text, int max_lines);

  friend bool operator==(const IndentStyle&, const IndentStyle&) = default;
};

}  // namespace kiv_app
