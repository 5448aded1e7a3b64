// The project file: B/.kiv/.kivproject, a small JSON object that names a
// project and lists its folders, each stored relative to the base folder B
// so the file can be committed with a repository.
//
//   const project::Result opened = project::load(path);
//   if (opened.error == project::Error::None) show(opened.name, opened.folders);
//   project::add_folder(path, "/home/me/game/tools");   // rewrites the file
//
// Every call reads the file from disk again; nothing is cached, thrown or
// logged. The three edits rewrite the object they have just read, changed in
// one member, so members this program does not know and folder elements it
// skips survive them. Files are written atomically (a save file beside the
// target, then one rename), indented, without a byte-order mark.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kiv_app::project {

inline constexpr QLatin1String kOwnDirName{".kiv"};
inline constexpr QLatin1String kProjectFileName{".kivproject"};
inline constexpr QLatin1String kSessionFileName{".kivsession"};
// The "version" this program writes; a greater one is TooNew.
inline constexpr int kFormatVersion = 1;

// Shared with the open-projects registry and the messages shown for them.
enum class Error {
  None = 0,
  NotFound = 1,     // not a project file by its place, missing, or (registry) not open
  Unreadable = 2,   // exists but cannot be opened for reading
  Damaged = 3,      // not a JSON object, "version" not a number, "folders" not an array
  TooNew = 4,       // "version" greater than kFormatVersion
  WriteFailed = 5,  // not written (or, create: no project file place, no .kiv folder)
  BadPath = 6,      // create: the folder is empty or not absolute
};

// The outcome of a read or a change. When `error` is not None every other
// field is empty, except for edits that fail with WriteFailed: they return the
// state the file still has.
struct Result {
  Error error = Error::None;
  QStringList folders;  // absolute, in file order, no two same_path
  QString name;         // the stored name, trimmed, else default_name
  std::optional<bool> keep_unsaved;  // "keepUnsaved" when it is a JSON boolean
  std::optional<bool> autosave;      // "autosave" when it is a JSON boolean
};

// Reads the project file. A relative path is taken from the current folder.
Result load(const QString& project_file);

// Makes the .kiv folder and writes a new project file whose only folder is
// `folder` (absolute). Overwrites an existing file: callers check first.
Result create(const QString& project_file, const QString& folder);

// Appends `folder` unless it is empty, not absolute or listed already (then
// nothing is written). Adds "version" when the file has none.
Result add_folder(const QString& project_file, const QString& folder);

// Drops every element whose path resolves to `folder`; writes nothing when
// none does.
Result remove_folder(const QString& project_file, const QString& folder);

// Stores the trimmed `name`; writes nothing when it is blank or equal (with
// letter case) to the current name.
Result set_name(const QString& project_file, const QString& name);

// Makes the folder that holds the project file, with missing parents; true
// when it exists afterwards.
bool ensure_own_directory(const QString& project_file);

// A project file is recognised by its place alone: named ".kivproject", in a
// folder named ".kiv", whose parent is not named ".kiv" (letter case ignored
// in all three: this recognises a place, it is not an identity).
bool is_project_file(const QString& path);

// Whether opening `path` opens a project: a project file's place, and not a
// folder (a folder there opens as a folder). Touches the disk.
bool opens_as_project(const QString& path);

// For a project file, its base folder's name, or the base folder's path
// when that is a file-system root; for any other path, its file name.
QString default_name(const QString& path);

// `folder` joined with ".kiv/.kivproject".
QString project_file_in(const QString& folder);

// The absolute path of the project's base folder.
QString folder_of(const QString& project_file);

// ".kivsession" in the folder that holds the project file.
QString session_file_for(const QString& project_file);

}  // namespace kiv_app::project
