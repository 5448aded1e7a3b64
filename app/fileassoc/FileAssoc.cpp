/*
 * Keeps the association list, the desktop entry and the project type's package in the user's XDG
 * folders in step. Registering and removing both turn the extensions into MIME types first, so an
 * unknown one stops them before a file is touched. Registering then writes the list, the package
 * and the entry in that order and puts the list back when a later step fails; removing goes
 * through list, entry and package. Nothing is cached between calls: is_registered reads the files
 * again.
 */
#include "app/fileassoc/FileAssoc.h"

#include "app/fileassoc/MimeAppsList.h"
#include "app/fileassoc/SupportedFileTypes.h"
#include "app/io/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace kiv_app::file_assoc {
namespace {

// How long update_mime_database waits for the tool, with its caller blocked, before it gives the
// run up.
constexpr int kMimeDatabaseTimeoutMs = 30000;

QString write_failure(const QString& path) {
  return QCoreApplication::translate("FileAssociations", "Could not write %1.").arg(QDir::toNativeSeparators(path));
}

QString desktop_path() {
  return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QLatin1Char('/') +
         QLatin1StringView(kDesktopId);
}
QString mime_apps_path() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}
QString mime_dir() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/mime"); }
QString project_package_path() { return mime_dir() + QStringLiteral("/packages/kiv-project.xml"); }

// The file's bytes, or nothing when it does not exist (or cannot be read,
// which the write that follows then reports).
std::optional<QByteArray> read_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool write_file(const QString& path, const QByteArray& bytes, QString* error) {
  // mkpath also succeeds when the folder is already there, so a first registration can create the
  // folders it needs.
  if (QDir().mkpath(QFileInfo(path).absolutePath()) && write_file_atomically(path, bytes)) return true;
  if (error) *error = write_failure(path);
  return false;
}

// Puts a file back as it was before an edit that a later step undid.
void restore_file(const QString& path, const std::optional<QByteArray>& before) {
  if (before) write_file_atomically(path, *before);
  else QFile::remove(path);
}

// The MIME types the desktop entry lists, in its order.
QStringList desktop_types() {
  const std::optional<QByteArray> entry = read_file(desktop_path());
  if (!entry) return {};
  for (const QByteArray& line : entry->split('\n')) {
    const QByteArray body = line.trimmed();
    if (!body.startsWith("MimeType=")) continue;
    // sizeof counts the literal's terminating zero, so one is taken off and the value starts at
    // byte 9. "MimeType=text/csv;text/plain;" gives two types, as the empty part after the last
    // semicolon is skipped.
    QStringList types = QString::fromUtf8(body.mid(int(sizeof "MimeType=") - 1)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& type : types) type = type.trimmed();
    return types;
  }
  return {};
}

QByteArray desktop_entry(const QStringList& types) {
  QByteArray entry = "[Desktop Entry]\nType=Application\nName=Kiv\nExec=";
  // The field code %F is appended after the escaping, which would double its percent sign, and
  // stays outside the quotes. It lets the desktop pass several files to one start.
  entry += desktop_exec_argument(QCoreApplication::applicationFilePath()).toUtf8() + " %F\n";
  entry += "MimeType=" + types.join(QLatin1Char(';')).toUtf8() + ";\n";
  return entry;
}

// The supported types in table order that are among `wanted`, so that the
// entry reads the same whatever order the types were registered in.
QStringList in_table_order(const QStringList& wanted) {
  QStringList ordered;
  // text/markdown stands in two rows, so the check against `ordered` keeps it from being listed
  // twice. A wanted type that no row names drops out.
  for (const SupportedFileType& row : supported_file_types())
    if (wanted.contains(row.mime_type) && !ordered.contains(row.mime_type)) ordered.append(row.mime_type);
  return ordered;
}

// Rewrites the desktop entry with `types`, or removes it when none is left.
bool write_desktop_entry(const QStringList& types, QString* error) {
  const QString path = desktop_path();
  if (!types.isEmpty()) return write_file(path, desktop_entry(in_table_order(types)), error);
  // An entry that is already gone counts as removed, so a repeated removal succeeds.
  if (!QFile::exists(path) || QFile::remove(path)) return true;
  if (error) *error = write_failure(path);
  return false;
}

QByteArray project_package() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"application/x-kivproject\">\n"
         "    <comment>Kiv project</comment>\n"
         "    <glob pattern=\"*.kivproject\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

// Rebuilds the user's MIME database from its packages, so that the project
// type's glob takes effect (or stops).
bool update_mime_database(QString* error) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(QStringLiteral("update-mime-database"), {mime_dir()});
  // waitForFinished is false both when the tool could not be started and when the time ran out; a
  // crash or a nonzero exit code fails as well.
  if (process.waitForFinished(kMimeDatabaseTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
      process.exitCode() == 0)
    return true;
  // After a timeout the child is still running, so it is killed and waited for before the QProcess
  // goes out of scope.
  process.kill();
  process.waitForFinished();
  if (error) *error = write_failure(mime_dir());
  return false;
}

// The distinct types of `extensions`, or nothing (with the message) when one
// is not supported.
std::optional<QStringList> types_of(const QStringList& extensions, QString* error) {
  QStringList types;
  for (const QString& extension : extensions) {
    const QString type = mime_type_for(extension);
    if (type.isEmpty()) {
      if (error) *error = QCoreApplication::translate("FileAssociations", "Unknown file type .%1.").arg(extension);
      return std::nullopt;
    }
    // md and markdown together yield text/markdown once.
    if (!types.contains(type)) types.append(type);
  }
  return types;
}

}  // namespace

// The comparison is exact and the table has lower-case extensions without a dot, so "CSV" and
// ".csv" both come back empty.
QString mime_type_for(const QString& extension) {
  for (const SupportedFileType& row : supported_file_types())
    if (row.extension == extension) return row.mime_type;
  return {};
}

bool register_types(const QStringList& extensions, QString* error) {
  const std::optional<QStringList> types = types_of(extensions, error);
  if (!types) return false;
  const QString id = QLatin1StringView(kDesktopId);

  const QString list_path = mime_apps_path();
  const std::optional<QByteArray> list_before = read_file(list_path);
  const QByteArray list_after = mime_apps::with_added(list_before.value_or(QByteArray()), *types, id);
  // A missing file reads as an empty optional, which is unequal to every byte array, so it counts
  // as a change and the list is written.
  if (list_after != list_before && !write_file(list_path, list_after, error)) return false;
  // Acts just when the list was written above. If there was no list before, the new one is removed
  // again rather than left behind.
  const auto undo_list = [&] {
    if (list_after != list_before) restore_file(list_path, list_before);
  };

  // The package is compared byte for byte, so registering the project type again does not start
  // the child process when the package is already in place.
  if (types->contains(QLatin1StringView(kProjectMimeType)) && read_file(project_package_path()) != project_package()) {
    if (!write_file(project_package_path(), project_package(), error) || !update_mime_database(error)) {
      undo_list();
      return false;
    }
  }

  // The new types are merged into those already listed: with text/csv in the entry, registering
  // txt leaves text/plain and text/csv there.
  QStringList entry_types = desktop_types();
  for (const QString& type : *types)
    if (!entry_types.contains(type)) entry_types.append(type);
  if (!write_desktop_entry(entry_types, error)) {
    undo_list();
    return false;
  }
  return true;
}

bool unregister_types(const QStringList& extensions, QString* error) {
  const std::optional<QStringList> types = types_of(extensions, error);
  if (!types) return false;
  const QString id = QLatin1StringView(kDesktopId);

  const QString list_path = mime_apps_path();
  // Without a list there is nothing to take out, and no empty one is created.
  if (const std::optional<QByteArray> list = read_file(list_path)) {
    const QByteArray after = mime_apps::without(*list, *types, id);
    if (after != *list && !write_file(list_path, after, error)) return false;
  }

  QStringList entry_types = desktop_types();
  for (const QString& type : *types) entry_types.removeAll(type);
  if (!write_desktop_entry(entry_types, error)) return false;

  // The package goes last, after the list and the entry have stopped naming the project type. If
  // it is not there, the database is not rebuilt either.
  if (types->contains(QLatin1StringView(kProjectMimeType)) && QFile::exists(project_package_path())) {
    if (!QFile::remove(project_package_path())) {
      if (error) *error = write_failure(project_package_path());
      return false;
    }
    if (!update_mime_database(error)) return false;
  }
  return true;
}

bool is_registered(const QString& extension) {
  const QString type = mime_type_for(extension);
  if (type.isEmpty() || !desktop_types().contains(type)) return false;
  const std::optional<QByteArray> list = read_file(mime_apps_path());
  return list && mime_apps::associated(*list, type, QLatin1StringView(kDesktopId));
}

bool is_packaged() { return false; }

QString desktop_exec_argument(const QString& program) {
  // First the quoting of an Exec argument, then the escapes of a string
  // value over it; '%' would otherwise start a field code.
  QString quoted;
  // The path /opt/a$b becomes /opt/a\$b here, and the second loop doubles the backslash, giving
  // "/opt/a\\$b". A backslash in the path itself ends up as four.
  for (const QChar c : program) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  // The enclosing quotes are added after the first loop, which would otherwise escape them.
  QString value = QStringLiteral("\"");
  // Must run over the result of the first loop: in the other order the backslash put before a
  // quote or a dollar sign would stay single.
  for (const QChar c : quoted) {
    if (c == QLatin1Char('\\')) value += QStringLiteral("\\\\");
    else if (c == QLatin1Char('%')) value += QStringLiteral("%%");
    else if (c == QLatin1Char('\n')) value += QStringLiteral("\\n");
    else if (c == QLatin1Char('\t')) value += QStringLiteral("\\t");
    else if (c == QLatin1Char('\r')) value += QStringLiteral("\\r");
    else value += c;
  }
  return value + QLatin1Char('"');
}

}  // namespace kiv_app::file_assoc
