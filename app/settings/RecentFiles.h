// A most-recent-first list of paths the user opened, kept under one key of
// the platform settings store and capped by "settings/file/recentFilesMax".
// The program has two: the recent files and the recent projects.
//
//   RecentFiles::instance().push(canonical_path(path));   // to the front, once
//   for (const QString& path : RecentFiles::projects().paths()) ...
//   RecentFiles::instance().set_max(2);                  // drops the oldest
//
// Paths are kept exactly as pushed: two spellings of one file are two
// entries. Every change is written through at once; the cap itself is never
// written here. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace kiv_app {

class RecentFiles : public QObject {
  Q_OBJECT

 public:
  static constexpr char kFilesKey[] = "recent/files";
  static constexpr char kProjectsKey[] = "recent/projects";

  // The recent files and the recent projects, each made and loaded on first
  // use and kept until exit.
  static RecentFiles& instance();
  static RecentFiles& projects();

  // A list under `key` (kept as given), with a cap of 5 until `load` reads
  // the setting; loads at once.
  explicit RecentFiles(const char* key);

  // Reads the cap (a negative one is 0) and the stored list, dropped to the
  // cap in memory only.
  void load();
  // Writes the list under its key.
  void persist() const;
  // Moves `path` to the front (adding it when absent) and drops what the
  // cap leaves no room for. Nothing for an empty path or a cap below 1.
  void push(const QString& path);
  // Removes every entry equal to `path`; nothing when there is none.
  void remove(const QString& path);
  // Empties the list; an empty list stays silent.
  void clear();
  // The cap `max` (a negative one is 0): entries past it are dropped and
  // written; a new cap that drops nothing is announced but not written.
  void set_max(int max);

  const QStringList& paths() const { return paths_; }
  int max() const { return max_; }
  const char* key() const { return key_; }

 signals:
  // The list or the cap changed.
  void changed();

 private:
  // Drops entries from the end down to the cap; true when some went.
  bool trim();

  QStringList paths_;  // no two equal (exact text)
  int max_ = 5;
  const char* key_;
};

}  // namespace kiv_app
