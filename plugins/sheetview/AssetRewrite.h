// Points the relative asset references of a caller's HTML into the
// "kiv-asset" scheme before a web view loads it: a base element for pages
// that are shown, rewritten attribute values for pages loaded elsewhere
// (printing). Plain byte scans with exact, case-sensitive patterns, no HTML
// parsing; the input is left as it is.
//
//   std::string shown = sheetview::inject_base_href(html, sheetview::kAssetBase);
//   std::string printed = sheetview::absolutize_asset_refs(html, sheetview::kAssetBase);
#pragma once

#include <string>
#include <string_view>

namespace sheetview {

// html with <base href="base"> (base unescaped) right after its first exact
// "<head>", or before everything when it has none. A head tag in another
// case or with attributes is not seen.
std::string inject_base_href(std::string_view html, std::string_view base);

// html with prefix put before every relative value of src="..." and
// href="..." (also as the tail of longer names such as data-src, and in
// plain text). Relative: not empty, not starting with "#" or "/", and no ":"
// before the first "/". Values in single quotes or without quotes are not
// seen; a text that ends inside an open value is copied unchanged from the
// opening quote on.
std::string absolutize_asset_refs(std::string_view html, std::string_view prefix);

}  // namespace sheetview
