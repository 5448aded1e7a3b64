/*
 * Builds the rules of a search root, and the display entries for its projects, from the global
 * excludes, the .gitignore setting and each project's search.json. Both paths first sort the
 * project list and drop repeats, then read each search.json through one helper, so both use the
 * same fallback when a file cannot be read. The only state kept between calls is that helper's
 * unlocked cache of the last good rules; files are read again on every call, and a new rules
 * object is built each time.
 */
#include "app/search/SearchRootRules.h"

#include <QCoreApplication>
#include <QHash>

#include <optional>

#include "app/projects/ProjectFile.h"
#include "app/search/FileSets.h"
#include "app/search/ProjectSearchFile.h"
#include "app/search/SearchRuleFiles.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

namespace kiv_app {

namespace {

// One project's rules as the root rules use them: the last good ones when
// `error` says search.json cannot be read now.
struct ProjectRules {
  project_search::Rules rules;
  std::optional<RuleFileError> error;
};

// The last rules each project file (the exact string passed) read without
// error, for the whole process.
QHash<QString, project_search::Rules>& last_good_rules() {
  static QHash<QString, project_search::Rules> cache;
  return cache;
}

// A project that has never been read well gets default-constructed rules, because QHash::value
// returns those for an absent key. On success the cache takes its copy before the rules are moved
// into the result; in the other order it would store a moved-from value.
ProjectRules project_rules(const QString& project_file) {
  project_search::Loaded loaded = project_search::load(project_file);
  if (loaded.error) return {last_good_rules().value(project_file), std::move(loaded.error)};
  last_good_rules().insert(project_file, loaded.rules);
  return {std::move(loaded.rules), std::nullopt};
}

// The sort has to come first because std::unique drops only neighbouring equals: {b, a, b} becomes
// {a, b, b}, then {a, b}. Paths that differ in letter case stay separate.
QStringList sorted_unique(QStringList files) {
  files.sort(Qt::CaseSensitive);
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

QString warning_of(const RuleFileError& error) {
  // A line below 1 means the fault has no position, so the message is shown instead; with a
  // position the text names only file and line.
  if (error.line < 1)
    return QCoreApplication::translate("kiv_app::SearchRules", "%1 could not be read: %2")
        .arg(error.file, error.message);
  return QCoreApplication::translate("kiv_app::SearchRules", "%1:%2 could not be read")
      .arg(error.file)
      .arg(error.line);
}

// The label of a known set name: a shipped set's title, else the name.
QString label_of(const QString& name, const QList<file_sets::BuiltIn>& shipped) {
  for (const file_sets::BuiltIn& set : shipped)
    if (QString::compare(set.id, name, Qt::CaseInsensitive) == 0) return file_sets::display_name(set);
  return name;
}

}  // namespace

namespace detail {

std::vector<std::string> gitignore_lines(const QStringList& lines) {
  std::vector<std::string> kept;
  for (const QString& line : lines)
    if (!line.trimmed().isEmpty()) kept.push_back(line.toStdString());
  return kept;
}

}  // namespace detail

std::shared_ptr<const editor::RootRules> root_rules_for(const QStringList& project_files) {
  const QStringList projects = sorted_unique(project_files);
  const bool setting = SettingsStore::instance().value(settings::kSearchUseGitignore).toBool();
  editor::RulesConfig config;
  config.excludes = detail::gitignore_lines(SearchRuleFiles::instance()->excludes());
  config.ignore_case = true;
  // The setting decides alone for a root without projects. Otherwise this starts false and any
  // project can turn it on, a project without its own value counting as the setting: with the
  // setting on, one "off" and one unset give true, two "off" give false.
  config.use_gitignore = projects.isEmpty() && setting;
  bool every_one_restricts = true;
  std::vector<std::string> only_patterns;
  bool no_extension = false;
  for (const QString& project_file : projects) {
    const project_search::Rules rules = project_rules(project_file).rules;
    if (rules.use_gitignore.value_or(setting)) config.use_gitignore = true;
    config.overrides.push_back(detail::gitignore_lines(rules.exclude));
    // One project without a restriction lifts it for the whole root, but the loop goes on because
    // the excludes and .gitignore choices of later projects still count.
    if (!rules.has_only) {
      every_one_restricts = false;
      continue;
    }
    for (const QString& pattern : file_sets::expand(rules.only_sets, rules.only_patterns, rules.file_sets))
      only_patterns.push_back(pattern.toStdString());
    no_extension = no_extension || rules.no_extension;
  }
  // The test for projects is needed because the flag starts true: a free folder would otherwise
  // get a whitelist without patterns. Patterns collected before an unrestricted project turned up
  // are dropped here.
  if (!projects.isEmpty() && every_one_restricts) {
    config.whitelist = true;
    config.whitelist_patterns = std::move(only_patterns);
    config.no_extension = no_extension;
  }
  return std::make_shared<const editor::RootRules>(std::move(config));
}

QList<ProjectRule> project_rules_for(const QStringList& project_files) {
  const QList<file_sets::BuiltIn> shipped = file_sets::shipped();
  QList<ProjectRule> list;
  for (const QString& project_file : sorted_unique(project_files)) {
    const ProjectRules read = project_rules(project_file);
    const project_search::Rules& rules = read.rules;
    ProjectRule rule;
    rule.project_file = project_file;
    rule.project_name = project::load(project_file).name;
    // The warning does not replace the restriction: the entry also carries the last good rules,
    // which are still in force.
    if (read.error) rule.warning = warning_of(*read.error);
    rule.active = rules.has_only;
    if (rule.active) {
      rule.unknown_sets = file_sets::unknown(rules.only_sets, rules.file_sets);
      for (const QString& name : rules.only_sets)
        if (!rule.unknown_sets.contains(name)) rule.sets.append(label_of(name, shipped));
      rule.patterns = rules.only_patterns;
      rule.no_extension = rules.no_extension;
    }
    list.append(std::move(rule));
  }
  return list;
}

QStringList merge_project_files(const QStringList& a, const QStringList& b) { return sorted_unique(a + b); }

}  // namespace kiv_app
