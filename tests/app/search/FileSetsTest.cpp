// The shipped file sets: their fixed table, the id rule and the translated
// titles.
#include "AppTest.h"

#include <QTranslator>

#include "app/search/FileSets.h"

using namespace kiv_app;
using file_sets::Group;

namespace {

// Answers one text of one context, so a test sees which context was asked.
class OneTextTranslator : public QTranslator {
 public:
  // The two pointers are kept, not the text behind them, so both strings have to outlive the
  // translator; the string literals passed here do.
  OneTextTranslator(const char* context, const char* source, QString translation)
      : context_(context), source_(source), translation_(std::move(translation)) {}

  // A null string tells Qt that this translator has no answer, so the lookup goes on and ends at
  // the source text. The disambiguation and the count are ignored.
  QString translate(const char* context, const char* source, const char*, int) const override {
    return qstrcmp(context, context_) == 0 && qstrcmp(source, source_) == 0 ? translation_ : QString();
  }
  // Nothing is loaded from a file, and a QTranslator without loaded data counts as empty unless
  // this says otherwise.
  bool isEmpty() const override { return false; }

 private:
  const char* context_;
  const char* source_;
  QString translation_;
};

}  // namespace

class FileSetsTest : public QObject {
  Q_OBJECT

 private slots:
  void shipsTheFourteenSetsInOrder() {
    // The patterns stand in one string, joined by blanks, so one comparison covers their number,
    // order and spelling.
    struct Expected {
      const char* id;
      const char* title;
      Group group;
      const char* patterns;
    };
    // Rows are matched by index, so their order is checked too. source and documents ship without
    // patterns because theirs are only known at run time, from the language sets in force and from
    // set_document_patterns().
    const Expected expected[] = {
        {"cpp", "C++", Group::Language,
         "*.h *.hh *.hpp *.hxx *.inl *.ipp *.tpp *.c *.cc *.cpp *.cxx *.ixx *.cppm *.mpp"},
        {"csharp", "C#", Group::Language, "*.cs *.csx *.csproj *.sln *.props *.targets"},
        {"python", "Python", Group::Language, "*.py *.pyi *.pyw"},
        {"js", "JavaScript and TypeScript", Group::Language, "*.js *.mjs *.cjs *.jsx *.ts *.mts *.cts *.tsx"},
        {"java", "Java and Kotlin", Group::Language, "*.java *.kt *.kts *.gradle"},
        {"go", "Go", Group::Language, "*.go go.mod go.sum"},
        {"rust", "Rust", Group::Language, "*.rs Cargo.toml"},
        {"shaders", "Shaders", Group::Language, "*.hlsl *.hlsli *.glsl *.vert *.frag *.comp *.usf *.ush"},
        {"unreal", "Unreal Engine", Group::Language, "*.uproject *.uplugin *.Build.cs *.Target.cs *.ini"},
        {"source", "Source code", Group::Purpose, ""},
        {"text", "Text", Group::Purpose, "*.txt *.md *.markdown *.rst *.log *.csv *.tsv"},
        {"documents", "Documents", Group::Purpose, ""},
        {"config", "Configuration", Group::Purpose, "*.json *.jsonc *.yaml *.yml *.toml *.ini *.xml *.cfg *.conf"},
        {"build", "Build", Group::Purpose,
         "CMakeLists.txt *.cmake CMakePresets.json Makefile *.mk *.ninja meson.build *.vcxproj"},
    };
    const QList<file_sets::BuiltIn> sets = file_sets::shipped();
    // The sizes are compared first, as a failed QCOMPARE leaves the test before the loop could
    // read past the end of `expected`.
    QCOMPARE(sets.size(), qsizetype(std::size(expected)));
    for (qsizetype row = 0; row < sets.size(); ++row) {
      const file_sets::BuiltIn& set = sets[row];
      const Expected& want = expected[row];
      QCOMPARE(set.id, QString::fromLatin1(want.id));
      QCOMPARE(set.title, want.title);
      QCOMPARE(set.group, want.group);
      QCOMPARE(set.patterns.join(' '), QString::fromLatin1(want.patterns));
    }
    QCOMPARE(sets[0].patterns.size(), 14);
    // Rows 8 and 12 are unreal and config, which share `*.ini`; rows 9 and 11 are source and
    // documents.
    QVERIFY(sets[8].patterns.contains("*.ini") && sets[12].patterns.contains("*.ini"));
    QVERIFY(sets[9].patterns.isEmpty() && sets[11].patterns.isEmpty());
  }

  void recognisesIdsInAnyCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("builtin");
    QTest::newRow("id") << "cpp" << true;
    QTest::newRow("id in capitals") << "CPP" << true;
    QTest::newRow("id in mixed case") << "Documents" << true;
    // Only ids count: a title is refused, and names are not trimmed, so a leading blank makes one
    // unknown.
    QTest::newRow("a title") << "C++" << false;
    QTest::newRow("an id with a blank") << " cpp" << false;
    QTest::newRow("empty") << "" << false;
  }
  void recognisesIdsInAnyCase() {
    QFETCH(QString, name);
    QFETCH(bool, builtin);
    QCOMPARE(file_sets::is_builtin_id(name), builtin);
  }

  void translatesTitlesInTheFileSetsContext() {
    const file_sets::BuiltIn cpp = file_sets::shipped().first();
    QCOMPARE(file_sets::display_name(cpp), QStringLiteral("C++"));
    // The translator answers for this context and source alone, so a title looked up in another
    // context would stay "C++" and fail the comparison.
    OneTextTranslator translator("kiv_app::FileSets", "C++", QStringLiteral("Си++"));
    QCoreApplication::installTranslator(&translator);
    const QString translated = file_sets::display_name(cpp);
    // Removed before the comparison, because a failing QCOMPARE returns at once and would skip a
    // removal placed after it.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(translated, QStringLiteral("Си++"));
  }
};

KIV_APP_TEST_MAIN(FileSetsTest)
#include "FileSetsTest.moc"
