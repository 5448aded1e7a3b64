// The syntax test plug-in (fixtures/SyntaxPlugin.c) loaded by a real
// plug-in manager, with its controls resolved through dlsym, and the
// helpers the syntax tests share.
#pragma once

#include <dlfcn.h>

#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

#include "editor/plugins/PluginManager.h"
#include "fixtures/SyntaxPluginControl.h"

class SyntaxFixture {
 public:
  // Loads the library and resolves every control; false when any is missing.
  bool load() {
    plugin_ = manager_.load_one(std::filesystem::path(KIV_TEST_PLUGIN_DIR) / "syntax.so");
    if (!plugin_) return false;
    reset_ = resolve<TpSyntaxReset>(TP_SYNTAX_RESET);
    read_counts_ = resolve<TpSyntaxReadCounts>(TP_SYNTAX_READ_COUNTS);
    open_gate_ = resolve<TpSyntaxOpenGate>(TP_SYNTAX_OPEN_GATE);
    set_spans_ = resolve<TpSyntaxSetSpans>(TP_SYNTAX_SET_SPANS);
    set_nodes_ = resolve<TpSyntaxSetNodes>(TP_SYNTAX_SET_NODES);
    set_chains_ = resolve<TpSyntaxSetChains>(TP_SYNTAX_SET_CHAINS);
    return reset_ && read_counts_ && open_gate_ && set_spans_ && set_nodes_ && set_chains_;
  }

  const editor::LoadedPlugin& plugin() const { return *plugin_; }

  void reset() const { reset_(); }
  TpSyntaxCounts counts() const {
    TpSyntaxCounts counts{};
    read_counts_(&counts);
    return counts;
  }
  void open_gate() const { open_gate_(); }
  void set_spans(const std::vector<EditorTokenSpan>& spans, int status = EDITOR_OK, bool give_array = true) const {
    set_spans_(spans.data(), spans.size(), status, give_array ? 1 : 0);
  }
  void set_nodes(const std::vector<EditorStructureNode>& nodes, int status = EDITOR_OK, bool give_array = true) const {
    set_nodes_(nodes.data(), nodes.size(), status, give_array ? 1 : 0);
  }
  // A null array with `count` nodes.
  void set_null_nodes(std::size_t count) const { set_nodes_(nullptr, count, EDITOR_OK, 0); }
  void set_chains(std::size_t depth, int status = EDITOR_OK) const { set_chains_(depth, status); }

 private:
  template <class Function>
  Function resolve(const char* name) const {
    return reinterpret_cast<Function>(::dlsym(plugin_->handle, name));
  }

  editor::PluginManager manager_;
  const editor::LoadedPlugin* plugin_ = nullptr;
  TpSyntaxReset reset_ = nullptr;
  TpSyntaxReadCounts read_counts_ = nullptr;
  TpSyntaxOpenGate open_gate_ = nullptr;
  TpSyntaxSetSpans set_spans_ = nullptr;
  TpSyntaxSetNodes set_nodes_ = nullptr;
  TpSyntaxSetChains set_chains_ = nullptr;
};

// "offset+length:class" per span, for messages that show what came.
inline QString describe(const QList<EditorTokenSpan>& spans) {
  QStringList parts;
  for (const EditorTokenSpan& span : spans)
    parts << QStringLiteral("%1+%2:%3").arg(span.offset).arg(span.length).arg(span.token_class);
  return parts.join(QLatin1Char(' '));
}

// "begin-end" per range, chains separated by " | ".
inline QString describe(const std::vector<std::vector<EditorByteRange>>& chains) {
  QStringList parts;
  for (const auto& chain : chains) {
    QStringList ranges;
    for (const EditorByteRange& range : chain) ranges << QStringLiteral("%1-%2").arg(range.begin).arg(range.end);
    parts << ranges.join(QLatin1Char(' '));
  }
  return parts.join(QStringLiteral(" | "));
}
