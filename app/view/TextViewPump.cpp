// The text view's background layout: its three workers on the tab's
// scheduler, the viewport pump run on every scheduler tick, the row-count
// sweep, and what the view does with the workers' results.
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "app/view/TextView.h"
#include "editor/layout/Columns.h"

namespace kiv_app {
namespace {

// Distances are compared as 32-bit keys, so one beyond 2147483647 saturates there instead of
// wrapping negative. Only the upper end is capped; the callers pass distances that are zero or
// more.
std::int32_t capped_distance(std::int64_t distance) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(distance, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// The workers share one scheduler, and its tick drives on_viewport_tick. The old scheduler is
// disconnected first, so it can no longer pump this view; the unique connection keeps a repeated
// call with the same scheduler from pumping twice per tick. A null scheduler is accepted: the
// enqueue methods then return without queuing.
void TextView::set_scheduler(BackgroundScheduler* scheduler) {
  if (scheduler_ && scheduler_ != scheduler) {
    disconnect(scheduler_, &BackgroundScheduler::tick, this, &TextView::on_viewport_tick);
  }
  scheduler_ = scheduler;
  layout_worker_.set_scheduler(scheduler);
  line_index_worker_.set_scheduler(scheduler);
  rowcount_worker_.set_scheduler(scheduler);
  column_worker_.set_scheduler(scheduler);
  if (scheduler != nullptr) {
    connect(scheduler, &BackgroundScheduler::tick, this, &TextView::on_viewport_tick, Qt::UniqueConnection);
  }
}

ViewportSnapshot TextView::current_viewport_snapshot() const {
  return {first_visible_line(), visible_line_count(), document_ != nullptr ? document_->table().line_count() : 0u};
}

PriorityKey TextView::viewport_task_key(const BackgroundScheduler::TaskSpec& spec, const ViewportSnapshot& snapshot,
                                        std::optional<std::int64_t> reveal_target) {
  const std::int64_t anchor = std::max<std::int64_t>(spec.anchor, 0);
  // While a reveal waits, counts are ranked by closeness to its target instead of the viewport,
  // since the scroll can only happen once the counting gets there. Layout tasks ignore the target.
  if (spec.task_class == TaskClass::RowCount && reveal_target) {
    return {PriorityBand::Near, capped_distance(std::abs(anchor - *reveal_target)), 0};
  }
  if (spec.task_class != TaskClass::Layout && spec.task_class != TaskClass::RowCount) return spec.key;
  const std::int64_t first = snapshot.first_line;
  // A viewport without a whole row is treated as showing just its first line.
  const std::int64_t last = snapshot.visible_count < 1 ? first : first + snapshot.visible_count - 1;
  std::int64_t distance = 0;
  if (anchor < first) {
    distance = first - anchor;
  } else if (anchor > last) {
    distance = anchor - last;
  }
  if (distance == 0) return {PriorityBand::Visible, 0, 0};
  return {distance <= kNearViewportLines ? PriorityBand::Near : PriorityBand::Far, capped_distance(distance), 0};
}

// Queued tasks are ranked again for the present viewport before new work is added. The row
// counting then either starts over or, if nothing was invalidated, only gets the lines around the
// viewport.
void TextView::on_viewport_tick() {
  if (document_ == nullptr) return;
  const ViewportSnapshot snapshot = current_viewport_snapshot();
  if (scheduler_) {
    std::optional<std::int64_t> reveal_target;
    if (end_reveal_) {
      // The count is widened to signed before the subtraction, so an empty document gives -1,
      // raised to 0, rather than a huge unsigned line. Revealing the end wins over a pending line.
      reveal_target = std::max<std::int64_t>(std::int64_t{snapshot.line_count} - 1, 0);
    } else if (reveal_pending_) {
      reveal_target = reveal_line_;
    }
    // The snapshot and target are captured by value, so one pass ranks all tasks against the same
    // viewport.
    scheduler_->reprioritize([snapshot, reveal_target](const BackgroundScheduler::TaskSpec& spec) {
      return viewport_task_key(spec, snapshot, reveal_target);
    });
  }
  enqueue_layout_around_viewport();
  count_columns_when_wanted();
  // A rebuilt row index forgot the counts the sweep delivered (a fold, a
  // setting or a new width did it): they are counted again.
  const bool index_rebuilt = layout_ && layout_->index_generation() != sweep_index_generation_;
  // While the sweep is not applicable the kick returns without recording the index generation, so
  // a rebuilt index is still noticed on the first tick after it applies again.
  if (relayout_on_tick_ || index_rebuilt) {
    relayout_on_tick_ = false;
    kick_rowcount_sweep(true);
  } else {
    pump_rowcount_viewport(snapshot);
  }
  pump_prefetch(snapshot);
}

void TextView::enqueue_layout_around_viewport() {
  if (!word_wrap_ || !layout_ || document_ == nullptr || line_height_ < 1) return;
  const std::int64_t rows = layout_->total_rows();
  if (rows < 1) return;
  const std::int64_t top = verticalScrollBar()->value();
  const int height = viewport()->height();
  // The height is rounded up for a partly shown row, with one more row added: 610 pixels at 20 per
  // row give 31 + 1 = 32 rows. The result is an exclusive end, hence the minus one when the last
  // line is looked up.
  const std::int64_t end_row = std::min<std::int64_t>(rows, top + (height + line_height_ - 1) / line_height_ + 1);
  if (end_row <= top) return;
  const std::int64_t first = layout_->row_at(std::max<std::int64_t>(top, 0)).line;
  const std::int64_t last = layout_->row_at(std::max<std::int64_t>(end_row, 1) - 1).line;
  const std::int64_t lines = document_->table().line_count();
  if (lines == 0) return;
  // Two screens either side.
  const std::int64_t margin = std::max(1, 2 * (height / line_height_));
  const std::int64_t start = std::clamp<std::int64_t>(first - margin, 0, lines - 1);
  const std::int64_t end = last + margin < 0 ? 1 : std::min(last + margin, lines - 1) + 1;
  enqueue_layout_for_range(static_cast<editor::LineNumber>(start), static_cast<editor::LineNumber>(end),
                           PriorityBand::Visible, first);
}

// Needs a non-null layout_, which the enqueue methods check first. The stamps travel with the job
// and come back to ingest and ingest_row_counts, which are told there what state the result was
// made for.
LayoutStamps TextView::current_layout_stamps() const {
  return {layout_->text_version(), layout_->measurer().generation(), layout_->effective_wrap_width(),
          layout_->indent_stamp()};
}

ShapingSettings TextView::current_shaping_settings() const {
  return {font().toString(), layout_->tab_width(), ligatures_, cell_grid_, layout_->wrap_indent_mode()};
}

// Returns exactly one entry per line of the range, after cutting its end to the line count. Entry
// i stands for line first + i, and on_layout_ready relies on that, so a long line must leave an
// empty entry rather than be skipped.
std::vector<std::string> TextView::copy_lines(editor::LineNumber first, editor::LineNumber end) const {
  const editor::PieceTable& table = document_->table();
  end = std::min(end, table.line_count());
  std::vector<std::string> lines;
  if (first >= end) return lines;
  lines.reserve(end - first);
  // Long lines go over empty: the layout manager lays them out in cells from
  // its column marks and takes neither a layout nor a count for them, so a
  // copy of one would only be thrown away.
  if (table.progressive()) {
    // Line starts beyond the indexed blocks are estimates that need not
    // fall after a line break: each line is what the layout manager reads.
    for (editor::LineNumber line = first; line < end; ++line) {
      lines.push_back(layout_->is_long(line) ? std::string() : layout_->line_text(line));
    }
    return lines;
  }
  // The line after the last one has no start of its own; the table's size stands in, so the last
  // line's length comes out of the same subtraction.
  const auto line_start = [&](editor::LineNumber line) {
    return line < table.line_count() ? table.offset_of_line(line) : table.size();
  };
  // One copy of each stretch of lines between long ones, cut at its breaks.
  editor::LineNumber line = first;
  while (line < end) {
    const std::uint64_t from = line_start(line);
    std::uint64_t to = from;
    editor::LineNumber stop = line;
    for (; stop < end; ++stop) {
      const std::uint64_t next = line_start(stop + 1);
      // The byte length, line break included, is tested first, so is_long is asked only about
      // lines over the limit. If the very first line is long, the stretch is empty and the cutting
      // loop does nothing.
      if (next - to > editor::layout::kLongParagraphBytes && layout_->is_long(stop)) break;
      to = next;
    }
    const std::string bytes = table.substr(from, to - from);
    std::size_t position = 0;
    for (; line < stop; ++line) {
      // A last line without a break makes find return npos, which is cut to the buffer's size.
      // "ab\r\ncd" yields "ab" up to the break at 3, then "cd" from 4 to the end at 6.
      const std::size_t newline = std::min(bytes.find('\n', position), bytes.size());
      std::string_view text(bytes.data() + position, newline - position);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      lines.emplace_back(text);
      // Kept within the buffer, because after an unterminated last line newline + 1 would lie past
      // its end.
      position = std::min(newline + 1, bytes.size());
    }
    // Still short of the end means the stretch stopped at a long line, which gets its empty entry
    // here.
    if (line < end) {
      lines.emplace_back();
      ++line;
    }
  }
  return lines;
}

void TextView::enqueue_layout_for_range(editor::LineNumber first, editor::LineNumber end, std::int32_t band,
                                        std::int64_t anchor) {
  if (!word_wrap_ || !layout_ || document_ == nullptr || first >= end || !scheduler_) return;
  layout_worker_.enqueue({current_layout_stamps(), current_shaping_settings(), first, PriorityKey{band, 0, 0}, anchor,
                          copy_lines(first, end)});
}

// The sweep generation lets on_rowcount_ready drop results from before a restart. The viewport
// flag tells it whether the result fills a sweep slot and may move the cursor.
void TextView::enqueue_rowcount_range(editor::LineNumber first, editor::LineNumber end, std::int32_t band,
                                      bool viewport, std::int64_t anchor) {
  if (!word_wrap_ || !layout_ || document_ == nullptr || first >= end || !scheduler_) return;
  rowcount_worker_.enqueue({sweep_generation_, current_layout_stamps(), current_shaping_settings(), first,
                            PriorityKey{band, 0, 0}, anchor, viewport, copy_lines(first, end)});
}

bool TextView::rowcount_sweep_applicable() const {
  return word_wrap_ && layout_ && document_ != nullptr && document_->mode() != editor::DocumentMode::HugeSlice;
}

void TextView::kick_rowcount_sweep(bool restart) {
  if (!rowcount_sweep_applicable()) return;
  if (!rowcount_connected_) {
    connect(&rowcount_worker_, &RowCountWorker::ready, this, &TextView::on_rowcount_ready, Qt::QueuedConnection);
    rowcount_connected_ = true;
  }
  if (restart) {
    sweep_cursor_ = 0;
    sweep_index_generation_ = layout_->index_generation();
  }
  // Raising the generation is what allows the in-flight count to be zeroed below: results of older
  // chunks are dropped before they would decrement it.
  ++sweep_generation_;
  rowcount_worker_.supersede(sweep_generation_);
  sweep_next_ = sweep_cursor_;
  sweep_in_flight_ = 0;
  sweep_delivered_.clear();
  pump_rowcount_sweep();
}

// Called on a kick and again after an accepted chunk, so deliveries keep the sweep going without
// waiting for a tick.
void TextView::pump_rowcount_sweep() {
  if (!rowcount_sweep_applicable() || !scheduler_) return;
  const std::uint32_t lines = document_->table().line_count();
  const std::int32_t band = reveal_pending_ || end_reveal_ ? PriorityBand::Near : PriorityBand::Far;
  // Up to one chunk per thread, so the sweep scales with the pool; a few
  // more at a time, so no single call copies every thread's lines.
  for (int queued = 0; queued < kSweepChunksPerPump && sweep_in_flight_ < scheduler_->max_threads() &&
                       sweep_next_ < lines;
       ++queued) {
    // Added in 64 bits, since the sum could wrap in 32 bits near the largest line number and the
    // end would fall before the start.
    const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(lines, std::uint64_t{sweep_next_} + kSweepChunkLines));
    enqueue_rowcount_range(sweep_next_, end, band, false, sweep_next_);
    sweep_next_ = end;
    ++sweep_in_flight_;
  }
}

// Counts what is on screen ahead of the sweep. Nothing is queued once the sweep has reached the
// end or has already passed the first visible line. The upper bound is the last line itself, made
// exclusive by the final plus one.
void TextView::pump_rowcount_viewport(const ViewportSnapshot& snapshot) {
  if (!rowcount_sweep_applicable() || sweep_cursor_ >= snapshot.line_count || snapshot.first_line < sweep_cursor_) {
    return;
  }
  const std::int64_t first = snapshot.first_line;
  const std::int64_t start = std::max<std::int64_t>(first - kViewportRowCountMargin, 0);
  const std::int64_t end =
      std::min<std::int64_t>(first + std::max(snapshot.visible_count, 0) + kViewportRowCountMargin,
                             std::int64_t{snapshot.line_count} - 1) +
      1;
  enqueue_rowcount_range(static_cast<editor::LineNumber>(start), static_cast<editor::LineNumber>(end),
                         PriorityBand::Visible, true, first);
}

void TextView::pump_prefetch(const ViewportSnapshot& snapshot) {
  const std::uint32_t previous = last_snapshot_.first_line;
  // Stored before the early returns, so the next tick compares with this position even when
  // nothing is prefetched.
  last_snapshot_ = snapshot;
  if (snapshot.visible_count < 1 || snapshot.line_count == 0 || snapshot.first_line == previous) return;
  const std::int64_t first = snapshot.first_line;
  const std::int64_t count = snapshot.visible_count;
  const std::int64_t lines = snapshot.line_count;
  std::int64_t start = 0;
  std::int64_t end = 0;
  if (snapshot.first_line > previous) {
    start = first + count + kPrefetchGapLines;
    end = first + 3 * count + kPrefetchGapLines;
  } else {
    start = first - kPrefetchGapLines - 2 * count;
    end = first - kPrefetchGapLines;
  }
  start = std::clamp<std::int64_t>(start, 0, lines);
  end = std::clamp<std::int64_t>(end, 0, lines);
  if (start >= end || !rowcount_sweep_applicable()) return;
  const auto range_start = static_cast<editor::LineNumber>(start);
  const auto range_end = static_cast<editor::LineNumber>(end);
  enqueue_rowcount_range(range_start, range_end, PriorityBand::Prefetch, true, start);
  enqueue_layout_for_range(range_start, range_end, PriorityBand::Prefetch, start);
}

void TextView::count_columns_when_wanted() {
  if (document_ == nullptr || !layout_ || !layout_->original_columns_wanted() || layout_->original_columns_known()) {
    return;
  }
  const editor::layout::LayoutManager::OriginalKey key = layout_->original_key();
  // This is asked on every tick, so a count already running for the same key must not be started
  // again.
  if (!column_worker_.counting(key)) column_worker_.start(key, document_->table().share_original());
}

// The caret's place is taken before and after the new marks go in, with the same fold view, and
// the scroll offsets move by the difference. The user thus sees the caret stay put while the text
// around it is measured anew.
void TextView::on_columns_counted(ColumnWorker::Key key, editor::layout::ColumnMarks marks) {
  if (document_ == nullptr || !layout_) return;
  // Where the primary caret stands on the screen now, to keep it there.
  const editor::FoldView folds = current_fold_view();
  const std::optional<ContentSpot> before = caret_content_spot(carets_.primary(), folds);
  const std::int64_t top = verticalScrollBar()->value();
  const bool on_screen = before && before->row >= top && before->row < top + std::max(1, visible_line_count()) &&
                         before->x >= h_offset_ && before->x <= h_offset_ + text_area_width();
  if (!layout_->ingest_original_columns(key, std::move(marks))) return;
  // Long rows were as wide as their bytes; the painted ones measure again.
  widest_row_ = 0;
  for (std::int64_t row = top, rows = layout_->total_rows(); row < std::min(rows, top + visible_line_count() + 1); ++row) {
    const editor::layout::RowRef ref = layout_->row_at(row);
    widest_row_ = std::max(widest_row_, static_cast<std::int64_t>(layout_->x_at(ref.line, ref.row, ref.end)));
  }
  const std::optional<ContentSpot> after = caret_content_spot(carets_.primary(), folds);
  if (on_screen && after) {
    // With offset 500 and the caret's x going from 900 to 700, the new offset is 300, so the caret
    // stays 400 pixels from the left edge.
    const std::int64_t h = h_offset_ + after->x - before->x;
    // set_h_scroll clamps to the bar's range, so the widest row is raised and the range recomputed
    // before the offset is set.
    widest_row_ = std::max(widest_row_, h + text_area_width());
    recompute_scrollbars();
    set_h_scroll(h);
    verticalScrollBar()->setValue(static_cast<int>(std::max<std::int64_t>(0, top + after->row - before->row)));
  } else {
    recompute_scrollbars();
  }
  if (word_wrap_) kick_rowcount_sweep(true);
  repaint_viewport();
  // The column the status bar shows was counted from the estimate.
  emit caretMoved();
}

void TextView::start_line_index_job(std::uint64_t hint_block) {
  if (document_ == nullptr || !document_->table().progressive()) return;
  const editor::PieceTable& table = document_->table();
  line_index_worker_.start(
      {table.version(), table.original_data(), table.progressive_size(), table.index_block_size(), hint_block});
}

// Scrolls nothing itself. A line the sweep has already passed needs no wait; for a later one,
// on_rowcount_ready brings the primary caret into view once the cursor moves beyond the line.
void TextView::reveal_when_counted(editor::LineNumber line) {
  reveal_line_ = line;
  reveal_pending_ = rowcount_sweep_applicable() && line >= sweep_cursor_;
}

void TextView::push_fold_view_to_layout() {
  if (!layout_) return;
  const editor::FoldView view = current_fold_view();
  if (layout_->set_fold_view(&view)) request_tick();
}

void TextView::on_layout_ready(LayoutWorker::Result result) {
  if (!layout_) return;
  const LayoutStamps& stamps = result.stamps;
  bool accepted = false;
  for (std::size_t i = 0; i < result.layouts.size(); ++i) {
    const std::uint64_t line = std::uint64_t{result.first_line} + i;
    if (line > std::numeric_limits<std::uint32_t>::max()) break;
    // The compound assignment does not short-circuit, so every layout is offered even after one
    // was accepted. Line numbers are summed in 64 bits above so that they cannot wrap onto early
    // lines.
    accepted |= layout_->ingest(static_cast<std::uint32_t>(line), std::move(result.layouts[i]), stamps.text_version,
                                stamps.wrap_width, stamps.measurer_generation, stamps.indent_stamp);
  }
  if (!accepted) return;
  recompute_scrollbars();
  repaint_viewport();
}

void TextView::on_rowcount_ready(RowCountWorker::Result result) {
  if (!layout_ || document_ == nullptr || result.sweep_generation != sweep_generation_) return;
  // The slot is freed before the result is judged, so a chunk with no accepted counts does not
  // keep it occupied.
  if (!result.viewport) --sweep_in_flight_;
  const LayoutStamps& stamps = result.stamps;
  const std::size_t accepted = layout_->ingest_row_counts(result.first_line, result.row_counts, stamps.text_version,
                                                          stamps.wrap_width, stamps.measurer_generation,
                                                          stamps.indent_stamp);
  if (accepted == 0) return;
  // Viewport counts leave the cursor alone; the sweep still goes over those lines itself.
  if (result.viewport) {
    recompute_scrollbars();
    repaint_viewport();
    return;
  }
  // Chunks may come back out of order; the cursor passes only what is
  // delivered without a gap.
  sweep_delivered_[result.first_line] = static_cast<std::uint32_t>(result.first_line + accepted);
  for (auto next = sweep_delivered_.begin(); next != sweep_delivered_.end() && next->first == sweep_cursor_;
       next = sweep_delivered_.erase(next)) {
    sweep_cursor_ = next->second;
  }
  // The scroll range has to include the newly counted rows before the reveals below try to scroll
  // to them.
  recompute_scrollbars();
  repaint_viewport();
  const std::uint32_t lines = document_->table().line_count();
  if (reveal_pending_ && sweep_cursor_ > reveal_line_) {
    ensure_visible(carets_.primary());
    reveal_pending_ = false;
  }
  // Each accepted chunk can push the end further down, so the view follows it until all lines are
  // counted. A caret that has left the end of the document stops this early.
  if (end_reveal_) {
    if (carets_.primary().position == document_->table().size()) {
      ensure_visible(carets_.primary());
      if (sweep_cursor_ >= lines) end_reveal_ = false;
    } else {
      end_reveal_ = false;
    }
  }
  pump_rowcount_sweep();
}

void TextView::on_index_block(LineIndexWorker::Result result) {
  if (document_ == nullptr) return;
  // A true return is taken to mean that the index is now complete.
  if (!document_->ingest_index_block(result.block, result.newlines, result.epoch)) {
    // An edit completed the index itself: the job has nothing left to do.
    if (!document_->table().progressive()) line_index_worker_.cancel_and_drain();
    return;
  }
  adopt_completed_index();
}

void TextView::adopt_completed_index() {
  if (document_ == nullptr) return;
  if (layout_) {
    // The layout learns of the exact line count first, because the scroll range below is computed
    // from its rows, and the caret can only be revealed within that range.
    layout_->on_line_count_changed();
    recompute_gutter_metrics();
    recompute_scrollbars();
    if (follow_caret_while_indexing_) ensure_visible(carets_.primary());
    repaint_viewport();
  }
  follow_caret_while_indexing_ = false;
  // The caret's line number was an estimate until now.
  emit caretMoved();
  // The job was started with the table's original data pointer, so it has to be stopped before the
  // next call gives up the mapping behind it.
  line_index_worker_.cancel_and_drain();
  document_->mutable_table().release_mmap_to_owned(editor::kReleaseMappingLimit);
  // The rows counted so far were for estimated line starts: the index keeps
  // them until the tick's new sweep counts them again.
  request_tick();
  emit index_finalized();
}

}  // namespace kiv_app
