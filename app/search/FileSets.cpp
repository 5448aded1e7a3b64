/*
 * Keeps the shipped sets as a constant table of literals and builds BuiltIn values from it on each
 * call, so a caller may alter the list it receives without affecting others. The only state that
 * changes is the documents list, which starts empty and is replaced as a whole from outside. It is
 * not merged into the result of shipped(); that is left to the resolution code.
 */
#include "app/search/FileSets.h"

#include <QCoreApplication>

#include <iterator>

namespace kiv_app::file_sets {

namespace {

// Must equal the context written in the table's translation marks. With a different text the
// lookup would find no translation and show the English title.
constexpr const char* kContext = "kiv_app::FileSets";

// Holds only pointers to literals and an enum, so the whole table can be a compile-time constant.
struct Row {
  const char* id;
  const char* title;
  Group group;
  const char* patterns;  // separated by single spaces
};

// `source` and `documents` get their patterns per call (see shipped()).
constexpr Row kRows[] = {
    {"cpp", QT_TRANSLATE_NOOP("kiv_app::FileSets", "C++"), Group::Language,
     "*.h *.hh *.hpp *.hxx *.inl *.ipp *.tpp *.c *.cc *.cpp *.cxx *.ixx *.cppm *.mpp"},
    {"csharp", QT_TRANSLATE_NOOP("kiv_app::FileSets", "C#"), Group::Language,
     "*.cs *.csx *.csproj *.sln *.props *.targets"},
    {"python", QT_TRANSLATE_NOOP("kiv_app::FileSets", "Python"), Group::Language, "*.py *.pyi *.pyw"},
    {"js", QT_TRANSLATE_NOOP("kiv_app::FileSets", "JavaScript and TypeScript"), Group::Language,
     "*.js *.mjs *.cjs *.jsx *.ts *.mts *.cts *.tsx"},
    {"java", QT_TRANSLATE_NOOP("kiv_app::FileSets", "Java and Kotlin"), Group::Language,
     "*.java *.kt *.kts *.gradle"},
    {"go", QT_TRANSLATE_NOOP("kiv_app::FileSets", "Go"), Group::Language, "*.go go.mod go.sum"},
    {"rust", QT_TRANSLATE_NOOP("kiv_app::FileSets", "Rust"), Group::Language, "*.rs Cargo.toml"},
    {"shaders", QT_TRANSLATE_NOOP("kiv_app::FileSets", "Shaders"), Group::Language,
     "*.hlsl *.hlsli *.glsl *.vert *.frag *.comp *.usf *.ush"},
    {"unreal", QT_TRANSLATE_NOOP("kiv_app::FileSets", "Unreal Engine"), Group::Language,
     "*.uproject *.uplugin *.Build.cs *.Target.cs *.ini"},
    {"source", QT_TRANSLATE_NOOP("kiv_app::FileSets", "Source code"), Group::Purpose, ""},
    {"text", QT_TRANSLATE_NOOP("kiv_app::FileSets", "Text"), Group::Purpose,
     "*.txt *.md *.markdown *.rst *.log *.csv *.tsv"},
    {"documents", QT_TRANSLATE_NOOP("kiv_app::FileSets", "Documents"), Group::Purpose, ""},
    {"config", QT_TRANSLATE_NOOP("kiv_app::FileSets", "Configuration"), Group::Purpose,
     "*.json *.jsonc *.yaml *.yml *.toml *.ini *.xml *.cfg *.conf"},
    {"build", QT_TRANSLATE_NOOP("kiv_app::FileSets", "Build"), Group::Purpose,
     "CMakeLists.txt *.cmake CMakePresets.json Makefile *.mk *.ninja meson.build *.vcxproj"},
};

// A function-local static is created on first use, so it does not depend on the start-up order of
// other globals. Access to its content is not locked.
QStringList& documents() {
  static QStringList patterns;
  return patterns;
}

}  // namespace

QList<BuiltIn> shipped() {
  QList<BuiltIn> sets;
  sets.reserve(std::size(kRows));
  // Skipping empty parts turns the pattern text "" into an empty list rather than a list with one
  // empty pattern; "*.go go.mod go.sum" gives three. The title is passed on as a pointer to its
  // literal, which stays valid for the whole run.
  for (const Row& row : kRows)
    sets.append({QLatin1String(row.id), row.title, row.group,
                 QString::fromLatin1(row.patterns).split(QLatin1Char(' '), Qt::SkipEmptyParts)});
  return sets;
}

QString display_name(const BuiltIn& set) { return QCoreApplication::translate(kContext, set.title); }

// Compares against the table directly, without building the lists that shipped() would make.
bool is_builtin_id(const QString& name) {
  for (const Row& row : kRows)
    if (QString::compare(name, QLatin1String(row.id), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Returns the live list by reference: a later set call changes what a holder of the reference
// sees. Copy it to keep a snapshot.
const QStringList& document_patterns() { return documents(); }

void set_document_patterns(const QStringList& patterns) { documents() = patterns; }

}  // namespace kiv_app::file_sets
