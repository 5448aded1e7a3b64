#include "app/shell/MainWindow.h"

#include "app/io/FsPath.h"
#include "app/plugins/PluginGate.h"
#include "app/plugins/PluginRows.h"
#include "app/plugins/PluginThemes.h"
#include "app/plugins/PluginsPanel.h"
#include "app/plugins/WebPreviewHost.h"
#include "app/theme/ThemeManager.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginPaths.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSettings>
#include <QStatusBar>

#include <system_error>

namespace kiv_app {

void MainWindow::load_plugins(const std::filesystem::path& folder) {
  const QVersionNumber running = QLibraryInfo::version();
  editor::PluginManager& manager = plugin_manager();
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) {
    for (const std::filesystem::path& library : editor::plugin_libraries(folder)) {
      if (decide_plugin_load(library, running) == kSkipPlugin) {
        qWarning("Skipping plugin built against an incompatible Qt: %s", qUtf8Printable(to_qstring(library)));
        continue;
      }
      manager.load_one(library);
    }
  } else {
    qWarning("Plugin directory not found: %s", qUtf8Printable(to_qstring(folder)));
  }
  // Turned-off plug-ins were loaded and initialised all the same; this only
  // hides them from the lookups.
  for (const QString& id : QSettings().value(kDisabledPluginsKey).toStringList()) {
    manager.set_enabled(id.toStdString(), false);
  }
  install_plugin_themes();
  refresh_plugins_panel();
  refresh_document_set();
  sync_vcs_nav();
  statusBar()->showMessage(tr("Plugins loaded: %1").arg(manager.plugins().size()), kPluginsLoadedMs);
}

void MainWindow::load_web_plugins(const std::filesystem::path& folder) {
  if (web_preview_host && !folder.empty()) web_preview_host->load(to_qstring(folder));
  refresh_plugins_panel();
}

void MainWindow::setVisible(bool visible) {
  if (visible) surface_for_web_views();
  QMainWindow::setVisible(visible);
}

void MainWindow::surface_for_web_views() {
  if (web_surface_holder != nullptr || !web_preview_host) return;
  if (web_preview_host->markdown_provider() == nullptr && web_preview_host->html_provider() == nullptr) return;
  // Only on a window system with OpenGL, where web views compose through
  // it: the context they share (start-up asks for it) exists then. A
  // platform without windows (offscreen) keeps its own surface, which a web
  // view does not change there.
  const QString platform = QGuiApplication::platformName();
  if ((platform != QLatin1String("xcb") && platform != QLatin1String("wayland")) ||
      QOpenGLContext::globalShareContext() == nullptr) {
    return;
  }
  web_surface_holder = new QOpenGLWidget(this);
  web_surface_holder->setObjectName(QStringLiteral("webSurfaceHolder"));
  web_surface_holder->setFixedSize(0, 0);
  web_surface_holder->hide();
}

void MainWindow::refresh_plugins_panel() {
  if (!plugins_panel) return;
  const editor::PluginManager& manager = plugin_manager();
  QList<PluginRowInfo> rows;
  for (const editor::LoadedPlugin& plugin : manager.plugins()) {
    if (!plugin.info) continue;
    rows.append(plugin_row_info(*plugin.info, !plugin.info->id || manager.is_enabled(plugin.info->id)));
  }
  if (web_preview_host) {
    for (const QJsonObject& metadata : web_preview_host->metadata()) rows.append(core_plugin_row_info(metadata));
  }
  plugins_panel->set_plugins(rows);
}

void MainWindow::on_plugin_toggled(const QString& id, bool enabled) {
  plugin_manager().set_enabled(id.toStdString(), enabled);
  QSettings settings;
  QStringList disabled = settings.value(kDisabledPluginsKey).toStringList();
  disabled.removeAll(id);
  if (!enabled) disabled.append(id);
  settings.setValue(kDisabledPluginsKey, disabled);
  install_plugin_themes();
  refresh_document_set();
  sync_vcs_nav();
  refresh_source_control_if_active();
}

void MainWindow::install_plugin_themes() {
  ThemeManager::instance().setPluginThemes(collect_plugin_themes(plugin_manager()));
}

}  // namespace kiv_app
