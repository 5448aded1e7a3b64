// A project's search.json: how each member reads, read faults, and the
// template "Configure" writes.
#include "AppTest.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "../projects/ProjectTestFiles.h"
#include "SearchRulesTestSupport.h"
#include "app/projects/ProjectFile.h"
#include "app/search/ProjectSearchFile.h"

using namespace kiv_app;
using file_sets::UserSet;
using search_rules_test::parser_text;
using project_test::read_bytes;
using project_test::write_bytes;

namespace {

// The length is passed explicitly, so the copy does not depend on a terminating zero.
const QByteArray kTemplateBytes(project_search::kTemplate.data(), qsizetype(project_search::kTemplate.size()));

// -1 none, 0 false, 1 true.
int tri_state(const std::optional<bool>& value) { return value ? int(*value) : -1; }

}  // namespace

// A typical case creates a real project in its own folder, puts chosen bytes where path_for()
// points and checks what load() returns. The ensure_template() cases go the other way and look at
// what reaches the disk.
class ProjectSearchFileTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;
  // Shared by all cases of the run and only counted up, so no case finds files left by an earlier
  // one in the common temporary folder.
  int case_count_ = 0;

  // A new project in a fresh folder; its project file.
  QString new_project() {
    const QString folder = temp_.filePath(QString::number(++case_count_));
    if (!QDir().mkpath(folder)) return {};
    const QString project_file = project::project_file_in(folder);
    // An empty string stands for failure, both here and when the folder cannot be made.
    return project::create(project_file, folder).error == project::Error::None ? project_file : QString();
  }

 private slots:
  void readsEachMemberAsWritten_data() {
    // Null and empty differ here: only a null array means that no file is written.
    QTest::addColumn<QByteArray>("content");  // null: no file
    QTest::addColumn<int>("use_gitignore");
    QTest::addColumn<QStringList>("exclude");
    QTest::addColumn<bool>("has_only");
    QTest::addColumn<QStringList>("only_sets");
    QTest::addColumn<QStringList>("only_patterns");
    QTest::addColumn<bool>("no_extension");
    QTest::addColumn<QList<UserSet>>("file_sets");
    using Sets = QList<UserSet>;
    const QStringList none;
    QTest::newRow("no file") << QByteArray() << -1 << none << false << none << none << false << Sets{};
    // The template must change nothing: it reads exactly like a missing file.
    QTest::newRow("the template") << kTemplateBytes << -1 << none << false << none << none << false << Sets{};
    // A value of the wrong type counts as not given, so the result is -1 and not 1, and it is no
    // read error.
    QTest::newRow("useGitignore as a string") << QByteArray(R"({"useGitignore": "true"})") << -1 << none << false
                                              << none << none << false << Sets{};
    QTest::newRow("useGitignore false") << QByteArray(R"({"useGitignore": false})") << 0 << none << false << none
                                        << none << false << Sets{};
    // has_only records that the object is there; it is true although both lists are empty.
    QTest::newRow("only files without an extension")
        << QByteArray(R"({"only": {"noExtension": true}})") << -1 << none << true << none << none << true << Sets{};
    // An array in place of the object is ignored as a whole; "cpp" is not taken for a set name.
    QTest::newRow("only of another type") << QByteArray(R"({"only": ["cpp"]})") << -1 << none << false << none
                                          << none << false << Sets{};
    // Numbers and blank strings are dropped one by one without losing their neighbours. Excludes
    // and set names keep their outer spaces, as in " build/ ", while a pattern is trimmed: " *.h "
    // gives "*.h".
    QTest::newRow("strings as written, blank ones dropped")
        << QByteArray(R"({"exclude": [3, "", "  ", " build/ "], "only": {"sets": [" cpp", "", 4], "patterns": [" *.h ", 5]}})")
        << -1 << QStringList{" build/ "} << true << QStringList{" cpp"} << QStringList{"*.h"} << false << Sets{};
    // The sets keep the order of the file, zed before alpha, where a QJsonObject would list its
    // keys sorted. A set with no patterns is kept, and the unknown member "x" is skipped.
    QTest::newRow("local sets before only")
        << QByteArray(R"({"fileSets": {"zed": ["*.z"], "alpha": []}, "only": {"sets": ["zed"], "x": []}})") << -1
        << none << true << QStringList{"zed"} << none << false << Sets{{"zed", {"*.z"}}, {"alpha", {}}};
    // The same members the other way round: "only" may name a set that is defined further down.
    QTest::newRow("local sets after only")
        << QByteArray(R"({"only": {"sets": ["alpha"], "x": []}, "fileSets": {"zed": [], "alpha": ["*.a"]}})") << -1
        << none << true << QStringList{"alpha"} << none << false << Sets{{"zed", {}}, {"alpha", {"*.a"}}};
  }
  void readsEachMemberAsWritten() {
    QFETCH(QByteArray, content);
    QFETCH(int, use_gitignore);
    QFETCH(QStringList, exclude);
    QFETCH(bool, has_only);
    QFETCH(QStringList, only_sets);
    QFETCH(QStringList, only_patterns);
    QFETCH(bool, no_extension);
    QFETCH(QList<UserSet>, file_sets);
    const QString project_file = new_project();
    QVERIFY(!project_file.isEmpty());
    if (!content.isNull()) QVERIFY(write_bytes(project_search::path_for(project_file), content));
    const project_search::Loaded loaded = project_search::load(project_file);
    // Odd member types are tolerated, so in every row the load succeeds; exists alone tells a
    // missing file from one that sets nothing.
    QVERIFY(!loaded.error);
    QCOMPARE(loaded.exists, !content.isNull());
    const project_search::Rules& rules = loaded.rules;
    QCOMPARE(tri_state(rules.use_gitignore), use_gitignore);
    QCOMPARE(rules.exclude, exclude);
    QCOMPARE(rules.has_only, has_only);
    QCOMPARE(rules.only_sets, only_sets);
    QCOMPARE(rules.only_patterns, only_patterns);
    QCOMPARE(rules.no_extension, no_extension);
    QCOMPARE(rules.file_sets, file_sets);
  }

  void aBrokenFileGivesDefaultRulesAndItsLine() {
    const QString project_file = new_project();
    // The colon after "sets" is missing on the fourth line. The valid useGitignore before it shows
    // whether rules read ahead of the fault leak through.
    const QByteArray broken = "{\n  \"useGitignore\": false,\n  \"only\": {\n    \"sets\" [\"cpp\"]\n  }\n}\n";
    QVERIFY(write_bytes(project_search::path_for(project_file), broken));
    const project_search::Loaded loaded = project_search::load(project_file);
    QVERIFY(loaded.exists);
    QVERIFY(loaded.error);
    // The expected message is taken from parser_text() on the same bytes, so the parser's wording
    // is not fixed here; the line number is.
    QCOMPARE(*loaded.error, (RuleFileError{"search.json", 4, parser_text(broken)}));
    // use_gitignore is an optional, so this checks that it has no value. A stored false would
    // fail, which is the point, since the broken file says false.
    QVERIFY(!loaded.rules.use_gitignore && !loaded.rules.has_only);
  }

  void findsTheFileBesideTheProjectFile() {
    QCOMPARE(project_search::path_for("/w/Game/.kiv/.kivproject"), QStringLiteral("/w/Game/.kiv/search.json"));
    // A relative project path is resolved against the current folder, so the result is absolute in
    // both cases.
    QCOMPARE(project_search::path_for("Game/.kiv/.kivproject"),
             QDir::current().absoluteFilePath("Game/.kiv/search.json"));
  }

  void writesTheTemplateOnlyWhenMissing() {
    // Pins the length of the template; an edit to its text has to change this number too.
    QCOMPARE(kTemplateBytes.size(), 126);
    const QString project_file = new_project();
    const QString own_dir = QFileInfo(project_file).absolutePath();
    // Removes the folder that holds the project file, so ensure_template() has to create it again
    // before writing.
    QVERIFY(QDir(own_dir).removeRecursively());
    QString error;
    const QString path = project_search::ensure_template(project_file, &error);
    QCOMPARE(path, project_search::path_for(project_file));
    QCOMPARE(read_bytes(path), kTemplateBytes);
    QVERIFY(error.isEmpty());

    // A file that is already there is left byte for byte as it is, and its path is still returned,
    // so the caller can open it either way.
    QVERIFY(write_bytes(path, "{\"exclude\": [\"mine/\"]}"));
    QCOMPARE(project_search::ensure_template(project_file, &error), path);
    QCOMPARE(read_bytes(path), QByteArray("{\"exclude\": [\"mine/\"]}"));
  }

  void saysWhyTheTemplateCannotBeWritten() {
    const QString base = temp_.filePath(QString::number(++case_count_));
    QVERIFY(QDir().mkpath(base));
    // A plain file takes the name of the folder, so creating the folder must fail.
    QVERIFY(write_bytes(base + "/.kiv", "a file where the folder goes"));
    QString error;
    QCOMPARE(project_search::ensure_template(project::project_file_in(base), &error), QString());
    QCOMPARE(error, "Could not create the folder " + QDir::toNativeSeparators(base + "/.kiv"));
    // The error text is optional: a null pointer is accepted and the failure shows in the empty
    // path alone.
    QCOMPARE(project_search::ensure_template(project::project_file_in(base), nullptr), QString());

    const QString project_file = new_project();
    {
      // The block limits the failing writes to this one call. The project is created before it
      // because that needs to write as well.
      project_test::FailingWrites failing;
      QCOMPARE(project_search::ensure_template(project_file, &error), QString());
    }
    QCOMPARE(error, QStringLiteral("File too large"));
    // A failed write must leave no partial file, or the next call would take it for the user's own
    // and keep it.
    QVERIFY(!QFileInfo::exists(project_search::path_for(project_file)));
  }
};

KIV_APP_TEST_MAIN(ProjectSearchFileTest)
#include "ProjectSearchFileTest.moc"
