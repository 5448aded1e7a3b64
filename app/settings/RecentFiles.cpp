/*
 * Keeps two capped path lists in memory and mirrors them to QSettings. An edit changes paths_
 * first, then persists, then emits changed, so a listener finds the list and its stored copy
 * already updated.
 */
#include "app/settings/RecentFiles.h"

#include <QSettings>
#include <algorithm>
#include <utility>

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

namespace kiv_app {

RecentFiles& RecentFiles::instance() {
  static RecentFiles files(kFilesKey);
  return files;
}

RecentFiles& RecentFiles::projects() {
  static RecentFiles projects(kProjectsKey);
  return projects;
}

RecentFiles::RecentFiles(const char* key) : key_(key) { load(); }

void RecentFiles::load() {
  max_ = std::max(0, SettingsStore::instance().value(settings::kFileRecentFilesMax).toInt());
  // The settings file gives a list of one back as a plain string, and an
  // empty list as nothing at all; toStringList reads both as lists.
  paths_ = QSettings().value(QLatin1StringView(key_)).toStringList();
  trim();
}

void RecentFiles::persist() const { QSettings().setValue(QLatin1StringView(key_), paths_); }

void RecentFiles::push(const QString& path) {
  if (path.isEmpty() || max_ < 1) return;
  // Removal has to come before the prepend, or it would take the new entry as well. With a cap of
  // 3, pushing c onto a, b, c gives c, a, b and loses nothing.
  paths_.removeAll(path);
  paths_.prepend(path);
  trim();
  persist();
  emit changed();
}

void RecentFiles::remove(const QString& path) {
  if (paths_.removeAll(path) == 0) return;
  persist();
  emit changed();
}

void RecentFiles::clear() {
  if (paths_.isEmpty()) return;
  paths_.clear();
  persist();
  emit changed();
}

void RecentFiles::set_max(int max) {
  // With four paths, going from 5 to 2 drops two and writes, 5 to 8 only emits, and 5 to 5 does
  // neither.
  const int previous = std::exchange(max_, std::max(0, max));
  if (trim()) {
    persist();
    emit changed();
  } else if (previous != max_) {
    emit changed();
  }
}

bool RecentFiles::trim() {
  if (paths_.size() <= max_) return false;
  paths_.resize(max_);
  return true;
}

}  // namespace kiv_app
