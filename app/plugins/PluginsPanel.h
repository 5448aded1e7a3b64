// The plug-ins side panel: every loaded plug-in as a row in one of two
// groups, the trusted native plug-ins (web preview plug-ins among them as
// fixed "core" rows) and the sandboxed tier, which is empty in this version
// and says so. A native row's switch turns its plug-in on or off; the panel
// only reports that (pluginToggled), the window acts on it.
//
//   auto* panel = new PluginsPanel(side);
//   connect(panel, &PluginsPanel::pluginToggled, window, &MainWindow::on_plugin_toggled);
//   panel->set_plugins(rows);
//
// The panel restyles and rebuilds on every theme change, at once while it is
// visible and at its next show otherwise. GUI thread only.
#pragma once

#include "app/plugins/PluginRows.h"
#include "app/theme/ThemeTokens.h"

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace kiv_app {

class PluginsPanel : public QWidget {
  Q_OBJECT

 public:
  // Icon sizes of the group heads and the rows, px.
  static constexpr int kGroupIconSize = 16;
  static constexpr int kRowIconSize = 18;

  explicit PluginsPanel(QWidget* parent = nullptr);

  // Stores the rows and rebuilds.
  void set_plugins(const QList<PluginRowInfo>& rows);
  const QList<PluginRowInfo>& plugins() const { return rows; }

  // The panel's style sheet from the current theme.
  void apply_theme();
  // Replaces both groups with new ones built from the stored rows; the old
  // widgets go at the next turn of the event loop.
  void rebuild();

  // The style sheet apply_theme sets for `tokens`.
  static QString style_sheet(const ThemeTokens& tokens);

 signals:
  // A row's switch changed; every stored row of that id already carries the
  // new state.
  void pluginToggled(const QString& id, bool enabled);

 private:
  QWidget* build_group(bool sandboxed, const QList<PluginRowInfo>& group_rows);
  QWidget* build_row(const PluginRowInfo& row);
  void on_toggled(const QString& id, bool enabled);

  QVBoxLayout* list_layout = nullptr;  // the groups, then a stretch
  QList<PluginRowInfo> rows;
};

}  // namespace kiv_app
