// The rules of a search root from the global excludes, the setting
// "useGitignore" and the search.json of every project holding the root, and
// the lock chips of those projects.
#include "AppTest.h"

#include <QDir>
#include <QTemporaryDir>

#include "../projects/ProjectTestFiles.h"
#include "app/projects/ProjectFile.h"
#include "app/search/ProjectSearchFile.h"
#include "app/search/SearchRootRules.h"
#include "app/search/SearchRuleFiles.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"

using namespace kiv_app;
using project_test::write_bytes;

namespace {

// The setting sits in a process-wide store, so a case that turns it off would affect later ones if
// init() did not set it to true again.
void set_use_gitignore(bool on) { SettingsStore::instance().setValue(settings::kSearchUseGitignore, on); }

// Stands for the rules as a whole in comparisons: a test compares two numbers instead of the
// chains and whitelists behind the returned pointers.
std::uint64_t fingerprint_of(const QStringList& projects) { return root_rules_for(projects)->fingerprint; }

}  // namespace

// Cases build real project folders under temp_ and ask root_rules_for() and project_rules_for()
// about them. The global excludes and the setting are shared by the process, so init() and
// cleanup() put them back around each case. Project folders stay until the test object is
// destroyed and are kept apart by case_count_.
class SearchRootRulesTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;
  // Counts calls of project_with(), not test functions: two projects made in one case land in
  // folders such as 1/Game and 2/Game.
  int case_count_ = 0;

  // A new project in a fresh folder named `folder_name`, whose search.json
  // holds `search` (none when null); its project file.
  QString project_with(const QByteArray& search, const QString& folder_name = "Game") {
    // The number forms the parent folder, so the last part of the path stays exactly
    // `folder_name`. namesTheProjectOrItsFolder() needs that for a project without a name of its
    // own.
    const QString folder = temp_.filePath(QString::number(++case_count_) + '/' + folder_name);
    const QString project_file = project::project_file_in(folder);
    if (!QDir().mkpath(folder) || project::create(project_file, folder).error != project::Error::None) return {};
    // Null and empty differ here: QByteArray() leaves the project without a search.json, while an
    // empty but non-null array would write a file of zero bytes.
    if (!search.isNull() && !write_bytes(project_search::path_for(project_file), search)) return {};
    return project_file;
  }

 private slots:
  void init() { set_use_gitignore(true); }
  void cleanup() {
    QFile::remove(SearchRuleFiles::instance()->path(RuleFile::Excludes));
    // Rereads at once. With the removal alone, the lines of the finished case would stay in force
    // until the service's delayed watch noticed it.
    SearchRuleFiles::instance()->reload();
  }

  void aFreeFolderTakesTheGlobalRules() {
    QVERIFY(SearchRuleFiles::instance()->write_excludes({"gen/", "  ", "# generated"}));
    const auto rules = root_rules_for({});
    QVERIFY(rules->use_gitignore);
    QVERIFY(!rules->whitelist);
    QVERIFY(rules->chain->is_ignored("gen", true));
    // "build/" is one of the factory lines, so this shows that written excludes replace those
    // lines instead of adding to them.
    QVERIFY(!rules->chain->is_ignored("build", true));
    QVERIFY(rules->admits_file("anything.txt"));
    set_use_gitignore(false);
    QVERIFY(!root_rules_for({})->use_gitignore);
  }

  void passesOnlyNonBlankLinesUnchanged() {
    // Six entries go in and four come out. Entries that are empty or hold only spaces and tabs are
    // dropped, but " build/ " keeps its outer spaces and the comment stays.
    QCOMPARE(detail::gitignore_lines({"a/", "", " \t", "# note", " build/ ", "ü/"}),
             (std::vector<std::string>{"a/", "# note", " build/ ", "ü/"}));
  }

  void anyProjectMayTurnGitignoreOn() {
    const QString off = project_with(R"({"useGitignore": false})");
    const QString silent = project_with(R"({"useGitignore": null})");
    const QString on = project_with(R"({"useGitignore": true})");
    QVERIFY(!root_rules_for({off})->use_gitignore);
    // A JSON null counts as not set, so `silent` follows the setting, which init() made true. That
    // one yes outweighs the explicit false of `off`.
    QVERIFY(root_rules_for({off, silent})->use_gitignore);
    set_use_gitignore(false);
    // With the setting off, neither project of this pair says yes any more. The pair below gets
    // its yes from the explicit true of `on`, which holds against the setting.
    QVERIFY(!root_rules_for({off, silent})->use_gitignore);
    QVERIFY(root_rules_for({off, on})->use_gitignore);
  }

  void appliesEachProjectsExcludes() {
    const QString a = project_with(R"({"exclude": ["secret/"]})");
    const QString b = project_with(R"({"exclude": ["*.log"]})");
    const auto rules = root_rules_for({a, b});
    // Exclude lists add up: "secret" comes from a, "*.log" from b, and "build" from the factory
    // lines, which the projects' lists do not replace.
    QVERIFY(rules->chain->is_ignored("secret", true));
    QVERIFY(rules->chain->is_ignored("x/run.log", false));
    QVERIFY(rules->chain->is_ignored("build", true));
    QVERIFY(!rules->chain->is_ignored("src", true));
  }

  void restrictsOnlyWhenEveryProjectDoes() {
    const QString cpp = project_with(R"({"only": {"sets": ["cpp"]}})");
    const QString free = project_with(R"({"exclude": []})");
    const QString markdown = project_with(R"({"only": {"patterns": ["*.md"]}})");

    const auto mixed = root_rules_for({cpp, free});
    // `free` has no "only", so files of other kinds still belong to it, and the restriction of
    // `cpp` may not narrow the shared root.
    QVERIFY(!mixed->whitelist);
    QVERIFY(mixed->admits_file("z.txt"));
    const QList<ProjectRule> chips = project_rules_for({cpp, free});
    QCOMPARE(chips.size(), 2);
    // The order of the chips is not part of this test, so the one of `cpp` is looked up among the
    // two by its project file.
    const ProjectRule& cpp_chip = chips[chips[0].project_file == cpp ? 0 : 1];
    // A chip tells what its own project asks for. It is active although the merged rules of the
    // root ended up without a whitelist.
    QVERIFY(cpp_chip.active);
    QCOMPARE(cpp_chip.sets, QStringList{"C++"});

    // Whitelists are united, not intersected: x.cpp passes by the set, y.md by the pattern, and
    // z.txt by neither.
    const auto both = root_rules_for({cpp, markdown});
    QVERIFY(both->whitelist);
    QVERIFY(both->admits_file("x.cpp"));
    QVERIFY(both->admits_file("y.md"));
    QVERIFY(!both->admits_file("z.txt"));
  }

  void locksShowKnownSetsAndListUnknownOnes() {
    const QString project_file =
        project_with(R"({"only": {"sets": ["CPP", "nope", "own"], "patterns": ["*.x"], "noExtension": true},
                         "fileSets": {"own": ["*.own"]}})");
    // Set names are matched regardless of case, so "CPP" is shown as "C++". "own" is found in the
    // same file's "fileSets". "nope" is found nowhere and is listed apart, without a warning.
    const QList<ProjectRule> chips = project_rules_for({project_file});
    QCOMPARE(chips.size(), 1);
    const ProjectRule& chip = chips.first();
    QVERIFY(chip.active);
    QCOMPARE(chip.sets, QStringList({"C++", "own"}));
    QCOMPARE(chip.unknown_sets, QStringList{"nope"});
    QCOMPARE(chip.patterns, QStringList{"*.x"});
    QVERIFY(chip.no_extension);
    QVERIFY(chip.warning.isEmpty());
    const auto rules = root_rules_for({project_file});
    QVERIFY(rules->admits_file("a.hpp") && rules->admits_file("b.own") && rules->admits_file("c.x"));
    QVERIFY(rules->admits_file("Makefile"));
    QVERIFY(!rules->admits_file("d.md"));
  }

  void aRestrictionToNothingAdmitsNoFile() {
    const QString project_file = project_with(R"({"only": {"sets": ["nope"]}})");
    const ProjectRule chip = project_rules_for({project_file}).first();
    // An "only" whose sets are all unknown still counts as a restriction. The whitelist below
    // therefore exists but is empty, and refuses files instead of letting them through.
    QVERIFY(chip.active);
    QVERIFY(chip.sets.isEmpty() && chip.patterns.isEmpty());
    QCOMPARE(chip.unknown_sets, QStringList{"nope"});
    const auto rules = root_rules_for({project_file});
    QVERIFY(rules->whitelist);
    QVERIFY(!rules->admits_file("x.cpp"));
    QVERIFY(!rules->admits_file("Makefile"));
  }

  void theSameProjectsGiveTheSameRules() {
    const QString a = project_with(R"({"only": {"sets": ["cpp"]}, "exclude": ["a/"]})");
    const QString b = project_with(R"({"only": {"patterns": ["*.md"]}, "exclude": ["b/"]})");
    // Neither the order nor a repeated project may change the result, so {b, a, b} has to match
    // {a, b}.
    QCOMPARE(fingerprint_of({a, b}), fingerprint_of({b, a, b}));
    // `a` is in both lists but comes out once, and the result is sorted by path, whichever list a
    // path came from.
    QCOMPARE(merge_project_files({b, a}, {a}), (QStringList{std::min(a, b), std::max(a, b)}));
    QCOMPARE(project_rules_for({b, a, a}).size(), 2);
  }

  void aBrokenFileKeepsTheLastGoodRules() {
    const QString project_file = project_with(R"({"only": {"sets": ["cpp"]}})");
    const std::uint64_t good = fingerprint_of({project_file});
    // Guards the comparisons below: if the good rules equalled those of no project, keeping them
    // and losing them would look the same.
    QVERIFY(good != fingerprint_of({}));
    const QString search = project_search::path_for(project_file);

    // The colon after "sets" is missing on the third line, which is the line the warning names.
    QVERIFY(write_bytes(search, "{\n  \"only\": {\n    \"sets\" [\"cpp\"]\n}\n"));
    QCOMPARE(fingerprint_of({project_file}), good);
    ProjectRule chip = project_rules_for({project_file}).first();
    QCOMPARE(chip.warning, QStringLiteral("search.json:3 could not be read"));
    QVERIFY(chip.active);
    QCOMPARE(chip.sets, QStringList{"C++"});

    // One byte more than 1024 * 1024. This fault belongs to no line, so the warning gives the
    // reason in place of a line number.
    QVERIFY(write_bytes(search, QByteArray(1048577, ' ')));
    QCOMPARE(fingerprint_of({project_file}), good);
    chip = project_rules_for({project_file}).first();
    QCOMPARE(chip.warning, QStringLiteral("search.json could not be read: The file is larger than 1 MB"));

    // A readable file takes over even when it holds no rules: the kept ones go, and the warning
    // with them.
    QVERIFY(write_bytes(search, "{}"));
    QCOMPARE(fingerprint_of({project_file}), fingerprint_of({}));
    QVERIFY(project_rules_for({project_file}).first().warning.isEmpty());
  }

  void aFileNeverReadAddsOnlyTheGlobalRules() {
    const QString project_file = project_with("{ broken");
    // With no good reading to fall back on, the project adds nothing. Its chip still carries the
    // warning, so the fault is not silent.
    QCOMPARE(fingerprint_of({project_file}), fingerprint_of({}));
    const ProjectRule chip = project_rules_for({project_file}).first();
    QVERIFY(!chip.active);
    QVERIFY(!chip.warning.isEmpty());
  }

  void namesTheProjectOrItsFolder() {
    const QString named = project_with(QByteArray(), "Named");
    QCOMPARE(project::set_name(named, "Shooter").error, project::Error::None);
    const QString unnamed = project_with(QByteArray(), "Folder");
    const QString unreadable = project_with(R"({"only": {"patterns": ["*.md"]}})", "Broken");
    // This breaks the project file itself, not its search.json. The name can no longer be read,
    // while the restriction to "*.md" still applies.
    QVERIFY(write_bytes(unreadable, "not json"));

    const QList<ProjectRule> chips = project_rules_for({named, unnamed, unreadable});
    QCOMPARE(chips.size(), 3);
    for (const ProjectRule& chip : chips) {
      if (chip.project_file == named) QCOMPARE(chip.project_name, QStringLiteral("Shooter"));
      if (chip.project_file == unnamed) QCOMPARE(chip.project_name, QStringLiteral("Folder"));
      if (chip.project_file == unreadable) {
        QCOMPARE(chip.project_name, QString());
        QVERIFY(chip.active);
        QCOMPARE(chip.patterns, QStringList{"*.md"});
      }
    }
  }
};

KIV_APP_TEST_MAIN(SearchRootRulesTest)
#include "SearchRootRulesTest.moc"
