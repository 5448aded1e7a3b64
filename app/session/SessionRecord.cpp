/*
 * Reads and writes session records as JSON, either in a project's session file or in the settings,
 * depending on the target. Loading, saving and dropping tabs share one reader, which rejects what
 * it cannot accept, and one writer, which reports failure. Paths are converted on the way in and
 * out, so callers handle absolute paths while a project file holds portable ones. The
 * clean-shutdown marker and the active owner are separate settings, untouched by clearing a
 * record; mark_running has to come before mark_clean_shutdown in a run.
 */
#include "app/session/SessionRecord.h"

#include "app/io/AtomicFile.h"
#include "app/projects/ProjectPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <optional>

namespace kiv_app::session {

namespace {

constexpr QLatin1StringView kVersionKey{"version"};
constexpr QLatin1StringView kTabsMember{"tabs"};
constexpr QLatin1StringView kActiveIndexKey{"activeIndex"};
constexpr QLatin1StringView kActiveRootKey{"activeRoot"};
constexpr QLatin1StringView kPathKey{"path"};
constexpr QLatin1StringView kEncodingKey{"encoding"};
constexpr QLatin1StringView kResolvedKey{"resolved"};
constexpr QLatin1StringView kRecoveryKey{"recovery"};
constexpr QLatin1StringView kTitleKey{"title"};
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

QByteArray stored_bytes(const Target& target) {
  // An absent key gives empty text, which read_object treats as no record.
  if (!target.is_project())
    return QSettings().value(kTabsKey).toString().toUtf8();
  QFile file(target.path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QByteArray bytes = file.readAll();
  // The array's size includes the terminating zero, so 4 - 1 = 3 bytes are cut.
  if (bytes.startsWith(kUtf8Bom))
    bytes.remove(0, qsizetype(sizeof kUtf8Bom) - 1);
  return bytes;
}

// The global record was always written by this program with an integer
// version; a project file may have been written by hand, so there any
// number up to the current one is taken and anything else is not ours.
bool readable_version(const Target& target, const QJsonObject& object) {
  // A missing version reads as 0 and passes.
  if (!target.is_project())
    return object.value(kVersionKey).toInt(0) <= kRecordVersion;
  if (!object.contains(kVersionKey))
    return true;
  // With the current version 1, the number 1 passes, 2 is too new, and the text "1" is refused
  // because it is not a number.
  const QJsonValue version = object.value(kVersionKey);
  return version.isDouble() && version.toDouble() <= kRecordVersion;
}

// The stored object when it is a record this program reads.
std::optional<QJsonObject> read_object(const Target& target) {
  const QByteArray bytes = stored_bytes(target);
  if (bytes.isEmpty())
    return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return std::nullopt;
  QJsonObject object = document.object();
  if (!readable_version(target, object))
    return std::nullopt;
  return object;
}

bool write_object(const Target& target, const QJsonObject& object) {
  if (target.is_project()) {
    if (write_file_atomically(target.path, QJsonDocument(object).toJson(QJsonDocument::Indented)))
      return true;
    qWarning("session: could not write the session record %s", qUtf8Printable(target.path));
    return false;
  }
  QSettings settings;
  settings.setValue(kTabsKey, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
  // setValue only changes the value in memory; status can tell of a failed write only after the
  // sync.
  settings.sync();
  if (settings.status() == QSettings::NoError)
    return true;
  qWarning("session: could not write \"%s\" in %s", qUtf8Printable(QString(kTabsKey)),
           qUtf8Printable(settings.fileName()));
  return false;
}

// The form a path takes in the target's record: a project keeps absolute
// paths relative to its base folder; a relative path names nothing once the
// current folder changes, so it is not kept at all.
QString to_stored(const Target& target, const QString& path) {
  if (!target.is_project() || path.isEmpty())
    return path;
  if (!is_absolute_form(path))
    return {};
  return to_portable_path(base_dir_of(target.path), path);
}

// The path a record's stored form names; empty for one that names no file:
// in the settings a path that starts with ':', which Qt opens as one of the
// program's own resources; in a project a form that leads out of its base
// after going down (from_portable_path).
QString from_stored(const Target& target, const QString& stored) {
  if (stored.isEmpty())
    return stored;
  if (!target.is_project())
    return stored.startsWith(u':') ? QString() : stored;
  return from_portable_path(base_dir_of(target.path), stored);
}

QJsonObject tab_object(const Target& target, const TabRecord& tab) {
  // The path is written even when empty, as for a tab that has only unsaved text; its recovery id
  // then identifies it on load.
  QJsonObject object{{kPathKey, to_stored(target, tab.path)}};
  if (!tab.encoding.isEmpty())
    object.insert(kEncodingKey, tab.encoding);
  // Written for projects only, matching load, which ignores the flag in the global record.
  if (tab.resolved && target.is_project())
    object.insert(kResolvedKey, true);
  if (!tab.recovery.isEmpty())
    object.insert(kRecoveryKey, tab.recovery);
  if (!tab.title.isEmpty())
    object.insert(kTitleKey, tab.title);
  return object;
}

void write_clean_shutdown(bool clean) {
  QSettings settings;
  settings.setValue(kCleanShutdownKey, clean);
  // Without the sync, a crash soon after the change could leave the previous marker in the store.
  settings.sync();
}

}  // namespace

QString active_owner() { return QSettings().value(kActiveOwnerKey).toString(); }

void store_active_owner(const QString& owner) {
  QSettings settings;
  // An absent key reads as empty text, the same as the free folders' owner, so contains is needed
  // for that owner to be stored the first time.
  if (!settings.contains(kActiveOwnerKey) || settings.value(kActiveOwnerKey).toString() != owner)
    settings.setValue(kActiveOwnerKey, owner);
}

QString tab_key(const TabRecord& tab) {
  // The recovery id keeps tabs without a path apart. With neither, the key is empty, which session
  // plans take as no active tab.
  if (tab.path.isEmpty() && !tab.recovery.isEmpty())
    return kRecoveryKeyPrefix + tab.recovery;
  return tab.path;
}

SessionState load(const Target& target) {
  SessionState state;
  const std::optional<QJsonObject> object = read_object(target);
  if (!object)
    return state;
  // A missing or non-integer index becomes -1, which no position in the loop equals.
  const int stored_active = object->value(kActiveIndexKey).toInt(-1);
  const QJsonArray tabs = object->value(kTabsMember).toArray();
  for (qsizetype position = 0; position < tabs.size(); ++position) {
    const QJsonObject element = tabs.at(position).toObject();
    TabRecord tab;
    const QString stored = element.value(kPathKey).toString();
    tab.path = from_stored(target, stored);
    // Only a form that was stored and then rejected is worth a warning; an empty one is normal for
    // unsaved text. A tab with a recovery id stays, without its path.
    if (tab.path.isEmpty() && !stored.isEmpty())
      qWarning("session: dropped the tab path \"%s\" of %s: it names no file here", qUtf8Printable(stored),
               qUtf8Printable(target.is_project() ? target.path : QStringLiteral("the settings")));
    tab.recovery = element.value(kRecoveryKey).toString();
    if (tab.path.isEmpty() && tab.recovery.isEmpty())
      continue;
    // The stored index counts every element, the new one only kept tabs: if the first of three is
    // left out, a stored 2 becomes 1. If the active tab itself is left out, this line is not
    // reached and -1 remains.
    if (position == stored_active)
      state.activeIndex = int(state.tabs.size());
    const QJsonValue encoding = element.value(kEncodingKey);
    if (encoding.isString())
      tab.encoding = encoding.toString();
    tab.resolved = target.is_project() && element.value(kResolvedKey).toBool(false);
    tab.title = element.value(kTitleKey).toString();
    state.tabs.append(tab);
  }
  if (target.is_project())
    state.activeRoot = from_stored(target, object->value(kActiveRootKey).toString());
  return state;
}

SessionState load() { return load(Target{}); }

bool save(const Target& target, const SessionState& state) {
  QJsonArray tabs;
  for (const TabRecord& tab : state.tabs)
    tabs.append(tab_object(target, tab));
  // Starting from the stored object keeps foreign keys. A project file that read_object rejects
  // supplies none, and the record is built from an empty object.
  QJsonObject object = target.is_project() ? read_object(target).value_or(QJsonObject()) : QJsonObject();
  object.insert(kVersionKey, kRecordVersion);
  object.insert(kTabsMember, tabs);
  object.insert(kActiveIndexKey, state.activeIndex);
  if (target.is_project()) {
    const QString root = to_stored(target, state.activeRoot);
    // The object may still carry the root of an earlier save, so having no root now means removing
    // the key.
    if (root.isEmpty())
      object.remove(kActiveRootKey);
    else
      object.insert(kActiveRootKey, root);
  }
  return write_object(target, object);
}

bool save(const SessionState& state) { return save(Target{}, state); }

void clear() { QSettings().remove(kTabsKey); }

void clear(const Target& target) {
  if (target.is_project())
    QFile::remove(target.path);
  else
    clear();
}

bool drop_tabs(const Target& target, const QStringList& paths) {
  if (paths.isEmpty())
    return false;
  std::optional<QJsonObject> object = read_object(target);
  if (!object)
    return false;
  const int active = object->value(kActiveIndexKey).toInt(-1);
  int new_active = -1;
  bool dropped = false;
  QJsonArray kept;
  const QJsonArray tabs = object->value(kTabsMember).toArray();
  for (qsizetype position = 0; position < tabs.size(); ++position) {
    // Set before deciding whether this tab goes, so the mark lands on the next kept one: dropping
    // active B from [A, B, C] gives 1, which is C afterwards.
    if (position == active)
      new_active = int(kept.size());
    const QString stored = tabs.at(position).toObject().value(kPathKey).toString();
    // Project paths are stored in portable form and must be turned back before comparing. Tabs
    // without a stored path never match, so those holding only unsaved text stay.
    const bool drop = !stored.isEmpty() && (target.is_project() ? holds_same_path(paths, from_stored(target, stored))
                                                                : paths.contains(stored));
    if (drop)
      dropped = true;
    else
      kept.append(tabs.at(position));
  }
  // With no match the stored record is left unwritten.
  if (!dropped)
    return false;
  // Nothing followed the dropped active tab: dropping active C from [A, B, C] gives 2, pulled back
  // to 1. When no tab is left, the result is -1.
  if (new_active >= kept.size())
    new_active = int(kept.size()) - 1;
  object->insert(kTabsMember, kept);
  object->insert(kActiveIndexKey, new_active);
  return write_object(target, *object);
}

bool drop_tabs(const QStringList& paths) { return drop_tabs(Target{}, paths); }

bool mark_running() {
  // Read before the write below, which overwrites the previous run's answer.
  const bool clean = was_clean_shutdown();
  write_clean_shutdown(false);
  return clean;
}

void mark_clean_shutdown() { write_clean_shutdown(true); }

// The default of true keeps a first start, with no marker yet, from looking like a crash.
bool was_clean_shutdown() { return QSettings().value(kCleanShutdownKey, true).toBool(); }

}  // namespace kiv_app::session
