// A project's own search rules: "search.json" beside its project file in
// the project's .kiv folder. It says whether .gitignore files count, which
// further paths to leave out, optionally restricts the project to some kinds
// of files, and may define file sets of its own:
//
//   {
//     "useGitignore": false,
//     "exclude": ["third_party/"],
//     "only": { "sets": ["cpp", "shaders"], "patterns": ["*.usf"], "noExtension": false },
//     "fileSets": { "engine": ["*.uplugin", "*.uproject"] }
//   }
//
//   const project_search::Loaded loaded = project_search::load(project_file);
//   if (loaded.error) warn(*loaded.error);  // loaded.rules are then the defaults
//
// Every other member is ignored, and a member of an unexpected JSON type
// reads as absent. `load` reads the disk on each call; the last good rules of
// a project are kept by the root rules (SearchRootRules.h). GUI thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

#include "app/search/FileSets.h"
#include "app/search/RuleFiles.h"

namespace kiv_app::project_search {

// What "Configure" writes for a project without the file: every member, each
// with a value that changes nothing.
inline constexpr std::string_view kTemplate =
    "{\n"
    "  \"useGitignore\": null,\n"
    "  \"exclude\": [],\n"
    "  \"only\": { \"sets\": [], \"patterns\": [], \"noExtension\": false },\n"
    "  \"fileSets\": {}\n"
    "}\n";

// The parsed file. Default rules add nothing to a project's folders.
struct Rules {
  std::optional<bool> use_gitignore;  // none: the setting decides
  QStringList exclude;                // gitignore lines as written, blank ones dropped
  bool has_only = false;              // some set, pattern or no_extension restricts the project
  QStringList only_sets;              // set names as written, blank ones dropped
  QStringList only_patterns;          // trimmed, blank ones dropped
  bool no_extension = false;          // files without an extension match too
  QList<file_sets::UserSet> file_sets;  // in written order
};

struct Loaded {
  Rules rules;  // the defaults when `error` is set
  std::optional<RuleFileError> error;  // its file is "search.json"
  bool exists = false;
};

// "search.json" in the folder that holds the project file, absolute.
QString path_for(const QString& project_file);

// The project's rules; a missing or blank file is default rules without
// error.
Loaded load(const QString& project_file);

// The path of the project's search.json, written from kTemplate (with the
// .kiv folder) when it is missing; an existing one is never touched. Empty,
// with the reason in `*error` when `error` is not null, when it could not be
// made.
QString ensure_template(const QString& project_file, QString* error);

}  // namespace kiv_app::project_search
