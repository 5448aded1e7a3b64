// The searches run in find in files, newest first: the list operations and
// the file "search-history.json" (search_history), and the one store the
// search panel talks to (SearchHistoryStore).
//
//   SearchHistoryStore& history = SearchHistoryStore::instance();
//   history.push({query, match_case, whole_word, regex});   // a search starts
//   menu->set_entries(history.entries());
//
// The history always lives in memory for the run. With the setting
// "settings/search/persistHistory" on, the file is the source of truth: the
// store reads it again before every read or change, so what another process
// wrote is kept. A file that cannot be read, or that a newer version wrote,
// is never overwritten or deleted. Nothing is reported or logged.
// GUI thread only.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

namespace kiv_app {

namespace search_history {

// The most entries a pushed list keeps.
inline constexpr qsizetype kMaxEntries = 64;
// The format version written; a file with a greater one is left alone.
inline constexpr int kFileVersion = 1;

// One search as it was run. Equal when all four fields are, the query
// compared code unit by code unit.
struct Entry {
  QString query;
  bool matchCase = false;
  bool wholeWord = false;
  bool regex = false;

  friend bool operator==(const Entry&, const Entry&) = default;
};

// `list` without any entry equal to `entry`, `entry` in front, cut to
// kMaxEntries.
QList<Entry> pushed(QList<Entry> list, const Entry& entry);

// {"history": [entries in list order], "version": 1}.
QJsonObject to_json(const QList<Entry>& list);

// The list of a file's top-level value. Nothing when its "version" is a
// number above kFileVersion (a newer program wrote it); an empty list when
// the version is missing or not a number. Elements without a non-empty
// string "query" are skipped; a missing or non-boolean option reads false.
// The list is taken as it is: neither de-duplicated nor cut.
std::optional<QList<Entry>> from_json(const QJsonValue& value);

// "search-history.json" in the application's local data folder.
QString file_path();

// The list in the file at `path`: empty when the file is missing, larger
// than 1 MiB, not JSON or not an object; nothing when it exists but cannot
// be read, or from_json gives nothing. Nothing means: leave the file alone.
std::optional<QList<Entry>> load(const QString& path);

// Replaces the file with `list` as indented JSON (its folder created, the
// file renamed into place once written), unless load gives nothing.
// A failed write leaves the old file.
void save(const QString& path, const QList<Entry>& list);

// Deletes the file, unless load gives nothing.
void erase(const QString& path);

}  // namespace search_history

class SearchHistoryStore : public QObject {
  Q_OBJECT

 public:
  // The process-wide store, made on first use.
  static SearchHistoryStore& instance();

  // The list after refresh, newest first.
  QList<search_history::Entry> entries();
  // refresh, then the list with `entry` pushed, then commit.
  void push(const search_history::Entry& entry);
  // refresh, then every equal entry removed; commit only when one was.
  void remove(const search_history::Entry& entry);
  // Empties the list without reading the file first, then commit: the file
  // is emptied too, whatever it gained from outside.
  void clear();
  // With persistence on, the file's list replaces the memory when load
  // gives one.
  void refresh();
  // With persistence on, saves the list; then always emits changed.
  void commit();
  // Follows the persistence setting. On: this run's entries go in front of
  // the file's (in their own order, duplicates dropped, cut), then commit.
  // Off: the file is erased; the memory stays and nothing is emitted.
  void persistence_changed();

 signals:
  void changed();

 private:
  SearchHistoryStore();

  QList<search_history::Entry> entries_;  // newest first
};

}  // namespace kiv_app

Q_DECLARE_METATYPE(kiv_app::search_history::Entry)
