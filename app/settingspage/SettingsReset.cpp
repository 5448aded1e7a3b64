// "Reset section": the keys each category owns, back to their defaults.
#include <array>
#include <vector>

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/SettingsView.h"

namespace kiv_app {

namespace {

using namespace settings;

struct CategoryKeys {
  QLatin1StringView category;
  std::vector<QLatin1StringView> keys;
};

// In the order they are reset.
const std::array<CategoryKeys, 8> kCategoryKeys{{
    {QLatin1StringView("appearance"), {kAppearanceDensity, kAppearanceAccent, kAppearanceLanguage}},
    {QLatin1StringView("fonts"),
     {kFontEditorFamily, kFontEditorSize, kFontEditorLineHeight, kFontUiFamily, kFontUiSize, kFontPanelFamily,
      kFontPanelSize}},
    {QLatin1StringView("editor"),
     {kEditorLineNumbers, kEditorCurrentLine, kEditorWordWrap, kEditorWhitespace, kEditorEolMarkers,
      kEditorFoldMarkers, kEditorCaretWidth, kEditorCellGrid}},
    {QLatin1StringView("indent"), {kIndentAutoDetect, kIndentType, kIndentWidth, kIndentAutoIndent}},
    {QLatin1StringView("files"),
     {kFileEncoding, kFileEol, kFileBigFileMiB, kFileRecentFilesMax, kSessionRestoreTabs, kSessionKeepUnsaved,
      kAutosaveEnabled, kAutosaveIntervalSec, kFileIndexCache, kFileWatchExternalChanges}},
    {QLatin1StringView("search"),
     {kSearchCaseSensitive, kSearchWholeWord, kSearchRegex, kSearchWrap, kSearchHighlight, kSearchPersistHistory,
      kSearchAutoScope, kSearchUseGitignore, kSearchShowFragment}},
    {QLatin1StringView("reading"), {kReadingPageWidth, kReadingZoomPct, kReadingColorPreset}},
    {QLatin1StringView("updates"), {kUpdatesAuto, kUpdatesInterval}},
}};

}  // namespace

void SettingsView::reset_current_category() {
  for (const CategoryKeys& entry : kCategoryKeys) {
    if (entry.category != current_category) continue;
    for (QLatin1StringView key : entry.keys) SettingsStore::instance().reset_key(QString(key));
  }
  if (current_category == QLatin1StringView("appearance")) {
    ThemeManager::instance().setDirection(ThemeDirection::slate);
    ThemeManager::instance().setMode(ThemeMode::dark);
  }
  build_content(current_category);
}

}  // namespace kiv_app
