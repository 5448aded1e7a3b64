// The owner of the two global search-rule files in the user's configuration
// folder: "search-excludes.gitignore" (one gitignore pattern per line, the
// start of every search root's rules) and "file-sets.json" (the user's file
// sets and overrides of the shipped ones). It reads both at creation, keeps
// their content, watches the folder and both files, re-reads them 250 ms
// after the last change on disk, and offers the settings page's writes.
//
//   SearchRuleFiles* files = SearchRuleFiles::instance();
//   connect(files, &SearchRuleFiles::changed, this, &Window::rebuild_roots);
//   connect(files, &SearchRuleFiles::readFailed, this, &Window::report);
//   if (const auto failure = files->error(RuleFile::Sets)) report(*failure);
//
// A broken file keeps the last good content in force and is reported once,
// however often it is read again; a missing file is factory content (the
// factory excludes, no sets). Every file is written through a save file
// (temporary file, then rename). GUI thread only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

#include "app/search/FileSets.h"
#include "app/search/RuleFiles.h"

class QFileSystemWatcher;
class QTimer;

namespace kiv_app {

enum class RuleFile : std::int32_t {
  Excludes = 0,  // "search-excludes.gitignore", copy "search-excludes.default.gitignore"
  Sets = 1,      // "file-sets.json", copy "file-sets.default.json"
};

// The core's default excludes, in their order: the content of a missing
// exclude file.
QStringList factory_excludes();

class SearchRuleFiles : public QObject {
  Q_OBJECT

 public:
  // How long the files stay unread after a change on disk, ms; each further
  // change restarts the wait.
  static constexpr int kReloadDelayMs = 250;

  // The one instance, made (and both files read) on first call.
  static SearchRuleFiles* instance();

  // Reads both files again and re-adds a watched file that a rename dropped.
  void reload();

  // The live file and its default copy, in the configuration folder.
  QString path(RuleFile file) const;
  QString default_path(RuleFile file) const;

  // The exclude lines in force: the file's lines as written (LF or CRLF
  // ends, blank and comment lines kept), or the factory excludes while the
  // file does not exist.
  QStringList excludes() const;
  // The sets of file-sets.json in file order, not merged.
  QList<file_sets::UserSet> stored_sets() const;
  // The fault of the file's last read; none after a good one.
  std::optional<RuleFileError> error(RuleFile file) const;
  // The bytes writing the content in force would give.
  QByteArray current_text(RuleFile file) const;

  // Each writes the file, then reads it back (emitting `changed` before it
  // returns when the content differs) and re-arms watching. False when the
  // write failed; nothing is read then.
  bool write_excludes(const QStringList& lines);
  bool write_sets(const QList<file_sets::UserSet>& sets);
  // The live file's path, written from the content in force first when it
  // is missing; empty when that write failed. An existing file is never
  // written.
  QString ensure_file(RuleFile file);

  bool has_default(RuleFile file) const;
  // Copies the live file (its first kMaxBytes + 1 bytes, unchanged) or, when
  // there is none, the content in force to the default copy. Reads nothing.
  bool save_default(RuleFile file);
  // Copies the default copy over the live file and reads it; false without a
  // readable copy or when the write fails.
  bool restore_default(RuleFile file);
  // Deletes the live file and reads it, which brings factory content; false
  // only when the file exists and cannot be removed. The copy stays.
  bool reset_factory(RuleFile file);

 signals:
  // A read found content other than the cached one, or succeeded after a
  // failed read.
  void changed(kiv_app::RuleFile f);
  // A read failed otherwise than the file's stored error says.
  void readFailed(const kiv_app::RuleFileError& e);

 private:
  SearchRuleFiles();

  // Reads one file into the cache, or stores its fault.
  void read(RuleFile file);
  // Stores the fault and reports it unless it is the one stored already.
  void store_error(RuleFile file, const RuleFileError& fault);
  // Watches each existing rule file the watcher does not list.
  void watch_files();
  // Reads the file back after a good write of it.
  void adopt_written(RuleFile file);

  static QByteArray excludes_text(const QStringList& lines);
  static QByteArray sets_text(const QList<file_sets::UserSet>& sets);
  // rule_files::save, making the folder first.
  static bool write_file(const QString& path, const QByteArray& bytes);

  QString dir;  // the configuration folder, fixed at construction
  // Children, deleted when the application object goes (this object
  // outlives it); null from then on.
  QFileSystemWatcher* watcher = nullptr;
  QTimer* timer = nullptr;  // single shot, kReloadDelayMs, restarted by every notification
  QStringList exclude_lines;
  QList<file_sets::UserSet> sets;
  std::array<std::optional<RuleFileError>, 2> errors;  // by RuleFile
};

}  // namespace kiv_app
