// The interface of every tab in the main window's document tab widget: text,
// rich text, PDF, image, CSV table and diff. The main window, the session
// writer and the recovery keeper deal with tabs only through it: they ask
// whether a tab is dirty or read-only and where its file is, tell it to save,
// undo, copy or open its find bar, and ask it for a recovery capture.
//
//   if (auto* tab = qobject_cast<DocumentTab*>(tabs->currentWidget())) tab->save();
//
// The virtual operations keep this order in every derived class. GUI thread
// only.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <filesystem>

#include "app/help/HelpTarget.h"
#include "editor/recovery/RecoveryRecord.h"

namespace kiv_app {

// A tab's answer to a recovery capture. `record` is empty unless `status` is
// Ready.
struct RecoveryCapture {
  enum class Status : std::int32_t {
    Nothing = 0,  // nothing to record now (no document, no recovery in this mode, too large)
    Busy = 1,     // no answer yet: a recovery decision or the base fingerprint is pending
    Clean = 2,    // no unsaved changes; any record of the tab is obsolete
    Ready = 3,    // `record` holds the unsaved changes
  };

  Status status = Status::Nothing;
  editor::recovery::Record record;

  friend bool operator==(const RecoveryCapture&, const RecoveryCapture&) = default;
};

class DocumentTab : public QWidget {
  Q_OBJECT

 public:
  // A fresh random UUID in its 36-character form without braces; the tab's
  // recovery files are named after it. The main window replaces it when it
  // adopts an existing recovery record into the tab.
  QString recovery_id;
  // What a tab without a file path is called; empty by default. The base
  // class never changes either member after construction.
  QString title;

  virtual bool can_recover() const;
  // With the fingerprint of the file on disk; see capture_recovery_without_base.
  virtual RecoveryCapture capture_recovery() const;
  // Blocks until the tab's background fingerprint of the file on disk is done
  // or `timeout_ms` passed; the base has nothing to wait for.
  virtual void wait_for_recovery_base(int timeout_ms);
  // Captures without waiting for the on-disk base, for callers that must not
  // block; the base returns capture_recovery().
  virtual RecoveryCapture capture_recovery_without_base() const;
  virtual bool recovery_decision_pending() const;
  virtual bool is_dirty() const = 0;
  virtual bool is_read_only() const;
  virtual bool path_empty() const = 0;
  // Empty when path_empty().
  virtual std::filesystem::path current_path() const = 0;
  // True when the content was written.
  virtual bool save() = 0;
  // True when written to `target`, which then becomes the tab's path.
  virtual bool save_as(const std::filesystem::path& target) = 0;
  // Whether the last failed save or save_as was cancelled by the user rather
  // than failing to write.
  virtual bool last_save_cancelled() const;
  virtual void undo() = 0;
  virtual void redo() = 0;
  virtual void cut() = 0;
  virtual void copy() = 0;
  virtual void paste() = 0;
  virtual void select_all() = 0;
  virtual void show_find();
  // A tab without a replace row opens its find bar.
  virtual void show_replace();

 signals:
  // The unsaved-changes state flipped.
  void dirtyChanged(bool dirty);
  // The file path changed (load, save as, recovery restore).
  void pathChanged();
  // The content changed; every edit emits it.
  void contentChanged();
  // The tab asks for the help window at `target`.
  void helpRequested(const kiv_app::help::HelpTarget& target);

 protected:
  explicit DocumentTab(QWidget* parent = nullptr);
};

}  // namespace kiv_app
