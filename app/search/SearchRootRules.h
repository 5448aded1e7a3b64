// The admission rules of each search root, and what the find-in-files panel
// shows about each project's restriction. A root's rules start from the
// global excludes (SearchRuleFiles) and the setting "useGitignore", then take
// in the search.json of every project that holds the root:
//
//   const QStringList holders = merge_project_files(projects_of_folder, projects_of_parent);
//   std::shared_ptr<const editor::RootRules> rules = root_rules_for(holders);
//   const QList<ProjectRule> chips = holders.isEmpty() ? QList<ProjectRule>() : project_rules_for(holders);
//
// A root held by several projects is restricted only when all of them
// restrict it, then to the union of their patterns; one project that turns
// .gitignore files on outweighs one that turns them off. A search.json that
// turns unreadable leaves the project the rules it last read well (none when
// it never did); that memory lasts for the process. The project lists may
// come in any order and with repeats. GUI thread only; the returned rules are
// immutable and shared with worker threads.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "editor/rules/RootRules.h"

namespace kiv_app {

// One project's restriction, as its lock chip shows it.
struct ProjectRule {
  QString project_name;  // the project's name; empty when its project file cannot be read
  QString project_file;  // as passed in
  // The known names of only.sets in written order: a shipped set's
  // translated title, any other set's name as written.
  QStringList sets;
  QStringList patterns;      // only.patterns
  bool no_extension = false;  // only.noExtension
  QStringList unknown_sets;  // names of only.sets that resolve to no set, in written order
  QString warning;           // why search.json could not be read; empty when it was
  bool active = false;       // the project restricts its files; the lists are empty when not
};

// The rules of a root held by `project_files` (empty for a free folder).
std::shared_ptr<const editor::RootRules> root_rules_for(const QStringList& project_files);

// One entry per project, in sorted project order.
QList<ProjectRule> project_rules_for(const QStringList& project_files);

// `a` and `b` together, sorted case-sensitively, duplicates removed.
QStringList merge_project_files(const QStringList& a, const QStringList& b);

namespace detail {

// The lines for the core's ignore parser: blank ones dropped, the others
// untrimmed (comments and patterns mean what they say there), as UTF-8.
std::vector<std::string> gitignore_lines(const QStringList& lines);

}  // namespace detail

}  // namespace kiv_app
