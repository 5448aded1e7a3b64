// One syntax plug-in's highlighter state for one document and language, and
// the host side of its entry points: token spans, structure nodes and
// structure chains, copied into host types with every plug-in array freed
// through the plug-in's own free function.
//
//   auto highlighter = SyntaxHighlighter::create(*manager.find_syntax_highlighter("rs"), "rs");
//   if (highlighter) spans = highlighter->tokenize(window, base_offset, cancelled);
//   if (highlighter->has_structure()) nodes = highlighter->structure_nodes();
//
// Not thread-safe: the calls reach one plug-in state, so they must not run
// at once (the syntax worker's jobs are exclusive for that). The plug-in's
// call guard is not taken: syntax entry points are called from the editor
// tab's pool threads directly. The plug-in must stay loaded for the
// highlighter's life.
#pragma once

#include <QList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/plugins/LoadedPlugin.h"

namespace kiv_app {

// A plug-in structure node in host form.
struct StructureNode {
  std::uint64_t span_begin = 0;  // copied, not read
  std::uint64_t span_end = 0;    // copied, not read
  std::uint64_t first_line = 0;  // 0-based document line
  std::uint64_t last_line = 0;   // inclusive
  std::int32_t parent = -1;      // -1 unless 0 <= parent < this node's own index
  std::int32_t kind = 0;         // plug-in defined
  std::string label;             // empty for a null label
};

class SyntaxHighlighter {
 public:
  // Asked now and then while tokenizing; true asks the plug-in to stop early.
  using Cancelled = std::function<bool()>;

  // Null unless the plug-in's record has EDITOR_CAP_SYNTAX and a
  // syntax_tokenize entry.
  static std::unique_ptr<SyntaxHighlighter> create(const editor::LoadedPlugin& plugin, std::string_view language);

  // Keeps both; the state is syntax_create(language) when the plug-in has
  // that entry, else null. Tests no capability.
  SyntaxHighlighter(const editor::LoadedPlugin& plugin, std::string_view language);
  // syntax_destroy(state) whenever the plug-in has that entry, also for a
  // null state; nothing for a moved-from highlighter.
  ~SyntaxHighlighter();
  // The source is left without plug-in and state.
  SyntaxHighlighter(SyntaxHighlighter&& other) noexcept;
  // Destroys this highlighter's own state first, as the destructor does.
  SyntaxHighlighter& operator=(SyntaxHighlighter&& other) noexcept;
  SyntaxHighlighter(const SyntaxHighlighter&) = delete;
  SyntaxHighlighter& operator=(const SyntaxHighlighter&) = delete;

  const std::string& language() const { return language_; }

  // The spans of `text`, whose first byte lies at `base_offset` in the
  // document; offsets stay relative to the text. Only spans that start
  // inside the text are kept, and their lengths end at its end. Empty
  // without a tokenize entry, for an empty text (the plug-in is not called)
  // and when the plug-in fails. An empty `cancelled` gives the plug-in no
  // callback.
  QList<EditorTokenSpan> tokenize(std::string_view text, std::uint64_t base_offset, const Cancelled& cancelled);

  // The record has EDITOR_CAP_SYNTAX_STRUCTURE, syntax_structure and
  // syntax_free_structure.
  bool has_structure() const;
  // has_structure and a syntax_structure_chains entry.
  bool has_structure_chains() const;

  // The structure of the text most recently tokenized, in the plug-in's
  // node order; nothing without structure, when the plug-in fails (it is
  // then neither read nor freed) or gives a null array with a non-zero count.
  std::optional<std::vector<StructureNode>> structure_nodes();

  // For each document byte offset, the structure ranges that contain it,
  // innermost first, at most `max_depth` of them. Empty (the plug-in is not
  // called) without chains, for no offsets or a depth of 0, and when the
  // plug-in fails.
  std::vector<std::vector<EditorByteRange>> structure_chains(const std::vector<std::uint64_t>& offsets,
                                                             std::uint64_t max_depth);

 private:
  const EditorPluginInfo* record() const { return plugin_ ? plugin_->info : nullptr; }
  void destroy_state();

  const editor::LoadedPlugin* plugin_ = nullptr;  // not owned; null once moved from
  std::string language_;
  EditorSyntaxState* state_ = nullptr;
};

}  // namespace kiv_app
