#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"

namespace kiv_app {

int MainWindow::autosave_interval_ms(int seconds) {
  const int clamped = seconds <= 0 ? kAutosaveFallbackSec : std::clamp(seconds, kAutosaveMinSec, kAutosaveMaxSec);
  return clamped * 1000;
}

void MainWindow::sync_autosave_timer() {
  bool wanted = autosave_on(QString());
  for (auto project = project_overrides.cbegin(); !wanted && project != project_overrides.cend(); ++project)
    wanted = autosave_on(project.key());
  if (!wanted) {
    autosave_timer->stop();
    return;
  }
  autosave_timer->setInterval(autosave_interval_ms(SettingsStore::instance().value(settings::kAutosaveIntervalSec).toInt()));
  if (!autosave_timer->isActive()) autosave_timer->start();
}

namespace {

// A save in place would write what the user never meant to keep, or could
// not write the text faithfully.
bool autosave_skips(const EditorWidget& tab) {
  return tab.save_running() || !tab.is_dirty() || tab.path_empty() || tab.is_read_only() ||
         tab.external_change_pending() || tab.recovery_decision_pending() ||
         tab.document()->first_unmappable().has_value();
}

}  // namespace

void MainWindow::autosave_now() {
  for (int index = 0; index < tabs->count(); ++index) {
    auto* tab = qobject_cast<EditorWidget*>(tabs->widget(index));
    if (tab == nullptr || autosave_skips(*tab)) continue;
    // The timer runs for every owner that wants it; the others' tabs wait.
    if (!autosave_on(session_owner_of(to_qstring(tab->current_path())))) continue;
    const QString name = QFileInfo(to_qstring(tab->current_path())).fileName();
    save_in_background(tab, tab->current_path(), [this, name](bool saved) {
      if (!saved) statusBar()->showMessage(tr("Autosave failed: %1").arg(name), kStatusReportMs);
    });
  }
}

}  // namespace kiv_app
