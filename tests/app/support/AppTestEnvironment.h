// A fresh, private home for one test or benchmark program of the
// application: settings, data, cache, runtime folder and HOME all point into
// a new temporary folder before the QApplication exists, so a run never
// reads or writes the user's own settings and two programs never share one.
//
//   int main(int argc, char** argv) {
//     kiv_app_test::isolate_environment();
//     QApplication app(argc, argv);
//     kiv_app_test::name_application();
//     ...
//   }
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kiv_app_test {

// The temporary folder isolate_environment made, or "" before it ran.
inline std::string& home_folder() {
  static std::string folder;
  return folder;
}

// Makes the temporary home, points the XDG folders and HOME into it and
// removes it at exit. Falls back to the offscreen platform when none is set.
inline void isolate_environment() {
  char pattern[] = "/tmp/kiv-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (!made) std::abort();
  home_folder() = made;
  const std::filesystem::path root(made);
  const struct {
    const char* variable;
    const char* folder;
  } places[] = {{"HOME", "home"},
                {"XDG_CONFIG_HOME", "config"},
                {"XDG_DATA_HOME", "data"},
                {"XDG_CACHE_HOME", "cache"},
                {"XDG_RUNTIME_DIR", "runtime"}};
  for (const auto& place : places) {
    const auto path = root / place.folder;
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    ::setenv(place.variable, path.c_str(), 1);
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(home_folder(), ignored);
  });
}

// The organisation and application names the program itself sets at start.
inline void name_application() {
  QCoreApplication::setOrganizationName(QStringLiteral("Jexa"));
  QCoreApplication::setApplicationName(QStringLiteral("Kiv"));
}

}  // namespace kiv_app_test
