// The text view's caret operations: hit testing, moves by visual row,
// semantic selection with its request and answer, line and word selection,
// and what every caret change ends with.
#include <QGuiApplication>
#include <QInputMethod>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "app/view/TextHitTest.h"
#include "app/view/TextView.h"

namespace kiv_app {
namespace {

// Maps viewport points and byte offsets to layout rows and back, moves the primary caret by those
// rows, and grows or shrinks selections along chains of ranges. Without installed chains, an
// expansion is counted as a pending step and a numbered request goes out; the answer installs the
// chains and replays the steps. Changes made through semantic steps or line selection end in
// after_user_action, which discards the chains unless a chain step is running.
struct LinePlace {
  editor::LineNumber line = 0;
  std::uint64_t in_line = 0;  // byte within the line
};

// An offset of 25 in a line that starts at 20 gives in_line 5. The min keeps the unsigned
// subtraction from wrapping should the line start lie past the offset.
LinePlace place_of(const editor::PieceTable& table, std::uint64_t offset) {
  const editor::LineNumber line = table.line_at(offset);
  return {line, offset - std::min(offset, table.offset_of_line(line))};
}

}  // namespace

std::uint64_t TextView::position_at(QPoint point) const {
  if (document_ == nullptr || !layout_ || line_height_ < 1) return 0;
  // The scroll bar counts rows, not pixels: value 10, y 45 and line height 20 give row 12. The
  // guard above also rules out a division by zero.
  const std::int64_t row = std::int64_t{verticalScrollBar()->value()} + point.y() / line_height_;
  if (row < 0) return 0;
  if (row >= layout_->total_rows()) return document_->table().size();
  const editor::layout::RowRef ref = layout_->row_at(row);
  // Clicks in the gutter or in a row's indent clamp to 0 and so land at the row's start.
  const double x = std::max(0.0, static_cast<double>(h_offset_ + point.x() - gutter_width_) - ref.indent);
  return document_->table().offset_of_line(ref.line) + layout_->byte_at_x(ref.line, ref.row, x);
}

void TextView::move_caret_visual(int delta, bool extend) {
  if (document_ == nullptr || !layout_) return;
  const LinePlace from = place_of(document_->table(), carets_.primary().position);
  const editor::layout::RowRef row = layout_->row_at(layout_->visual_row_of(from.line, from.in_line));
  double x = carets_.primary().preferred_x;
  // A negative preferred_x means none is remembered. If the row found belongs to another line,
  // in_line is no byte of that row, so x starts at 0.
  if (x < 0.0) x = row.line == from.line ? layout_->x_at(row.line, row.row, from.in_line) : 0.0;
  place_primary(layout_->move_visual(row.line, row.row, from.in_line, delta, x), extend);
  // Written back after the move, so a run of vertical moves aims at the same x even when it passes
  // shorter rows.
  carets_.primary().preferred_x = x;
}

void TextView::move_caret_visual_home_end(bool to_end, bool extend) {
  if (document_ == nullptr || !layout_) return;
  const LinePlace from = place_of(document_->table(), carets_.primary().position);
  const editor::layout::RowRef row = layout_->row_at(layout_->visual_row_of(from.line, from.in_line));
  place_primary(layout_->home_end_visual(row.line, row.row, to_end), extend);
  carets_.primary().row_end_affinity = to_end ? 1 : 0;
}

// Extending keeps the anchor; otherwise anchor and position coincide and the selection collapses.
// Callers must have checked document_, and scrolling and repainting are not done here.
void TextView::place_primary(const editor::layout::VisualPos& target, bool extend) {
  const std::uint64_t p = document_->table().offset_of_line(target.paragraph) + target.byte;
  carets_.set_primary_range(extend ? carets_.primary().anchor : p, p);
}

void TextView::expand_selection_semantic() {
  if (document_ == nullptr) return;
  if (!carets_.chains.empty()) {
    if (apply_semantic_steps(1)) return;
    // Still installed: every caret already shows its outermost range.
    if (!carets_.chains.empty()) return;
  }
  ++pending_steps_;
  // Equal serials mean no request is open. Three quick expansions therefore send one request and
  // leave three pending steps for its answer.
  if (chain_request_serial_ == chain_applied_serial_) request_selection_chains();
}

void TextView::shrink_selection_semantic() {
  if (document_ == nullptr) return;
  if (!carets_.chains.empty()) {
    apply_semantic_steps(-1);
    return;
  }
  // Takes back an expansion still waiting for its answer: two expansions and one shrink leave one
  // step. At zero the answer still installs the chains but moves nothing.
  if (pending_steps_ >= 1) --pending_steps_;
}

bool TextView::apply_semantic_steps(int steps) {
  // The flag also covers after_user_action, which would otherwise drop the
  // very chains the carets were just moved along.
  applying_chain_step_ = true;
  bool changed = false;
  // The call stands before the ||, so a step that changed something does not short-circuit the
  // ones after it. The sign of steps picks the loop: -2 skips this one and shrinks twice.
  for (int i = 0; i < steps; ++i) changed = carets_.expand_selection_semantic() || changed;
  for (int i = 0; i < -steps; ++i) changed = carets_.shrink_selection_semantic() || changed;
  if (changed) after_user_action(true);
  applying_chain_step_ = false;
  return changed;
}

void TextView::request_selection_chains() {
  ++chain_request_serial_;
  std::vector<std::uint64_t> points;
  points.reserve(carets_.carets.size());
  // Positions go out in caret order, because the answer is matched to the carets by index.
  for (const Caret& caret : carets_.carets) points.push_back(caret.position);
  emit selectionChainsRequested(chain_request_serial_, std::move(points), CaretSet::kMaxChainDepth);
}

void TextView::apply_selection_chains(std::uint64_t serial, std::vector<std::vector<CaretSet::ByteRange>> chains,
                                      const std::vector<std::uint64_t>& points) {
  if (serial != chain_request_serial_) return;
  chain_applied_serial_ = serial;
  const int steps = pending_steps_;
  // Pending state is closed before the checks that can reject the answer, so a rejected one leaves
  // no old steps behind and the next expansion can send a new request.
  pending_steps_ = 0;
  const bool stale = carets_changed_during_request_;
  carets_changed_during_request_ = false;
  if (stale || chains.empty()) return;
  if (points.size() != carets_.carets.size() || chains.size() != carets_.carets.size()) return;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The chains were computed for the positions sent; a single caret elsewhere rejects the whole
    // answer.
    if (carets_.carets[i].position != points[i]) return;
  }
  std::vector<CaretSet::SelectionChain> installed;
  installed.reserve(chains.size());
  for (std::size_t i = 0; i < chains.size(); ++i) {
    const Caret& caret = carets_.carets[i];
    installed.push_back({std::move(chains[i]), {caret.anchor, caret.position}, -1});
  }
  carets_.set_selection_chains(std::move(installed));
  apply_semantic_steps(steps);
}

void TextView::select_line() {
  if (document_ == nullptr) return;
  carets_.expand_selection_to_line(*document_);
  after_user_action(true);
}

std::optional<CaretSet::ByteRange> TextView::word_range_at(std::uint64_t offset) const {
  if (document_ == nullptr) return std::nullopt;
  return CaretSet::word_around(*document_, offset);
}

void TextView::discard_selection_chains() {
  carets_.chains.clear();
  // With serial 5 requested and 4 applied, this marks answer 5 as outdated. With no request open
  // it resets the flag.
  carets_changed_during_request_ = chain_request_serial_ != chain_applied_serial_;
}

void TextView::after_user_action(bool scroll) {
  if (!applying_chain_step_) discard_selection_chains();
  caret_visible_ = true;
  // Restarting a running timer gives the caret a full interval of visibility after each action; a
  // stopped timer stays stopped.
  if (blink_timer_ != nullptr && blink_timer_->isActive()) blink_timer_->start();
  // Folds hiding the primary caret open before the scroll below, which needs the layout to have a
  // row for the caret's line.
  if (auto_expand_caret()) {
    push_fold_view_to_layout();
    recompute_scrollbars();
  }
  if (scroll) bring_primary_into_view();
  if (hasFocus()) {
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImSurroundingText |
                                           Qt::ImCurrentSelection | Qt::ImAnchorPosition | Qt::ImAnchorRectangle);
  }
  emit caretMoved();
  repaint_viewport();
}

void TextView::after_edit_refresh() { after_user_action(true); }

}  // namespace kiv_app
