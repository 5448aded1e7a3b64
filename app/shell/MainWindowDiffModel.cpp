// The diff tabs' models from the provider's side-by-side diff.
#include <utility>

#include "app/shell/MainWindow.h"
#include "app/vcs/ChangeItem.h"
#include "app/vcs/DiffView.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

bool MainWindow::build_diff_model(const QString& path, int mode, DiffModel& out) {
  const editor::LoadedPlugin* plugin = plugin_manager().find_vcs_provider();
  if (plugin == nullptr || plugin->info->vcs_side_by_side == nullptr) return false;
  const EditorPluginInfo& provider = *plugin->info;
  const QByteArray file = path.toUtf8();
  EditorSideBySideDiff* diff = nullptr;
  EditorVcsHunkList* hunks = nullptr;
  // A failing provider owns nothing it may have left in the outputs.
  if (provider.vcs_side_by_side(file.constData(), mode, &diff, &hunks) != EDITOR_OK) return false;
  out = DiffView::from_abi(diff, hunks, path, mode);
  if (diff != nullptr && provider.vcs_free_diff != nullptr) provider.vcs_free_diff(diff);
  if (hunks != nullptr && provider.vcs_free_hunks != nullptr) provider.vcs_free_hunks(hunks);
  if (provider.vcs_file_status != nullptr) {
    int status = 0;
    if (provider.vcs_file_status(file.constData(), &status) == EDITOR_OK) out.untracked = status == kStatusUntracked;
  }
  return true;
}

}  // namespace kiv_app
