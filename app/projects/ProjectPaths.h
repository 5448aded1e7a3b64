// The path helpers the whole application uses to compare, store and
// resolve folder paths and project files. One equality of paths,
// `same_path`, serves open projects, tree roots, session owners and recent
// projects; folders are written into a project's files in portable form,
// relative to the project's base folder (the folder that holds `.kiv`).
//
//   const QDir base = base_dir_of(project_file);
//   const QString stored = to_portable_path(base, "/home/me/game/src");  // "src"
//   from_portable_path(base, stored);                                  // "/home/me/game/src"
//
// Paths in drive-letter ("C:/x") or network-share ("//server/share") form
// can only come from project files written on another system. They are kept
// as written (only '\' becomes '/') and are never resolved, watched or listed,
// so no server named by a file is ever contacted.
//
// The form tests below count '/' and '\' alike as separators. None of these
// functions touches the disk except `canonical_path`.
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace kiv_app {

// Letter case tells paths apart: on this system /p/X and /p/x are two
// folders. Every identity test of folders and project files (same_path,
// duplicates in a project file, the owner of a path) uses this rule.
inline constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;

// `reach_of` of a folder in drive-or-network-share form; 0 for a folder this
// system can open.
inline constexpr int kForeignReach = 1;

// The path starts with a separator, or with an ASCII letter, ':' and a
// separator.
bool is_absolute_form(const QString& path);

// At least two characters that start with two separators, or an ASCII
// letter, ':' and a separator: a drive path or a network-share path.
bool is_drive_or_unc_form(const QString& path);

// Every '\' turned into '/', then QDir::cleanPath (repeated separators, "."
// and ".." steps and a trailing separator removed), then Unicode NFC.
QString comparable_path(const QString& path);

// Whether the comparable forms of `a` and `b` are equal under kPathCase.
bool same_path(const QString& a, const QString& b);

// Whether any of `paths` is same_path as `path`.
bool holds_same_path(const QStringList& paths, const QString& path);

// The base folder of a project (or session) file: the folder above the one
// that holds it, B for B/.kiv/.kivproject. A relative file is taken from the
// current folder.
QDir base_dir_of(const QString& project_file);

// The form of the absolute `folder` stored in project and session files:
// the path relative to `base` with '/' separators ("." for the base itself,
// "../S" for a sibling); a drive-or-share path as written with '/'
// separators. The folder's characters are kept as they are (no Unicode
// normalisation), so the stored form names the same folder on this system.
QString to_portable_path(const QDir& base, const QString& folder);

// The absolute path of a stored form: '\' turned into '/', a drive-or-share
// path returned as it is (not cleaned), anything else joined to `base`
// (an absolute stored path stays itself) and cleaned. A name is a folder's
// name, never a resource of the program (":/x" is the folder ":" below the
// base). Empty for a form that goes down into a folder and then climbs
// out of the base ("a/../../x"), which to_portable_path never writes:
// the reader drops such a record.
QString from_portable_path(const QDir& base, const QString& stored);

// 0 when `folder` can be opened as a path of this system, kForeignReach when
// it is in drive-or-share form. Callers test only zero or non-zero. The
// project file does not change the answer on this system.
int reach_of(const QString& project_file, const QString& folder);

// Empty for an empty path; otherwise std::filesystem::weakly_canonical of
// the path (symbolic links, "." and ".." resolved as far as the path
// exists); when that fails, the path lexically normalised. Touches the disk;
// never call it for a foreign folder.
QString canonical_path(const QString& path);

// Whether `a` and `b` name one file, the question behind "is this file open
// in a tab": same_path, or the same once links are resolved
// (canonical_path). Touches the disk.
bool same_file(const QString& a, const QString& b);

}  // namespace kiv_app
