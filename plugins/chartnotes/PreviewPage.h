// The Markdown preview page: one self-contained HTML page that carries the
// Markdown as embedded JSON and renders it itself in the web view, with
// markdown-it and, for texts that mention Mermaid, the Mermaid module, both
// loaded from the asset folder ("markdown-it.min.js",
// "mermaid/mermaid.esm.min.mjs", with "preview.css").
//
//   std::string page = chartnotes::build_preview_html(utf8, false, dark, 13);
//   renderer->load_html(view, QString::fromStdString(page), assets);
//
// The preview variant marks each top-level block with its source lines
// ("data-ls", "data-le"), edits a block in place on a double click and posts
// the edits; the export variant is always light and posts 'kiv:render-done'
// once its diagrams are finished. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace chartnotes {

// text as a JSON string literal, quotes included, that can sit inside an
// HTML script element: "/" is written "\/" (so no "</" ends the element) and
// a "!" right after "<" is written "\u0021" (so no "<!--" holds the parser in
// the element); control bytes are escaped, every other byte (UTF-8 ones
// too) is copied.
std::string json_escape(std::string_view text);

// The page for markdown (UTF-8). for_export: the printed variant (light,
// reports render-done, no block editor); dark: the preview's dark variant
// and Mermaid theme, ignored for export; font_size_pt: a body font size,
// none when 0 or less.
std::string build_preview_html(std::string_view markdown, bool for_export, bool dark, int font_size_pt);

}  // namespace chartnotes
