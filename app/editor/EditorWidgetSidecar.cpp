// The line-index sidecar of a large file. Reading and checking a sidecar and
// serialising an index both grow with the file (a quarter and almost half a
// second for 1 GiB), so neither runs on the GUI thread: the read runs on
// Qt's global pool with copies of the path and key and comes back stamped
// with the load epoch, and the store serialises a shared, never-changing
// view of the complete index there too.
#include "app/editor/EditorWidget.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "app/io/FsPath.h"
#include "app/services/SidecarStore.h"
#include "app/settings/EditorSettings.h"
#include "app/view/TextView.h"

namespace kiv_app {

namespace {

using IndexRead = std::optional<editor::BufferLineIndex>;

}  // namespace

editor::SidecarKey EditorWidget::sidecar_key_for(const QString& path, const editor::Document& loaded) {
  if (!EditorSettings::instance().indexCacheEnabled() || loaded.mode() == editor::DocumentMode::Normal ||
      !loaded.table().progressive()) {
    return {};
  }
  // Hashes 64 KiB at each end of the file and reads its time: the same
  // small cost for any size.
  const std::string_view bytes = loaded.table().buffer_view(editor::BufferKind::Original);
  return SidecarStore::identity_for(path, bytes.data(), bytes.size());
}

void EditorWidget::request_sidecar_index(const QString& path) {
  auto* watcher = new QFutureWatcher<IndexRead>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, epoch = load_epoch_] {
    watcher->deleteLater();
    on_sidecar_index(epoch, watcher->future().takeResult());
  });
  watcher->setFuture(QtConcurrent::run([path, key = sidecar_key_] { return SidecarStore::try_load(path, key); }));
}

void EditorWidget::on_sidecar_index(std::uint64_t epoch, std::optional<editor::BufferLineIndex> index) {
  // Another load since, or the view's own job (or an edit) completed the
  // index first: nothing to install.
  if (!index || epoch != load_epoch_ || !document_->table().progressive()) return;
  document_->restore_index_from_sidecar(std::move(*index));
  if (document_->table().progressive()) return;
  sidecar_restored_ = true;
  view_->adopt_completed_index();
}

void EditorWidget::store_sidecar_if_clean() {
  // A restored index is already in the cache; a zero key (the cache was off
  // at the load) could never match.
  if (sidecar_restored_ || sidecar_key_ == editor::SidecarKey{}) return;
  if (!EditorSettings::instance().indexCacheEnabled() || document_->dirty() ||
      document_->mode() == editor::DocumentMode::Normal || document_->path().empty()) {
    return;
  }
  if (std::optional<editor::OriginalNewlines> newlines = document_->table().line_index().share_original())
    SidecarStore::store_async(to_qstring(document_->path()), sidecar_key_, std::move(*newlines));
}

}  // namespace kiv_app
