/*
 * Feeds literal project text to parse_vcxproj_text and literal JSON-like text to
 * first_module_name, then compares the results with hand-written values; nothing is read from
 * disk. The first test walks a table in which each row holds the two input texts, the project's
 * name and folders, and the model expected back. The second does the same for module names with a
 * smaller table. Rows are independent, so a new rule is covered by adding a row, and the trace
 * text tells which row failed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/engineproj_config/UeProject.h"
#include "plugins/engineproj_config/VcxprojReader.h"

namespace ue {
namespace {

// The folders of a project at /work/Game, as the reader gets them on Linux.
constexpr const char* kProjectFolder = "/work/Game";
// Relative include entries are resolved against this folder. It lies two levels below the project,
// so "..\..\Source\Game" comes out as \work\Game\Source\Game.
constexpr const char* kProjectFiles = "/work/Game/Intermediate/ProjectFiles";

// Rows are filled by position, so the field order matters to the whole table. Everything after
// includes has a default and may be dropped from the end of a row, but a row that sets
// project_folder must also spell out flags, forced_include and name.
struct ReaderCase {
  const char* what;
  std::string vcxproj;
  // Text of the property sheet, passed separately from the project text; the rows put
  // NMakeIncludeSearchPath here.
  std::string props;
  std::vector<std::string> includes;
  std::vector<std::string> flags = {};
  std::string forced_include = {};
  // Selects which Definitions.<name>.h counts as the forced include: with "Game",
  // Definitions.GameCore.h is passed over.
  std::string name = "Game";
  std::string project_folder = kProjectFolder;
  std::string project_files = kProjectFiles;
};

std::string include_path(const std::string& list) { return "<IncludePath>" + list + "</IncludePath>"; }

// Covers list splitting, path joining, flags and the forced include through one call per row.
// Expected include paths use backslashes even for a Linux project folder, unless the entry was
// absolute and is kept as written.
TEST(VcxprojReader, ReadsIncludesFlagsAndForcedInclude) {
  // Surplus ".." steps are dropped. Six of them against the four parts of
  // /work/Game/Intermediate/ProjectFiles leave \Top, and four against the three folders of
  // C:\P\Intermediate\ProjectFiles leave C:\Top. In the $(SolutionDir) rows, "/work/Game" gets a
  // '\' before the rest of the path, while "/work/Game/" already ends in a separator and gets
  // none.
  const std::vector<ReaderCase> cases = {
      {"only the inherited list and empty pieces", include_path(" ; $(IncludePath) ;;\r\n"), "", {}},
      {"tab, LF, CR and space are trimmed; a non-breaking space and a vertical tab are not",
       include_path(" C:\\A \t;\r\n\tC:\\B\xC2\xA0;C:\\C\v;"),
       "",
       {"C:\\A", "C:\\B\xC2\xA0", "C:\\C\v"}},
      {"one folder through two relative forms is stored once",
       include_path("..\\..\\Source\\Game;../../Source/./Game\\;..\\..\\Intermediate\\..\\Source\\\\Game"),
       "",
       {"\\work\\Game\\Source\\Game"}},
      {"an absolute and a relative form of one folder are stored twice",
       include_path("C:\\UE\\Game\\.\\Source;..\\..\\Source"),
       "",
       {"C:\\UE\\Game\\.\\Source", "C:\\UE\\Game\\Source"},
       {}, "", "Game", "C:\\UE\\Game", "C:\\UE\\Game\\Intermediate\\ProjectFiles"},
      {"'..' never climbs above the root",
       include_path("..\\..\\..\\..\\..\\..\\Top"),
       "",
       {"\\Top"}},
      {"'..' stops at a drive root; an absolute share path is kept as written",
       include_path("..\\..\\..\\..\\Top;\\\\server\\share\\..\\x"),
       "",
       {"C:\\Top", "\\\\server\\share\\..\\x"},
       {}, "", "Game", "C:\\P", "C:\\P\\Intermediate\\ProjectFiles"},
      {"two separators at the start of the joined path keep the share root",
       include_path("..\\..\\..\\Inc"),
       "",
       {"\\\\server\\share\\Inc"},
       {}, "", "Game", "//server/share/Game", "//server/share/Game/Intermediate/ProjectFiles"},
      {"one leading '/' is relative and joined to the project-files folder",
       include_path("/usr/include"),
       "",
       {"\\work\\Game\\Intermediate\\ProjectFiles\\usr\\include"}},
      {"IncludePath with an attribute is not read; ProjectAdditionalIncludeDirectories is, with or without",
       "<IncludePath Condition=\"x\">C:\\No</IncludePath>"
       "<ProjectAdditionalIncludeDirectories Condition=\"'$(Configuration)'=='Debug'\">"
       "$(ProjectAdditionalIncludeDirectories);C:\\Debug</ProjectAdditionalIncludeDirectories>"
       "<ProjectAdditionalIncludeDirectories>C:\\Plain;C:\\Debug</ProjectAdditionalIncludeDirectories>"
       "<ProjectAdditionalIncludeDirectoriesExtra>C:\\Suffix",
       "<NMakeIncludeSearchPath>C:\\Props</NMakeIncludeSearchPath>",
       {"C:\\Props", "C:\\Debug", "C:\\Plain", "C:\\Suffix"}},
      {"the three lists come in their order",
       "<ProjectAdditionalIncludeDirectories>C:\\Third</ProjectAdditionalIncludeDirectories>" +
           include_path("C:\\First"),
       "<NMakeIncludeSearchPath>C:\\Second</NMakeIncludeSearchPath>",
       {"C:\\First", "C:\\Second", "C:\\Third"}},
      {"an unclosed ProjectAdditionalIncludeDirectories tag ends the scan",
       include_path("C:\\A") + "<ProjectAdditionalIncludeDirectories Condition=\"x\"",
       "",
       {"C:\\A"}},
      {"the flags keep the Visual Studio form and a fixed order",
       include_path("C:\\A") + "<AdditionalOptions>/Zc:__cplusplus /std:c++20 /permissive-</AdditionalOptions>",
       "",
       {"C:\\A"},
       {"/std:c++20", "/permissive-", "/Zc:__cplusplus"}},
      {"the standard runs to the end; only the first AdditionalOptions counts",
       include_path("C:\\A") + "<AdditionalOptions>/W4 /std:c++latest</AdditionalOptions>"
                               "<AdditionalOptions>/permissive-</AdditionalOptions>",
       "",
       {"C:\\A"},
       {"/std:c++latest"}},
      {"a C standard gives no flag",
       include_path("C:\\A") + "<AdditionalOptions>/std:c11</AdditionalOptions>",
       "",
       {"C:\\A"}},
      {"the forced include starts after the nearest ';' and its $(SolutionDir) becomes the project folder",
       include_path("C:\\A") + "<NMakeForcedIncludes>$(NMakeForcedIncludes);$(SolutionDir)Intermediate\\"
                               "Definitions.Game.h</NMakeForcedIncludes>",
       "",
       {"C:\\A"},
       {},
       "/work/Game\\Intermediate\\Definitions.Game.h"},
      {"only the first $(SolutionDir) is replaced, wherever it is, and no '\\' after a trailing separator",
       include_path("C:\\A") + "<ForcedIncludeFiles>C:\\X\\$(SolutionDir)$(SolutionDir)Definitions.Game.h"
                               "</ForcedIncludeFiles>",
       "",
       {"C:\\A"},
       {},
       "C:\\X\\/work/Game/$(SolutionDir)Definitions.Game.h",
       "Game",
       "/work/Game/"},
      {"the name picks the header; without '>' or ';' before it the value starts at the text's start",
       "Defs\\Definitions.Game.h Definitions.GameCore.h" + include_path("C:\\A"),
       "",
       {"C:\\A"},
       {},
       "Defs\\Definitions.Game.h"},
      {"no include entry leaves the model not ok, flags and forced include notwithstanding",
       "<AdditionalOptions>/permissive-</AdditionalOptions><F>;Definitions.Game.h</F>",
       "",
       {},
       {"/permissive-"},
       "Definitions.Game.h"},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CompileModel model = parse_vcxproj_text(c.vcxproj, c.props, c.name, c.project_folder, c.project_files);
    EXPECT_EQ(model.includes, c.includes);
    EXPECT_EQ(model.flags, c.flags);
    EXPECT_EQ(model.forced_include, c.forced_include);
    // ok has no column of its own: it must be true exactly when at least one include was found, so
    // a row with flags but no includes still expects false.
    EXPECT_EQ(model.ok, !c.includes.empty());
  }
}

TEST(VcxprojReader, FindsTheFirstModuleNameWithoutParsingJson) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {R"({"Modules": [ { "Name": "GameCore", "Type": "Runtime" }, { "Name": "Other" } ]})", "GameCore"},
      {R"({"Name": "Top", "Modules": [{"Type": "Runtime", "Name" : "Late"}]})", "Late"},
      {R"({"Modules": [{"Name": "Gam\"e"}]})", "Gam\\"},
      {R"({"Modules": [{"Name": ""}]})", ""},
      {R"({"Plugins": [{"Name": "NoModules"}]})", ""},
      {R"({"Modules": [{"Name": "Unclosed)", ""},
  };
  // The input text is printed on failure because the rows carry no description.
  for (const auto& c : cases) {
    EXPECT_EQ(first_module_name(c.text), c.name) << c.text;
  }
}

}  // namespace
}  // namespace ue
