// The hidden self-test mode ("kiv --self-test <report.json>"): the program
// starts in a throw-away profile, runs its smoke checks against the live
// main window (SelfTestRunner.h), writes a JSON report and ends with 0 when
// every check passed. These are the mode's process-wide pieces: reading
// the command line, the isolated profile, the log beside the report and
// the report's format.
//
//   if (self_test::self_test_requested(arguments)) {
//     const QString report = self_test::report_path_from_args(arguments);
//     if (report.isEmpty() || !self_test::isolate_profile()) ...
//     self_test::redirect_stderr(self_test::log_path_for(report));
//   }
//
// Main thread, before and while the run's window exists.
#pragma once

#include "app/selftest/ExpectedPlugins.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace kiv_app::self_test {

struct Check {
  enum class Status { Ok = 0, Fail = 1, Skipped = 2 };
  QString name;
  Status status = Status::Fail;
  QString detail;  // may be empty
};

// Whether an argument after the program name is "--self-test" or
// "--self-test=<...>".
bool self_test_requested(const QStringList& arguments);

// The report path: the value of the first "--self-test=<path>", or the
// argument after the first "--self-test"; "" when missing.
QString report_path_from_args(const QStringList& arguments);

// The report's folder, "/", its file name without the last suffix, ".log":
// "out/run.json" logs to "out/run.log", "report.json" to "./report.log".
QString log_path_for(const QString& report_path);

// Makes the run's temporary profile folder and points every settings,
// data, cache and state location of the process into it: the XDG folders
// (read by Qt at each lookup) and the INI paths of both settings scopes,
// with INI the default format. The folder is removed at normal exit. False
// when the folder cannot be made; nothing is changed then.
bool isolate_profile();

// True once isolate_profile succeeded.
bool active();

// Reopens standard error onto `log_path` (its folder made, the file
// truncated), unbuffered, so that what the run logs survives a hard exit.
void redirect_stderr(const QString& log_path);

// The names of `expected` (in that order) that no loaded library's base
// name matches, compared case-insensitively.
QStringList missing_plugins(const QStringList& expected, const QStringList& loaded_paths);

// {"version", "ok", "checks": [{"name", "status", "detail"}]}; "ok" holds
// when there is at least one check and none failed.
QJsonObject make_report(const QString& version, const QList<Check>& checks);

}  // namespace kiv_app::self_test
