/*
 * Keeps the list of open projects and maps paths to them. Ownership questions go through
 * `holder_of`, which scores folders by the length of their match; the two rewriting methods use
 * its answer to swap one folder spelling for the other, and `as_recorded` checks its result by
 * running it back through `as_opened`. Folder changes go to the project file first, and
 * `follow_file` then rebuilds the entries from what the file gave back plus the folders held only
 * in memory.
 */
#include "app/projects/OpenProjects.h"

#include "app/projects/ProjectPaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kiv_app {

namespace {

// Where the rest of `path` begins when `folder` is a prefix of it on a
// component boundary (the two are equal, `folder` ends with '/', or '/'
// follows it in `path`); -1 when it is not.
qsizetype rest_offset(const QString& path, const QString& folder, Qt::CaseSensitivity letter_case) {
  // An empty folder needs its own test, since each string starts with the empty one and it would
  // claim any path.
  if (folder.isEmpty() || !path.startsWith(folder, letter_case))
    return -1;
  if (path.size() == folder.size() || folder.endsWith(u'/'))
    return folder.size();
  // For folder "/a", the path "/a/b" has '/' at index 2 and gives 3, where "b" begins; "/ab" has
  // 'b' there and gives -1.
  return path[folder.size()] == u'/' ? folder.size() + 1 : -1;
}

// The length of the comparable `spelling` when it holds the comparable
// `path_form`, else -1.
qsizetype match_length(const QString& path_form, const QString& spelling) {
  // The length is that of the comparable form, so it serves to rank folders but not to cut the
  // original path.
  const QString form = comparable_path(spelling);
  return rest_offset(path_form, form, kPathCase) < 0 ? -1 : form.size();
}

// A relative project file taken from the current folder; an absolute one in
// any separator form left for same_path to compare.
QString absolute_file(const QString& project_file) {
  return is_absolute_form(project_file) ? project_file : QFileInfo(project_file).absoluteFilePath();
}

QStringList memory_only_folders(const OpenProject& project) {
  QStringList folders;
  for (const OpenProject::Folder& folder : project.folders)
    if (folder.unsaved)
      folders.append(folder.recorded);
  return folders;
}

}  // namespace

const OpenProject* OpenProjects::find(const QString& project_file) const {
  const QString file = absolute_file(project_file);
  for (const OpenProject& project : projects_)
    if (same_path(project.file, file))
      return &project;
  return nullptr;
}

OpenProject* OpenProjects::find_entry(const QString& project_file) {
  return const_cast<OpenProject*>(std::as_const(*this).find(project_file));
}

QString OpenProjects::owner_of(const QString& path) const {
  const OpenProject* project = holder_of(path).first;
  return project ? project->file : QString();
}

OpenProjects::Holder OpenProjects::holder_of(const QString& path) const {
  const QString path_form = comparable_path(path);
  Holder best{nullptr, nullptr};
  // A folder that does not match scores -1 and so never beats this start value.
  qsizetype best_score = -1;
  for (const OpenProject& project : projects_) {
    for (const OpenProject::Folder& folder : project.folders) {
      if (folder.foreign || folder.unsaved)
        continue;
      const qsizetype score =
          std::max(match_length(path_form, folder.recorded), match_length(path_form, folder.opened));
      // Strictly greater, so the first of two equal matches stays. With folders "/w" and "/w/lib"
      // compared as spelled, "/w/lib/x.c" scores 2 and then 6, and the inner folder wins.
      if (score > best_score) {
        best_score = score;
        best = {&project, &folder};
      }
    }
  }
  return best;
}

const OpenProject::Folder* OpenProjects::folder_of(const QString& project_file, const QString& path) const {
  const OpenProject* project = find(project_file);
  if (!project)
    return nullptr;
  // Compares the folder itself, not paths inside it, and unlike `holder_of` also finds foreign and
  // unsaved entries.
  for (const OpenProject::Folder& folder : project->folders)
    if (same_path(folder.recorded, path) || same_path(folder.opened, path))
      return &folder;
  return nullptr;
}

QString OpenProjects::as_recorded(const QString& path) const {
  const auto [project, folder] = holder_of(path);
  // A path already in the recorded spelling needs no rewrite. The match is case-sensitive here
  // because the prefix is cut from the path as written.
  if (!project || rest_offset(path, folder->recorded, Qt::CaseSensitive) >= 0)
    return path;
  // With "/data/src" opened for the recorded "/home/u/link", the path "/data/src/a.c" gives 10,
  // and its rest "a.c" becomes "/home/u/link/a.c". The result is -1 when the holder matched only
  // in comparable form, for example by another letter case.
  const qsizetype rest = rest_offset(path, folder->opened, Qt::CaseSensitive);
  if (rest < 0)
    return path;
  const QString candidate = joined(folder->recorded, path.mid(rest));
  // Only a spelling that the records give back exactly is worth writing.
  const QDir base = base_dir_of(project->file);
  if (as_opened(from_portable_path(base, to_portable_path(base, candidate))) != path)
    return path;
  return candidate;
}

QString OpenProjects::as_opened(const QString& path) const {
  const auto [project, folder] = holder_of(path);
  if (!project)
    return path;
  const QString cleaned = QDir::cleanPath(path);
  // Tries longer and longer prefixes, comparing with `same_path` so that a differently written
  // prefix still matches, and keeps the rest as written. The second test includes the slash for
  // folders that end in one: for "/" the first prefix is empty and only "/" can match.
  for (qsizetype slash = cleaned.indexOf(u'/'); slash >= 0; slash = cleaned.indexOf(u'/', slash + 1)) {
    if (same_path(cleaned.left(slash), folder->recorded) || same_path(cleaned.left(slash + 1), folder->recorded))
      return joined(folder->opened, cleaned.mid(slash + 1));
  }
  // The folder's own path has no slash after it, so the loop cannot find it. A path already in the
  // opened spelling usually ends here too and comes back unchanged.
  return same_path(cleaned, folder->recorded) ? folder->opened : path;
}

const OpenProject* OpenProjects::add(const QString& project_file, const QStringList& folders, const QString& name) {
  const QString file = QFileInfo(project_file).absoluteFilePath();
  OpenProject* project = find_entry(file);
  if (!project) {
    // Appending may move the stored projects, so the pointer is taken only afterwards.
    projects_.append(OpenProject{file, {}, {}, false});
    project = &projects_.last();
  }
  project->name = name;
  project->folders = folder_entries(project->file, folders);
  project->unsaved = false;
  return project;
}

void OpenProjects::close(const QString& project_file) {
  const QString file = absolute_file(project_file);
  projects_.removeIf([&](const OpenProject& project) { return same_path(project.file, file); });
}

project::Error OpenProjects::add_folder(const QString& project_file, const QString& folder) {
  OpenProject* project = find_entry(project_file);
  if (!project)
    return project::Error::NotFound;
  const project::Result result = project::add_folder(project->file, folder);
  // A failed write is not an early exit: the change is still shown, with the project marked
  // unsaved.
  const bool write_failed = result.error == project::Error::WriteFailed;
  if (result.error != project::Error::None && !write_failed)
    return result.error;
  // Collected before `follow_file` replaces the entries, which are the only place these marks are
  // kept.
  QStringList memory_only = memory_only_folders(*project);
  if (write_failed)
    memory_only.append(folder);
  project->name = result.name;
  follow_file(*project, result.folders, memory_only, write_failed);
  return result.error;
}

project::Error OpenProjects::remove_folder(const QString& project_file, const QString& folder) {
  OpenProject* project = find_entry(project_file);
  if (!project)
    return project::Error::NotFound;
  const project::Result result = project::remove_folder(project->file, folder);
  const bool write_failed = result.error == project::Error::WriteFailed;
  if (result.error != project::Error::None && !write_failed)
    return result.error;
  const auto is_removed = [&](const QString& listed) { return same_path(listed, folder); };
  QStringList file_folders = result.folders;
  // Nothing was written, so the folder is dropped from the list by hand to vanish from view.
  if (write_failed)
    file_folders.removeIf(is_removed);
  QStringList memory_only = memory_only_folders(*project);
  // Without this, `follow_file` would append the removed folder again as one held in memory.
  memory_only.removeIf(is_removed);
  project->name = result.name;
  follow_file(*project, file_folders, memory_only, write_failed);
  return result.error;
}

project::Error OpenProjects::rename(const QString& project_file, const QString& name) {
  OpenProject* project = find_entry(project_file);
  if (!project)
    return project::Error::NotFound;
  const project::Result result = project::set_name(project->file, name);
  // Unlike a folder change, a new name is taken over only when the file was written.
  if (result.error == project::Error::None)
    project->name = result.name;
  return result.error;
}

void OpenProjects::follow_file(OpenProject& project, const QStringList& file_folders, const QStringList& memory_only,
                               bool write_failed) {
  // With file folders A, B and memory folders B, C, the list becomes A, B, C. Only C, at index 2,
  // is marked below; B is in the file now and loses its mark.
  QStringList shown = file_folders;
  for (const QString& folder : memory_only)
    if (!holds_same_path(shown, folder))
      shown.append(folder);
  project.folders = folder_entries(project.file, shown);
  // Relies on `folder_entries` giving one entry per path in the same order, so that indexes past
  // the file's count are the appended folders.
  for (qsizetype i = file_folders.size(); i < project.folders.size(); ++i)
    project.folders[i].unsaved = true;
  // The size alone misses a removal that could not be written: the shown list is then no longer
  // than `file_folders`, yet the file differs.
  project.unsaved = write_failed || shown.size() > file_folders.size();
}

QList<OpenProject::Folder> OpenProjects::folder_entries(const QString& project_file, const QStringList& folders) {
  QList<OpenProject::Folder> entries;
  entries.reserve(folders.size());
  for (const QString& path : folders) {
    OpenProject::Folder entry;
    entry.recorded = path;
    entry.foreign = reach_of(project_file, path) != 0;
    // A foreign path is never resolved: that would contact the server a
    // project file named.
    entry.opened = entry.foreign ? path : canonical_path(path);
    entries.append(entry);
  }
  return entries;
}

QString OpenProjects::joined(const QString& base, const QString& rest) {
  if (rest.isEmpty())
    return base;
  // A root base such as "/" already ends in a slash; adding another would turn "/a" into "//a".
  return base.endsWith(u'/') ? base + rest : base + u'/' + rest;
}

}  // namespace kiv_app
