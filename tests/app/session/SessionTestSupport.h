// Fixtures of the session tests: a settings store emptied for each case and
// what its INI file holds on disk, which is what a killed process leaves
// behind.
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "app/session/OpenJournal.h"
#include "app/session/SessionRecord.h"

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

// The open journal's marker on disk; empty when none.
inline QString pending_on_disk() { return on_disk(kiv_app::journal::kPendingOpenKey).toString(); }

// The entries of the quarantine record on disk.
inline QJsonArray quarantine_on_disk() {
  return QJsonDocument::fromJson(on_disk(kiv_app::journal::kQuarantineKey).toString().toUtf8())
      .object()
      .value("items")
      .toArray();
}

// The paths of the global session record on disk, in order.
inline QStringList session_paths_on_disk() {
  QStringList paths;
  const QJsonDocument record = QJsonDocument::fromJson(on_disk(kiv_app::session::kTabsKey).toString().toUtf8());
  for (const QJsonValue& tab : record.object().value("tabs").toArray()) paths << tab.toObject().value("path").toString();
  return paths;
}

inline QString stored_text(QLatin1StringView key) { return QSettings().value(key).toString(); }

inline void store_text(QLatin1StringView key, const QString& text) {
  QSettings settings;
  settings.setValue(key, text);
  settings.sync();
}

}  // namespace session_test
