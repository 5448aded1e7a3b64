// The language server's view of the document (whole-text syncs, the
// diagnostics it sends back) and the breakpoints, which follow the edits.
#include <QTimer>

#include <algorithm>
#include <climits>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/view/TextView.h"
#include "editor/recovery/SnapshotHunks.h"

namespace kiv_app {

namespace {

// Line breaks in `text`, as a shift no larger than an int holds.
int line_breaks(std::string_view text) {
  const auto count = std::count(text.begin(), text.end(), '\n');
  return static_cast<int>(std::min<std::ptrdiff_t>(count, INT_MAX));
}

}  // namespace

void EditorWidget::set_lsp_filter(LspFilter filter) { lsp_filter_ = std::move(filter); }

void EditorWidget::resync_lsp() {
  if (lsp_follows(*document_)) emit lspSync(kLspOpened, to_qstring(document_->path()), whole_text());
}

void EditorWidget::schedule_lsp_sync() {
  if (!document_->path().empty()) lsp_timer_->start();
}

void EditorWidget::set_diagnostics(std::vector<EditorDiagnostic> diagnostics) {
  diagnostics_ = std::move(diagnostics);
  view_->set_diagnostics(diagnostics_);
}

void EditorWidget::rebind_breakpoint_listener(editor::Document* document) {
  breakpoint_listener_.reset();
  breakpoints_.clear();
  push_breakpoints();
  if (document == nullptr) return;
  breakpoint_snapshot_ = document->table().snapshot();
  breakpoint_version_ = document->table().version();
  breakpoint_listener_ = document->add_listener([this, document](const editor::Document::Change& change) {
    using Kind = editor::Document::Change::Kind;
    const editor::PieceTable& table = document->table();
    if (change.kind == Kind::Reset) {
      // Undo and redo keep the table's version; a load or a replacement of
      // the whole text takes a new one.
      if (table.version() == breakpoint_version_) {
        remap_breakpoints_through_history();
      } else {
        breakpoints_.clear();
      }
      push_breakpoints();
    } else if (change.kind == Kind::Inserted || change.kind == Kind::Erased) {
      const int breaks = line_breaks(change.text);
      if (breaks > 0) {
        const std::uint32_t line = table.to_location(change.offset).line;
        breakpoints_.shift_lines(line, change.kind == Kind::Inserted ? breaks : -breaks);
        push_breakpoints();
      }
    }
    if (change.kind != Kind::EncodingChanged) {
      breakpoint_snapshot_ = table.snapshot();
      breakpoint_version_ = table.version();
    }
  });
}

void EditorWidget::remap_breakpoints_through_history() {
  const editor::PieceTable& table = document_->table();
  const editor::PieceTable::Snapshot now = table.snapshot();
  // Hunks in base order: everything before a hunk already reads as the
  // current text, so its line there is the line the edit happened on.
  std::int64_t shift = 0;
  for (const editor::patch::Hunk& hunk : editor::snapshot_hunks(table, breakpoint_snapshot_, now, 0)) {
    const auto offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(hunk.offset) + shift);
    const std::uint32_t line = table.to_location(offset).line;
    if (const int removed = line_breaks(hunk.removed); removed > 0) breakpoints_.shift_lines(line, -removed);
    if (const int inserted = line_breaks(hunk.inserted); inserted > 0) breakpoints_.shift_lines(line, inserted);
    shift += static_cast<std::int64_t>(hunk.inserted.size()) - static_cast<std::int64_t>(hunk.removed.size());
  }
}

void EditorWidget::on_breakpoint_toggle(editor::LineNumber line) {
  breakpoints_.toggle(line);
  push_breakpoints();
}

void EditorWidget::push_breakpoints() {
  view_->set_breakpoint_lines(std::vector<unsigned>(breakpoints_.lines().begin(), breakpoints_.lines().end()));
}

}  // namespace kiv_app
