#include "app/shell/SettingsMigration.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace kiv_app {
namespace {

bool own_key(const QString& key) {
  return std::any_of(std::begin(kOwnSettingsGroups), std::end(kOwnSettingsGroups),
                     [&key](QLatin1StringView group) { return key.startsWith(group); });
}

// Copies `keys` of `source` into `target` and writes it; false (after a
// warning) when the target could not be saved.
bool copy_keys(const QSettings& source, const QStringList& keys, QSettings& target) {
  for (const QString& key : keys) target.setValue(key, source.value(key));
  target.sync();
  if (target.status() == QSettings::NoError) return true;
  qWarning("settings: could not copy %s into %s", qUtf8Printable(source.fileName()),
           qUtf8Printable(target.fileName()));
  return false;
}

}  // namespace

bool migrate_earlier_settings() {
  QSettings current;
  if (!current.allKeys().isEmpty()) return false;

  QSettings earlier{QString(kEarlierOrganisation), QString(kEarlierApplication)};
  const QStringList earlier_keys = earlier.allKeys();
  if (!earlier_keys.isEmpty()) {
    // The earlier store is emptied only once its keys are safely here.
    if (!copy_keys(earlier, earlier_keys, current)) return false;
    earlier.clear();
    earlier.sync();
    return true;
  }

  const QSettings generic{QString(kGenericOrganisation), QString(kGenericApplication)};
  QStringList own = generic.allKeys();
  own.removeIf([](const QString& key) { return !own_key(key); });
  return !own.isEmpty() && copy_keys(generic, own, current);
}

}  // namespace kiv_app
