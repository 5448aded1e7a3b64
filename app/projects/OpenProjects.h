// The projects open in one main window, in the order they were opened. It
// answers which open project owns a file (tabs, session and recovery records,
// per-project policy), which folder entry holds a path, and how a path is
// rewritten between the two spellings of its folder: the one the project file
// records and the one the program opens (symbolic links resolved).
//
//   OpenProjects projects;
//   projects.add(file, loaded.folders, loaded.name);
//   const QString owner = projects.owner_of(tab_path);   // empty: free folders
//   session_paths << projects.as_recorded(tab_path);
//
// Changes go through the project-file functions and keep registry and file
// in step; when the file cannot be written the change is still shown and the
// project is marked `unsaved`. A plain value owned by its window: no sharing,
// no signals, GUI thread only. Pointers it returns stay valid until the next
// change.
#pragma once

#include "app/projects/ProjectFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace kiv_app {

struct OpenProject {
  struct Folder {
    QString recorded;  // absolute, as the project file gives it
    QString opened;    // canonical_path(recorded); recorded itself when foreign
    bool foreign = false;  // drive or share form: never resolved or opened
    bool unsaved = false;  // only in memory: the file could not be written
  };

  QString file;  // absolute (not canonical) path of the project file
  QString name;
  QList<Folder> folders;  // the file's folders in file order, then those only in memory
  // The folders shown differ from the file: a change could not be written.
  // Stays set while any folder is `unsaved`, until the next `add`.
  bool unsaved = false;
};

class OpenProjects {
 public:
  using Holder = std::pair<const OpenProject*, const OpenProject::Folder*>;

  // In the order the projects were opened.
  const QList<OpenProject>& projects() const { return projects_; }

  // The open project whose file is same_path as `project_file`, or null.
  const OpenProject* find(const QString& project_file) const;

  // The file of the open project that owns `path`, or empty text (the free
  // folders). Only usable folders (neither foreign nor unsaved) own paths;
  // the deepest folder wins, ties go to the earlier project, then folder.
  QString owner_of(const QString& path) const;
  // The project and folder entry behind owner_of, or two nulls.
  Holder holder_of(const QString& path) const;

  // The first folder entry of the project whose recorded or opened spelling
  // is same_path as `path`; null also when the project is not open.
  const OpenProject::Folder* folder_of(const QString& project_file, const QString& path) const;

  // `path` in the recorded spelling of its folder, for writing into the
  // project's records; `path` unchanged unless the rewrite leads back to
  // exactly `path` through as_opened.
  QString as_recorded(const QString& path) const;
  // A path read from such a record in the opened spelling of its folder.
  QString as_opened(const QString& path) const;

  // Opens the project, or rebuilds an open one from `folders` (its name
  // replaced, every unsaved mark cleared). `project_file` is made absolute.
  const OpenProject* add(const QString& project_file, const QStringList& folders, const QString& name);
  // Removes every entry whose file is same_path as `project_file`.
  void close(const QString& project_file);

  // Add or remove a folder through the project file. On success or
  // WriteFailed the entries follow the file, and folders kept only in memory
  // stay, marked, after the file's (but a removed one). NotFound when the
  // project is not open; other errors change nothing.
  project::Error add_folder(const QString& project_file, const QString& folder);
  project::Error remove_folder(const QString& project_file, const QString& folder);
  // Renames through the project file; a failed write keeps the old name.
  project::Error rename(const QString& project_file, const QString& name);

 private:
  OpenProject* find_entry(const QString& project_file);
  // Rebuilds the project's entries from `file_folders`, then the folders of
  // `memory_only` they do not hold, marked unsaved.
  static void follow_file(OpenProject& project, const QStringList& file_folders, const QStringList& memory_only,
                          bool write_failed);
  static QList<OpenProject::Folder> folder_entries(const QString& project_file, const QStringList& folders);
  static QString joined(const QString& base, const QString& rest);

  QList<OpenProject> projects_;
};

}  // namespace kiv_app
