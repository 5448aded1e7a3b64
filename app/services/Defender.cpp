/*
 * Folder paths and exclusions pass through one shared normalisation, so that spelling differences
 * in slashes, trailing separators or dot segments cannot change an answer. Coverage is then a
 * caseless equality or prefix test, which the list filter and the breadth check both reuse. The
 * helper made here contacts no scanner and fails each run.
 */
#include "app/services/Defender.h"

#include <QDir>

namespace kiv_app::defender {

namespace {

class NoDefenderHelper final : public Helper {
 public:
  HelperResult run(const QStringList&) override { return {HelperResult::kFailed, {}}; }
  RunningMode running_mode() override { return Passive; }
};

bool is_bare_drive(const QString& path) { return path.size() == 2 && path.at(1) == QLatin1Char(':'); }

// Slashes only, cleaned. QDir::cleanPath keeps the leading pair of a network
// path ("//server/share") only on Windows; the scanner's paths are Windows
// paths on every system.
QString with_slashes_cleaned(const QString& path) {
  QString slashed = path;
  slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const bool network = slashed.startsWith(QLatin1String("//")) && slashed.size() > 2 && slashed.at(2) != QLatin1Char('/');
  // Cleaning from the second slash on and putting the first back keeps the pair: "\\srv\a\..\b"
  // becomes "//srv/b".
  if (network)
    return QLatin1Char('/') + QDir::cleanPath(slashed.mid(1));
  return QDir::cleanPath(slashed);
}

QString comparable(const QString& path) {
  QString result = with_slashes_cleaned(path);
  // "C:/" becomes "C:", the form is_bare_drive recognises; a lone "/" stays.
  while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
    result.chop(1);
  return result;
}

// Matching is literal, so patterns and variables are not expanded. An empty entry would otherwise
// yield the prefix "/" and match network paths.
bool covers_nothing(const QString& exclusion) {
  return exclusion.isEmpty() || exclusion.contains(QLatin1Char('*')) || exclusion.contains(QLatin1Char('?')) ||
         exclusion.contains(QLatin1Char('%'));
}

}  // namespace

Helper::~Helper() = default;

std::unique_ptr<Helper> make_system_helper() { return std::make_unique<NoDefenderHelper>(); }

bool is_covered(const QString& path, const QStringList& exclusions) {
  if (path.isEmpty())
    return false;
  const QString target = comparable(path);
  for (const QString& exclusion : exclusions) {
    if (covers_nothing(exclusion))
      continue;
    const QString folder = comparable(exclusion);
    if (target.compare(folder, Qt::CaseInsensitive) == 0)
      return true;
    // The closing slash keeps "C:/work" from covering "C:/workshop".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (target.startsWith(prefix, Qt::CaseInsensitive))
      return true;
  }
  return false;
}

QStringList uncovered(const QStringList& paths, const QStringList& exclusions) {
  QStringList result;
  for (const QString& path : paths) {
    if (!is_covered(path, exclusions))
      result.append(path);
  }
  return result;
}

bool is_too_broad(const QString& path, const QString& home) {
  if (is_bare_drive(comparable(path)))
    return true;
  // The roles are swapped: `path` acts as the exclusion, so "C:/Users" is too broad for home
  // "C:/Users/me".
  return !home.isEmpty() && is_covered(home, {path});
}

QString native_form(const QString& path) {
  QString native = with_slashes_cleaned(path);
  if (is_bare_drive(native))
    native.append(QLatin1Char('/'));
  native.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return native;
}

}  // namespace kiv_app::defender
