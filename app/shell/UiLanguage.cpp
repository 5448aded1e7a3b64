/*
 * Loads compiled translation catalogues into the application and keeps one shared record of the
 * language in force and the translators behind it. An installation first resets that record to
 * English and moves on to the requested language only once the program's own catalogue has loaded,
 * so a failed one needs no further repair of the language or locale. The stored choice is read
 * separately, and the caller passes it in.
 */
#include "app/shell/UiLanguage.h"

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace kiv_app {
namespace {

using settings::UiLanguage;

struct InstalledLanguage {
  UiLanguage active = UiLanguage::English;
  // In installation order; a translator is removed from the application
  // before it is deleted.
  std::vector<std::unique_ptr<QTranslator>> translators;
};

InstalledLanguage& installed() {
  static InstalledLanguage state;
  return state;
}

QLocale default_locale(UiLanguage language) {
  switch (language) {
    case UiLanguage::Russian:
      return QLocale(QLocale::Russian, QLocale::Russia);
    case UiLanguage::Spanish:
      return QLocale(QLocale::Spanish, QLocale::Spain);
    case UiLanguage::English:
      break;
  }
  return QLocale(QLocale::English, QLocale::UnitedStates);
}

void remove_installed() {
  for (const auto& translator : installed().translators)
    QCoreApplication::removeTranslator(translator.get());
  installed().translators.clear();
}

bool install_catalog(const QString& path) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(path)) {
    qWarning("UI language: cannot load %s", path.toLocal8Bit().constData());
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  // The application keeps the raw pointer; moving the owning pointer, here or when the vector
  // grows, leaves the translator at its address.
  installed().translators.push_back(std::move(translator));
  return true;
}

}  // namespace

QLatin1StringView ui_language_code(UiLanguage language) {
  switch (language) {
    case UiLanguage::Russian:
      return QLatin1StringView("ru");
    case UiLanguage::Spanish:
      return QLatin1StringView("es");
    case UiLanguage::English:
      break;
  }
  return QLatin1StringView("en");
}

UiLanguage stored_ui_language() {
  const QString stored = SettingsStore::instance().value(settings::kAppearanceLanguage).toString();
  // English is not in the list because it is the fallback: a stored "en" passes both tests and
  // ends there too.
  for (const UiLanguage language : {UiLanguage::Russian, UiLanguage::Spanish})
    if (stored == ui_language_code(language)) return language;
  return UiLanguage::English;
}

bool install_ui_language(UiLanguage language, const QString& folder) {
  remove_installed();
  installed().active = UiLanguage::English;
  QLocale::setDefault(default_locale(UiLanguage::English));
  const QString code = ui_language_code(language);
  const auto catalogue = [&folder, &code](const char* name) {
    // With the default folder, "kiv" and Russian give ":/i18n/kiv_ru.qm".
    return QStringLiteral("%1/%2_%3.qm").arg(folder, QLatin1String(name), code);
  };
  if (language == UiLanguage::English) {
    install_catalog(catalogue("kiv"));
    return true;
  }
  // Qt asks the translator installed last first, so the program's catalogue goes in after Qt's and
  // wins where both have a text. A missing Qt catalogue is only logged.
  install_catalog(catalogue("qtbase"));
  if (!install_catalog(catalogue("kiv"))) {
    remove_installed();
    return false;
  }
  installed().active = language;
  QLocale::setDefault(default_locale(language));
  return true;
}

UiLanguage active_ui_language() { return installed().active; }

}  // namespace kiv_app
