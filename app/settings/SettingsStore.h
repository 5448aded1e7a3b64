// The one gateway to the user preferences under "settings/": a key's value is
// what the platform settings store holds for it, else its built-in default
// (SettingsDefaults.h). Writes that change nothing are dropped, and every
// effective change is announced with its key.
//
//   auto& store = SettingsStore::instance();
//   store.setValue(settings::kEditorWordWrap, true);   // emits changed once
//   store.setValue(settings::kEditorWordWrap, "true"); // equal after conversion: nothing
//   store.reset_key(settings::kEditorWordWrap);        // back to the default, emits changed
//
// GUI thread only. The store keeps no copy of stored values: every call opens
// the platform store afresh, so values written there directly are seen too.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

namespace kiv_app {

class SettingsStore : public QObject {
  Q_OBJECT

 public:
  // The process-wide store, created on first use.
  static SettingsStore& instance();

  // The stored value of `key` (as the platform store gives it back, often a
  // string), else its default, else an invalid QVariant.
  QVariant value(const QString& key) const;

  // Stores `value` under `key` and emits changed, unless it equals the
  // current value: same type and equal, or the current value converts to the
  // type of `value` and then equals it. A write the platform store could not
  // save is logged with the key and not announced.
  void setValue(const QString& key, const QVariant& value);

  // Removes the stored value of `key`, so that it reads as its default again,
  // and emits changed; does nothing when no value is stored.
  void reset_key(const QString& key);

 signals:
  // Emitted after every effective write or removal; value(key) already gives
  // the new value.
  void changed(const QString& key);

 private:
  SettingsStore();

  const QHash<QString, QVariant> defaults_;  // filled once, never changed
};

}  // namespace kiv_app
