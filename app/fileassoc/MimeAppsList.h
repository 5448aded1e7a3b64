// Edits of the freedesktop association file mimeapps.list that touch only
// the lines they must: a desktop entry is added to or removed from the
// "[Added Associations]" lines of given MIME types, and every other byte of
// the file (comments, other groups, other applications, line endings) stays
// as it was. "[Default Applications]" is never written: choosing the default
// is the user's, in the desktop's own settings.
//
//   QByteArray list = read(path);
//   list = mime_apps::with_added(list, {"text/csv"}, "kiv.desktop");
//
// Pure functions on bytes; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kiv_app::mime_apps {

// `list` with `desktop_id` appended to the association line of each of
// `types` (a line made at the end of the group, and the group at the end of
// the file, when missing). A type that already lists it is left alone.
QByteArray with_added(const QByteArray& list, const QStringList& types, const QString& desktop_id);

// `list` with `desktop_id` taken out of the association lines of `types`; a
// line left with no application goes. The group header stays.
QByteArray without(const QByteArray& list, const QStringList& types, const QString& desktop_id);

// Whether the association line of `type` lists `desktop_id`.
bool associated(const QByteArray& list, const QString& type, const QString& desktop_id);

}  // namespace kiv_app::mime_apps
