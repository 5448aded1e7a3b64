// Where recovery files live. A tab owned by a project writes its record into
// the "recovery" folder beside the project file (inside the project's .kiv
// folder); every other tab, and a project whose folder cannot be made,
// writes into the "recovery" folder of the application-data location. One
// file per tab, "<recovery id>.kivrec".
//
//   const QString folder = recovery_store::writable_dir_for(owner);   // made on demand
//   if (!folder.isEmpty()) write(recovery_store::file_for(folder, tab->recovery_id));
//   for (const QString& id : recovery_store::orphans(recovery_store::app_dir(), known)) offer(id);
//
// The live set holds the id of every tab some recovery keeper of this
// process watches, so that an orphan scan never offers a file another window
// still writes. Folders this code creates are private to the user (0700).
//
// GUI thread only.
#pragma once

#include <QLatin1StringView>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kiv_app::recovery_store {

inline constexpr QLatin1StringView kFolderName{"recovery"};
inline constexpr QLatin1StringView kSuffix{".kivrec"};

// The application folder; computed, not created.
QString app_dir();
// The folder beside `project_file`; computed, not created.
QString project_dir(const QString& project_file);
// folder + "/" + id + ".kivrec".
QString file_for(const QString& folder, const QString& id);
// The existing recovery file of `id`: the project folder's when `owner` is
// not empty and it holds one, else the application folder's; empty when
// neither holds a regular file or `id` is not a UUID.
QString find(const QString& owner, const QString& id);
// The folder a tab of `owner` writes to, created on demand (0700): the
// project folder when the project's own folder, the recovery folder and
// its .gitignore can be made; else the application folder; empty when not
// even that can be made.
QString writable_dir_for(const QString& owner);
// The ids of the "*.kivrec" files in `folder`, sorted by file name, whose
// base name is a UUID that is neither in `known` nor live.
QStringList orphans(const QString& folder, const QSet<QString>& known);

// Makes `folder` and any missing parent, each level it creates with mode
// 0700; true when it is a folder afterwards.
bool make_private_dir(const QString& folder);

void mark_live(const QString& id);
void unmark_live(const QString& id);
bool is_live(const QString& id);

}  // namespace kiv_app::recovery_store
