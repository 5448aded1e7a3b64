// "Reset section": the keys each category owns, back to their defaults, and
// for Search the global rule files back to their factory content.
#include <QFileInfo>
#include <array>
#include <vector>

#include "app/search/SearchRuleFiles.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/SearchRulesBlocks.h"
#include "app/settingspage/SettingsView.h"

namespace kiv_app {

namespace {

using namespace settings;

// Ties a category id to the settings it owns. The id must match the one in kCats, because the
// reset finds its keys by comparing the two; a key missing here keeps its value when the section
// is reset.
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

// Works in a fixed order: ask, drop pending edits, reset the keys, restore what is kept outside
// them, rebuild the page.
void SettingsView::reset_current_category() {
  const bool search = current_category == QLatin1StringView("search");
  if (search) {
    // The rule files may hold hand-written rules: a stray click on the
    // toolbar must not delete them unasked.
    SearchRuleFiles* files = SearchRuleFiles::instance();
    const bool on_disk =
        QFileInfo::exists(files->path(RuleFile::Excludes)) || QFileInfo::exists(files->path(RuleFile::Sets));
    // Declining returns before anything has changed. With neither rule file on disk there is
    // nothing to lose, so no question is asked.
    if (on_disk && !SearchRulesBlocks::confirm_replacing(this, tr("Reset section"))) return;
  }
  // Comes after the question, so that a refusal keeps the pending edits, and before the resets
  // below. Only the Search category creates these blocks; elsewhere the lookup finds none.
  if (content_column)
    if (auto* blocks = content_column->findChild<SearchRulesBlocks*>()) blocks->discard_pending();
  for (const CategoryKeys& entry : kCategoryKeys) {
    if (entry.category != current_category) continue;
    for (QLatin1StringView key : entry.keys) SettingsStore::instance().reset_key(QString(key));
  }
  if (search) {
    SearchRuleFiles* files = SearchRuleFiles::instance();
    files->reset_factory(RuleFile::Excludes);
    files->reset_factory(RuleFile::Sets);
  }
  // Direction and mode are held by ThemeManager and are not among the keys above, so they are set
  // back separately, to slate and dark.
  if (current_category == QLatin1StringView("appearance")) {
    ThemeManager::instance().setDirection(ThemeDirection::slate);
    ThemeManager::instance().setMode(ThemeMode::dark);
  }
  // Called directly because show_category returns early for the category already shown, which
  // would leave the controls at their old values.
  build_content(current_category);
}

}  // namespace kiv_app
