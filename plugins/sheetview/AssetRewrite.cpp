/*
 * Edits HTML as plain text so that relative references resolve against an asset location.
 * inject_base_href adds one element and leaves the references alone, whereas absolutize_asset_refs
 * makes a single forward pass that copies the text piece by piece and asks is_relative_reference
 * about each quoted value it finds.
 */
#include "plugins/sheetview/AssetRewrite.h"

#include <algorithm>

namespace sheetview {
namespace {

constexpr std::string_view kHeadTag = "<head>";
constexpr std::string_view kSrcOpening = "src=\"";
constexpr std::string_view kHrefOpening = "href=\"";
// Room for the prefixes a typical page needs before the buffer grows.
constexpr size_t kRewriteSlack = 64;

bool is_relative_reference(std::string_view value) {
  if (value.empty() || value.front() == '#' || value.front() == '/') return false;
  const size_t slash = value.find('/');
  // Without a slash the npos count takes the whole value, so "mailto:x" is refused for its colon,
  // while "img/a:b.png" is checked only as "img" and counts as relative.
  return value.substr(0, slash).find(':') == std::string_view::npos;
}

}  // namespace

std::string inject_base_href(std::string_view html, std::string_view base) {
  std::string element = "<base href=\"";
  element.append(base);
  element.append("\">");

  const size_t head = html.find(kHeadTag);
  if (head == std::string_view::npos) return element.append(html);
  const size_t split = head + kHeadTag.size();
  std::string result;
  result.reserve(html.size() + element.size());
  result.append(html.substr(0, split)).append(element).append(html.substr(split));
  return result;
}

std::string absolutize_asset_refs(std::string_view html, std::string_view prefix) {
  std::string result;
  result.reserve(html.size() + kRewriteSlack);
  size_t position = 0;
  while (position < html.size()) {
    const size_t src = html.find(kSrcOpening, position);
    const size_t href = html.find(kHrefOpening, position);
    if (src == std::string_view::npos && href == std::string_view::npos) break;
    // npos is the largest size_t, so the minimum is the pattern that comes first even when the
    // other is absent.
    const size_t opening = std::min(src, href);
    const size_t value_start = opening + (opening == src ? kSrcOpening.size() : kHrefOpening.size());
    result.append(html.substr(position, value_start - position));
    const size_t closing = html.find('"', value_start);
    if (closing == std::string_view::npos) {
      // The opening is already in result, so the copy after the loop must resume behind it or it
      // would appear twice.
      position = value_start;
      break;
    }
    const std::string_view value = html.substr(value_start, closing - value_start);
    if (is_relative_reference(value)) result.append(prefix);
    result.append(value).push_back('"');
    position = closing + 1;
  }
  if (position < html.size()) result.append(html.substr(position));
  return result;
}

}  // namespace sheetview
