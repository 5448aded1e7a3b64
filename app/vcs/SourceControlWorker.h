// The Source Control panel's background half: asks the version-control
// provider for the change list and the branch of the folder the user works
// in and answers with ChangeItem values. It lives on a thread of its own,
// owned by the main window; requests arrive by queued signal and run one
// after another, and every answer carries the epoch of its request so the
// GUI thread can drop the ones a newer request has overtaken.
//
//   auto* worker = new SourceControlWorker;     // no parent
//   worker->moveToThread(thread);
//   connect(window, &MainWindow::requestSourceControlRefresh, worker, &SourceControlWorker::refresh);
//   connect(worker, &SourceControlWorker::refreshed, window, &MainWindow::on_source_control_refreshed);
//
// The worker touches nothing but its arguments and the provider, which it
// calls without any lock (providers accept calls from several threads).
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "app/vcs/ChangeItem.h"
#include "editor/PluginAPI.h"

namespace kiv_app {

// The Source Control list of a provider's change list: its entries in order
// with paths decoded from UTF-8 (null counts as empty) and made absolute
// under `repo_root`, without the editor's own lock files (paths ending in
// ".editor.lock", case-sensitive, at any depth). Empty for a null list. The
// list is only read.
QList<ChangeItem> build_change_items(const EditorVcsChangeList* list, const QString& repo_root);

class SourceControlWorker : public QObject {
  Q_OBJECT

 public:
  // What the editor names its per-file lock files; never listed.
  static constexpr char kLockSuffix[] = ".editor.lock";

  SourceControlWorker() = default;

 public slots:
  // One refresh of the repository around `ctx_path` with the provider record
  // at `info_ptr` (0: none). Both provider calls get `ctx_path`, the folder
  // the user works in; `repo_root` only makes the listed paths absolute.
  // Emits refreshed exactly once.
  void refresh(quintptr info_ptr, const QString& ctx_path, const QString& repo_root, quint64 epoch);

 signals:
  // The answer to the refresh numbered `epoch`. `listed`: the provider's
  // list call succeeded, so an empty `items` means a clean tree rather than
  // no repository. `branch` is empty without one (a detached HEAD, no
  // repository, a failed call).
  void refreshed(const QList<kiv_app::ChangeItem>& items, const QString& branch, bool listed, quint64 epoch);
};

}  // namespace kiv_app
