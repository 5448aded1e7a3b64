// The diff tabs of the main window: opening one for a file in a mode, the
// hunk actions they ask for, and keeping them (and the file's text tab) in
// step with the repository and with the file's unsaved edits.
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <algorithm>
#include <string_view>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/vcs/DiffBody.h"
#include "app/vcs/DiffView.h"
#include "app/viewers/CsvTableWidget.h"
#include "app/viewers/RichEditorWidget.h"
#include "editor/encoding/BinaryGate.h"

namespace kiv_app {

namespace {

// A tab's path as the diff side compares paths: the text of current_path,
// compared exactly.
QString path_text(const DocumentTab* tab) {
  return tab->path_empty() ? QString() : to_qstring(tab->current_path());
}

QString block_message() { return MainWindow::tr("Save the file to stage hunks"); }

}  // namespace

QList<DiffView*> MainWindow::diff_tabs() const {
  QList<DiffView*> found;
  for (int index = 0; index < tabs->count(); ++index)
    if (auto* diff = qobject_cast<DiffView*>(tabs->widget(index))) found.append(diff);
  return found;
}

QString MainWindow::diff_tab_title(const DiffModel& model) {
  return model.staged ? tr("HEAD \u2194 %1").arg(model.file_name) : tr("%1 \u2194 Index").arg(model.file_name);
}

void MainWindow::open_diff_tab(const QString& path, int mode) {
  for (DiffView* diff : diff_tabs()) {
    if (path_text(diff) == path && diff->model().staged == mode) {
      tabs->setCurrentWidget(diff);
      return;
    }
  }
  const EditorPluginInfo* provider = vcs_provider();
  if (provider == nullptr || provider->vcs_side_by_side == nullptr) return;
  const QFileInfo info(path);
  if (!info.exists() || info.size() > kMaxDiffBytes) {
    statusBar()->showMessage(tr("File too large or missing for diff"), kStatusMessageMs);
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    statusBar()->showMessage(tr("Cannot read %1").arg(path), kStatusMessageMs);
    return;
  }
  const QByteArray head = file.read(static_cast<qint64>(editor::kBinarySniffBytes));
  if (editor::looks_binary(std::string_view(head.constData(), head.size()))) {
    statusBar()->showMessage(tr("Binary file \u2014 no text diff"), kStatusMessageMs);
    return;
  }
  file.close();
  DiffModel model;
  if (!build_diff_model(path, mode, model)) return;
  auto* diff = new DiffView(this);
  diff->set_model(model);
  add_document_tab(diff, diff_tab_title(diff->model()), path);
  connect(diff, &DiffView::stageRequested, this, &MainWindow::stage_file);
  connect(diff, &DiffView::unstageRequested, this, &MainWindow::unstage_file);
  connect(diff, &DiffView::hunkApplyRequested, this, &MainWindow::apply_hunk);
  diff->setActionsBlocked(file_buffer_dirty(path), block_message());
}

void MainWindow::apply_hunk(const QString& path, int op, int hunk) {
  const EditorPluginInfo* provider = vcs_provider();
  if (provider == nullptr || provider->vcs_apply_hunk == nullptr) return;
  if (op == DiffBody::kDiscard &&
      !confirm_destructive(tr("Discard hunk"),
                           tr("Discard this hunk in %1? This cannot be undone.").arg(QFileInfo(path).fileName())))
    return;
  if (provider->vcs_apply_hunk(path.toUtf8().constData(), op, hunk) != EDITOR_OK)
    statusBar()->showMessage(tr("Could not apply hunk"), kStatusMessageMs);
  else if (op == DiffBody::kDiscard)
    reload_tab_for_path(path);
  // A failure may still have changed something: show what the provider holds.
  rebuild_diff_tabs_for_path(path);
  refresh_source_control();
}

void MainWindow::reload_tab_for_path(const QString& path) {
  for (int index = 0; index < tabs->count(); ++index) {
    // Diff tabs and viewers hold no text of the file; the first text,
    // rich-text or table tab is the one whose save would write the old
    // text back.
    QWidget* page = tabs->widget(index);
    auto* editor = qobject_cast<EditorWidget*>(page);
    auto* rich = qobject_cast<RichEditorWidget*>(page);
    auto* table = qobject_cast<CsvTableWidget*>(page);
    if (editor == nullptr && rich == nullptr && table == nullptr) continue;
    const auto* tab = static_cast<const DocumentTab*>(page);
    if (path_text(tab) != path) continue;
    // Unsaved edits are the user's: they stay, and a text tab's own notice
    // of the change on disk offers the reload.
    bool reloaded = false;
    if (!tab->is_dirty()) {
      const std::filesystem::path file = tab->current_path();
      reloaded = editor ? editor->load_file(file) : rich ? rich->load_file(file) : table->load_file(file);
    }
    if (!reloaded) {
      statusBar()->showMessage(
          tr("Could not reload %1 after discard \u2014 its tab may be stale").arg(QFileInfo(path).fileName()),
          kStaleTabReportMs);
    }
    return;
  }
}

void MainWindow::rebuild_diff_tabs_for_path(const QString& path) {
  const QList<DiffView*> all = diff_tabs();
  for (DiffView* diff : all) {
    if (path_text(diff) != path) continue;
    const int mode = diff->model().staged;
    DiffModel fresh;
    const bool built = build_diff_model(path, mode, fresh);
    if (built && fresh.has_changes()) {
      diff->set_model(fresh);
    } else {
      const int opposite = mode == DiffModel::kHeadToIndex ? DiffModel::kIndexToWorkTree : DiffModel::kHeadToIndex;
      const bool opposite_shown = std::any_of(all.begin(), all.end(), [&](const DiffView* other) {
        return other != diff && path_text(other) == path && other->model().staged == opposite;
      });
      DiffModel switched;
      if (!opposite_shown && build_diff_model(path, opposite, switched) && switched.has_changes())
        diff->set_model(switched);
      else if (built)
        diff->set_model(fresh);
    }
    tabs->setTabText(tabs->indexOf(diff), diff_tab_title(diff->model()));
    diff->setActionsBlocked(file_buffer_dirty(path), block_message());
  }
}

void MainWindow::update_diff_tabs_blocked() {
  for (DiffView* diff : diff_tabs()) diff->setActionsBlocked(file_buffer_dirty(path_text(diff)), block_message());
}

bool MainWindow::file_buffer_dirty(const QString& path) const {
  for (int index = 0; index < tabs->count(); ++index) {
    const auto* tab = qobject_cast<const DocumentTab*>(tabs->widget(index));
    if (tab == nullptr || qobject_cast<const DiffView*>(tab) != nullptr || path_text(tab) != path) continue;
    return tab->is_dirty();
  }
  return false;
}

}  // namespace kiv_app
