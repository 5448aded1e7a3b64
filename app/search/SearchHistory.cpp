/*
 * Keeps the list of past searches, newest first, in memory and, while the setting allows it, in a
 * JSON file. The free functions turn the list into JSON and back and guard the file;
 * SearchHistoryStore puts its list and a change signal on top. Reading and changing an entry start
 * with a refresh from the file, and changes end in a commit that writes the file and emits the
 * signal. Throughout, an empty optional from load means the file must be left alone, while an
 * empty list means there is nothing worth keeping.
 */
#include "app/search/SearchHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>

#include "app/search/RuleFiles.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

namespace kiv_app {

namespace search_history {

namespace {

// These names are the file's format: to_json writes them and from_json looks them up, so changing
// one makes existing files lose that value.
const QString kHistoryKey = QStringLiteral("history");
const QString kVersionKey = QStringLiteral("version");
const QString kQueryKey = QStringLiteral("query");
const QString kMatchCaseKey = QStringLiteral("matchCase");
const QString kWholeWordKey = QStringLiteral("wholeWord");
const QString kRegexKey = QStringLiteral("regex");

}  // namespace

// Removing equal entries first moves a repeated search to the front instead of listing it twice:
// pushing b onto a, b, c gives b, a, c. The cut then drops the oldest entries at the back.
QList<Entry> pushed(QList<Entry> list, const Entry& entry) {
  list.removeAll(entry);
  list.prepend(entry);
  if (list.size() > kMaxEntries) list.resize(kMaxEntries);
  return list;
}

QJsonObject to_json(const QList<Entry>& list) {
  QJsonArray history;
  for (const Entry& entry : list) {
    history.append(QJsonObject{{kQueryKey, entry.query},
                               {kMatchCaseKey, entry.matchCase},
                               {kWholeWordKey, entry.wholeWord},
                               {kRegexKey, entry.regex}});
  }
  return QJsonObject{{kVersionKey, kFileVersion}, {kHistoryKey, history}};
}

// Reads leniently: a value that is no object or has no numeric version gives an empty list, and an
// entry without a query text is skipped. Only a version above kFileVersion gives no value, so that
// a file in a later format isn't overwritten.
std::optional<QList<Entry>> from_json(const QJsonValue& value) {
  const QJsonObject object = value.toObject();
  const QJsonValue version = object.value(kVersionKey);
  if (!version.isDouble()) return QList<Entry>();
  if (version.toDouble() > kFileVersion) return std::nullopt;
  QList<Entry> list;
  for (const QJsonValue& element : object.value(kHistoryKey).toArray()) {
    const QJsonObject item = element.toObject();
    const QJsonValue query = item.value(kQueryKey);
    if (!query.isString() || query.toString().isEmpty()) continue;
    list.append({query.toString(), item.value(kMatchCaseKey).toBool(false), item.value(kWholeWordKey).toBool(false),
                 item.value(kRegexKey).toBool(false)});
  }
  return list;
}

QString file_path() {
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
         QStringLiteral("/search-history.json");
}

std::optional<QList<Entry>> load(const QString& path) {
  QFile file(path);
  if (!file.exists()) return QList<Entry>();
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // One byte more than allowed tells a file over the limit.
  const QByteArray bytes = file.read(rule_files::kMaxBytes + 1);
  // A read that failed part way says nothing of what the file holds, so it
  // counts as unreadable: the file is kept, not replaced by a shorter list.
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  // An oversized file, like broken JSON below, counts as an empty history rather than an
  // unreadable one, so the next save may replace it.
  if (bytes.size() > rule_files::kMaxBytes) return QList<Entry>();
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) return QList<Entry>();
  if (!document.isObject()) return from_json(QJsonValue());
  return from_json(document.object());
}

void save(const QString& path, const QList<Entry>& list) {
  // Tests the optional, not the list: an empty or missing history may be written, an unreadable or
  // later-format file stays as it is.
  if (!load(path)) return;
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return;
  rule_files::save(path, QJsonDocument(to_json(list)).toJson(QJsonDocument::Indented), nullptr);
}

void erase(const QString& path) {
  if (load(path)) QFile::remove(path);
}

}  // namespace search_history

namespace {

// Asks the settings at each call, so a change takes effect with the next operation.
bool persistent() { return SettingsStore::instance().value(settings::kSearchPersistHistory).toBool(); }

}  // namespace

SearchHistoryStore& SearchHistoryStore::instance() {
  static SearchHistoryStore store;
  return store;
}

SearchHistoryStore::SearchHistoryStore() {
  connect(&SettingsStore::instance(), &SettingsStore::changed, this, [this](const QString& key) {
    if (key == settings::kSearchPersistHistory) persistence_changed();
  });
}

QList<search_history::Entry> SearchHistoryStore::entries() {
  refresh();
  return entries_;
}

// Refreshing first puts the entry on top of what the file holds now, so entries written there by
// another running instance are kept.
void SearchHistoryStore::push(const search_history::Entry& entry) {
  refresh();
  entries_ = search_history::pushed(entries_, entry);
  commit();
}

void SearchHistoryStore::remove(const search_history::Entry& entry) {
  refresh();
  if (entries_.removeAll(entry) > 0) commit();
}

// Needs no refresh, since whatever the file holds is to go. The file itself stays, with an empty
// list in it.
void SearchHistoryStore::clear() {
  entries_.clear();
  commit();
}

// If the file can't be used, the list in memory stays as it was instead of becoming empty.
void SearchHistoryStore::refresh() {
  if (!persistent()) return;
  if (std::optional<QList<search_history::Entry>> stored = search_history::load(search_history::file_path()))
    entries_ = std::move(*stored);
}

void SearchHistoryStore::commit() {
  if (persistent()) search_history::save(search_history::file_path(), entries_);
  emit changed();
}

// Switching the setting off deletes the file but keeps the list in memory for the rest of the run.
// Switching it on merges that list with the stored one.
void SearchHistoryStore::persistence_changed() {
  if (!persistent()) {
    search_history::erase(search_history::file_path());
    return;
  }
  // refresh replaces entries_, so this run's list has to be copied first.
  const QList<search_history::Entry> run = entries_;
  refresh();
  // Going from oldest to newest leaves the newest in front. With a, b from this run and b, c in
  // the file, pushing b and then a gives a, b, c.
  for (auto entry = run.crbegin(); entry != run.crend(); ++entry) entries_ = search_history::pushed(entries_, *entry);
  commit();
}

}  // namespace kiv_app
