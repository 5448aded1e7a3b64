// The user-interface language, chosen on the settings page and installed
// once at start, before any window exists; a new choice takes effect at the
// next start.
//
//   install_ui_language(stored_ui_language());   // start-up
//   if (active_ui_language() == settings::UiLanguage::Russian) ...
//
// Main thread only. The installed translators live for the process.
#pragma once

#include <QLatin1StringView>
#include <QString>

namespace kiv_app {
namespace settings {

enum class UiLanguage { English = 0, Russian = 1, Spanish = 2 };

}  // namespace settings

// The resource folder of the compiled catalogues: "qtbase_<code>.qm" (Qt's
// own texts) and "kiv_<code>.qm" (the program's) for each language but
// English, which has only "kiv_en.qm".
inline constexpr QLatin1StringView kCatalogueFolder{":/i18n"};

// The two-letter code of a language ("en", "ru", "es").
QLatin1StringView ui_language_code(settings::UiLanguage language);

// The language the settings name: exactly "ru" is Russian, exactly "es"
// Spanish, anything else (other letter case, a region suffix, nothing)
// English. Reads the settings file itself, without the built-in default.
settings::UiLanguage stored_ui_language();

// Replaces every installed translator by the catalogues of `language` from
// `folder` and sets the default locale (English, United States; Russian,
// Russia; Spanish, Spain). True when the language is in force, always for
// English. When the program's own catalogue does not load, nothing stays
// installed (Qt's catalogue goes too), and English is in force.
bool install_ui_language(settings::UiLanguage language,
                         const QString& folder = QString(kCatalogueFolder));

// The language the last install_ui_language put in force; English before.
settings::UiLanguage active_ui_language();

}  // namespace kiv_app
