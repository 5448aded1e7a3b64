/*
 * Serves each preference getter by fetching a QVariant through stored() and converting it on the
 * spot, so there is no local state to refresh when a preference changes. Switches pass straight
 * through toBool, while texts and numbers are mapped, clamped or given a fallback, since a
 * settings file can hold anything. In the other direction, the store's changed signal reaches
 * on_setting_changed, which passes it on for the keys in kDisplayKeys. A new display getter
 * therefore needs its key in that array too, or open views are not told to re-read it.
 */
#include "app/settings/EditorSettings.h"

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>

namespace kiv_app {
namespace {

// The keys whose change alters how open documents are shown or indented.
constexpr std::array<QLatin1StringView, 13> kDisplayKeys{
    settings::kEditorLineNumbers, settings::kEditorCurrentLine, settings::kEditorFoldMarkers,
    settings::kEditorWordWrap,    settings::kEditorCellGrid,    settings::kEditorLigatures,
    settings::kEditorEolMarkers,  settings::kEditorWhitespace,  settings::kEditorWrapIndent,
    settings::kEditorCaretWidth,  settings::kIndentType,        settings::kIndentWidth,
    settings::kIndentAutoDetect,
};

// The store already substitutes the built-in default for a key with no stored value, so a getter
// meets an invalid QVariant only when the key is missing from default_settings() as well.
QVariant stored(QLatin1StringView key) {
  return SettingsStore::instance().value(key);
}

}  // namespace

EditorSettings& EditorSettings::instance() {
  static EditorSettings settings;
  return settings;
}

EditorSettings::EditorSettings() {
  // Asking for the store here also finishes its construction before this object's, so at exit the
  // store is destroyed after it.
  connect(&SettingsStore::instance(), &SettingsStore::changed, this,
          &EditorSettings::on_setting_changed);
}

bool EditorSettings::lineNumbersVisible() const { return stored(settings::kEditorLineNumbers).toBool(); }

bool EditorSettings::currentLineVisible() const { return stored(settings::kEditorCurrentLine).toBool(); }

bool EditorSettings::foldMarkersVisible() const { return stored(settings::kEditorFoldMarkers).toBool(); }

bool EditorSettings::eolMarkersVisible() const { return stored(settings::kEditorEolMarkers).toBool(); }

int EditorSettings::whitespaceMode() const {
  const QString text = stored(settings::kEditorWhitespace).toString();
  if (text == settings::kWhitespaceNone) return kWhitespaceHidden;
  if (text == settings::kWhitespaceAll) return kWhitespaceEverywhere;
  return kWhitespaceInSelection;
}

bool EditorSettings::wordWrapEnabled() const { return stored(settings::kEditorWordWrap).toBool(); }

bool EditorSettings::ligatures() const { return stored(settings::kEditorLigatures).toBool(); }

bool EditorSettings::cellGrid() const { return stored(settings::kEditorCellGrid).toBool(); }

editor::layout::WrapIndentMode EditorSettings::wrapIndentMode() const {
  // The parser gets only a pointer and a length, so this array has to own the UTF-8 bytes until
  // the call returns.
  const QByteArray text = stored(settings::kEditorWrapIndent).toString().toUtf8();
  return editor::layout::wrap_indent_mode_from_setting({text.constData(), size_t(text.size())});
}

bool EditorSettings::indexCacheEnabled() const { return stored(settings::kFileIndexCache).toBool(); }

bool EditorSettings::watchExternalChangesEnabled() const {
  return stored(settings::kFileWatchExternalChanges).toBool();
}

int EditorSettings::caretWidth() const {
  // A stored 9 gives 4; 0 gives 1, as does unreadable text, because toInt turns that into 0.
  return std::clamp(stored(settings::kEditorCaretWidth).toInt(), kMinCaretWidth, kMaxCaretWidth);
}

bool EditorSettings::indentAutoDetect() const { return stored(settings::kIndentAutoDetect).toBool(); }

IndentStyle::TabBehavior EditorSettings::indentType() const {
  return stored(settings::kIndentType).toString() == settings::kIndentTabs
             ? IndentStyle::TabBehavior::Tabs
             : IndentStyle::TabBehavior::Spaces;
}

int EditorSettings::indentWidth() const {
  // Unreadable text becomes 0 here and so takes the fallback of 4, just like a stored 0 or -2,
  // instead of a width of 1.
  const int width = stored(settings::kIndentWidth).toInt();
  return width < 1 ? IndentStyle::kFallbackWidth : width;
}

editor::encoding::TextEncoding EditorSettings::newDocumentEncoding() const {
  const QByteArray text = stored(settings::kFileEncoding).toString().toUtf8();
  if (auto encoding = editor::encoding::from_setting_value({text.constData(), size_t(text.size())}))
    return *encoding;
  // Both %s arguments must end in a zero byte: the key constant views a string literal, and
  // QByteArray terminates its data.
  qWarning("settings: unknown %s value \"%s\" - using utf-8", settings::kFileEncoding.data(),
           text.constData());
  return editor::encoding::TextEncoding::Utf8;
}

void EditorSettings::on_setting_changed(const QString& key) {
  // The signal carries no key, so a listener cannot tell which option changed and has to re-read
  // all it uses.
  if (std::find(kDisplayKeys.begin(), kDisplayKeys.end(), key) != kDisplayKeys.end()) emit changed();
}

}  // namespace kiv_app
