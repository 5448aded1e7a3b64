/*
 * Drives a plug-in's C syntax functions through one state object and turns what they return into
 * owned C++ containers. The constructor obtains the state from the plug-in, tokenizing and the
 * structure queries pass it back in, and destruction or move assignment hands it back for release.
 * Results are checked and copied before plug-in memory is freed, so callers never hold pointers
 * into it. The plug-in record is kept by pointer and must outlive the highlighter.
 */
#include "app/plugins/SyntaxHighlighter.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace kiv_app {
namespace {

// The C callback handed to syntax_tokenize; `user` is the Cancelled. An
// exception must not unwind through the plug-in, so it counts as a stop.
int ask_cancelled(void* user) {
  try {
    return (*static_cast<const SyntaxHighlighter::Cancelled*>(user))() ? 1 : 0;
  } catch (...) {
    return 1;
  }
}

// A plug-in's span is kept only when it starts inside the text; its length
// is cut at the text's end, so no span reaches bytes outside the window.
void keep_inside(const EditorTokenSpan* spans, std::size_t count, std::uint64_t text_length,
                 QList<EditorTokenSpan>& kept) {
  kept.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    EditorTokenSpan span = spans[i];
    if (span.offset >= text_length) continue;
    // Subtracting from text_length cannot wrap after the test above, whereas offset + length
    // could. With a text of 100 bytes, a span at 90 of length 20 is cut to 10, and one at 100 is
    // dropped.
    span.length = std::min(span.length, text_length - span.offset);
    kept.push_back(span);
  }
}

}  // namespace

std::unique_ptr<SyntaxHighlighter> SyntaxHighlighter::create(const editor::LoadedPlugin& plugin,
                                                             std::string_view language) {
  const EditorPluginInfo* info = plugin.info;
  if (!info || (info->capabilities & EDITOR_CAP_SYNTAX) == 0 || !info->syntax_tokenize) return nullptr;
  return std::make_unique<SyntaxHighlighter>(plugin, language);
}

SyntaxHighlighter::SyntaxHighlighter(const editor::LoadedPlugin& plugin, std::string_view language)
    : plugin_(&plugin), language_(language) {
  // Passes the owned copy because a string_view need not end in a NUL byte, which the C function
  // needs.
  if (record() && record()->syntax_create) state_ = record()->syntax_create(language_.c_str());
}

SyntaxHighlighter::~SyntaxHighlighter() { destroy_state(); }

// Ownership of the state moves with the pointers: the source is left with neither plug-in nor
// state, so its destructor does not release the state a second time.
SyntaxHighlighter::SyntaxHighlighter(SyntaxHighlighter&& other) noexcept
    : plugin_(std::exchange(other.plugin_, nullptr)),
      language_(std::move(other.language_)),
      state_(std::exchange(other.state_, nullptr)) {}

SyntaxHighlighter& SyntaxHighlighter::operator=(SyntaxHighlighter&& other) noexcept {
  if (this == &other) return *this;
  // The old state goes back to the plug-in that made it, so this must come before plugin_ is
  // replaced.
  destroy_state();
  plugin_ = std::exchange(other.plugin_, nullptr);
  language_ = std::move(other.language_);
  state_ = std::exchange(other.state_, nullptr);
  return *this;
}

void SyntaxHighlighter::destroy_state() {
  if (record() && record()->syntax_destroy) record()->syntax_destroy(state_);
  plugin_ = nullptr;
  state_ = nullptr;
}

QList<EditorTokenSpan> SyntaxHighlighter::tokenize(std::string_view text, std::uint64_t base_offset,
                                                         const Cancelled& cancelled) {
  QList<EditorTokenSpan> result;
  const EditorPluginInfo* info = record();
  if (!info || !info->syntax_tokenize || text.empty()) return result;
  EditorTokenSpan* spans = nullptr;
  std::size_t count = 0;
  // Spans count from the start of `text`, not from base_offset: for 100 bytes at base 5000, a span
  // at 10 is kept and one at 5010 would be dropped. An empty `cancelled` passes a null callback.
  const int status = info->syntax_tokenize(
      state_, text.data(), text.size(), static_cast<std::size_t>(base_offset), cancelled ? &ask_cancelled : nullptr,
      cancelled ? const_cast<Cancelled*>(&cancelled) : nullptr, &spans, &count);
  if (status == EDITOR_OK && spans && count != 0) keep_inside(spans, count, text.size(), result);
  // The array is freed whatever the status, after the wanted spans were copied. A failed call
  // yields an empty list, just as a text without tokens does.
  if (spans && info->syntax_free_spans) info->syntax_free_spans(spans);
  return result;
}

bool SyntaxHighlighter::has_structure() const {
  const EditorPluginInfo* info = record();
  return info && (info->capabilities & EDITOR_CAP_SYNTAX_STRUCTURE) != 0 && info->syntax_structure &&
         info->syntax_free_structure;
}

bool SyntaxHighlighter::has_structure_chains() const {
  return has_structure() && record()->syntax_structure_chains;
}

std::optional<std::vector<StructureNode>> SyntaxHighlighter::structure_nodes() {
  if (!has_structure()) return std::nullopt;
  const EditorPluginInfo* info = record();
  EditorStructureNode* nodes = nullptr;
  std::size_t count = 0;
  // Failure gives nullopt, while success with no nodes gives an empty vector, so callers can tell
  // the two apart.
  if (info->syntax_structure(state_, &nodes, &count) != EDITOR_OK) return std::nullopt;
  if (!nodes && count != 0) return std::nullopt;
  std::vector<StructureNode> result;
  result.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const EditorStructureNode& node = nodes[i];
    // A parent must come earlier in the array: node 3 may name 1, but 3 or 5 becomes -1, a root.
    // Walking up the parents therefore always ends.
    const bool parent_before = node.parent >= 0 && static_cast<std::size_t>(node.parent) < i;
    result.push_back({node.span_begin, node.span_end, node.first_line, node.last_line, parent_before ? node.parent : -1,
                      node.kind, node.label ? std::string(node.label) : std::string()});
  }
  if (nodes) info->syntax_free_structure(nodes, count);
  return result;
}

std::vector<std::vector<EditorByteRange>> SyntaxHighlighter::structure_chains(const std::vector<std::uint64_t>& offsets,
                                                                              std::uint64_t max_depth) {
  std::vector<std::vector<EditorByteRange>> chains;
  const std::size_t n = offsets.size();
  if (!has_structure_chains() || max_depth == 0 || n == 0) return chains;
  // A product that wraps would give the plug-in a buffer shorter than the
  // one it was told of.
  if (max_depth > std::numeric_limits<std::size_t>::max() / sizeof(EditorByteRange) / n) return chains;
  // One flat buffer with a row of max_depth ranges per offset: with a max_depth of 4, the chain of
  // offset 1 starts at index 4.
  std::vector<EditorByteRange> ranges(n * max_depth, EditorByteRange{});
  std::vector<std::size_t> depths(n, 0);
  if (record()->syntax_structure_chains(state_, offsets.data(), n, max_depth, ranges.data(), depths.data()) !=
      EDITOR_OK)
    return chains;
  // Sized only after success, so an empty outer vector means no answer, while an empty inner one
  // means a depth of 0 at that offset.
  chains.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto first = ranges.begin() + static_cast<std::ptrdiff_t>(i * max_depth);
    // The reported depth is capped at the row's length: a depth of 6 with a max_depth of 4 copies
    // 4 ranges and does not run into the next row.
    chains[i].assign(first, first + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(depths[i], max_depth)));
  }
  return chains;
}

}  // namespace kiv_app
