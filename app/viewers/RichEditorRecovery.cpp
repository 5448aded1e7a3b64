// Unsaved changes of the rich-text tab kept as recovery records: the patch
// the plug-in's recovery channel makes against the base, and the restore at
// start-up, which holds changes back behind the recovery banner when the
// file changed, went away or the patch no longer fits.
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <string>
#include <system_error>
#include <utility>

#include "app/editor/EditorWidget.h"
#include "app/help/HelpTarget.h"
#include "app/io/FsPath.h"
#include "app/plugins/ClosedTextDocument.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "app/widgets/RecoveryBanner.h"
#include "editor/encoding/PathUtf8.h"

namespace kiv_app {

namespace {

using Status = RecoveryCapture::Status;

}  // namespace

bool RichEditorWidget::can_recover() const { return recovery_codec_ != nullptr && !path_.empty(); }

bool RichEditorWidget::recovery_decision_pending() const { return pending_.has_value(); }

// Gives a record only when the page has changes that can be described against the base. The order
// matters: held changes answer Busy before the page's modified flag is looked at.
RecoveryCapture RichEditorWidget::capture_recovery() const {
  if (!can_recover()) return {};
  if (pending_) return {Status::Busy, {}};
  QTextDocument* page = paper_->document();
  if (!page->isModified()) return {Status::Clean, {}};
  // While a book loads, the page holds just part of its chapters, so a comparison with the full
  // base would not show the user's edits.
  if (base_.isEmpty() || loading_) return {};
  const std::optional<QByteArray> patch = recovery_codec_->recovery_diff(base_, *page);
  if (!patch) return {};
  editor::recovery::Record record;
  record.kind = std::string(editor::recovery::kPluginKindPrefix) + recovery_codec_->plugin_id();
  // Empty when the file's time could not be read; restore_recovery() then treats the file as
  // another version and lets the user decide.
  record.base = base_fingerprint_;
  record.path = editor::path_to_utf8(path_);
  record.patch = patch->toStdString();
  return {Status::Ready, std::move(record)};
}

// Applies the changes at once only when the file is the one they were made against. In the other
// cases they are held behind the banner with the page locked, and the returned code says why.
int RichEditorWidget::restore_recovery(const editor::recovery::Record& record) {
  // Lets go of changes held from an earlier call, without reporting them as discarded.
  end_recovery(false);
  const std::filesystem::path path = to_fs_path(QString::fromStdString(record.path));
  // The kind must match exactly what capture_recovery() builds, so a patch from another plug-in is
  // not tried.
  if (recovery_codec_ == nullptr ||
      record.kind != std::string(editor::recovery::kPluginKindPrefix) + recovery_codec_->plugin_id() ||
      record.path.empty() || record.patch.empty())
    return fail_recovery();
  PendingRecovery offered{QByteArray::fromStdString(record.patch), to_qstring(path.filename())};

  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // Tested before the error below, because a missing path may set the error code as well.
  if (status.type() == std::filesystem::file_type::not_found) {
    // An empty page at the path: after Discard, saving makes the file again.
    cancel_progressive_load();
    paper_->clear();
    paper_->relayout_paper();
    paper_->document()->setModified(false);
    take_base(path, {});
    path_ = path;
    emit pathChanged();
    // Copied first, as the next line moves the struct that holds it away.
    const QString name = offered.name;
    begin_recovery(std::move(offered));
    recovery_banner_->show_base_missing(name);
    return EditorWidget::kRecoveryBaseDeleted;
  }
  if (error || status.type() != std::filesystem::file_type::regular) return fail_recovery();

  // A page that already shows this file unchanged is not loaded again. After a load the base may
  // still be empty, as with an empty file, and there is nothing to patch then.
  const bool shown_already = path == path_ && !is_dirty() && !base_.isEmpty();
  if (!shown_already && (!load_file(path) || base_.isEmpty())) return fail_recovery();

  std::size_t not_fitting = 0;
  // Size, time and hash must all agree. A missing fingerprint on either side counts as a different
  // file.
  if (record.base && base_fingerprint_ && *record.base == *base_fingerprint_) {
    // The file the changes were made against.
    const RecoveryApply result = apply_into_view(base_, offered.patch, &not_fitting);
    if (result == RecoveryApply::Applied) return EditorWidget::kRecoveryApplied;
    return hold_unapplied(result, not_fitting, std::move(offered));
  }
  // Another version: the user decides, once it is known the changes fit it.
  ClosedTextDocument trial;
  // Tried on a separate document, so the tab goes on showing the file as it is on disk until the
  // user agrees.
  const RecoveryApply result = recovery_codec_->recovery_apply(base_, offered.patch, trial, &not_fitting);
  if (result != RecoveryApply::Applied) return hold_unapplied(result, not_fitting, std::move(offered));
  const QString name = offered.name;
  begin_recovery(std::move(offered));
  recovery_banner_->show_conflict(name, false);
  return EditorWidget::kRecoveryFileChanged;
}

RecoveryApply RichEditorWidget::apply_into_view(const QByteArray& base, const QByteArray& patch,
                                                std::size_t* not_fitting) {
  if (recovery_codec_ == nullptr) return RecoveryApply::Failed;
  // A batch still waiting would otherwise add chapters to the page after the patch was applied.
  cancel_progressive_load();
  QTextDocument* page = paper_->document();
  const RecoveryApply result = recovery_codec_->recovery_apply(base, patch, *page, not_fitting);
  if (result != RecoveryApply::Applied) return result;
  // Undo must not reach back past the restored state into the steps that built it.
  page->clearUndoRedoStacks();
  refresh_after_batch(true);
  sync_description_toggle();
  // The restored changes are not in the file yet. Without the flag, capture_recovery() would
  // answer Clean and make no record of them.
  page->setModified(true);
  emit dirtyChanged(is_dirty());
  return RecoveryApply::Applied;
}

void RichEditorWidget::begin_recovery(PendingRecovery pending) {
  // Saved for the first hold only; a second one would find the paper locked by the first and keep
  // it read-only for good. If a book is still loading, the end of the load replaces this value
  // with the state from before the load.
  if (!pending_) read_only_before_recovery_ = paper_->isReadOnly();
  pending_ = std::move(pending);
  paper_->setReadOnly(true);
  toolbar_->setEnabled(false);
  emit dirtyChanged(true);
}

void RichEditorWidget::end_recovery(bool discarded) {
  recovery_banner_->hide_banner();
  if (!pending_) return;
  // Cleared before the signals go out, so that a slot asking recovery_decision_pending() gets the
  // new answer.
  pending_.reset();
  paper_->setReadOnly(read_only_before_recovery_);
  toolbar_->setEnabled(true);
  if (discarded) emit recoveryDiscarded();
  emit dirtyChanged(is_dirty());
}

int RichEditorWidget::fail_recovery() {
  // An empty entry holds no patch but still locks the page and the toolbar until the recovery is
  // ended.
  begin_recovery(PendingRecovery{});
  recovery_banner_->show_failed();
  return EditorWidget::kRecoveryFailed;
}

int RichEditorWidget::hold_unapplied(RecoveryApply result, std::size_t not_fitting, PendingRecovery pending) {
  const QString name = pending.name;
  begin_recovery(std::move(pending));
  if (result == RecoveryApply::Conflict) {
    // The count is capped before it is narrowed: 3000000000 would not fit a 32-bit int and shows
    // as 2147483647.
    recovery_banner_->show_not_fitting(name, static_cast<int>(std::min<std::size_t>(not_fitting, INT_MAX)));
    return EditorWidget::kRecoveryNotFitting;
  }
  recovery_banner_->show_failed();
  return EditorWidget::kRecoveryFailed;
}

void RichEditorWidget::wire_recovery_banner() {
  connect(recovery_banner_, &RecoveryBanner::applyRequested, this, &RichEditorWidget::on_apply_requested);
  connect(recovery_banner_, &RecoveryBanner::discardRequested, this, [this] { end_recovery(true); });
  connect(recovery_banner_, &RecoveryBanner::learnMoreRequested, this,
          [this] { emit helpRequested(help::kRecoveryLink); });
}

void RichEditorWidget::on_apply_requested() {
  if (!pending_) return;
  std::size_t not_fitting = 0;
  // The patch goes onto the bytes of the file as loaded now, not those it was made from. The entry
  // stays held during the attempt, so a failure can pass it on to hold_unapplied().
  const RecoveryApply result = apply_into_view(base_, pending_->patch, &not_fitting);
  if (result == RecoveryApply::Applied) {
    end_recovery(false);
    return;
  }
  // Still held: the tab keeps the read-only state it saved when the
  // changes first came.
  hold_unapplied(result, not_fitting, std::move(*pending_));
}

}  // namespace kiv_app
