/*
 * Holds the one DiffModel that the top bar, the header and the body are given a pointer to, so a
 * new model is assigned in place and the parts are then told to refresh. Clicks come back through
 * callbacks, pass the guards here and leave as signals carrying the model's path; the click
 * handlers themselves do not change the model.
 */
#include "app/vcs/DiffView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVBoxLayout>

#include "app/help/HelpTarget.h"
#include "app/io/FsPath.h"
#include "app/theme/ThemeManager.h"
#include "app/vcs/DiffBody.h"
#include "app/vcs/DiffColumnsHeader.h"
#include "app/vcs/DiffTopBar.h"

namespace kiv_app {

DiffView::DiffView(QWidget* parent) : DocumentTab(parent) {
  help::set_context(this, help::kGitLink);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  top_bar_ = new DiffTopBar(&model_, this);
  header_ = new DiffColumnsHeader(&model_, this);
  body_ = new DiffBody(&model_, this);
  layout->addWidget(top_bar_);
  layout->addWidget(header_);
  layout->addWidget(body_, 1);
  top_bar_->file_action = [this] { on_file_action(); };
  body_->hunk_action = [this](int op, int hunk) { on_hunk_action(op, hunk); };
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &DiffView::refresh_parts);
}

// The parts point at model_, a member that is gone before QWidget's destructor would delete the
// children, so they are deleted here first. Deleting a child also takes it off its parent's list,
// so it is not deleted twice.
DiffView::~DiffView() {
  delete body_;
  delete header_;
  delete top_bar_;
}

void DiffView::set_model(const DiffModel& model) {
  model_ = model;
  refresh_parts();
}

void DiffView::setActionsBlocked(bool blocked, const QString& message) {
  // Called for every diff tab whenever any tab's dirty state changes; the
  // block only changes what is painted, never the layout.
  if (blocked == blocked_ && message == body_->blocked_message) return;
  // The flag is kept here for the click handlers and copied to the top bar and the body; the three
  // must change together.
  blocked_ = blocked;
  top_bar_->blocked = blocked;
  body_->blocked = blocked;
  body_->blocked_message = message;
  top_bar_->update();
  body_->viewport()->update();
}

void DiffView::refresh_parts() {
  top_bar_->update();
  header_->update();
  body_->rebuild_layout();
  body_->update_scrollbars();
  body_->viewport()->update();
}

void DiffView::on_file_action() {
  if (blocked_ || model_.path.isEmpty() || !model_.has_changes()) return;
  if (model_.staged)
    emit unstageRequested(model_.path);
  else
    emit stageRequested(model_.path);
}

void DiffView::on_hunk_action(int op, int hunk) {
  if (blocked_ || model_.path.isEmpty()) return;
  emit hunkApplyRequested(model_.path, op, hunk);
}

bool DiffView::is_dirty() const { return false; }
bool DiffView::is_read_only() const { return true; }
bool DiffView::path_empty() const { return model_.path.isEmpty(); }
std::filesystem::path DiffView::current_path() const { return to_fs_path(model_.path); }
bool DiffView::save() { return false; }
bool DiffView::save_as(const std::filesystem::path&) { return false; }
void DiffView::undo() {}
void DiffView::redo() {}
void DiffView::cut() {}

// Rows "a", a removed "b" and "c" give "a\nc\n"; a model without rows puts an empty text on the
// clipboard.
void DiffView::copy() {
  QString text;
  for (const DiffRow& row : model_.rows) {
    if (row.kind == DiffRow::kRemoved) continue;
    text += row.text;
    text += QLatin1Char('\n');
  }
  QGuiApplication::clipboard()->setText(text);
}

void DiffView::paste() {}
void DiffView::select_all() {}

}  // namespace kiv_app
