// Fixtures of the session tests: a settings store emptied for each case and
// what its INI file holds on disk, which is what a killed process leaves
// behind.
#pragma once

#include <QFile>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace session_test {

inline void empty_settings() {
  QSettings settings;
  settings.clear();
  settings.sync();
}

// The value of `key` as the settings file on disk holds it now, read the
// way the next run reads it. QSettings shares what it read and wrote among
// the objects of one process, so the file is read through a copy with a
// name of its own.
inline QVariant on_disk(QLatin1StringView key) {
  static int copies = 0;
  const QString copy = QSettings().fileName() + ".copy" + QString::number(++copies);
  if (!QFile::copy(QSettings().fileName(), copy))
    return {};
  const QVariant value = QSettings(copy, QSettings::IniFormat).value(key);
  QFile::remove(copy);
  return value;
}

inline QString stored_text(QLatin1StringView key) { return QSettings().value(key).toString(); }

inline void store_text(QLatin1StringView key, const QString& text) {
  QSettings settings;
  settings.setValue(key, text);
  settings.sync();
}

}  // namespace session_test
