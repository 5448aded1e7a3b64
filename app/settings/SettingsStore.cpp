#include "app/settings/SettingsStore.h"

#include "app/settings/SettingsDefaults.h"

#include <QSettings>

namespace kiv_app {
namespace {

// Stored values come back from an INI file as strings ("true", "30"), so a
// value of another type is compared after converting the current one to it.
bool same_value(const QVariant& current, const QVariant& offered) {
  if (current.metaType() == offered.metaType()) return current == offered;
  QVariant converted = current;
  return converted.convert(offered.metaType()) && converted == offered;
}

// Writes the pending change to disk; false (after a warning that names the
// key) when the platform store could not save it.
bool saved(QSettings& stored, const QString& key, const char* action) {
  stored.sync();
  if (stored.status() == QSettings::NoError) return true;
  qWarning("settings: could not %s \"%s\" in %s", action, qUtf8Printable(key),
           qUtf8Printable(stored.fileName()));
  return false;
}

}  // namespace

SettingsStore& SettingsStore::instance() {
  static SettingsStore store;
  return store;
}

SettingsStore::SettingsStore() : defaults_(settings::default_settings()) {}

QVariant SettingsStore::value(const QString& key) const {
  const QSettings stored;
  const QVariant value = stored.value(key);
  return value.isValid() ? value : defaults_.value(key);
}

void SettingsStore::setValue(const QString& key, const QVariant& value) {
  if (same_value(this->value(key), value)) return;
  QSettings stored;
  stored.setValue(key, value);
  if (saved(stored, key, "write")) emit changed(key);
}

void SettingsStore::reset_key(const QString& key) {
  QSettings stored;
  if (!stored.contains(key)) return;
  stored.remove(key);
  if (saved(stored, key, "remove")) emit changed(key);
}

}  // namespace kiv_app
