// The source-control facet: change markers in the gutter and the branch from
// the version-control provider, change navigation, and the change peek with
// its revert and stage actions.
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "app/editor/EditController.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/vcs/DiffPeekPopover.h"
#include "app/view/TextView.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

// Shows how the document differs from the version-control provider's copy and acts on single
// hunks. Document changes schedule recompute_vcs, whose background job ends in on_vcs_finished
// with new markers and a branch. Hovering or clicking a marker leads to show_peek, which calls the
// provider directly and stores the hunk's lines and old text for revert_open_hunk and
// stage_open_hunk. That stored hunk is valid only while peek_open_ is set, so document changes,
// scrolling and hiding the tab all go through close_peek.
void EditorWidget::rebind_vcs(editor::Document* document) {
  vcs_listener_.reset();
  branch_.clear();
  view_->set_diff_markers({});
  close_peek();
  if (document == nullptr) {
    emit branchChanged(QString());
    return;
  }
  vcs_listener_ = document->add_listener([this](const editor::Document::Change& change) {
    // Index progress leaves the text as it was. Other changes may shift lines, which would make
    // the line numbers stored for the open peek point elsewhere.
    if (change.kind == editor::Document::Change::Kind::IndexProgress) return;
    close_peek();
    schedule_vcs_recompute();
  });
}

void EditorWidget::schedule_vcs_recompute() {
  restart_quiet_timer(vcs_timer_, kVcsDelayMs, &EditorWidget::recompute_vcs);
}

// Null stands for no source control here: the document has no path, is not in Normal mode, or no
// provider is loaded.
const EditorPluginInfo* EditorWidget::vcs_provider_for_document() const {
  if (document_->path().empty() || document_->mode() != editor::DocumentMode::Normal) return nullptr;
  const editor::LoadedPlugin* provider = plugins_.find_vcs_provider();
  return provider != nullptr ? provider->info : nullptr;
}

std::string EditorWidget::vcs_path() const { return document_->path().generic_string(); }

std::string EditorWidget::vcs_text() const { return bytes_as_saved(*document_); }

bool EditorWidget::vcs_job_running() const { return vcs_job_running_; }

// At most one job runs at a time. Requests during a run only set vcs_rerun_, so three changes in
// that time cost one further run, which reads the text as it is then.
void EditorWidget::recompute_vcs() {
  const EditorPluginInfo* provider = vcs_provider_for_document();
  if (provider == nullptr || provider->vcs_line_hunks == nullptr) {
    view_->set_diff_markers({});
    if (!branch_.isEmpty()) {
      branch_.clear();
      emit branchChanged(QString());
    }
    return;
  }
  if (vcs_watcher_ == nullptr) {
    vcs_watcher_ = new QFutureWatcher<VcsResult>(this);
    connect(vcs_watcher_, &QFutureWatcher<VcsResult>::finished, this, &EditorWidget::on_vcs_finished);
  }
  if (vcs_job_running_) {
    vcs_rerun_ = true;
    return;
  }
  vcs_job_running_ = true;
  // The path and text are built on this thread and QtConcurrent::run copies its arguments, so the
  // job does not read the document.
  vcs_watcher_->setFuture(QtConcurrent::run(run_vcs_diff_job, *provider, vcs_path(), vcs_text(),
                                            document_->table().line_count()));
}

void EditorWidget::on_vcs_finished() {
  vcs_job_running_ = false;
  // A future that finished without a result counts as an empty one, which clears the markers and
  // the branch.
  const VcsResult result = vcs_watcher_->future().resultCount() > 0 ? vcs_watcher_->result() : VcsResult{};
  view_->set_diff_markers(result.markers);
  if (result.branch != branch_) {
    branch_ = result.branch;
    emit branchChanged(branch_);
  }
  if (vcs_rerun_) {
    // Cleared before the new run starts, so that a change during that run can set it again.
    vcs_rerun_ = false;
    recompute_vcs();
  }
}

void EditorWidget::on_gutter_diff_hovered(int line, const QRect& row_rect) {
  // Moving over other markers must not replace a peek the user opened by clicking.
  if (peek_ != nullptr && peek_->isVisible() && peek_->model().active) return;
  hovered_hunk_ = line;
  hovered_rect_ = row_rect;
  restart_quiet_timer(peek_hover_timer_, kPeekHoverDelayMs, &EditorWidget::show_hovered_peek);
}

void EditorWidget::show_hovered_peek() {
  if (hovered_hunk_ >= 0) show_peek(hovered_hunk_, hovered_rect_, false);
}

void EditorWidget::on_gutter_diff_hover_left() {
  if (peek_hover_timer_ != nullptr) peek_hover_timer_->stop();
  hovered_hunk_ = -1;
  // Only a hover peek closes when the pointer leaves; a clicked one stays until it is dismissed or
  // something else closes it.
  if (peek_ != nullptr && peek_->isVisible() && !peek_->model().active) close_peek();
}

void EditorWidget::on_gutter_diff_clicked(int line, const QRect& row_rect) {
  if (peek_hover_timer_ != nullptr) peek_hover_timer_->stop();
  show_peek(line, row_rect, true);
}

// Also drops a pending hover, which could otherwise open the peek again. The popover is hidden,
// not deleted, and show_peek reuses it.
void EditorWidget::close_peek() {
  if (peek_hover_timer_ != nullptr) peek_hover_timer_->stop();
  hovered_hunk_ = -1;
  peek_open_ = false;
  if (peek_ != nullptr) peek_->hide();
}

void EditorWidget::hideEvent(QHideEvent* event) {
  close_peek();
  DocumentTab::hideEvent(event);
}

// Places the popover below the row, or above it if it would pass the bottom of the screen. With a
// gap of 4, a screen 1000 high, a row at 900 of height 20 and a popover 200 high, 923 + 200 is too
// far, so it goes to 900 - 200 - 4 = 696. The left edge is checked last and so wins for a popover
// wider than the screen.
QPoint EditorWidget::peek_position(const QRect& row, const QSize& size, const QRect& screen) {
  QPoint at(row.left() + kPeekOffsetX, row.bottom() + kPeekGap);
  if (at.y() + size.height() > screen.y() + screen.height()) at.setY(row.top() - size.height() - kPeekGap);
  if (at.x() + size.width() > screen.x() + screen.width()) at.setX(screen.x() + screen.width() - kPeekGap - size.width());
  if (at.x() < screen.x()) at.setX(screen.x() + kPeekGap);
  return at;
}

void EditorWidget::show_peek(int line, const QRect& row_rect, bool active) {
  const EditorPluginInfo* provider = vcs_provider_for_document();
  if (provider == nullptr || provider->vcs_peek_hunk == nullptr) return;
  const editor::PieceTable& table = document_->table();
  std::optional<VcsPeek> record = read_vcs_peek(*provider, vcs_path(), vcs_text(), line, table.line_count());
  // Without a record nothing has been changed yet, so a peek already open keeps its state.
  if (!record) return;
  peek_hunk_lines_ = {record->first_line, record->line_count};
  // Converted to the buffer's form here, so that reverting can insert it as it stands.
  peek_old_text_ = committed_text_as_buffer(record->old_text, document_->encoding());
  peek_hunk_kind_ = record->kind;
  peek_open_ = true;

  PeekModel model;
  model.title = record->label;
  model.kind = record->kind;
  model.old_lines = committed_lines(peek_old_text_);
  // A hunk that only deletes lines has a count of zero and shows no new lines.
  for (std::int32_t i = 0; i < record->line_count; ++i) {
    const auto at = static_cast<editor::LineNumber>(record->first_line + i);
    std::string text = table.substr(table.offset_of_line(at), table.offset_of_line(at + 1) - table.offset_of_line(at));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    model.new_lines.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
  model.active = active;
  model.revert_allowed = !is_read_only();
  // Staging hands the provider a path and no text, so it is offered only without unsaved edits.
  model.stage_allowed = !is_dirty();

  if (peek_ == nullptr) {
    peek_ = new DiffPeekPopover(this);
    connect(peek_, &DiffPeekPopover::revertRequested, this, &EditorWidget::revert_open_hunk);
    connect(peek_, &DiffPeekPopover::stageRequested, this, &EditorWidget::stage_open_hunk);
    connect(peek_, &DiffPeekPopover::dismissed, this, &EditorWidget::close_peek);
  }
  peek_->set_model(model);
  const QSize size = peek_->sizeHint();
  const QRect global_row(view_->viewport()->mapToGlobal(row_rect.topLeft()), row_rect.size());
  const QPoint below(global_row.left() + kPeekOffsetX, global_row.bottom() + kPeekGap);
  // The point may lie on no screen; the primary one serves then, and without any screen the
  // popover's own size stands in for the available area.
  const QScreen* screen = QGuiApplication::screenAt(below);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(below, size);
  peek_->setGeometry(QRect(peek_position(global_row, size, available), size));
  peek_->show();
  peek_->apply_active_mode();
}

void EditorWidget::revert_open_hunk() {
  // Checked again, as the document may have become read-only since the peek was shown.
  if (!peek_open_ || is_read_only()) {
    close_peek();
    return;
  }
  const editor::PieceTable& table = document_->table();
  const auto [first, count] = peek_hunk_lines_;
  const std::uint64_t start = table.offset_of_line(static_cast<editor::LineNumber>(first));
  const std::uint64_t end = table.offset_of_line(static_cast<editor::LineNumber>(first + count));
  std::string restored = peek_old_text_;
  // The committed lines go back as whole lines: a line follows them, or the
  // lines they replace ended with a break.
  const bool terminate = end < table.size() || (end > start && table.at(end - 1) == '\n');
  if (!restored.empty() && restored.back() != '\n' && terminate) restored += '\n';
  // One undo step of its own, in the editing controller's sequence of
  // groups, so that it joins no step of the user's and undo finds the carets
  // it saved for it.
  controller_->start_new_group();
  const std::uint64_t group = controller_->current_group();
  if (end > start) document_->erase(start, end - start, group);
  if (!restored.empty()) document_->insert(start, restored, group);
  controller_->on_caret_moved_externally();
  close_peek();
  report_edit();
}

void EditorWidget::stage_open_hunk() {
  const editor::LoadedPlugin* plugin = plugins_.find_vcs_provider();
  const EditorPluginInfo* provider = plugin != nullptr ? plugin->info : nullptr;
  if (is_dirty() || !peek_open_ || provider == nullptr || provider->vcs_side_by_side == nullptr ||
      provider->vcs_apply_hunk == nullptr) {
    close_peek();
    return;
  }
  const std::string path = vcs_path();
  EditorSideBySideDiff* diff = nullptr;
  EditorVcsHunkList* hunks = nullptr;
  QString message;
  if (provider->vcs_side_by_side(path.c_str(), 0, &diff, &hunks) != EDITOR_OK) {
    message = tr("Failed to stage hunk");
  } else {
    // The index must come from the list just fetched, as vcs_apply_hunk counts in the provider's
    // hunks, not in the gutter's markers. The hunk is found by its first line; a negative index
    // means no listed hunk covers it.
    const int index = find_hunk_index_covering_line(hunk_line_ranges(hunks), peek_hunk_lines_.first);
    if (index < 0) {
      message = tr("Changes in this hunk are already staged");
    } else if (provider->vcs_apply_hunk(path.c_str(), 0, index) != EDITOR_OK) {
      message = tr("Failed to stage hunk");
    } else {
      message = tr("Hunk staged");
      emit sourceControlChanged(QFileInfo(to_qstring(document_->path())).absoluteFilePath());
    }
  }
  // A failing provider may still have handed out records.
  if (diff != nullptr && provider->vcs_free_diff != nullptr) provider->vcs_free_diff(diff);
  // Released only now, after the hunk lookup has finished with the list.
  if (hunks != nullptr && provider->vcs_free_hunks != nullptr) provider->vcs_free_hunks(hunks);
  close_peek();
  emit statusMessage(message);
}

void EditorWidget::goto_next_change(ChangeNavResult& result) { goto_change(true, result); }

void EditorWidget::goto_prev_change(ChangeNavResult& result) { goto_change(false, result); }

// Without markers the result stays at its defaults and the caret does not move.
void EditorWidget::goto_change(bool forward, ChangeNavResult& result) {
  result = {};
  std::vector<std::uint32_t> lines;
  for (const TextView::DiffMarker& marker : view_->diff_markers()) lines.push_back(marker.first_line);
  if (lines.empty()) return;
  std::sort(lines.begin(), lines.end());
  const std::uint32_t caret_line = document_->table().line_at(view_->carets().primary().position);
  std::size_t index = 0;
  if (forward) {
    const auto next = std::upper_bound(lines.begin(), lines.end(), caret_line);
    index = next == lines.end() ? 0 : static_cast<std::size_t>(next - lines.begin());
  } else {
    const auto before = std::lower_bound(lines.begin(), lines.end(), caret_line);
    index = before == lines.begin() ? lines.size() - 1 : static_cast<std::size_t>(before - lines.begin()) - 1;
  }
  // The position is counted from 1 for display: index 2 of three changes is reported as 3 of 3.
  result = {true, lines[index], static_cast<std::int32_t>(index + 1), static_cast<std::int32_t>(lines.size())};
  jump_to_line(lines[index]);
}

}  // namespace kiv_app
