// Resolving set names over the shipped sets, the user's file-sets.json and a
// project's local sets, and the merged views the settings page shows.
#include "AppTest.h"

#include "../projects/ProjectTestFiles.h"
#include "SearchRulesTestSupport.h"
#include "app/search/FileSets.h"
#include "app/search/SearchRuleFiles.h"

using namespace kiv_app;
using file_sets::UserSet;

namespace {

// Makes `json` the user's file-sets.json, read at once.
void set_global_sets(const QByteArray& json) {
  // The write comes before the reload so that the instance takes in the new bytes, and error() is
  // asked only after both.
  SearchRuleFiles* files = SearchRuleFiles::instance();
  QVERIFY(project_test::write_bytes(files->path(RuleFile::Sets), json));
  files->reload();
  QVERIFY(!files->error(RuleFile::Sets));
}

// The id must match in case, and an unknown one gives a row without patterns, so a misspelt id
// would let a `!contains` check pass.
file_sets::BuiltIn row(const QString& id) {
  for (const file_sets::BuiltIn& set : file_sets::built_ins())
    if (set.id == id) return set;
  return {};
}

// The shipped patterns of the language sets after the first `skip` of them.
QStringList language_patterns(int skip = 0) {
  // `skip` counts rows of the whole shipped list, not language rows; the two agree because the
  // language sets come first. A skip of 1 leaves out cpp, the first row.
  QStringList patterns;
  const QList<file_sets::BuiltIn> shipped = file_sets::shipped();
  for (int index = skip; index < shipped.size(); ++index)
    if (shipped[index].group == file_sets::Group::Language) patterns += shipped[index].patterns;
  return patterns;
}

}  // namespace

class FileSetResolutionTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs after each test. The instance and the document patterns outlive a test, so both are put
  // back; the file goes first, so that the reload finds none.
  void cleanup() {
    QFile::remove(SearchRuleFiles::instance()->path(RuleFile::Sets));
    SearchRuleFiles::instance()->reload();
    file_sets::set_document_patterns({});
  }

  // Runs first: nothing before it set the document patterns.
  void documentsAreAnEmptySetUntilPluginsNameTheirs() {
    // A known set without patterns gives an empty list, while an unknown name gives no value at
    // all.
    const std::optional<QStringList> before = file_sets::resolve("documents", {});
    QVERIFY(before.has_value());
    QVERIFY(before->isEmpty());
    file_sets::set_document_patterns({"*.epub", "*.fb2"});
    QCOMPARE(file_sets::resolve("Documents", {}), std::optional(QStringList{"*.epub", "*.fb2"}));
    QCOMPARE(row("documents").patterns, QStringList({"*.epub", "*.fb2"}));
  }

  void mergesGlobalSetsOfOneNameInTheFirstPlace() {
    // "Mine" and "mine" are one set: it keeps the place of the first entry and takes the patterns
    // of the last.
    set_global_sets(R"({"first": [], "Mine": ["*.a"], "last": ["*.l"], "mine": ["*.b"]})");
    QCOMPARE(file_sets::user_sets(), (QList<UserSet>{{"first", {}}, {"mine", {"*.b"}}, {"last", {"*.l"}}}));
    QVERIFY(file_sets::overrides().isEmpty());
  }

  void anOverrideReplacesTheSetButNotItsShippedRow() {
    set_global_sets(R"({"CPP": ["*.x"], "mine": [], "cpp": ["*.cc"]})");
    QCOMPARE(file_sets::overrides(), (QList<UserSet>{{"cpp", {"*.cc"}}}));
    QCOMPARE(file_sets::user_sets(), (QList<UserSet>{{"mine", {}}}));
    // The row keeps its 14 shipped patterns, while the source union and resolve() take the
    // override's `*.cc`.
    QCOMPARE(row("cpp").patterns.size(), 14);
    QCOMPARE(row("source").patterns, QStringList{"*.cc"} + language_patterns(1));
    QCOMPARE(file_sets::resolve("cpp", {}), std::optional(QStringList{"*.cc"}));
  }

  void anEmptyOverrideMatchesNothing() {
    set_global_sets(R"({"rust": []})");
    QCOMPARE(file_sets::resolve("rust", {}), std::optional(QStringList()));
    QVERIFY(!row("source").patterns.contains("*.rs"));
  }

  void aLocalSetShadowsEveryOtherButNotTheSourceUnion() {
    set_global_sets(R"({"cpp": ["*.cc"]})");
    // Of two local sets of one name the later wins. The source union still takes the global
    // `*.cc`.
    const QList<UserSet> local = {{"CPP", {"*.old"}}, {"CPP", {"*.local"}}};
    QCOMPARE(file_sets::resolve("cpp", local), std::optional(QStringList{"*.local"}));
    QCOMPARE(file_sets::resolve("source", local), std::optional(row("source").patterns));
    QVERIFY(!row("source").patterns.contains("*.local"));
    QCOMPARE(file_sets::resolve("own", {{"own", {"*.o"}}}), std::optional(QStringList{"*.o"}));
    QVERIFY(!file_sets::resolve("own", {}));
  }

  void theSourceUnionTakesLanguageSetsOnly() {
    const QStringList source = row("source").patterns;
    QCOMPARE(source, language_patterns());
    QVERIFY(source.contains("*.ini"));
    QVERIFY(!source.contains("*.json"));

    // `*.h` comes from cpp first, at index 0, so python's copy is dropped; `*.pyi` goes because
    // the override replaces all of python's patterns.
    set_global_sets(R"({"python": ["*.py", "*.h"]})");
    const QStringList edited = row("source").patterns;
    QCOMPARE(edited.count("*.h"), 1);
    QCOMPARE(edited.indexOf("*.h"), 0);
    QVERIFY(!edited.contains("*.pyi"));
  }

  void expandsNamesThenPatternsOnce() {
    const QStringList cpp = row("cpp").patterns;
    // A pattern stays where it first turns up: cpp's 14, then from source only what cpp lacks,
    // then `*.txt`. `nope` adds nothing, and the typed `*.h` is already there.
    const QStringList expanded = file_sets::expand({"cpp", "nope", "source"}, {"*.h", "*.txt"}, {});
    QCOMPARE(expanded, cpp + language_patterns(1) + QStringList{"*.txt"});
    QCOMPARE(expanded.count("*.h"), 1);
  }

  void listsUnknownNamesWithRepeats() {
    // `own` counts as known although its local set is empty.
    QCOMPARE(file_sets::unknown({"cpp", "nope", "own", "nope"}, {{"own", {}}}), QStringList({"nope", "nope"}));
  }
};

KIV_APP_TEST_MAIN(FileSetResolutionTest)
#include "FileSetResolutionTest.moc"
