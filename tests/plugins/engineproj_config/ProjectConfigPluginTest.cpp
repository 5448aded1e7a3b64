// The engineproj_config plug-in as the host sees it: the real .so loaded by a
// PluginManager and called through its record, on Unreal-shaped project trees
// written into a temporary folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/plugins/PluginManager.h"
#include "editor/util/UnixTime.h"
#include "plugins/engineproj_config/ClangdBlock.h"

namespace {

namespace fs = std::filesystem;

// Calls the plug-in's project_config_ensure on throwaway project trees and judges it by its return
// code and by the .clangd file it leaves. The fixture makes a new folder and loads the plug-in for
// each test, write_project lays down the tree, and ensure builds the request. Tests that need a
// changed user or a file size limit make the call in a forked child, which hands the return code
// back as its exit status. The last test runs clangd itself on the result.
constexpr const char* kPluginPath = KIV_ENGINEPROJ_CONFIG_PLUGIN;
constexpr const char* kClangd = KIV_CLANGD;

// The module is called GameCore while the project file is Game.uproject, so a search by project
// name and one by module name look for different headers.
const char* const kUproject = R"({
	"FileVersion": 3,
	"EngineAssociation": "5.3",
	"Modules": [
		{
			"Name": "GameCore",
			"Type": "Runtime",
			"LoadingPhase": "Default"
		}
	]
})";

// There is a "Name" here, but under "Plugins". Without a "Modules" list there is no module name to
// try.
const char* const kUprojectWithoutModules = R"({
	"FileVersion": 3,
	"Plugins": [ { "Name": "ModelingToolsEditorMode", "Enabled": true } ]
})";

// Shaped like the build tool's output: the inherited lists first, relative
// folders from ProjectFiles, the forced include under $(SolutionDir) in the
// module's build folder. "Bob's Lib" is only reachable through the list.
const char* const kVcxproj = R"(<?xml version="1.0" encoding="utf-8"?>
<Project DefaultTargets="Build" ToolsVersion="17.0" xmlns="http://schemas.microsoft.com/developer/msbuild/2003">
  <PropertyGroup Condition="'$(Configuration)|$(Platform)'=='Development_Editor|x64'">
    <IncludePath>$(IncludePath);..\..\Source\Game\Public;..\..\Source\Bob's Lib</IncludePath>
    <NMakeForcedIncludes>$(NMakeForcedIncludes);$(SolutionDir)Intermediate\Build\Win64\UnrealEditor\Development\GameCore\Definitions.GameCore.h</NMakeForcedIncludes>
    <AdditionalOptions>/std:c++20 /permissive- /Zc:__cplusplus</AdditionalOptions>
  </PropertyGroup>
  <ItemDefinitionGroup Condition="'$(Configuration)|$(Platform)'=='Development_Editor|x64'">
    <ClCompile>
      <ProjectAdditionalIncludeDirectories Condition="'$(Configuration)'=='Development_Editor'">$(ProjectAdditionalIncludeDirectories);..\..\Source\Game\Private</ProjectAdditionalIncludeDirectories>
    </ClCompile>
  </ItemDefinitionGroup>
  <ItemGroup>
    <ClCompile Include="..\..\Source\Game\Private\x.cpp" />
  </ItemGroup>
</Project>
)";

// This folder has to land between the entries of IncludePath and those of
// ProjectAdditionalIncludeDirectories, as the expected block further down shows.
const char* const kProps = R"(<?xml version="1.0" encoding="utf-8"?>
<Project ToolsVersion="17.0" xmlns="http://schemas.microsoft.com/developer/msbuild/2003">
  <PropertyGroup>
    <NMakeIncludeSearchPath>C:\UE\Engine\Source\Runtime\Core\Public;$(NMakeIncludeSearchPath)</NMakeIncludeSearchPath>
  </PropertyGroup>
</Project>
)";

// GAMECORE_API is defined, as nothing, only by the forced header, so the function does not even
// parse without it.
const char* const kSource = R"(#include "BobLib.h"

static_assert(__cplusplus >= 202002L);
static_assert(KIV_FORCED_VALUE == 1);

GAMECORE_API int game_value() { return BOB_LIB_VALUE; }
)";

const char* const kUserSettings = "Diagnostics:\n  UnusedIncludes: None\n";

// Creates the parent folders first, since a stream does not. The unnamed stream is closed at the
// end of its statement, so the bytes can be read as soon as this returns.
void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads in binary so comparisons are byte for byte. A missing file reads as an empty string.
std::string get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tells whether a file was touched even when its bytes are equal: replacing it by a rename changes
// the inode, and writing in place changes the time.
struct FileIdentity {
  ino_t inode = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_ino, editor::mtime_unix_ns(st)};
}

struct ProgramRun {
  // Stays -1 when the pipe or fork fails or when the program is ended by a signal, so it cannot
  // pass for a normal exit.
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// Runs a program without a shell, in `folder`, with HOME and the XDG folders
// pointed into `home` so no user configuration takes part.
ProgramRun run(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& home) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    // 126 means the folder could not be entered and 127 that the program could not be started.
    // _exit skips the exit handlers and stream buffers copied from the test process.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    // execv wants mutable pointers and a closing null. The strings stay alive in argv until the
    // new program takes over.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  // The parent has closed its write end by now. Had it kept it open, the loop below would never
  // see the end of the output.
  ProgramRun result;
  std::array<char, 4096> chunk{};
  // Output is drained before waiting for the child, because a child that fills the pipe would
  // block while the parent waited for it. Zero means the write ends are closed, an interrupted
  // read is tried again, and any other error ends the loop.
  for (ssize_t n; (n = ::read(pipe_fds[0], chunk.data(), chunk.size())) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.output.append(chunk.data(), static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  // After a failed fork `child` is -1, and waitpid(-1) would wait for any child of this process,
  // hence the check.
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

// GoogleTest builds a new fixture for each test, so neither files nor the loaded plug-in carry
// over from one test to the next.
class ProjectConfigPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable string.
    std::string pattern = (fs::temp_directory_path() / "kiv-ueconfig-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const editor::LoadedPlugin* plugin = manager_.load_one(kPluginPath);
    ASSERT_NE(plugin, nullptr) << kPluginPath;
    info_ = plugin->info;
    // A failed ASSERT in SetUp keeps the test body from running, so tests may use info_ and this
    // function without checking them.
    ASSERT_NE(info_->project_config_ensure, nullptr);
  }
  void TearDown() override {
    // Many tests leave no .clangd behind. The error_code overloads keep that, or a failed removal,
    // from throwing.
    std::error_code ignored;
    fs::permissions(clangd_file(), fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  fs::path game() const { return dir_ / "Game"; }
  fs::path project_files() const { return game() / "Intermediate" / "ProjectFiles"; }
  fs::path vcxproj() const { return project_files() / "Game.vcxproj"; }
  fs::path clangd_file() const { return game() / ".clangd"; }
  fs::path source_file() const { return game() / "Source" / "Game" / "Private" / "x.cpp"; }

  // The whole project tree: .uproject, the generated project files, the
  // source file, the header behind the quoted folder and the forced include.
  void write_project(const std::string& uproject = kUproject, const std::string& vcxproj_text = kVcxproj) const {
    put(game() / "Game.uproject", uproject);
    put(vcxproj(), vcxproj_text);
    put(project_files() / "UECommon.props", kProps);
    put(source_file(), kSource);
    // From Intermediate/ProjectFiles, the entry "..\..\Source\Bob's Lib" climbs two folders to
    // Game and leads here.
    put(game() / "Source" / "Bob's Lib" / "BobLib.h", "#pragma once\n#define BOB_LIB_VALUE 7\n");
    // This is where $(SolutionDir) has to lead: it stands for the Game folder, with the rest of
    // the path taken from kVcxproj.
    put(game() / "Intermediate" / "Build" / "Win64" / "UnrealEditor" / "Development" / "GameCore" /
            "Definitions.GameCore.h",
        "#define GAMECORE_API\n#define KIV_FORCED_VALUE 1\n");
  }

  int ensure(const char* root, const char* file, int force = 0) const {
    const EditorProjectConfigRequest request{root, file, force};
    return info_->project_config_ensure(&request);
  }
  // Passes an empty file name, so the project has to be found from the root alone.
  int ensure_in_game(int force = 0) const { return ensure(game().c_str(), "", force); }

  fs::path dir_;
  editor::PluginManager manager_;
  const EditorPluginInfo* info_ = nullptr;
};

TEST_F(ProjectConfigPluginTest, RegistersItsRecordAndExportsNothingElse) {
  EXPECT_EQ(info_->api_version, 19u);
  EXPECT_STREQ(info_->id, "com.editor.projectconfig.ue");
  EXPECT_STREQ(info_->name, "UE clangd config");
  EXPECT_STREQ(info_->version, "1.0.0");
  EXPECT_EQ(info_->author, nullptr);
  EXPECT_STREQ(info_->description, "Generates .clangd for Unreal Engine projects from UBT output");
  EXPECT_EQ(info_->capabilities, EDITOR_CAP_PROJECT_CONFIG);
  EXPECT_EQ(info_->initialize, nullptr);
  EXPECT_EQ(info_->shutdown, nullptr);
  EXPECT_EQ(info_->lsp_start, nullptr);
  EXPECT_EQ(info_->read, nullptr);
  EXPECT_EQ(manager_.find_project_config(), &manager_.plugins().front());

  // ldd also lists indirect dependencies, so Qt pulled in through another library would be noticed
  // as well.
  const ProgramRun ldd = run({"/usr/bin/ldd", kPluginPath}, dir_, dir_);
  ASSERT_EQ(ldd.exit_code, 0) << ldd.output;
  EXPECT_EQ(ldd.output.find("libQt"), std::string::npos) << ldd.output;

  const ProgramRun nm = run({"/usr/bin/nm", "-D", "--defined-only", kPluginPath}, dir_, dir_);
  ASSERT_EQ(nm.exit_code, 0) << nm.output;
  std::vector<std::string> symbols;
  std::istringstream lines(nm.output);
  // Defined symbols are printed as address, kind and name, so reading three words at a time gives
  // one symbol per round.
  for (std::string address, kind, name; lines >> address >> kind >> name;) symbols.push_back(name);
  EXPECT_EQ(symbols, std::vector<std::string>{"editor_plugin_register"}) << nm.output;
}

// A complete project exists next door, so "not applicable" comes from the request itself. Even a
// valid source file does not make up for a null root, and climbing from "elsewhere" never passes
// through Game.
TEST_F(ProjectConfigPluginTest, DoesNothingWithoutARequestARootOrAProject) {
  write_project();
  EXPECT_EQ(info_->project_config_ensure(nullptr), EDITOR_PROJECT_CONFIG_NOT_APPLICABLE);
  EXPECT_EQ(ensure(nullptr, source_file().c_str()), EDITOR_PROJECT_CONFIG_NOT_APPLICABLE);
  const fs::path elsewhere = dir_ / "elsewhere" / "deeper";
  fs::create_directories(elsewhere);
  EXPECT_EQ(ensure(elsewhere.c_str(), ""), EDITOR_PROJECT_CONFIG_NOT_APPLICABLE);
  EXPECT_EQ(ensure(elsewhere.c_str(), (elsewhere / "missing.cpp").c_str()), EDITOR_PROJECT_CONFIG_NOT_APPLICABLE);
  EXPECT_FALSE(fs::exists(clangd_file()));
}

// Three ways in: a file inside the project with a root outside it, a root below the project
// folder, and a root naming a file that does not exist yet. Removing .clangd in between makes each
// later call create it anew, so the final check speaks for the last one.
TEST_F(ProjectConfigPluginTest, FindsTheProjectAboveTheFileOrElseAboveTheRoot) {
  write_project();
  const fs::path unrelated = dir_ / "elsewhere";
  fs::create_directories(unrelated);
  EXPECT_EQ(ensure(unrelated.c_str(), source_file().c_str(), 1), EDITOR_PROJECT_CONFIG_WRITTEN);
  fs::remove(clangd_file());
  EXPECT_EQ(ensure((game() / "Source" / "Game").c_str(), "", 1), EDITOR_PROJECT_CONFIG_WRITTEN);
  fs::remove(clangd_file());
  EXPECT_EQ(ensure((game() / "Source" / "Game" / "Private" / "not-yet.cpp").c_str(), nullptr, 1),
            EDITOR_PROJECT_CONFIG_WRITTEN);
  EXPECT_TRUE(fs::is_regular_file(clangd_file()));
}

// Game.uproject calls for Game.vcxproj. Another .vcxproj in the same folder is not taken in its
// place.
TEST_F(ProjectConfigPluginTest, WithoutTheVisualStudioProjectReportsItMissingAndWritesNothing) {
  write_project();
  fs::rename(vcxproj(), project_files() / "Other.vcxproj");
  EXPECT_EQ(ensure_in_game(), EDITOR_PROJECT_CONFIG_MISSING_PROJECT);
  EXPECT_FALSE(fs::exists(clangd_file()));
}

TEST_F(ProjectConfigPluginTest, FailsWhenNoIncludeListHoldsAUsableEntry) {
  // The lists hold nothing but references to themselves and empty entries. The compiler option is
  // usable, but options without any include folder are not enough for a block.
  write_project(kUproject,
                "<Project><PropertyGroup><IncludePath>$(IncludePath);;</IncludePath>"
                "<AdditionalOptions>/std:c++20</AdditionalOptions></PropertyGroup>"
                "<ProjectAdditionalIncludeDirectories Condition=\"x\">$(ProjectAdditionalIncludeDirectories)"
                "</ProjectAdditionalIncludeDirectories></Project>");
  // The spaces around the reference must not turn it into a folder name.
  put(project_files() / "UECommon.props", "<NMakeIncludeSearchPath> $(NMakeIncludeSearchPath) </NMakeIncludeSearchPath>");
  EXPECT_EQ(ensure_in_game(), EDITOR_PROJECT_CONFIG_FAILED);
  EXPECT_FALSE(fs::exists(clangd_file()));
}

TEST_F(ProjectConfigPluginTest, WritesTheBlockThenKeepsItUntilForcedOrTheProjectChanges) {
  write_project();
  put(clangd_file(), kUserSettings);
  ASSERT_EQ(ensure_in_game(), EDITOR_PROJECT_CONFIG_WRITTEN);
  const std::string written = get(clangd_file());
  const std::int64_t project_time = editor::mtime_unix_ns(vcxproj()).value();
  // rfind with position 0 can match only at the start, so this checks that the user's settings
  // come first, then one blank line, then the block.
  EXPECT_EQ(written.rfind(std::string(kUserSettings) + "\n" + std::string(ue::kBlockBegin), 0), 0u) << written;
  EXPECT_EQ(ue::extract_stamp(written), static_cast<std::uint64_t>(project_time)) << written;
  const std::string game_folder = game().string();
  // Each item spans neighbouring lines, so order is checked too. "..\..\Source\Bob's Lib" becomes
  // an absolute path with forward slashes, and its quote is doubled as single-quoted YAML
  // requires. Ending with the end marker shows that no include follows.
  for (const std::string& item : std::vector<std::string>{
           "    - '/std:c++20'\n    - '/permissive-'\n    - '/Zc:__cplusplus'\n",
        "    - '/FI" + game_folder + "/Intermediate/Build/Win64/UnrealEditor/Development/GameCore/"
                                    "Definitions.GameCore.h'\n",
        "    - '/I" + game_folder + "/Source/Game/Public'\n    - '/I" + game_folder +
            "/Source/Bob''s Lib'\n    - '/IC:/UE/Engine/Source/Runtime/Core/Public'\n    - '/I" + game_folder +
            "/Source/Game/Private'\n# END kiv-ue\n"}) {
    EXPECT_NE(written.find(item), std::string::npos) << item << "\nin\n" << written;
  }

  // Equal bytes could also come from a rewrite. The unchanged inode and time show that the file
  // was left alone.
  const FileIdentity before = identity_of(clangd_file());
  EXPECT_EQ(ensure_in_game(0), EDITOR_PROJECT_CONFIG_UP_TO_DATE);
  EXPECT_EQ(get(clangd_file()), written);
  EXPECT_EQ(identity_of(clangd_file()), before);

  // Forcing writes even though the stamp matches, and the block replaces itself instead of being
  // added a second time.
  EXPECT_EQ(ensure_in_game(1), EDITOR_PROJECT_CONFIG_WRITTEN);
  EXPECT_EQ(get(clangd_file()), written);

  // Five seconds in nanoseconds, a step large enough to survive file systems that store coarser
  // times.
  const std::int64_t later = project_time + 5'000'000'000;
  fs::last_write_time(vcxproj(), editor::from_unix_ns(later));
  EXPECT_EQ(ensure_in_game(0), EDITOR_PROJECT_CONFIG_WRITTEN);
  // The expected text is the old one with only the stamp's digits exchanged, so any other
  // difference fails the comparison.
  std::string restamped = written;
  const std::string old_stamp = std::to_string(project_time);
  restamped.replace(restamped.find(old_stamp), old_stamp.size(), std::to_string(later));
  EXPECT_EQ(get(clangd_file()), restamped);
}

// In the second case the module's header comes first in the text, so the name searched for decides
// and not the position. In the third the header is present, but no module name leads to it.
TEST_F(ProjectConfigPluginTest, LooksForTheForcedIncludeUnderTheProjectNameThenTheModuleName) {
  const std::string defines_game = "<F>$(SolutionDir)Defs\\Definitions.Game.h</F>";
  const std::string defines_core = "<F>$(SolutionDir)Defs\\Definitions.GameCore.h</F>";
  const std::string includes = "<IncludePath>C:\\A</IncludePath>";
  const struct {
    const char* what;
    std::string uproject;
    std::string vcxproj;
    std::string forced_header;  // empty: no /FI item
  } cases[] = {
      {"module header on the second reading", kUproject, includes + defines_core, "Definitions.GameCore.h"},
      {"the project's own header wins", kUproject, includes + defines_core + defines_game, "Definitions.Game.h"},
      {"without a Modules list there is no second reading", kUprojectWithoutModules, includes + defines_core, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_project(c.uproject, c.vcxproj);
    // Forced because the .clangd of the previous case is still there, and the cases should not
    // depend on file times.
    ASSERT_EQ(ensure_in_game(1), EDITOR_PROJECT_CONFIG_WRITTEN);
    const std::string written = get(clangd_file());
    const std::size_t forced = written.find("- '/FI");
    if (c.forced_header.empty()) {
      EXPECT_EQ(forced, std::string::npos) << written;
    } else {
      EXPECT_NE(written.find("- '/FI" + game().string() + "/Defs/" + c.forced_header + "'\n"), std::string::npos)
          << written;
    }
  }
}

TEST_F(ProjectConfigPluginTest, AClangdThatIsNoReadableFileFailsAtOnceAndStaysAsItWas) {
  write_project();
  // First a folder in the place of .clangd. It has to survive empty, so nothing may be written
  // into it or put in its place.
  fs::create_directory(clangd_file());
  EXPECT_EQ(ensure_in_game(1), EDITOR_PROJECT_CONFIG_FAILED);
  EXPECT_TRUE(fs::is_directory(clangd_file()));
  EXPECT_TRUE(fs::is_empty(clangd_file()));
  // Frees the name, since mkfifo fails when the path already exists.
  fs::remove(clangd_file());

  // A reader that opened the FIFO would wait here for a writer forever.
  ASSERT_EQ(::mkfifo(clangd_file().c_str(), 0600), 0);
  EXPECT_EQ(ensure_in_game(1), EDITOR_PROJECT_CONFIG_FAILED);
  // symlink_status looks at the entry itself, so a link put in place of the FIFO would not pass.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(clangd_file())));
}

TEST_F(ProjectConfigPluginTest, AnUnreadableClangdFailsAndKeepsTheUsersSettings) {
  write_project();
  put(clangd_file(), kUserSettings);
  fs::permissions(clangd_file(), fs::perms::none);
  // Root reads a file of mode 000, so the call runs in a child that gives up
  // root for "nobody". The project folder is open to all, so a plug-in that
  // took the unreadable file for an empty one could replace it.
  constexpr uid_t kNobody = 65534;
  const bool drop_root = ::geteuid() == 0;
  if (drop_root) {
    // Goes from Game up to and including the test's own folder, which mkdtemp made accessible to
    // its owner only. It stops before the shared temporary folder.
    for (fs::path folder = game(); folder != dir_.parent_path(); folder = folder.parent_path()) {
      fs::permissions(folder, fs::perms::all, fs::perm_options::add);
    }
  }
  // The plug-in is already loaded when the process forks, so the child needs no access to the .so
  // after changing user.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group has to change first, because after setuid the process no longer has the right to
    // change it. Status 100 reports a failed switch, which skips the test below.
    if (drop_root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
    ::_exit(ensure_in_game(1));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "could not switch from root to user " << kNobody;
  EXPECT_EQ(WEXITSTATUS(status), EDITOR_PROJECT_CONFIG_FAILED);
  // Makes the file readable again so that its content can be compared, even when the tests do not
  // run as root.
  fs::permissions(clangd_file(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(get(clangd_file()), kUserSettings);
}

TEST_F(ProjectConfigPluginTest, AFailedWriteKeepsTheOldClangd) {
  write_project();
  put(clangd_file(), kUserSettings);
  // Smaller than the block, so the real write of the new text runs out.
  constexpr rlim_t kFileSizeLimit = 128;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default, passing the limit ends the process with this signal and there would be no return
    // code to check. With it ignored, the write fails with an error that the plug-in has to
    // handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit is set in the child so it does not hamper the test process. The user's settings
    // take 36 bytes and would fit under 128, so only the new, longer text fails.
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(ensure_in_game(1));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EDITOR_PROJECT_CONFIG_FAILED);
  EXPECT_EQ(get(clangd_file()), kUserSettings);
  // A failed write must not leave a temporary file behind in the project folder either.
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(game())) {
    if (entry.path().filename().string().ends_with(".tmp")) left.push_back(entry.path());
  }
  // left.front() is evaluated only when the check fails, that is, when the list has an entry.
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(ProjectConfigPluginTest, ALinkedClangdIsRewrittenAtItsTarget) {
  write_project();
  const fs::path shared = dir_ / "shared" / "clangd.yaml";
  put(shared, kUserSettings);
  // A relative target counts from the link's own folder, so from Game it leads to the "shared"
  // folder beside it.
  fs::create_symlink("../shared/clangd.yaml", clangd_file());
  ASSERT_EQ(ensure_in_game(), EDITOR_PROJECT_CONFIG_WRITTEN);
  EXPECT_TRUE(fs::is_symlink(clangd_file()));
  EXPECT_EQ(fs::read_symlink(clangd_file()), "../shared/clangd.yaml");
  const std::string written = get(shared);
  EXPECT_EQ(written.rfind(std::string(kUserSettings) + "\n" + std::string(ue::kBlockBegin), 0), 0u) << written;
  // The second call has to read the stamp through the link, or it would write again.
  EXPECT_EQ(ensure_in_game(), EDITOR_PROJECT_CONFIG_UP_TO_DATE);
}

// clangd itself is the judge of the generated block: the file compiles only
// with the forced include, the quoted folder and the C++20 standard applied.
// The two spellings the block must avoid serve as controls.
TEST_F(ProjectConfigPluginTest, ClangdCompilesTheProjectWithTheGeneratedBlock) {
  if (!fs::exists(kClangd)) GTEST_SKIP() << "clangd is not installed at " << kClangd;
  write_project();
  ASSERT_EQ(ensure_in_game(), EDITOR_PROJECT_CONFIG_WRITTEN);
  const std::string generated = get(clangd_file());
  // An empty home folder, so clangd finds no user settings there that could change the verdict.
  const fs::path home = dir_ / "home";
  fs::create_directories(home);
  // Relative to Game, which is also the folder clangd is started in, so this names
  // Source/Game/Private/x.cpp.
  const std::string check = "--check=" + fs::relative(source_file(), game()).string();

  const ProgramRun accepted = run({kClangd, check}, game(), home);
  EXPECT_EQ(accepted.exit_code, 0) << accepted.output;
  EXPECT_NE(accepted.output.find("All checks completed, 0 errors"), std::string::npos) << accepted.output;

  // Changes one spelling in a copy of the generated text. The guard is needed because replace
  // throws when the position is npos.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = generated;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const struct {
    const char* what;
    std::string text;
  } controls[] = {
      {"the -std= spelling", replaced("'/std:c++20'", "'-std=c++20'")},
      {"an unescaped quote", replaced("Bob''s Lib", "Bob's Lib")},
  };
  // Each control overwrites the whole file, so one change is tried at a time. If clangd accepted
  // these, its approval above would prove nothing about the spelling.
  for (const auto& control : controls) {
    put(clangd_file(), control.text);
    const ProgramRun rejected = run({kClangd, check}, game(), home);
    EXPECT_NE(rejected.exit_code, 0) << control.what << "\n" << rejected.output;
  }
}

}  // namespace
