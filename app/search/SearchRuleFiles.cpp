/*
 * Keeps the two rule files on disk and their parsed content in memory in step. Startup, the
 * watcher's delayed reload and the read after a write all go through one read method, which
 * replaces the cached content only on success. Writers do not touch the cache themselves: they
 * save bytes and then read the file back. When the watcher later reports that same write, the
 * second read finds nothing different and emits nothing.
 */
#include "app/search/SearchRuleFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

#include "editor/rules/RootRules.h"

namespace kiv_app {

namespace {

struct FileNames {
  QLatin1StringView live;
  QLatin1StringView copy;
};

// Indexed by the numeric value of RuleFile, so the entries have to stay in the order of that enum.
constexpr FileNames kNames[] = {
    {QLatin1StringView("search-excludes.gitignore"), QLatin1StringView("search-excludes.default.gitignore")},
    {QLatin1StringView("file-sets.json"), QLatin1StringView("file-sets.default.json")},
};

const FileNames& names_of(RuleFile file) { return kNames[static_cast<int>(file)]; }

// The lines of an exclude file: split at LF, one empty last part (a final
// line end) dropped, one CR before each LF dropped. Not trimmed: blank and
// comment lines stay for the ignore parser.
QStringList lines_of(const QByteArray& bytes) {
  // split gives at least one part even for empty input, so last() is valid. No bytes give no
  // lines, and "a\r\n\r\n" splits into "a\r", "\r" and "", which ends as "a" and one blank line.
  QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  if (lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return lines;
}

// Up to the first kMaxBytes + 1 bytes of `path`, unchanged; none when it
// cannot be opened.
std::optional<QByteArray> head_of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // The one byte beyond the limit keeps a copy of an oversized file oversized, instead of cutting
  // it to exactly kMaxBytes.
  return file.read(rule_files::kMaxBytes + 1);
}

QByteArray compact_json(const QJsonArray& array) { return QJsonDocument(array).toJson(QJsonDocument::Compact); }

}  // namespace

QStringList factory_excludes() {
  QStringList lines;
  for (const std::string_view line : editor::kDefaultExcludes)
    lines.append(QString::fromUtf8(line.data(), qsizetype(line.size())));
  return lines;
}

SearchRuleFiles* SearchRuleFiles::instance() {
  static SearchRuleFiles files;
  return &files;
}

// The factory excludes are in place before the first read, so an exclude file that is broken at
// startup leaves them in force rather than an empty list.
SearchRuleFiles::SearchRuleFiles()
    : dir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)),
      watcher(new QFileSystemWatcher(this)),
      timer(new QTimer(this)),
      exclude_lines(factory_excludes()) {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    // The static instance outlives an application object made in main, while the watcher and timer
    // should not. Deleting them here also takes them off this object's child list, so its own
    // destructor does not delete them again.
    connect(application, &QObject::destroyed, this, [this] {
      delete watcher;
      watcher = nullptr;
      delete timer;
      timer = nullptr;
    });
  }
  timer->setSingleShot(true);
  timer->setInterval(kReloadDelayMs);
  connect(timer, &QTimer::timeout, this, &SearchRuleFiles::reload);
  // The folder must exist before it is watched, since QFileSystemWatcher cannot add a missing
  // path. The folder watch notices rule files that are created or replaced; the file watches
  // notice edits in place.
  QDir().mkpath(dir);
  watcher->addPath(dir);
  // Every notification restarts the wait, so a burst gives one reload.
  connect(watcher, &QFileSystemWatcher::directoryChanged, timer, qOverload<>(&QTimer::start));
  connect(watcher, &QFileSystemWatcher::fileChanged, timer, qOverload<>(&QTimer::start));
  // Nobody can be connected to the signals during this first read, so a user of the instance has
  // to fetch the content and any stored error itself after connecting.
  reload();
}

void SearchRuleFiles::reload() {
  read(RuleFile::Excludes);
  read(RuleFile::Sets);
  watch_files();
}

QString SearchRuleFiles::path(RuleFile file) const { return dir + QLatin1Char('/') + names_of(file).live; }

QString SearchRuleFiles::default_path(RuleFile file) const { return dir + QLatin1Char('/') + names_of(file).copy; }

QStringList SearchRuleFiles::excludes() const { return exclude_lines; }

QList<file_sets::UserSet> SearchRuleFiles::stored_sets() const { return sets; }

std::optional<RuleFileError> SearchRuleFiles::error(RuleFile file) const { return errors[static_cast<int>(file)]; }

QByteArray SearchRuleFiles::current_text(RuleFile file) const {
  return file == RuleFile::Excludes ? excludes_text(exclude_lines) : sets_text(sets);
}

void SearchRuleFiles::read(RuleFile file) {
  const QString label = names_of(file).live;
  bool differs = false;
  if (file == RuleFile::Excludes) {
    const rule_files::Read got = rule_files::read_file(path(file), label);
    // Returning here leaves the cached content untouched, which is how the last good rules stay in
    // force.
    if (got.error) return store_error(file, *got.error);
    QStringList lines = got.exists ? lines_of(got.bytes) : factory_excludes();
    differs = lines != exclude_lines;
    exclude_lines = std::move(lines);
  } else {
    const rule_files::JsonRead got = rule_files::read_json_object(path(file), label);
    if (got.error) return store_error(file, *got.error);
    QList<file_sets::UserSet> read_sets = rule_files::sets_of(got.bytes, got.object, {});
    differs = read_sets != sets;
    sets = std::move(read_sets);
  }
  std::optional<RuleFileError>& stored = errors[static_cast<int>(file)];
  // A good read after a failed one emits even when the content equals the cached one, so listeners
  // learn that the fault is gone. The signal comes last, when content and error are both up to
  // date.
  const bool cleared = stored.has_value();
  stored.reset();
  if (cleared || differs) emit changed(file);
}

void SearchRuleFiles::store_error(RuleFile file, const RuleFileError& fault) {
  std::optional<RuleFileError>& stored = errors[static_cast<int>(file)];
  // An empty optional never equals a fault, so the first one is always reported. A good read
  // empties it again, and the same fault coming back later is then reported anew.
  if (stored == fault) return;
  stored = fault;
  emit readFailed(fault);
}

void SearchRuleFiles::watch_files() {
  // Null once the application object is gone. Until then this must run after each replacement of a
  // file, because the watcher drops a path that was renamed or removed.
  if (!watcher) return;
  const QStringList watched = watcher->files();
  for (const RuleFile file : {RuleFile::Excludes, RuleFile::Sets}) {
    const QString live = path(file);
    if (!watched.contains(live) && QFileInfo::exists(live)) watcher->addPath(live);
  }
}

void SearchRuleFiles::adopt_written(RuleFile file) {
  read(file);
  watch_files();
}

bool SearchRuleFiles::write_excludes(const QStringList& lines) {
  if (!write_file(path(RuleFile::Excludes), excludes_text(lines))) return false;
  adopt_written(RuleFile::Excludes);
  return true;
}

bool SearchRuleFiles::write_sets(const QList<file_sets::UserSet>& list) {
  if (!write_file(path(RuleFile::Sets), sets_text(list))) return false;
  adopt_written(RuleFile::Sets);
  return true;
}

QString SearchRuleFiles::ensure_file(RuleFile file) {
  const QString live = path(file);
  if (QFileInfo::exists(live)) return live;
  // The content in force need not be factory content: if the file was deleted within the reload
  // delay, the cache still holds its last lines or sets, and these are written back.
  if (!write_file(live, current_text(file))) return {};
  adopt_written(file);
  return live;
}

bool SearchRuleFiles::has_default(RuleFile file) const { return QFileInfo::exists(default_path(file)); }

bool SearchRuleFiles::save_default(RuleFile file) {
  const QString live = path(file);
  QByteArray bytes;
  if (QFileInfo::exists(live)) {
    std::optional<QByteArray> head = head_of(live);
    // An existing file that cannot be opened fails the call; the cached content stands in only for
    // a missing one.
    if (!head) return false;
    bytes = std::move(*head);
  } else {
    bytes = current_text(file);
  }
  return write_file(default_path(file), bytes);
}

bool SearchRuleFiles::restore_default(RuleFile file) {
  const std::optional<QByteArray> copy = head_of(default_path(file));
  // True means the copy was written, not that it parsed: a broken copy ends up as a stored fault,
  // with the earlier content still in force.
  if (!copy || !write_file(path(file), *copy)) return false;
  adopt_written(file);
  return true;
}

bool SearchRuleFiles::reset_factory(RuleFile file) {
  const QString live = path(file);
  if (QFileInfo::exists(live) && !QFile::remove(live)) return false;
  // The file is gone now, so there is no file watch to renew; the folder watch notices when it is
  // created again.
  read(file);
  return true;
}

QByteArray SearchRuleFiles::excludes_text(const QStringList& lines) {
  // No lines must give no bytes, since a lone LF would read back as one blank line. {"a", "b"}
  // gives "a\nb\n", which reads back as the same two lines.
  if (lines.isEmpty()) return {};
  return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// Overrides of shipped sets first, in shipped order and spelled as shipped;
// then the user's sets by name, letter case ignored; equal ones keep their
// order. One compact member per line, so a diff of the file reads well.
QByteArray SearchRuleFiles::sets_text(const QList<file_sets::UserSet>& list) {
  struct Entry {
    int rank;  // index of the shipped set it overrides, -1 for a user set
    QString name;
    QStringList patterns;
  };
  const QList<file_sets::BuiltIn> shipped = file_sets::shipped();
  std::vector<Entry> entries;
  for (const file_sets::UserSet& set : list) {
    Entry entry{-1, set.name.trimmed(), {}};
    if (entry.name.isEmpty()) continue;
    for (int index = 0; index < shipped.size(); ++index) {
      if (QString::compare(shipped[index].id, entry.name, Qt::CaseInsensitive) == 0) {
        entry.rank = index;
        entry.name = shipped[index].id;
        break;
      }
    }
    entry.patterns = rule_files::patterns_of(QJsonArray::fromStringList(set.patterns));
    entries.push_back(std::move(entry));
  }
  // The first test is needed because a user set's rank of -1 would otherwise sort before the
  // overrides. Ranks 2, -1 ("web"), 0, -1 ("Alpha") come out as 0, 2, "Alpha", "web".
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if ((a.rank >= 0) != (b.rank >= 0)) return a.rank >= 0;
    if (a.rank >= 0) return a.rank < b.rank;
    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
  });
  if (entries.empty()) return QByteArrayLiteral("{}\n");
  QByteArray text = "{\n";
  for (std::size_t index = 0; index < entries.size(); ++index) {
    // The name is wrapped in an array to get JSON escaping, as QJsonDocument holds only arrays and
    // objects; then the brackets are cut off. The 7 bytes ["web"] become the 5 bytes "web", quotes
    // included.
    const QByteArray quoted = compact_json(QJsonArray{entries[index].name});
    text += "  " + quoted.mid(1, quoted.size() - 2) + ": " +
            compact_json(QJsonArray::fromStringList(entries[index].patterns));
    text += index + 1 < entries.size() ? ",\n" : "\n";
  }
  text += "}\n";
  return text;
}

bool SearchRuleFiles::write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return rule_files::save(path, bytes, nullptr);
}

}  // namespace kiv_app
