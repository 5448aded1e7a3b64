/*
 * Copies the provider's records into Qt values, so nothing of the provider's memory leaves in the
 * signal. refresh lists the changes, frees the list once it is converted, then asks for the branch
 * whether or not the listing worked, and answers with both.
 */
#include "app/vcs/SourceControlWorker.h"

#include <QByteArray>

#include "app/vcs/VcsHostCalls.h"

namespace kiv_app {

QList<ChangeItem> build_change_items(const EditorVcsChangeList* list, const QString& repo_root) {
  QList<ChangeItem> items;
  if (list == nullptr || list->items == nullptr) return items;
  items.reserve(static_cast<qsizetype>(list->count));
  const QLatin1StringView lock_suffix(SourceControlWorker::kLockSuffix);
  for (std::size_t i = 0; i < list->count; ++i) {
    const EditorVcsChange& entry = list->items[i];
    ChangeItem item;
    item.rel_path = entry.path != nullptr ? QString::fromUtf8(entry.path) : QString();
    if (item.rel_path.endsWith(lock_suffix)) continue;
    item.abs_path = repo_root + QLatin1Char('/') + item.rel_path;
    // For "src/a/b.cpp" slash is 5, giving "b.cpp" and "src/a". Without a slash it is -1, so
    // mid(0) takes the whole path and the folder stays empty.
    const qsizetype slash = item.rel_path.lastIndexOf(QLatin1Char('/'));
    item.file_name = item.rel_path.mid(slash + 1);
    if (slash >= 0) item.folder = item.rel_path.left(slash);
    item.index_status = entry.index_status;
    item.worktree_status = entry.worktree_status;
    items.append(item);
  }
  return items;
}

void SourceControlWorker::refresh(quintptr info_ptr, const QString& ctx_path, const QString& repo_root,
                                  quint64 epoch) {
  QList<ChangeItem> items;
  QString branch;
  bool listed = false;
  if (const auto* provider = reinterpret_cast<const EditorPluginInfo*>(info_ptr)) {
    const QByteArray folder = ctx_path.toUtf8();
    if (provider->vcs_list_changes != nullptr) {
      EditorVcsChangeList* list = nullptr;
      listed = provider->vcs_list_changes(folder.constData(), &list) == EDITOR_OK;
      // A failing call owns nothing, whatever it left in the pointer.
      if (listed && list != nullptr) {
        items = build_change_items(list, repo_root);
        if (provider->vcs_free_changes != nullptr) provider->vcs_free_changes(list);
      }
    }
    branch = current_branch(*provider, folder.toStdString());
  }
  // Stands outside the provider test, so a request without a provider is answered too, with no
  // items and `listed` false.
  emit refreshed(items, branch, listed, epoch);
}

}  // namespace kiv_app
