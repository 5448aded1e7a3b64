// Syntax spans, structural folds and semantic selection chains from the
// syntax plug-in of the document's language, and the connections of every
// plug-in facet of the tab.
#include <QFutureWatcher>

#include <algorithm>

#include "app/editor/EditController.h"
#include "app/editor/EditorWidget.h"
#include "app/plugins/SyntaxHighlighter.h"
#include "app/view/TextView.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

// Wires the tab's plug-in facets, then keeps highlighting in step with the text and the scroll
// position. A tick leads to recompute_syntax_spans, which copies the text, or a window of it, to
// the worker, and the answer returns through on_syntax_ready. syntax_generation_ ties the two ends
// together: it is raised for a new request, a clear or a rebind, and a result with another number
// is dropped. Selection chains take a separate path, checked against the view's text generation
// instead. Requests carry a raw highlighter pointer, so the worker must be drained before the
// highlighter is released.
void EditorWidget::bind_facets() {
  syntax_worker_.scheduler = &scheduler_;
  // Ticks come with every scroll and layout step; without a highlighter
  // there is nothing to refresh.
  connect(&scheduler_, &BackgroundScheduler::tick, this, [this] {
    if (highlighter_) recompute_syntax_spans(SyntaxRefresh::IfChanged);
  });
  rebind_syntax_highlighter(document_.get());
  rebind_breakpoint_listener(document_.get());
  rebind_vcs(document_.get());
  if (highlighter_) recompute_syntax_spans(SyntaxRefresh::Forced);
  recompute_vcs();

  // Queued delivery means a result can still arrive after a later request or rebind, so the
  // receiving slots check its stamp before using it.
  connect(&syntax_worker_, &SyntaxWorker::ready, this, &EditorWidget::on_syntax_ready, Qt::QueuedConnection);
  connect(&syntax_worker_, &SyntaxWorker::chains_ready, this, &EditorWidget::on_chains_ready, Qt::QueuedConnection);
  connect(view_, &TextView::selectionChainsRequested, this, &EditorWidget::on_selection_chains_requested);
  connect(view_, &TextView::gutterDiffHovered, this, &EditorWidget::on_gutter_diff_hovered);
  connect(view_, &TextView::gutterDiffHoverLeft, this, &EditorWidget::on_gutter_diff_hover_left);
  connect(view_, &TextView::gutterDiffClicked, this, &EditorWidget::on_gutter_diff_clicked);
  connect(view_, &TextView::viewportScrolled, this, &EditorWidget::close_peek);
  connect(this, &EditorWidget::pathChanged, this, &EditorWidget::recompute_vcs);
  connect(view_, &TextView::breakpointToggleRequested, this, &EditorWidget::on_breakpoint_toggle);
  connect(controller_, &EditController::edited, this, &EditorWidget::schedule_lsp_sync);
}

// A null document, or one without a language or a matching plug-in, leaves the tab detached: the
// old listener, spans and requests are gone and highlighter_ stays empty.
void EditorWidget::rebind_syntax_highlighter(editor::Document* document) {
  syntax_listener_.reset();
  // Jobs hold the highlighter: none may run once it goes.
  syntax_worker_.cancel_and_drain();
  // Results already queued by the old highlighter no longer match and are ignored.
  ++syntax_generation_;
  highlighter_.reset();
  syntax_window_.reset();
  last_syntax_request_.reset();
  syntax_followup_requested_ = false;
  view_->set_syntax_spans({});
  if (document == nullptr || document->language().empty()) return;
  const editor::LoadedPlugin* plugin = plugins_.find_syntax_highlighter(document->language());
  if (plugin == nullptr) return;
  highlighter_ = SyntaxHighlighter::create(*plugin, document->language());
  if (!highlighter_) return;
  syntax_listener_ = document->add_listener([this](const editor::Document::Change& change) {
    using Kind = editor::Document::Change::Kind;
    // Progress of the line index and a change of encoding ask for no tick; other kinds of change
    // do.
    if (change.kind != Kind::IndexProgress && change.kind != Kind::EncodingChanged) scheduler_.request_tick();
  });
}

// Raising the generation keeps a job still under way from bringing the spans back. Forgetting the
// last request lets the next IfChanged refresh through even if its key is the same as before.
void EditorWidget::clear_syntax_results() {
  ++syntax_generation_;
  last_syntax_request_.reset();
  // An empty list again would only make the view rebuild its line layouts.
  if (!view_->span_buckets().empty()) view_->set_syntax_spans({});
  view_->clear_structural_folds();
}

// Returns a half-open byte range for a text larger than the limit. The previous window is reused
// while the view stays well inside it, so small scrolls produce the same range and
// recompute_syntax_spans can skip them.
std::pair<std::uint64_t, std::uint64_t> EditorWidget::syntax_window_range(std::uint64_t limit) {
  const editor::PieceTable& table = document_->table();
  const std::uint64_t size = table.size();
  const VisibleRun anchor = view_->visible_anchor();
  const std::uint64_t first = anchor.first_line;
  const std::uint64_t count = static_cast<std::uint64_t>(std::max(anchor.row_count, 0));
  // Needs a table with at least one line, as the subtraction is unsigned.
  const std::uint64_t last_line = table.line_count() - 1;
  const auto around_view = [&]() -> SyntaxWindow {
    const std::uint64_t from = first > kSyntaxWindowMarginLines ? first - kSyntaxWindowMarginLines : 0;
    const std::uint64_t to = std::min(first + count + kSyntaxWindowMarginLines, last_line);
    // If the view's first line lies past a text that has just shrunk, from can exceed to; the
    // minimum keeps the window in order.
    return {static_cast<std::uint32_t>(std::min(from, to)), static_cast<std::uint32_t>(to)};
  };
  const auto bytes_of = [&](const SyntaxWindow& window) -> std::pair<std::uint64_t, std::uint64_t> {
    const std::uint64_t start = table.offset_of_line(window.first);
    // The last line has no following line start, so the window then ends at the end of the text.
    const std::uint64_t next = window.second < last_line ? table.offset_of_line(window.second + 1) : size;
    return {start, std::min({next, start + limit, size})};
  };

  bool keep = false;
  // A window reaching past the last line dates from a longer text and is not reused.
  if (syntax_window_ && last_line >= syntax_window_->second) {
    const auto [old_first, old_last] = *syntax_window_;
    const bool top_holds = old_first == 0 || first >= std::uint64_t{old_first} + kSyntaxWindowSlackLines;
    const bool bottom_holds = old_last == last_line || (old_last >= kSyntaxWindowSlackLines &&
                                                        first + count <= old_last - kSyntaxWindowSlackLines);
    keep = top_holds && bottom_holds;
  }
  SyntaxWindow window = keep ? *syntax_window_ : around_view();
  auto range = bytes_of(window);
  const std::uint64_t first_offset = table.offset_of_line(static_cast<editor::LineNumber>(first));
  if (first_offset < range.first || first_offset >= range.second) {
    // The byte limit cut the window before the view.
    window = around_view();
    range = bytes_of(window);
  }
  syntax_window_ = window;
  return range;
}

void EditorWidget::recompute_syntax_spans(SyntaxRefresh refresh) {
  if (!highlighter_) {
    clear_syntax_results();
    return;
  }
  const editor::PieceTable& table = document_->table();
  const std::uint64_t size = table.size();
  const std::uint64_t limit = document_->limits().highlight_window_bytes;
  std::uint64_t start = 0;
  std::uint64_t end = size;
  if (size <= limit) {
    // A window from when the text was larger must not be taken up again if it grows back.
    syntax_window_.reset();
  } else {
    std::tie(start, end) = syntax_window_range(limit);
  }
  if (end <= start) {
    clear_syntax_results();
    return;
  }
  // Structure is asked for only when the request covers the whole text. Folding is part of the
  // key, so switching it on makes a new request for unchanged text.
  const bool whole = start == 0 && end == size;
  const SyntaxRequestKey key{document_.get(), highlighter_.get(), view_->text_generation(), start, end,
                             whole && view_->folding_active()};
  if (refresh == SyntaxRefresh::IfChanged && last_syntax_request_ == key) return;
  // A different key earns a fresh follow-up; a forced repeat of the same key does not, which stops
  // a slow text from being retried endlessly.
  if (last_syntax_request_ != key) syntax_followup_requested_ = false;
  last_syntax_request_ = key;

  // The request owns this copy, so later edits to the table cannot reach the worker's text.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(end - start));
  table.for_each_chunk(start, end - start, [&bytes](std::string_view run) {
    bytes.append(run);
    return true;
  });
  SyntaxWorker::Request request;
  request.generation = ++syntax_generation_;
  request.highlighter = highlighter_.get();
  request.text = std::move(bytes);
  request.base_offset = start;
  request.anchor_line = view_->first_visible_line();
  request.want_structure = key.folding;
  request.fold_stamp = key.text_generation;
  syntax_worker_.enqueue(std::move(request));
}

void EditorWidget::on_syntax_ready(const SyntaxWorker::Result& result) {
  if (result.generation != syntax_generation_) return;
  std::vector<EditorTokenSpan> spans(result.spans.begin(), result.spans.end());
  // The worker counts from the start of its text: with a base offset of 4096, a span at 10 belongs
  // at 4106.
  for (EditorTokenSpan& span : spans) span.offset += result.base_offset;
  view_->set_syntax_spans(std::move(spans));
  // Structure that was wanted but did not come leaves the present folds in place; they are cleared
  // only if none was wanted.
  if (result.has_structure) {
    view_->set_structural_folds(result.folds, result.fold_stamp);
  } else if (!result.want_structure) {
    view_->clear_structural_folds();
  }
  // One more try after a timeout. It has to be forced, because the key usually still equals the
  // last one and IfChanged would return early.
  if (result.timed_out && !syntax_followup_requested_) {
    syntax_followup_requested_ = true;
    recompute_syntax_spans(SyntaxRefresh::Forced);
  }
}

void EditorWidget::on_selection_chains_requested(std::uint64_t serial, std::vector<std::uint64_t> offsets,
                                                 std::size_t max_depth) {
  if (!highlighter_ || !highlighter_->has_structure_chains() || max_depth == 0 || offsets.empty()) {
    // The view falls back to its own ranges.
    view_->apply_selection_chains(serial, {}, {});
    return;
  }
  SyntaxWorker::ChainRequest request;
  request.request_id = serial;
  request.table_version = view_->text_generation();
  request.highlighter = highlighter_.get();
  request.offsets = std::move(offsets);
  request.max_depth = max_depth;
  request.anchor_line = view_->first_visible_line();
  syntax_worker_.request_chains(std::move(request));
}

void EditorWidget::on_chains_ready(const SyntaxWorker::ChainResult& result) {
  // Offsets computed for an older text are useless, but the view still gets an empty answer under
  // its request number.
  if (result.table_version != view_->text_generation()) {
    view_->apply_selection_chains(result.request_id, {}, {});
    return;
  }
  const std::uint64_t size = document_->table().size();
  std::vector<std::vector<CaretSet::ByteRange>> chains;
  chains.reserve(result.chains.size());
  for (const std::vector<EditorByteRange>& chain : result.chains) {
    std::vector<CaretSet::ByteRange>& ranges = chains.emplace_back();
    ranges.reserve(chain.size());
    for (const EditorByteRange& range : chain)
      ranges.emplace_back(std::min<std::uint64_t>(range.begin, size), std::min<std::uint64_t>(range.end, size));
  }
  view_->apply_selection_chains(result.request_id, std::move(chains), result.offsets);
}

}  // namespace kiv_app
