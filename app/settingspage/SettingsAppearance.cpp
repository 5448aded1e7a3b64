// The Appearance category: the interface language (in force after a
// restart), the theme and its scheme, density and the accent colour.
#include <QVBoxLayout>

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/Picker.h"
#include "app/settingspage/Segmented.h"
#include "app/settingspage/SettingsLists.h"
#include "app/settingspage/SettingsView.h"
#include "app/settingspage/SwatchRow.h"
#include "app/shell/UiLanguage.h"

namespace kiv_app {

namespace {

// The stored language's segment: exactly "ru" and "es", else English.
int language_index(const QString& stored) {
  // The enum values double as segment indexes, so they have to follow the order of the options
  // given to the language strip.
  if (stored == QLatin1StringView("ru")) return int(settings::UiLanguage::Russian);
  if (stored == QLatin1StringView("es")) return int(settings::UiLanguage::Spanish);
  return int(settings::UiLanguage::English);
}

// The accent a colour text stands for in `palette`, swatch 0 when none. An
// accent of the light palette that was changed keeps its place.
int accent_index(const QStringList& palette, const QString& stored) {
  const QString wanted = stored == QLatin1StringView("#0c9c8c") ? QStringLiteral("#09776a") : stored;
  // indexOf compares the exact text and gives -1 for a colour outside the palette, which becomes
  // swatch 0.
  return std::max<int>(int(palette.indexOf(wanted)), 0);
}

}  // namespace

// Lists the schemes of the one theme with `theme_id`; ids and captions run in parallel, so a
// segment's index leads straight to its id. With no such theme the lists stay empty.
SettingsView::SchemeChoices SettingsView::scheme_choices(const std::vector<ThemeInfo>& themes,
                                                         const QString& theme_id, const QString& scheme_id) {
  SchemeChoices choices;
  for (const ThemeInfo& theme : themes) {
    if (theme.id != theme_id) continue;
    for (const ThemeSchemeInfo& scheme : theme.schemes) {
      choices.ids.append(scheme.id);
      if (scheme.id == QLatin1StringView("dark"))
        choices.captions.append(tr("Dark"));
      else if (scheme.id == QLatin1StringView("light"))
        choices.captions.append(tr("Light"));
      else
        choices.captions.append(scheme.caption);
    }
    // A scheme the theme does not have gives -1 here. Segmented::set_index ignores that, so the
    // strip shows its first option.
    choices.current = int(choices.ids.indexOf(scheme_id));
    break;
  }
  return choices;
}

// Lists all themes, again with ids and captions in parallel. The current one is returned as a
// caption because the picker is set and answers by text; it is left at its default when `theme_id`
// is not in the list.
SettingsView::VariantChoices SettingsView::variant_choices(const std::vector<ThemeInfo>& themes,
                                                           const QString& theme_id) {
  VariantChoices choices;
  for (const ThemeInfo& theme : themes) {
    choices.ids.append(theme.id);
    if (theme.id == kGraphiteThemeId)
      choices.captions.append(tr("Graphite"));
    else if (theme.id == kSlateThemeId)
      choices.captions.append(tr("Slate"));
    else
      choices.captions.append(theme.caption);
    if (theme.id == theme_id) choices.current = choices.captions.last();
  }
  return choices;
}

// Each control is given its stored value before its changed signal is connected, so building the
// page does not write settings back. Later changes go to the store or the theme manager at once;
// there is no separate step to apply them.
void SettingsView::add_appearance_rows(const Column& column) {
  SettingsStore& store = SettingsStore::instance();
  ThemeManager& themes = ThemeManager::instance();

  column.head(tr("Language"));
  auto* language = new Segmented;
  language->setObjectName(QStringLiteral("uiLanguageSeg"));
  language->set_options({QStringLiteral("English"), QStringLiteral("Русский"), QStringLiteral("Español")});
  language->set_index(language_index(store.value(settings::kAppearanceLanguage).toString()));
  column.row(tr("Interface language"), tr("Menus, dialogs and messages"), language);
  QWidget* restart =
      column.row(tr("The new language applies after a restart"), QString(), make_button(tr("Restart now"), "isRestartBtn"));
  restart->setProperty("uiLanguageRestartRow", true);
  // Compares with the language now running, not with the one stored. When running in English,
  // choosing Russian shows the restart row and going back to English hides it again.
  const auto show_restart = [restart](int index) { restart->setHidden(index == int(active_ui_language())); };
  show_restart(language->index());
  connect(language, &Segmented::changed, restart, [show_restart](int index) {
    // The codes follow the order of the options above: 1 is "ru", 2 is "es", anything else "en".
    // language_index has to stay the inverse of this mapping.
    const QLatin1StringView code = index == 1 ? QLatin1StringView("ru") : index == 2 ? QLatin1StringView("es")
                                                                                      : QLatin1StringView("en");
    SettingsStore::instance().setValue(QString(settings::kAppearanceLanguage), QString(code));
    show_restart(index);
  });

  column.head(tr("Theme and appearance"));
  // Captions are asked for in the active language, so they match the rest of the page even when
  // another language is already stored for the next start.
  const std::vector<ThemeInfo> list = themes.themes(QString(ui_language_code(active_ui_language())));

  const SchemeChoices schemes = scheme_choices(list, themes.themeId(), themes.schemeId());
  auto* scheme = new Segmented;
  scheme->set_options(schemes.captions);
  scheme->set_index(schemes.current);
  // The ids are captured by value because the handler runs long after this function's locals are
  // gone.
  connect(scheme, &Segmented::changed, scheme, [ids = schemes.ids](int index) {
    if (index >= 0 && index < ids.size()) ThemeManager::instance().setScheme(ids[index]);
  });
  column.row(tr("Theme"), tr("Light or dark"), scheme);

  const VariantChoices variants = variant_choices(list, themes.themeId());
  auto* variant = new Picker;
  variant->setObjectName(QStringLiteral("themeVariantPicker"));
  variant->set_items(variants.captions);
  variant->set_value(variants.current);
  connect(variant, &Picker::changed, variant, [variants](const QString& caption) {
    // The picker reports a caption, so its position in the captions is used to find the theme's
    // id.
    const qsizetype index = variants.captions.indexOf(caption);
    if (index >= 0) ThemeManager::instance().setTheme(variants.ids[index]);
  });
  column.row(tr("Style variant"), tr("Slate — calm and native · Graphite — dense and fast") + plugin_theme_caption(list),
             variant);

  auto* density = new Segmented;
  density->set_options({tr("Comfortable"), tr("Dense")});
  // Any stored text other than "dense", including none, shows as Comfortable.
  density->set_index(store.value(settings::kAppearanceDensity).toString() == QLatin1StringView("dense") ? 1 : 0);
  connect(density, &Segmented::changed, density, [](int index) {
    SettingsStore::instance().setValue(QString(settings::kAppearanceDensity),
                                       index == 1 ? QStringLiteral("dense") : QStringLiteral("comfortable"));
  });
  column.row(tr("Interface density"), QString(), density);

  const QStringList& palette = themes.mode() == ThemeMode::light ? kAccentsLight : kAccentsDark;
  auto* accent = new SwatchRow;
  accent->set_colors(palette);
  accent->set_index(accent_index(palette, store.value(settings::kAppearanceAccent).toString()));
  // The setting holds the colour's text, not its position. The handler keeps its own copy of the
  // palette shown, so an index still names the swatch that was clicked if the theme's mode
  // changes.
  connect(accent, &SwatchRow::changed, accent, [palette](int index) {
    if (index >= 0 && index < palette.size())
      SettingsStore::instance().setValue(QString(settings::kAppearanceAccent), palette[index]);
  });
  column.row(tr("Accent color"), QString(), accent);
}

}  // namespace kiv_app
