/*
 * Reads the mode's arguments, moves the process into a temporary profile, redirects its log and
 * turns check results into JSON. The profile folder in a function-local static is the only state
 * kept here: isolate_profile fills it as its last step and active() tests it. isolate_profile has
 * to run before the first QSettings object is made, because setPath does not affect existing ones.
 */
#include "app/selftest/SelfTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace kiv_app::self_test {
namespace {

constexpr QLatin1StringView kOption{"--self-test"};
constexpr QLatin1StringView kOptionWithValue{"--self-test="};

// Lives until the process exits normally; its destructor removes the
// folder with every settings and cache file the run made.
std::unique_ptr<QTemporaryDir>& profile_folder() {
  static std::unique_ptr<QTemporaryDir> folder;
  return folder;
}

// There is no default case, so a new status draws a compiler warning where those are enabled;
// until it is handled it reads "fail".
QString status_text(Check::Status status) {
  switch (status) {
    case Check::Status::Ok:
      return QStringLiteral("ok");
    case Check::Status::Skipped:
      return QStringLiteral("skipped");
    case Check::Status::Fail:
      break;
  }
  return QStringLiteral("fail");
}

}  // namespace

bool self_test_requested(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i)
    if (arguments[i] == kOption || arguments[i].startsWith(kOptionWithValue)) return true;
  return false;
}

QString report_path_from_args(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    // The first match of either form wins: "--self-test=out/run.json" gives "out/run.json", and
    // "--self-test=" gives an empty path, which the caller has to treat as missing.
    if (arguments[i].startsWith(kOptionWithValue)) return arguments[i].mid(kOptionWithValue.size());
    if (arguments[i] == kOption) return i + 1 < arguments.size() ? arguments[i + 1] : QString();
  }
  return {};
}

QString log_path_for(const QString& report_path) {
  // completeBaseName drops only the last suffix, so "out/run.1.json" logs to "out/run.1.log".
  const QFileInfo report(report_path);
  return report.path() + QLatin1Char('/') + report.completeBaseName() + QStringLiteral(".log");
}

bool isolate_profile() {
  // Qt gives "" for a TMPDIR that does not exist, which would put the
  // folder at the file system's root.
  const QString temp = QDir::tempPath();
  if (temp.isEmpty()) return false;
  auto folder = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/kiv-self-test-XXXXXX"));
  if (!folder->isValid()) return false;
  const QString root = folder->path();
  const struct {
    const char* variable;
    const char* name;
  } places[] = {{"XDG_CONFIG_HOME", "config"},
                {"XDG_DATA_HOME", "data"},
                {"XDG_CACHE_HOME", "cache"},
                {"XDG_STATE_HOME", "state"}};
  const auto path_of = [&root](const char* name) { return root + QLatin1Char('/') + QLatin1StringView(name); };
  // All four folders are made before the first variable is set. On an early return the local
  // unique_ptr deletes the temporary folder again, and the environment is still as it was.
  for (const auto& place : places)
    if (!QDir().mkpath(path_of(place.name))) return false;
  for (const auto& place : places) qputenv(place.variable, QFile::encodeName(path_of(place.name)));
  const QString settings = root + QStringLiteral("/config");
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
  QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, settings);
  // Handing the folder over keeps it from being deleted at the end of this function, and makes
  // active() true only when every location already points into it.
  profile_folder() = std::move(folder);
  return true;
}

bool active() { return profile_folder() != nullptr; }

void redirect_stderr(const QString& log_path) {
  QDir().mkpath(QFileInfo(log_path).absolutePath());
  if (std::freopen(QFile::encodeName(log_path).constData(), "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

QStringList missing_plugins(const QStringList& expected, const QStringList& loaded_paths) {
  QStringList loaded;
  // "/x/Foo.so" becomes "Foo", which matches an expected "foo". A "lib" prefix is not stripped, so
  // such a name must be expected with it.
  for (const QString& path : loaded_paths) loaded.append(QFileInfo(path).completeBaseName());
  QStringList missing;
  for (const QString& name : expected)
    if (!loaded.contains(name, Qt::CaseInsensitive)) missing.append(name);
  return missing;
}

QJsonObject make_report(const QString& version, const QList<Check>& checks) {
  QJsonArray entries;
  bool failed = false;
  for (const Check& check : checks) {
    // Only Fail counts against the run: one Ok and one Skipped still give "ok": true, while an
    // empty list gives false.
    failed = failed || check.status == Check::Status::Fail;
    entries.append(QJsonObject{{QStringLiteral("name"), check.name},
                               {QStringLiteral("status"), status_text(check.status)},
                               {QStringLiteral("detail"), check.detail}});
  }
  return {{QStringLiteral("version"), version},
          {QStringLiteral("ok"), !checks.isEmpty() && !failed},
          {QStringLiteral("checks"), entries}};
}

}  // namespace kiv_app::self_test
