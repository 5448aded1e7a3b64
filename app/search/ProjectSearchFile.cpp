/*
 * Finds, reads and creates a project's search rules. Loading turns the parsed JSON into Rules
 * member by member, so one badly typed member costs only itself, while a read or syntax error
 * leaves the defaults. Creating writes the template through the shared saver and returns its path.
 */
#include "app/search/ProjectSearchFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "app/projects/ProjectFile.h"

namespace kiv_app::project_search {

namespace {

constexpr QLatin1StringView kFileName{"search.json"};
constexpr QLatin1StringView kFileSetsKey{"fileSets"};

// The string elements of an array as written, blank ones skipped; nothing
// for any other value.
QStringList strings_of(const QJsonValue& value) {
  // Kept untrimmed, unlike patterns_of: " build/" keeps its leading space.
  QStringList strings;
  for (const QJsonValue& element : value.toArray())
    if (element.isString() && !element.toString().trimmed().isEmpty()) strings.append(element.toString());
  return strings;
}

}  // namespace

QString path_for(const QString& project_file) { return QFileInfo(project_file).absoluteDir().filePath(kFileName); }

Loaded load(const QString& project_file) {
  const rule_files::JsonRead read = rule_files::read_json_object(path_for(project_file), kFileName);
  Loaded loaded;
  loaded.exists = read.exists;
  if (read.error) {
    // Returns before any rule is set, so callers get defaults, with `exists` still telling a
    // faulty file from a missing one.
    loaded.error = read.error;
    return loaded;
  }
  Rules& rules = loaded.rules;
  const QJsonValue use_gitignore = read.object.value(QLatin1StringView("useGitignore"));
  // The template's null is no bool and leaves the optional empty.
  if (use_gitignore.isBool()) rules.use_gitignore = use_gitignore.toBool();
  rules.exclude = strings_of(read.object.value(QLatin1StringView("exclude")));
  const QJsonObject only = read.object.value(QLatin1StringView("only")).toObject();
  rules.only_sets = strings_of(only.value(QLatin1StringView("sets")));
  rules.only_patterns = rule_files::patterns_of(only.value(QLatin1StringView("patterns")));
  rules.no_extension = only.value(QLatin1StringView("noExtension")).toBool(false);
  // Derived, not read: the template's empty lists and false give no restriction.
  rules.has_only = !rules.only_sets.isEmpty() || !rules.only_patterns.isEmpty() || rules.no_extension;
  // Needs both forms: the bytes give the written order, the object the values.
  rules.file_sets = rule_files::sets_of(read.bytes, read.object.value(kFileSetsKey).toObject(), kFileSetsKey);
  return loaded;
}

QString ensure_template(const QString& project_file, QString* error) {
  const QString path = path_for(project_file);
  if (QFileInfo::exists(path)) return path;
  // The folder comes first, because the save file does not create one.
  if (!project::ensure_own_directory(project_file)) {
    if (error)
      *error = QCoreApplication::translate("kiv_app::ProjectSearchFile", "Could not create the folder %1")
                   .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    return {};
  }
  const QByteArray bytes(kTemplate.data(), qsizetype(kTemplate.size()));
  if (!rule_files::save(path, bytes, error)) return {};
  return path;
}

}  // namespace kiv_app::project_search
