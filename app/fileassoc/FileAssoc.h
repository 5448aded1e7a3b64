// Registers Kiv with the desktop as a handler (the "Open with" entry) for
// the supported file types, through the freedesktop files of the user's
// XDG folders:
//   <data>/applications/kiv.desktop         the program and its MIME types
//   <config>/mimeapps.list                  "type=kiv.desktop;" under
//                                           [Added Associations]
//   <data>/mime/packages/kiv-project.xml    the project type, which the
//                                           system's database lacks, then
//                                           update-mime-database <data>/mime
// Removing takes back exactly what registering added; the user's other
// associations and the default applications are never touched.
//
//   QString error;
//   if (!file_assoc::register_types({"csv", "tsv"}, &error)) show(error);
//
// GUI thread (update-mime-database runs as a child process and is waited
// for; it takes a fraction of a second on the user's own small database).
#pragma once

#include <QString>
#include <QStringList>

namespace kiv_app::file_assoc {

// The desktop entry's file name, as mimeapps.list refers to it.
inline constexpr char kDesktopId[] = "kiv.desktop";

// The MIME type registered for `extension` (no dot), or "" for one that is
// not among supported_file_types(). Extensions can share one type (md and
// markdown): they are registered and removed together.
QString mime_type_for(const QString& extension);

// Adds the types of `extensions` to the desktop entry (written with this
// program's absolute path) and to the added associations. False with a
// message in `*error` (when given) when a file could not be written or an
// extension is unknown; what was written before the failure is undone
// where it can be.
bool register_types(const QStringList& extensions, QString* error);

// Takes the types of `extensions` out of the associations and the desktop
// entry; the entry goes once no type is left, the project type's package
// once the project type goes. Same failures as register_types.
bool unregister_types(const QStringList& extensions, QString* error);

// True when both the desktop entry lists the extension's type and the
// added associations name the entry for it.
bool is_registered(const QString& extension);

// Always false: this build runs from a folder, not from a system package,
// so its registrations are the user's own.
bool is_packaged();

// The Exec line's program argument: `program` quoted and escaped as a
// desktop entry's quoted argument and string value require.
QString desktop_exec_argument(const QString& program);

}  // namespace kiv_app::file_assoc
