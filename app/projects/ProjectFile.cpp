/*
 * Turns the JSON of a project file into a Result and writes changes back. Reading has two stages:
 * read_object rejects a bad place, file or shape with an error, and result_of then interprets an
 * accepted object leniently, skipping folder elements it cannot use. The edits hand a callback to
 * edited, which alters the raw object rather than the Result. create skips the reading stage and
 * builds its object from nothing. No state is held between calls.
 */
#include "app/projects/ProjectFile.h"

#include "app/io/AtomicFile.h"
#include "app/projects/ProjectPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kiv_app::project {

namespace {

constexpr QLatin1String kVersionKey{"version"};
constexpr QLatin1String kNameKey{"name"};
constexpr QLatin1String kFoldersKey{"folders"};
constexpr QLatin1String kPathKey{"path"};
constexpr QLatin1String kKeepUnsavedKey{"keepUnsaved"};
constexpr QLatin1String kAutosaveKey{"autosave"};
// The array is four bytes long, because the literal adds a terminating zero to the three bytes of
// the mark.
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

Result failure(Error error) {
  Result result;
  result.error = error;
  return result;
}

// A project file that passed the checks of reading, with its whole object.
struct ReadObject {
  Error error = Error::None;
  QJsonObject object;
};

// The place is tested before the disk is touched, so a path that is no project file's place is
// never opened.
ReadObject read_object(const QString& project_file) {
  if (!is_project_file(project_file))
    return {Error::NotFound, {}};
  QFile file(project_file);
  if (!file.exists())
    return {Error::NotFound, {}};
  if (!file.open(QIODevice::ReadOnly))
    return {Error::Unreadable, {}};
  QByteArray bytes = file.readAll();
  // readAll returns whatever it got when a read breaks off. Without this test a half-read file
  // would be reported as Damaged instead of Unreadable.
  if (file.error() != QFileDevice::NoError)
    return {Error::Unreadable, {}};
  // Removes 4 - 1 = 3 bytes, leaving the terminating zero of the constant out of the count.
  if (bytes.startsWith(kUtf8Bom))
    bytes.remove(0, qsizetype(sizeof kUtf8Bom) - 1);

  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse_error);
  if (parse_error.error != QJsonParseError::NoError || !document.isObject())
    return {Error::Damaged, {}};
  QJsonObject object = document.object();
  // A file without a version is accepted. The comparison is made on doubles, so 0 and 1 pass while
  // 1.5 is already TooNew.
  if (object.contains(kVersionKey)) {
    const QJsonValue version = object.value(kVersionKey);
    if (!version.isDouble())
      return {Error::Damaged, {}};
    if (version.toDouble() > kFormatVersion)
      return {Error::TooNew, {}};
  }
  // Only the container is checked here. A missing list reads as an empty one, and odd elements are
  // left to result_of.
  if (object.contains(kFoldersKey) && !object.value(kFoldersKey).isArray())
    return {Error::Damaged, {}};
  return {Error::None, std::move(object)};
}

// Keeps three states apart: true, false and not set. A missing key, the number 1 and the string
// "true" all count as not set.
std::optional<bool> boolean_member(const QJsonObject& object, QLatin1String key) {
  const QJsonValue value = object.value(key);
  if (!value.isBool())
    return std::nullopt;
  return value.toBool();
}

Result result_of(const QString& project_file, const QJsonObject& object) {
  Result result;
  const QDir base = base_dir_of(project_file);
  const QJsonArray folders = object.value(kFoldersKey).toArray();
  for (const QJsonValue& element : folders) {
    // The Qt conversions fall back to empty values, so an element that is no object, or whose path
    // is no string, ends up as an empty string and is skipped without a message.
    const QString stored = element.toObject().value(kPathKey).toString();
    if (stored.isEmpty())
      continue;
    const QString folder = from_portable_path(base, stored);
    if (folder.isEmpty()) {
      qWarning("project: skipped the folder \"%s\" of %s: it leads out of the project's folder", qUtf8Printable(stored),
               qUtf8Printable(project_file));
      continue;
    }
    // The first of several equal paths keeps its place: with "src" and "src/" stored, the list
    // gets one folder.
    if (!holds_same_path(result.folders, folder))
      result.folders.append(folder);
  }
  result.name = object.value(kNameKey).toString().trimmed();
  if (result.name.isEmpty())
    result.name = default_name(project_file);
  result.keep_unsaved = boolean_member(object, kKeepUnsavedKey);
  result.autosave = boolean_member(object, kAutosaveKey);
  return result;
}

QJsonObject entry_for(const QDir& base, const QString& folder) {
  return QJsonObject{{kPathKey, to_portable_path(base, folder)}};
}

bool write_object(const QString& project_file, const QJsonObject& object) {
  return write_file_atomically(project_file, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// The edit protocol: read the file, compute its state, let `change` alter
// the object in place (it returns false when there is nothing to change, and
// then nothing is written), write it. Success returns the state read back
// from the written object; a failed write returns the old state with
// WriteFailed.
template <typename Change>
Result edited(const QString& project_file, Change change) {
  ReadObject read = read_object(project_file);
  if (read.error != Error::None)
    return failure(read.error);
  // Taken before the callback alters the object, so it still describes the file on disk if the
  // write fails.
  Result current = result_of(project_file, read.object);
  if (!change(read.object, current))
    return current;
  if (!write_object(project_file, read.object)) {
    current.error = Error::WriteFailed;
    return current;
  }
  return result_of(project_file, read.object);
}

}  // namespace

Result load(const QString& project_file) {
  const ReadObject read = read_object(project_file);
  if (read.error != Error::None)
    return failure(read.error);
  return result_of(project_file, read.object);
}

Result create(const QString& project_file, const QString& folder) {
  // Tested before the directory is made, so a bad folder leaves no .kiv folder behind.
  if (!is_absolute_form(folder))
    return failure(Error::BadPath);
  if (!is_project_file(project_file) || !ensure_own_directory(project_file))
    return failure(Error::WriteFailed);
  const QJsonObject object{
      {kVersionKey, kFormatVersion},
      {kNameKey, default_name(project_file)},
      {kFoldersKey, QJsonArray{entry_for(base_dir_of(project_file), folder)}},
  };
  if (!write_object(project_file, object))
    return failure(Error::WriteFailed);
  return result_of(project_file, object);
}

Result add_folder(const QString& project_file, const QString& folder) {
  return edited(project_file, [&](QJsonObject& object, const Result& current) {
    // The comparison uses resolved paths: with base /p and "src" stored, adding "/p/src/" counts
    // as listed.
    if (!is_absolute_form(folder) || holds_same_path(current.folders, folder))
      return false;
    // toArray gives a separate array, so the appended entry reaches the object only through the
    // insert below.
    QJsonArray folders = object.value(kFoldersKey).toArray();
    folders.append(entry_for(base_dir_of(project_file), folder));
    object.insert(kFoldersKey, folders);
    if (!object.contains(kVersionKey))
      object.insert(kVersionKey, kFormatVersion);
    return true;
  });
}

Result remove_folder(const QString& project_file, const QString& folder) {
  return edited(project_file, [&](QJsonObject& object, const Result&) {
    if (!is_absolute_form(folder))
      return false;
    const QDir base = base_dir_of(project_file);
    const QJsonArray folders = object.value(kFoldersKey).toArray();
    // Filters the raw elements, not the resolved list, so duplicates that result_of hides are
    // dropped along with the first one.
    QJsonArray kept;
    for (const QJsonValue& element : folders) {
      const QString stored = element.toObject().value(kPathKey).toString();
      // An empty stored path would resolve to the base folder itself. Without the first test,
      // removing the base would also drop elements that have no path.
      if (stored.isEmpty() || !same_path(from_portable_path(base, stored), folder))
        kept.append(element);
    }
    if (kept.size() == folders.size())
      return false;
    object.insert(kFoldersKey, kept);
    return true;
  });
}

Result set_name(const QString& project_file, const QString& name) {
  const QString trimmed = name.trimmed();
  return edited(project_file, [&](QJsonObject& object, const Result& current) {
    // The current name may be the default one. Naming a project "game" when its folder is game and
    // no name is stored therefore writes nothing.
    if (trimmed.isEmpty() || trimmed == current.name)
      return false;
    object.insert(kNameKey, trimmed);
    return true;
  });
}

bool ensure_own_directory(const QString& project_file) {
  const QString own_folder = QFileInfo(project_file).absolutePath();
  // The return value is not used, because the test below decides: a plain file in the folder's
  // place gives false.
  QDir().mkpath(own_folder);
  return QFileInfo(own_folder).isDir();
}

bool is_project_file(const QString& path) {
  const QFileInfo file(path);
  if (file.fileName().compare(kProjectFileName, Qt::CaseInsensitive) != 0)
    return false;
  const QFileInfo own_folder(file.absolutePath());
  if (own_folder.fileName().compare(kOwnDirName, Qt::CaseInsensitive) != 0)
    return false;
  // Looks one level higher, so /p/.kiv/.kivproject passes and /p/.kiv/.kiv/.kivproject does not.
  return QFileInfo(own_folder.absolutePath()).fileName().compare(kOwnDirName, Qt::CaseInsensitive) != 0;
}

// A missing file passes too, since isDir is false for it; load then reports NotFound.
bool opens_as_project(const QString& path) { return is_project_file(path) && !QFileInfo(path).isDir(); }

QString default_name(const QString& path) {
  if (!is_project_file(path))
    return QFileInfo(path).fileName();
  const QString base = folder_of(path);
  const QString name = QFileInfo(base).fileName();
  // For /home/me/game/.kiv/.kivproject the name is "game". For /.kiv/.kivproject the base is "/",
  // which has no file name, so the path itself is used.
  return name.isEmpty() ? QDir::toNativeSeparators(base) : name;
}

QString project_file_in(const QString& folder) {
  return QDir(folder).filePath(kOwnDirName + u'/' + kProjectFileName);
}

QString folder_of(const QString& project_file) { return base_dir_of(project_file).absolutePath(); }

QString session_file_for(const QString& project_file) {
  return QFileInfo(project_file).absoluteDir().filePath(kSessionFileName);
}

}  // namespace kiv_app::project
