#include "app/editor/EditorWidget.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <exception>

#include "app/io/FsPath.h"
#include "app/plugins/SaveDocument.h"
#include "app/shell/Modal.h"
#include "app/widgets/EncodingDisplayName.h"

namespace kiv_app {

// What a save needs on this thread, and its job on the worker.
struct EditorWidget::SaveRun {
  std::filesystem::path target;
  editor::Document::SavePoint point;
  std::uint64_t load_epoch = 0;
  bool path_changes = false;
  std::uint64_t total = 0;  // bytes of text to write
  std::shared_ptr<std::atomic<std::uint64_t>> written = std::make_shared<std::atomic<std::uint64_t>>(0);
  QElapsedTimer clock;
  bool progress_shown = false;
  QFuture<SaveOutcome> future;
};

bool EditorWidget::save() {
  if (document_->path().empty()) return false;
  // A copy: saving records the target as the document's path.
  const std::filesystem::path target = document_->path();
  return save_as(target);
}

bool EditorWidget::save_as(const std::filesystem::path& target) {
  return begin_save_as(target) && wait_for_save();
}

bool EditorWidget::begin_save() {
  if (document_->path().empty()) return false;
  const std::filesystem::path target = document_->path();
  return begin_save_as(target);
}

bool EditorWidget::begin_save_as(const std::filesystem::path& target) {
  // One save at a time, in the order asked for.
  wait_for_save();
  save_cancelled_ = false;
  if (pending_recovery_) {
    save_cancelled_ = true;
    emit statusMessage(tr("Answer the recovery banner before saving"));
    return false;
  }
  if (mapping_lost_ || document_->table().mapping_damaged()) {
    // The missing part of the file reads as zeros; writing them would
    // destroy what another program left in the file. (The fault handler
    // marks the mapping damaged also while watching is off.)
    save_cancelled_ = true;
    emit statusMessage(tr("The file was cut short on disk; reload it before saving"));
    return false;
  }
  return start_save_job(target);
}

bool EditorWidget::start_save_job(const std::filesystem::path& target) {
  auto run = std::make_shared<SaveRun>();
  run->target = target;
  run->point = document_->save_point();
  run->load_epoch = load_epoch_;
  run->path_changes = target != document_->path();
  run->total = run->point.text.size();
  run->clock.start();

  std::shared_ptr<IDocumentWriter> writer = writer_for(target, SourceKind::Plain, plugins_);
  const editor::Document::HistoryState& state = run->point.state;
  SaveSource source{SourceKind::Plain, nullptr, state.eol, nullptr, state.encoding, run->point.raw_bytes};
  // The job keeps its own copies: nothing of the tab is touched off this thread.
  auto job = [target, source, text = run->point.text, writer, written = run->written]() mutable {
    source.text = &text;
    try {
      return write_document(target, source, *writer, written.get());
    } catch (const std::exception& error) {
      qWarning("EditorWidget::save_as failed: %s", error.what());
    } catch (...) {
      qWarning("EditorWidget::save_as failed: unknown exception");
    }
    return SaveOutcome{};
  };
  // A plug-in writes on the GUI thread, as its calls are guarded there.
  run->future = writer->runs_on_any_thread() ? QtConcurrent::run(QThreadPool::globalInstance(), std::move(job))
                                             : QtFuture::makeReadyFuture(job());
  save_run_ = run;

  auto* watcher = new QFutureWatcher<SaveOutcome>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
    watcher->deleteLater();
    finish_save(run);
  });
  watcher->setFuture(run->future);
  if (save_progress_timer_ == nullptr) {
    save_progress_timer_ = new QTimer(this);
    save_progress_timer_->setInterval(kSaveProgressEveryMs);
    connect(save_progress_timer_, &QTimer::timeout, this, &EditorWidget::show_save_progress);
  }
  save_progress_timer_->start();
  return true;
}

bool EditorWidget::wait_for_save() {
  while (save_run_) {
    const std::shared_ptr<SaveRun> run = save_run_;
    if (!run->future.isFinished()) {
      QEventLoop loop;
      QFutureWatcher<SaveOutcome> watcher;
      connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
      watcher.setFuture(run->future);
      // Painting, timers and the progress go on; the user's input waits,
      // as it would interleave with what the caller waits for.
      if (!run->future.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
      // A loop told to quit early (the application is leaving) waits here.
      run->future.waitForFinished();
    }
    finish_save(run);
  }
  return last_save_succeeded_;
}

void EditorWidget::show_save_progress() {
  if (!save_run_) {
    save_progress_timer_->stop();
    return;
  }
  SaveRun& run = *save_run_;
  if (run.clock.elapsed() < kSaveProgressAfterMs) return;
  run.progress_shown = true;
  const std::uint64_t written = run.written->load(std::memory_order_relaxed);
  const int percent = run.total == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(99, written * 100 / run.total));
  emit statusMessage(tr("Saving %1… %2%").arg(to_qstring(run.target.filename())).arg(percent));
}

void EditorWidget::finish_save(const std::shared_ptr<SaveRun>& run) {
  if (run != save_run_) return;
  save_run_.reset();
  if (save_progress_timer_ != nullptr) save_progress_timer_->stop();
  const SaveOutcome outcome = run->future.result();
  if (run->progress_shown)
    emit statusMessage(outcome.saved ? tr("Saved %1").arg(to_qstring(run->target.filename())) : QString());
  last_save_succeeded_ = false;
  // Another file was loaded meanwhile: nothing of this save is about it.
  if (run->load_epoch != load_epoch_) {
    last_save_succeeded_ = outcome.saved;
    emit saveFinished(outcome.saved);
    return;
  }
  if (outcome.unmappable) {
    switch (ask_unmappable(*outcome.unmappable)) {
      case kGoToCharacter:
        reveal_offset(outcome.unmappable->offset);
        save_cancelled_ = true;
        break;
      case kSaveAsUtf8:
        set_encoding(editor::encoding::TextEncoding::Utf8);
        if (document_->encoding() != editor::encoding::TextEncoding::Utf8) {
          emit statusMessage(tr("This document cannot be converted to UTF-8."));
          save_cancelled_ = true;
          break;
        }
        // Saved again, in UTF-8; that save's end is this one's.
        if (start_save_job(run->target)) return;
        break;
      default:
        save_cancelled_ = true;
        break;
    }
    emit saveFinished(false);
    return;
  }
  if (!outcome.saved) {
    emit saveFinished(false);
    return;
  }

  document_->mark_saved_at(run->target, run->point);
  if (forced_encoding_) forced_encoding_ = run->point.state.encoding;
  if (run->path_changes) emit pathChanged();
  report_dirty(is_dirty());
  // The file on disk no longer matches the key of the one loaded.
  sidecar_key_ = {};
  capture_disk_stamp();
  arm_file_watcher();
  capture_base_fingerprint();
  last_save_succeeded_ = true;
  emit saveFinished(true);
}

int EditorWidget::ask_unmappable(const editor::encoding::Unmappable& unmappable) {
  const QString line = QString::number(document_->table().line_at(unmappable.offset) + std::uint64_t{1});
  const QString encoding = encoding_display_name(document_->encoding());
  QString text;
  if (unmappable.invalid_utf8) {
    text = tr("The byte 0x%1 on line %2 cannot be written in %3.")
               .arg(QString::number(unmappable.code_point, 16).toUpper().rightJustified(2, u'0'), line, encoding);
  } else {
    const char32_t code_point = unmappable.code_point;
    text = tr("The character “%1” (U+%2) on line %3 cannot be written in %4.")
               .arg(QString::fromUcs4(&code_point, 1),
                    QString::number(unmappable.code_point, 16).toUpper().rightJustified(4, u'0'), line, encoding);
  }

  QMessageBox box(QMessageBox::NoIcon, tr("Cannot Save"), text, QMessageBox::NoButton, this);
  QPushButton* as_utf8 = box.addButton(tr("Save as UTF-8"), QMessageBox::AcceptRole);
  QPushButton* go_to = box.addButton(tr("Go to Character"), QMessageBox::ActionRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  modal::exec(box);
  if (box.clickedButton() == as_utf8) return kSaveAsUtf8;
  if (box.clickedButton() == go_to) return kGoToCharacter;
  return kCancelSave;
}

}  // namespace kiv_app
