// The user preferences of the application: every key under "settings/" that
// the settings store (SettingsStore.h) answers, and the table of their
// built-in defaults. Code names a preference only through these constants and
// reads its value only through the store, so a default lives in one place:
// default_settings().
//
//   const bool wrap = SettingsStore::instance().value(settings::kEditorWordWrap).toBool();
//
// The key texts are stored in the user's settings file; they never change.
#pragma once

#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <QVariant>

namespace kiv_app::settings {

inline constexpr QLatin1StringView kAppearanceDensity{"settings/appearance/density"};
inline constexpr QLatin1StringView kAppearanceAccent{"settings/appearance/accent"};
inline constexpr QLatin1StringView kAppearanceLanguage{"settings/appearance/language"};

inline constexpr QLatin1StringView kFontEditorFamily{"settings/font/editorFamily"};
inline constexpr QLatin1StringView kFontEditorSize{"settings/font/editorSize"};
inline constexpr QLatin1StringView kFontEditorLineHeight{"settings/font/editorLineHeight"};
inline constexpr QLatin1StringView kFontUiFamily{"settings/font/uiFamily"};
inline constexpr QLatin1StringView kFontUiSize{"settings/font/uiSize"};
inline constexpr QLatin1StringView kFontPanelFamily{"settings/font/panelFamily"};
inline constexpr QLatin1StringView kFontPanelSize{"settings/font/panelSize"};

inline constexpr QLatin1StringView kEditorLineNumbers{"settings/editor/lineNumbers"};
inline constexpr QLatin1StringView kEditorCurrentLine{"settings/editor/currentLine"};
inline constexpr QLatin1StringView kEditorWordWrap{"settings/editor/wordWrap"};
inline constexpr QLatin1StringView kEditorWhitespace{"settings/editor/whitespace"};
inline constexpr QLatin1StringView kEditorWrapIndent{"settings/editor/wrapIndent"};
inline constexpr QLatin1StringView kEditorFoldMarkers{"settings/editor/foldMarkers"};
inline constexpr QLatin1StringView kEditorCaretWidth{"settings/editor/caretWidth"};
inline constexpr QLatin1StringView kEditorEolMarkers{"settings/editor/eolMarkers"};
inline constexpr QLatin1StringView kEditorLigatures{"settings/editor/ligatures"};
inline constexpr QLatin1StringView kEditorCellGrid{"settings/editor/cellGrid"};

inline constexpr QLatin1StringView kIndentAutoDetect{"settings/indent/autoDetect"};
inline constexpr QLatin1StringView kIndentType{"settings/indent/type"};
inline constexpr QLatin1StringView kIndentWidth{"settings/indent/width"};
inline constexpr QLatin1StringView kIndentAutoIndent{"settings/indent/autoIndent"};

inline constexpr QLatin1StringView kFileEncoding{"settings/file/encoding"};
inline constexpr QLatin1StringView kFileEol{"settings/file/eol"};
inline constexpr QLatin1StringView kFileBigFileMiB{"settings/file/bigFileMiB"};
inline constexpr QLatin1StringView kFileRecentFilesMax{"settings/file/recentFilesMax"};
inline constexpr QLatin1StringView kFileIndexCache{"settings/file/indexCache"};
inline constexpr QLatin1StringView kFileWatchExternalChanges{"settings/file/watchExternalChanges"};

inline constexpr QLatin1StringView kSessionRestoreTabs{"settings/session/restoreTabs"};
inline constexpr QLatin1StringView kSessionKeepUnsaved{"settings/session/keepUnsaved"};

inline constexpr QLatin1StringView kAutosaveEnabled{"settings/autosave/enabled"};
inline constexpr QLatin1StringView kAutosaveIntervalSec{"settings/autosave/intervalSec"};

inline constexpr QLatin1StringView kSearchCaseSensitive{"settings/search/caseSensitive"};
inline constexpr QLatin1StringView kSearchWholeWord{"settings/search/wholeWord"};
inline constexpr QLatin1StringView kSearchRegex{"settings/search/regex"};
inline constexpr QLatin1StringView kSearchWrap{"settings/search/wrap"};
inline constexpr QLatin1StringView kSearchHighlight{"settings/search/highlight"};
inline constexpr QLatin1StringView kSearchPersistHistory{"settings/search/persistHistory"};
inline constexpr QLatin1StringView kSearchAutoScope{"settings/search/autoScope"};
inline constexpr QLatin1StringView kSearchUseGitignore{"settings/search/useGitignore"};
inline constexpr QLatin1StringView kSearchShowFragment{"settings/search/showFragment"};
inline constexpr QLatin1StringView kSearchAutoDefenderExclude{"settings/search/autoDefenderExclude"};

inline constexpr QLatin1StringView kReadingPageWidth{"settings/reading/pageWidth"};
inline constexpr QLatin1StringView kReadingZoomPct{"settings/reading/zoomPct"};
inline constexpr QLatin1StringView kReadingColorPreset{"settings/reading/colorPreset"};

inline constexpr QLatin1StringView kLspEnabled{"settings/lsp/enabled"};
inline constexpr QLatin1StringView kLspClangdPath{"settings/lsp/clangdPath"};

inline constexpr QLatin1StringView kUpdatesAuto{"settings/updates/auto"};
inline constexpr QLatin1StringView kUpdatesInterval{"settings/updates/interval"};

// Texts stored under kEditorWhitespace; any other text reads as kWhitespaceSelection.
inline constexpr QLatin1StringView kWhitespaceNone{"none"};
inline constexpr QLatin1StringView kWhitespaceSelection{"selection"};
inline constexpr QLatin1StringView kWhitespaceAll{"all"};

// Texts stored under kIndentType; any other text reads as kIndentSpaces.
inline constexpr QLatin1StringView kIndentTabs{"tabs"};
inline constexpr QLatin1StringView kIndentSpaces{"spaces"};

// A new table of the built-in default of every preference key above, each
// with the type its readers convert to (bool, int, double or QString).
QHash<QString, QVariant> default_settings();

}  // namespace kiv_app::settings
