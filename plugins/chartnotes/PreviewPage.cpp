/*
 * Assembles the page by appending fixed HTML and script pieces to one string, in the order the
 * browser has to meet them. The Markdown travels as a JSON literal in a script element of a data
 * type, which the browser does not run; the page's own script parses it back and renders it. Three
 * things choose the pieces: whether the text mentions the diagram word, whether the page is for
 * export, and whether it is dark. The functions keep no state between calls.
 */
#include "plugins/chartnotes/PreviewPage.h"

#include "plugins/chartnotes/PageScripts.h"

#include <cstdio>

namespace chartnotes {
namespace {

// The word whose presence anywhere in a text makes its page load Mermaid.
constexpr std::string_view kDiagramWord = "mermaid";

// Whether byte c of the text after `previous` is written other than itself.
bool needs_escape(unsigned char c, unsigned char previous) {
  // The "<" itself is copied, so "!" is judged by the byte before it in the source text: "a!"
  // stays as it is, while "<!" has its second byte escaped.
  return c < 0x20 || c == '\\' || c == '/' || c == '"' || (c == '!' && previous == '<');
}

void append_escaped(std::string& out, unsigned char c) {
  switch (c) {
    case '\\': out += "\\\\"; return;
    case '/': out += "\\/"; return;
    case '"': out += "\\\""; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    default: {
      char code[7];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    }
  }
}

}  // namespace

std::string json_escape(std::string_view text) {
  std::string out;
  // Two bytes for the quotes and a sixteenth for escapes, so 1600 bytes of text reserve 1702; a
  // text with more escapes just makes the string grow.
  out.reserve(text.size() + text.size() / 16 + 2);
  out += '"';
  size_t run = 0;  // start of the bytes copied as they are
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The first byte has no predecessor; 0 stands in for it, so a leading "!" is copied.
    const auto previous = static_cast<unsigned char>(i > 0 ? text[i - 1] : 0);
    if (!needs_escape(c, previous)) continue;
    // Flushes the plain bytes before this one. For "a/b" this copies "a", the escape follows, and
    // run moves to 2, leaving "b" for the append after the loop.
    out.append(text.substr(run, i - run));
    append_escaped(out, c);
    run = i + 1;
  }
  out.append(text.substr(run));
  out += '"';
  return out;
}

std::string build_preview_html(std::string_view markdown, bool for_export, bool dark, int font_size_pt) {
  // The search is case-sensitive and not limited to code fences: plain prose with the word loads
  // the module too, which costs time but changes no output.
  const bool diagrams = markdown.find(kDiagramWord) != std::string_view::npos;
  const std::string_view theme = !for_export && dark ? "dark" : "default";

  std::string page;
  page.reserve(markdown.size() + markdown.size() / 16 + 16384);
  page += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<link rel=\"stylesheet\" href=\"preview.css\">\n";
  // Comes after the stylesheet link, so it wins over a body rule of equal specificity there.
  if (font_size_pt >= 1) page += "<style>body{font-size:" + std::to_string(font_size_pt) + "pt}</style>\n";
  page += "<script src=\"markdown-it.min.js\"></script>\n";
  if (diagrams) page += "<link rel=\"modulepreload\" href=\"mermaid/mermaid.esm.min.mjs\">\n";
  if (for_export) {
    page += "</head>\n<body class=\"export\">\n<div id=\"content\"></div>\n";
  } else if (dark) {
    page += "</head>\n<body>\n<div id=\"content\"></div>\n";
  } else {
    page += "<style>:root{color-scheme:light}</style>\n</head>\n<body class=\"theme-light\">\n<div id=\"content\"></div>\n";
  }
  page += "<script id=\"md\" type=\"application/json\">";
  page += json_escape(markdown);
  page += "</script>\n<script>\n";
  if (diagrams) {
    page += scripts::kLazyMermaid;
  } else {
    page += "var mermaid = { initialize: function () {}, run: function () { return Promise.resolve(); } };\n";
  }
  // A script element's text is not entity-decoded, so JSON.parse receives exactly what json_escape
  // wrote. With html off, raw HTML in the Markdown is shown as text.
  page += "var raw = JSON.parse(document.getElementById('md').textContent);\n"
          "var md = window.markdownit({ html: false, linkify: true });\n";
  if (!for_export) page += scripts::kSourceLines;
  page += scripts::kRenderDom;
  page += "kivRenderDom();\n";
  page += "mermaid.initialize({ startOnLoad: false, securityLevel: 'strict', theme: '";
  page += theme;
  page += "' });\n";
  page += scripts::kPost;
  if (for_export) {
    // Success and failure share one handler, so a diagram that cannot be drawn still ends in the
    // completion message.
    page += "function kivDone() { kivPost('kiv:render-done'); }\nmermaid.run().then(kivDone).catch(kivDone);\n";
  } else {
    page += "mermaid.run().catch(function () {});\n";
    page += scripts::kBlockEditor;
    page += scripts::kCopyPlainText;
  }
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace chartnotes
