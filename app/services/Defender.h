// The system malware scanner's folder exclusions, as the exclusion service
// and the main window's exclusion offer see them: the platform object that
// talks to the scanner (`Helper`) and the path rules that decide whether a
// folder is already excluded or too broad to exclude without asking.
//
//   if (!defender::is_covered(folder, service.exclusions()) && !defender::is_too_broad(folder, service.home()))
//     service.exclude({folder});
//
// Paths are compared in the scanner's (Windows) terms: '\' and '/' alike,
// letter case ignored, a leading "//" kept as the start of a network path.
// The free functions are pure and safe on any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace kiv_app::defender {

// The outcome of one Helper::run.
struct HelperResult {
  static constexpr int kOk = 0;
  static constexpr int kCancelled = 1;
  static constexpr int kFailed = 2;

  int status = kFailed;
  QStringList lines;  // with kOk: the scanner's whole exclusion list after the run, in its own form; else empty
};

// What the scanner reports about itself. The values are stable.
enum RunningMode : int {
  Unreported = 0,  // not reported yet, or a report that was not understood
  Normal = 1,      // the scanner is the system's active scanner
  Passive = 2,     // passive or block mode, or no scanner at all
};

// The platform object behind the service. Both calls run on the service's
// own thread, one at a time, and may block for as long as they need (the
// scanner may ask the user for permission).
class Helper {
 public:
  virtual ~Helper();
  // Adds `native_paths` (backslash-separated; an empty list adds nothing) to
  // the exclusions and returns the whole exclusion list after the run.
  virtual HelperResult run(const QStringList& native_paths) = 0;
  virtual RunningMode running_mode() = 0;
};

// The Helper of this system. Linux has no such scanner, so it reports
// Passive and fails every run.
std::unique_ptr<Helper> make_system_helper();

// `path` lies in, or is, a folder of `exclusions`. An empty path is never
// covered; an empty exclusion or one holding '*', '?' or '%' covers nothing.
bool is_covered(const QString& path, const QStringList& exclusions);

// The paths, in order, that no exclusion covers.
QStringList uncovered(const QStringList& paths, const QStringList& exclusions);

// Excluding `path` would reach too far: a bare drive ("C:"), or, when `home`
// is given, the home folder itself or one of its ancestors.
bool is_too_broad(const QString& path, const QString& home);

// The form the scanner takes a folder in: '/' turned into '\', the path
// cleaned (a leading "\\" of a network path kept), a bare drive given its
// root ("C:" is "C:\").
QString native_form(const QString& path);

}  // namespace kiv_app::defender
