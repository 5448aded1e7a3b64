// The SDK's template plug-in, configured and built in a temporary folder
// with only the SDK on CMAKE_PREFIX_PATH, as a third party builds it, then
// loaded by the plug-in manager: listed, reading its files, exporting one
// symbol; and an edited copy that claims a future interface version is
// refused while the host goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginRead.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

const fs::path kSdk = fs::path(KIV_SOURCE_DIR) / "sdk";
constexpr char kLibrary[] = "rot13_example.so";

struct CommandResult {
  int status;
  std::string output;  // standard output and error
};

// Runs a shell command line (its arguments quoted by the caller).
CommandResult run(const std::string& command) {
  CommandResult result{-1, {}};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> chunk;
  for (size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) result.output.append(chunk.data(), n);
  result.status = ::pclose(pipe);
  return result;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TemplatePluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = fs::temp_directory_path() / ("kiv-sdk-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Configures and builds the plug-in in `source` against the SDK at `sdk`
  // in a folder of its own; the built library, or empty with the reason
  // added to the test's failures.
  fs::path build(const fs::path& source, const fs::path& sdk) {
    const fs::path folder = dir_ / ("build-" + source.filename().string());
    const CommandResult configure = run(std::string(KIV_CMAKE) + " -S " + quoted(source) + " -B " + quoted(folder) +
                              " -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=" + quoted(sdk));
    if (configure.status != 0) {
      ADD_FAILURE() << "configuring " << source << " failed:\n" << configure.output;
      return {};
    }
    const CommandResult compile = run(std::string(KIV_CMAKE) + " --build " + quoted(folder));
    if (compile.status != 0) {
      ADD_FAILURE() << "building " << source << " failed:\n" << compile.output;
      return {};
    }
    return folder / kLibrary;
  }

  // The SDK as `cmake --install` lays it out under a fresh prefix.
  fs::path installed_sdk() {
    const fs::path prefix = dir_ / "prefix";
    const CommandResult install = run(std::string(KIV_CMAKE) + " --install " + quoted(KIV_BINARY_DIR) +
                            " --component sdk --prefix " + quoted(prefix));
    EXPECT_EQ(install.status, 0) << install.output;
    return prefix / "share" / "kiv" / "sdk";
  }

  fs::path dir_;
};

// Loads the built library and reads a ".rot13" file through the host.
void expect_working_plugin(const fs::path& library, const fs::path& folder) {
  PluginManager manager;
  const LoadedPlugin* loaded = manager.load_one(library);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(manager.plugins().size(), 1u);
  EXPECT_STREQ(manager.plugins()[0].info->name, "ROT13 example");
  EXPECT_STREQ(manager.plugins()[0].info->version, "1.0.0");

  const LoadedPlugin* reader = manager.find_format_reader("ROT13");
  ASSERT_EQ(reader, loaded);
  EXPECT_EQ(manager.find_format_writer("rot13"), loaded);
  const fs::path file = folder / "note.rot13";
  std::ofstream(file, std::ios::binary) << "Uryyb, Xvi! \xc3\xa9 123\n";
  const auto outcome = read_via_plugin(*reader, file, std::nullopt);
  const auto* text = std::get_if<PluginReadResult>(&outcome);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "Hello, Kiv! \xc3\xa9 123\n");

  const CommandResult symbols = run("nm -D --defined-only " + quoted(library));
  ASSERT_EQ(symbols.status, 0) << symbols.output;
  std::istringstream lines(symbols.output);
  std::string address, kind, name, names;
  while (lines >> address >> kind >> name) names += name + " ";
  EXPECT_EQ(names, "editor_plugin_register ");
}

TEST_F(TemplatePluginTest, BuildsAgainstTheSdkInTheSourceTreeAndWorksInTheHost) {
  const fs::path library = build(kSdk / "template", kSdk);
  ASSERT_FALSE(library.empty());
  expect_working_plugin(library, dir_);
}

TEST_F(TemplatePluginTest, BuildsAgainstTheInstalledSdkAndWorksInTheHost) {
  const fs::path sdk = installed_sdk();
  ASSERT_TRUE(fs::exists(sdk / "include" / "kiv" / "PluginAPI.h"));
  ASSERT_TRUE(fs::exists(sdk / "README.md"));
  const fs::path library = build(sdk / "template", sdk);
  ASSERT_FALSE(library.empty());
  expect_working_plugin(library, dir_);
}

TEST_F(TemplatePluginTest, FutureInterfaceVersionIsRefusedAndTheHostGoesOn) {
  const fs::path copy = dir_ / "future";
  fs::copy(kSdk / "template", copy, fs::copy_options::recursive);
  const fs::path source = copy / "Rot13Plugin.cpp";
  std::string code = read_file(source);
  const std::string version_line = "info.api_version = EDITOR_PLUGIN_API_VERSION;";
  const size_t at = code.find(version_line);
  ASSERT_NE(at, std::string::npos);
  code.replace(at, version_line.size(), "info.api_version = EDITOR_PLUGIN_API_VERSION + 1;");
  std::ofstream(source, std::ios::binary | std::ios::trunc) << code;

  const fs::path future = build(copy, kSdk);
  ASSERT_FALSE(future.empty());
  PluginManager manager;
  testing::internal::CaptureStderr();
  const LoadedPlugin* refused = manager.load_one(future);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(refused, nullptr);
  EXPECT_TRUE(manager.plugins().empty());
  EXPECT_EQ(log, "[ERROR][com.example.format.rot13] Plugin API version mismatch \u2014 refusing to load.\n");

  // The same host still loads the template as it is.
  const fs::path library = build(kSdk / "template", kSdk);
  ASSERT_FALSE(library.empty());
  EXPECT_NE(manager.load_one(library), nullptr);
}

}  // namespace
}  // namespace editor
