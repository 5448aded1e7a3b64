// The panel's style sheet, filled from the current theme tokens.
#include <QTreeView>

#include "app/folders/ProjectTreePanel.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

// The tokens are read anew on each call, so calling this after a theme change is enough. The sheet
// is set on the panel and reaches its children by object name: renaming a widget such as
// foldersSeparatorAdd without changing its selector here loses its style. The border and the drop
// zone's fill go through css_rgba because QColor::name() writes #RRGGBB and would drop their
// alpha.
void ProjectTreePanel::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // One multi-argument substitution, so no filled-in value is scanned for
  // placeholders again.
  setStyleSheet(
      QStringLiteral(
          "QWidget#foldersHead { background:%1; }"
          "QLabel#foldersTitle { color:%2; font-size:11px; font-weight:600; letter-spacing:0.6px; "
          "text-transform:uppercase; }"
          "QLabel#foldersProjectName { color:%8; font-size:12.5px; font-weight:600; }"
          "QWidget#foldersSeparator { border-top:1px solid %5; }"
          "QToolButton#foldersAction, QToolButton#foldersSeparatorAdd { border:none; background:transparent; "
          "color:%3; font-size:15px; }"
          "QToolButton#foldersAction:hover, QToolButton#foldersSeparatorAdd:hover { color:%2; }"
          "QLabel#foldersEmptyText, QLabel#foldersHint { color:%4; font-size:12px; }"
          "QTreeView { background:%1; border:none; outline:0; }"
          "QTreeView::item { border:0; }"
          "QFrame#foldersDropZone { background:%6; border:1px dashed %7; border-radius:4px; }")
          .arg(tokens.panel.name(), tokens.textDim.name(), tokens.textFaint.name(), tokens.textDim.name(),
               css_rgba(tokens.border), css_rgba(tokens.accentDim), tokens.accent.name(), tokens.text.name()));
  // A QTreeView paints its rows on the viewport, so the repaint is requested there.
  tree->viewport()->update();
}

}  // namespace kiv_app
