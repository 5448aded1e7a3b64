/*
 * Supplies the table that the settings store builds once, in its constructor, and consults
 * whenever a key has no stored value. It also affects writing: setValue compares an offered value
 * with the current one, so offering the default for an unset key stores nothing, and that user
 * follows the table if the default is edited later.
 */
#include "app/settings/SettingsDefaults.h"

#include "editor/layout/ParagraphLayout.h"

namespace kiv_app::settings {

// A key without a row here yields an invalid QVariant while unset, which readers convert to false,
// 0 or an empty text; without its row, ligatures would start switched off. If a key appeared
// twice, the later row would win. The wrap-indent text comes from the layout module's own enum
// conversion, so its spelling is not repeated here.
QHash<QString, QVariant> default_settings() {
  return {
      {kAppearanceDensity, QStringLiteral("comfortable")},
      {kAppearanceAccent, QStringLiteral("#4c8dff")},
      {kAppearanceLanguage, QStringLiteral("en")},

      {kFontEditorFamily, QStringLiteral("Menlo, Consolas, monospace")},
      {kFontEditorSize, 11},
      {kFontEditorLineHeight, 1.5},
      {kFontUiFamily, QStringLiteral("system-ui")},
      {kFontUiSize, 13},
      {kFontPanelFamily, QStringLiteral("system-ui")},
      {kFontPanelSize, 12},

      {kEditorLineNumbers, true},
      {kEditorCurrentLine, true},
      {kEditorWordWrap, false},
      {kEditorWhitespace, QString(kWhitespaceSelection)},
      {kEditorWrapIndent,
       QString::fromLatin1(editor::layout::wrap_indent_mode_setting(editor::layout::WrapIndentMode::None))},
      {kEditorFoldMarkers, true},
      {kEditorCaretWidth, 2},
      {kEditorEolMarkers, false},
      {kEditorLigatures, true},
      {kEditorCellGrid, true},

      {kIndentAutoDetect, true},
      {kIndentType, QString(kIndentSpaces)},
      {kIndentWidth, 4},
      {kIndentAutoIndent, true},

      {kFileEncoding, QStringLiteral("utf-8")},
      {kFileEol, QStringLiteral("lf")},
      {kFileBigFileMiB, 16},
      {kSessionRestoreTabs, true},
      {kSessionKeepUnsaved, true},
      {kFileRecentFilesMax, 5},
      {kFileIndexCache, true},
      {kFileWatchExternalChanges, true},

      {kAutosaveEnabled, false},
      {kAutosaveIntervalSec, 30},

      {kSearchCaseSensitive, false},
      {kSearchWholeWord, false},
      {kSearchRegex, false},
      {kSearchWrap, true},
      {kSearchHighlight, true},
      {kSearchPersistHistory, false},
      {kSearchAutoScope, false},
      {kSearchUseGitignore, true},
      {kSearchShowFragment, false},
      {kSearchAutoDefenderExclude, false},

      {kReadingPageWidth, 680},
      {kReadingZoomPct, 100},
      {kReadingColorPreset, QStringLiteral("theme")},

      {kLspEnabled, false},
      {kLspClangdPath, QStringLiteral("clangd")},

      {kUpdatesAuto, true},
      {kUpdatesInterval, QStringLiteral("week")},
  };
}

}  // namespace kiv_app::settings
