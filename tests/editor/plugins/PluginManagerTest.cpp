/*
 * Drives the plug-in manager with small real shared libraries: loading and refusing them, finding
 * one by capability and extension, switching them on and off, reading a file through one, and
 * unloading. The evidence comes from two side channels, the lines captured from standard error and
 * an events file that the fixtures write as they are initialized, shut down or asked to free a
 * buffer. An environment variable tells them where that file is, so it is set before a library
 * loads, and events are cleared between steps that are counted separately.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginPaths.h"
#include "editor/plugins/PluginRead.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name) { return fs::path(KIV_TEST_PLUGIN_DIR) / (name + ".so"); }

// A temporary folder per test and the events file the fixture plug-ins write.
class PluginManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    // The process id keeps parallel test runs apart and the counter keeps tests in one run apart,
    // so leftover events are not read by the next test.
    dir_ = fs::temp_directory_path() /
           ("kiv-plugins-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
    setenv("KIV_TEST_PLUGIN_EVENTS", (dir_ / "events").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KIV_TEST_PLUGIN_EVENTS");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Returns the lines in the order written, and an empty list when no file exists, which is also
  // the state after clear_events().
  std::vector<std::string> events() const {
    std::ifstream in(dir_ / "events");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool saw(const std::string& event) const {
    const auto all = events();
    return std::find(all.begin(), all.end(), event) != all.end();
  }
  void clear_events() const { fs::remove(dir_ / "events"); }

  // Runs `body` and returns what it wrote to standard error.
  static std::string stderr_of(const std::function<void()>& body) {
    // GoogleTest allows one capture at a time, so body must not call stderr_of itself.
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
  }

  fs::path dir_;
};

TEST_F(PluginManagerTest, RefusalsAreLoggedAndLeaveTheManagerEmpty) {
  const fs::path broken = dir_ / "broken.so";
  std::ofstream(broken) << "not a shared object";
  const fs::path missing = dir_ / "missing.so";
  struct Case {
    fs::path library;
    std::string log_start;  // the logged line starts with this
  };
  const Case cases[] = {
      {broken, "[ERROR][PluginManager] Failed to open " + broken.string() + ": "},
      {missing, "[ERROR][PluginManager] Failed to open " + missing.string() + ": "},
      {fixture("no_entry"), "[ERROR][PluginManager] Missing editor_plugin_register in " + fixture("no_entry").string()},
      {fixture("null_record"),
       "[ERROR][PluginManager] editor_plugin_register returned null in " + fixture("null_record").string()},
      {fixture("version18"), "[ERROR][test.v18] Plugin API version mismatch — refusing to load."},
      {fixture("version20"), "[ERROR][test.v20] Plugin API version mismatch — refusing to load."},
      {fixture("init_fails"), "[ERROR][test.initfails] initialize() failed"},
  };
  for (const Case& c : cases) {
    // A fresh manager for each library keeps the emptiness check and the duplicate check free of
    // earlier cases.
    PluginManager manager;
    const LoadedPlugin* loaded = nullptr;
    const std::string log = stderr_of([&] { loaded = manager.load_one(c.library); });
    EXPECT_EQ(loaded, nullptr) << c.library;
    EXPECT_TRUE(manager.plugins().empty()) << c.library;
    // The refusal is the last line (a plug-in's initialize may log before it).
    ASSERT_FALSE(log.empty()) << c.library;
    // Searching from size - 2 steps over the final newline. For "a\nb\n" the length is 4, the
    // search starts at index 2 and finds the newline at 1, so the last line is "b\n". A log of one
    // line finds none and is used whole.
    const std::size_t previous_end = log.rfind('\n', log.size() - 2);
    const std::string last_line = previous_end == std::string::npos ? log : log.substr(previous_end + 1);
    // rfind with position 0 can match only at the start, which makes this a prefix test; the
    // system's own error text after the path is left unchecked.
    EXPECT_EQ(last_line.rfind(c.log_start, 0), 0u) << "expected a line starting " << c.log_start << "\ngot: " << log;
    EXPECT_EQ(last_line.back(), '\n') << log;
  }
  // The version is checked before initialize; a failed initialize never gets shutdown.
  EXPECT_FALSE(saw("initialize test.v18"));
  EXPECT_FALSE(saw("initialize test.v20"));
  EXPECT_TRUE(saw("initialize test.initfails"));
  EXPECT_FALSE(saw("shutdown test.initfails"));
}

TEST_F(PluginManagerTest, DuplicateIdIsSkippedAndTheFirstKept) {
  PluginManager manager;
  ASSERT_NE(manager.load_one(fixture("duplicate_first")), nullptr);
  const LoadedPlugin* second = nullptr;
  const std::string log = stderr_of([&] { second = manager.load_one(fixture("duplicate_second")); });
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(log.find("[WARN][test.dup] Plugin with this id is already loaded — skipping duplicate.\n"),
            std::string::npos)
      << log;
  ASSERT_EQ(manager.plugins().size(), 1u);
  EXPECT_STREQ(manager.plugins()[0].info->name, "first");
  EXPECT_EQ(manager.plugins()[0].path, fixture("duplicate_first").string());

  // Without an id there is no duplicate check.
  EXPECT_NE(manager.load_one(fixture("no_id")), nullptr);
  EXPECT_NE(manager.load_one(fixture("no_id")), nullptr);
  EXPECT_EQ(manager.plugins().size(), 3u);
}

TEST_F(PluginManagerTest, UnloadShutsDownInReverseLoadOrder) {
  {
    // The inner scope makes the destructor run before the last check below.
    PluginManager manager;
    const std::string log = stderr_of([&] {
      for (const char* name : {"one", "two", "three"}) ASSERT_NE(manager.load_one(fixture(name)), nullptr);
    });
    EXPECT_NE(log.find("[INFO][test.one] Loaded one.so\n"), std::string::npos) << log;
    EXPECT_EQ(events(), (std::vector<std::string>{"initialize test.one", "initialize test.two",
                                                  "initialize test.three"}));
    clear_events();
    manager.unload_all();
    EXPECT_TRUE(manager.plugins().empty());
    EXPECT_EQ(events(),
              (std::vector<std::string>{"shutdown test.three", "shutdown test.two", "shutdown test.one"}));
    clear_events();
    ASSERT_NE(manager.load_one(fixture("one")), nullptr);
    ASSERT_NE(manager.load_one(fixture("two")), nullptr);
    clear_events();
  }
  // The destructor unloads the same way.
  EXPECT_EQ(events(), (std::vector<std::string>{"shutdown test.two", "shutdown test.one"}));
}

TEST_F(PluginManagerTest, PluginLogLinesComeOutInTheHostForm) {
  PluginManager manager;
  const std::string log = stderr_of([&] { manager.load_one(fixture("reader")); });
  EXPECT_NE(log.find("[WARN][test.reader] initialized\n"), std::string::npos) << log;

  struct Case {
    EditorLogLevel level;
    const char* source;
    const char* text;
    std::string line;
  };
  // The last two rows cover the fallbacks: levels 7 and -1 print as INFO, a null source as ? and a
  // null text as nothing, with the space after the bracket kept.
  const Case cases[] = {
      {EDITOR_LOG_DEBUG, "a", "b", "[DEBUG][a] b\n"},
      {EDITOR_LOG_INFO, "a", "b", "[INFO][a] b\n"},
      {EDITOR_LOG_WARN, "a", "b", "[WARN][a] b\n"},
      {EDITOR_LOG_ERROR, "a", "b", "[ERROR][a] b\n"},
      {7, nullptr, "text", "[INFO][?] text\n"},
      {-1, "src", nullptr, "[INFO][src] \n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stderr_of([&] { manager.host_api()->log(c.level, c.source, c.text); }), c.line);
  }
}

TEST_F(PluginManagerTest, FindersByCapabilityExtensionAndEnabledState) {
  PluginManager manager;
  stderr_of([&] {
    // Load order matters: the image fixture without the read function comes before the one that
    // has it, so the PNG search has to pass over it.
    for (const char* name : {"reader", "no_id", "one", "image_without_read", "image_reader", "no_lifecycle"}) {
      ASSERT_NE(manager.load_one(fixture(name)), nullptr) << name;
    }
  });
  // Keeps no match apart from a match without an id, since the version control provider found
  // below is such a plug-in.
  const auto id_of = [](const LoadedPlugin* plugin) -> std::string {
    if (!plugin) return "(nothing)";
    return plugin->info->id ? plugin->info->id : "(no id)";
  };
  struct Case {
    const char* what;
    std::function<const LoadedPlugin*()> find;
    std::string id;
  };
  // Asking for TXT finds the reader that txt finds, while UPPER finds nothing: the case of the
  // request is ignored, but an entry listed in upper case is not matched. Rich reading and syntax
  // fall back to a plug-in for csv, though no rich reader is offered for png.
  const Case cases[] = {
      {"format reader txt", [&] { return manager.find_format_reader("txt"); }, "test.reader"},
      {"format reader TXT", [&] { return manager.find_format_reader("TXT"); }, "test.reader"},
      {"upper-case list entry", [&] { return manager.find_format_reader("UPPER"); }, "(nothing)"},
      {"format reader epub", [&] { return manager.find_format_reader("epub"); }, "(nothing)"},
      {"format writer txt", [&] { return manager.find_format_writer("txt"); }, "(nothing)"},
      {"rich reader EPUB", [&] { return manager.find_rich_reader("EPUB"); }, "test.reader"},
      {"rich reader falls back", [&] { return manager.find_rich_reader("csv"); }, "test.reader"},
      {"rich writer epub", [&] { return manager.find_rich_writer("epub"); }, "test.reader"},
      {"rich reader png", [&] { return manager.find_rich_reader("png"); }, "(nothing)"},
      {"image reader needs image_read", [&] { return manager.find_image_reader("PNG"); }, "test.image"},
      {"syntax by language", [&] { return manager.find_syntax_highlighter("TestLang"); }, "test.one"},
      {"syntax falls back", [&] { return manager.find_syntax_highlighter("csv"); }, "test.one"},
      {"vcs provider", [&] { return manager.find_vcs_provider(); }, "(no id)"},
      {"language server", [&] { return manager.find_lsp(); }, "test.nolifecycle"},
      {"project config", [&] { return manager.find_project_config(); }, "(nothing)"},
  };
  for (const Case& c : cases) EXPECT_EQ(id_of(c.find()), c.id) << c.what;

  EXPECT_TRUE(manager.is_enabled("never.loaded"));
  manager.set_enabled("test.reader", false);
  manager.set_enabled("test.image", false);
  manager.set_enabled("", false);  // a plug-in without id stays enabled
  EXPECT_FALSE(manager.is_enabled("test.reader"));
  EXPECT_EQ(id_of(manager.find_format_reader("txt")), "(nothing)");
  // Disabling removes the plug-in from rich searches as well as plain ones, while the count below
  // stays at six because nothing is unloaded.
  EXPECT_EQ(id_of(manager.find_rich_reader("epub")), "(nothing)");
  EXPECT_EQ(id_of(manager.find_image_reader("png")), "(nothing)");
  EXPECT_EQ(id_of(manager.find_vcs_provider()), "(no id)");
  EXPECT_EQ(manager.plugins().size(), 6u);

  manager.set_enabled("test.reader", true);
  EXPECT_EQ(id_of(manager.find_format_reader("txt")), "test.reader");

  // Disabled plug-ins stay loaded and are still shut down.
  manager.set_enabled("test.reader", false);
  manager.unload_all();
  EXPECT_TRUE(saw("shutdown test.reader"));
  EXPECT_TRUE(saw("shutdown test.image"));
  // The switch is kept by id, so it outlasts the unloading of the plug-in.
  EXPECT_FALSE(manager.is_enabled("test.reader"));
}

TEST_F(PluginManagerTest, ReadViaPluginStatusesAndRelease) {
  const fs::path text_file = dir_ / "in.txt";
  // Six Windows-1251 letters, a space and three ASCII letters, ten bytes in all. The expected
  // results have ABC for abc, which shows that the text went through the plug-in.
  std::ofstream(text_file, std::ios::binary) << "\xCF\xF0\xE8\xE2\xE5\xF2 abc";
  PluginManager manager;
  stderr_of([&] {
    for (const char* name : {"reader", "read_null_data", "read_fails", "read_empty", "one"}) {
      ASSERT_NE(manager.load_one(fixture(name)), nullptr) << name;
    }
  });
  // Plug-ins are listed in load order, so indexes 1 to 4 in the cases follow the names above; a
  // new fixture belongs at the end.
  const auto& plugins = manager.plugins();
  const LoadedPlugin& reader = plugins[0];

  struct Case {
    const char* what;
    const LoadedPlugin& plugin;
    fs::path path;
    std::optional<encoding::TextEncoding> forced;
    std::optional<std::string> text;        // set for success
    PluginReadError error;                  // otherwise
    int frees;                              // calls of the buffer's free
  };
  // The free counts carry the ownership rule: a buffer is released once after a plug-in's read,
  // even if the read fails or returns no data, and not at all when the file cannot be read or
  // decoded or the plug-in has no read function.
  const Case cases[] = {
      {"detected cp1251", reader, text_file, std::nullopt, "Привет ABC", {}, 1},
      {"forced cp866", reader, text_file, encoding::TextEncoding::Cp866, "╧ЁштхЄ ABC", {}, 1},
      {"forced utf-16 fails to decode", reader, text_file, encoding::TextEncoding::Utf16Le, std::nullopt,
       PluginReadError::DecodeFailed, 0},
      {"missing file", reader, dir_ / "missing.txt", std::nullopt, std::nullopt, PluginReadError::Unreadable, 0},
      {"a folder", reader, dir_, std::nullopt, std::nullopt, PluginReadError::Unreadable, 0},
      {"status 0 without data", plugins[1], text_file, std::nullopt, std::nullopt,
       PluginReadError::PluginFailed, 1},
      {"failing status", plugins[2], text_file, std::nullopt, std::nullopt, PluginReadError::PluginFailed, 1},
      {"empty output", plugins[3], text_file, std::nullopt, "", {}, 1},
      {"no read entry", plugins[4], text_file, std::nullopt, std::nullopt, PluginReadError::PluginFailed, 0},
  };
  for (const Case& c : cases) {
    // Without this, the free count would include the reads of earlier cases.
    clear_events();
    const auto outcome = read_via_plugin(c.plugin, c.path, c.forced);
    if (c.text) {
      const auto* result = std::get_if<PluginReadResult>(&outcome);
      // The get in the message runs only when the assertion fails, when the variant does hold an
      // error, so it cannot throw.
      ASSERT_NE(result, nullptr) << c.what << ": error " << static_cast<int>(std::get<PluginReadError>(outcome));
      EXPECT_EQ(result->text, *c.text) << c.what;
      // The encoding describes the file and not the plug-in's output, so the row with empty output
      // expects Windows-1251 too.
      EXPECT_EQ(result->encoding, c.forced.value_or(encoding::TextEncoding::Windows1251)) << c.what;
    } else {
      const auto* error = std::get_if<PluginReadError>(&outcome);
      ASSERT_NE(error, nullptr) << c.what << ": read " << std::get<PluginReadResult>(outcome).text;
      EXPECT_EQ(static_cast<int>(*error), static_cast<int>(c.error)) << c.what;
    }
    const auto all = events();
    const auto frees = std::count_if(all.begin(), all.end(), [](const std::string& e) { return e.rfind("free ", 0) == 0; });
    EXPECT_EQ(frees, c.frees) << c.what;
  }
}

TEST_F(PluginManagerTest, LoadDirectoryTakesOnlyTheExactSuffix) {
  const fs::path folder = dir_ / "plugins";
  // A folder whose name ends in .so must not be opened as a library.
  fs::create_directories(folder / "folder.so");
  fs::copy_file(fixture("one"), folder / "a.so");
  // The three names that must be ignored hold a loadable library, so accepting one would add
  // test.two to the ids.
  fs::copy_file(fixture("two"), folder / "b.SO");
  fs::copy_file(fixture("two"), folder / "c.so.bak");
  fs::copy_file(fixture("two"), folder / "d.dylib");
  fs::create_symlink(fixture("three"), folder / "linked.so");

  PluginManager manager;
  stderr_of([&] { manager.load_directory(folder); });
  // A set, because directory iteration has no fixed order.
  std::set<std::string> ids;
  for (const LoadedPlugin& plugin : manager.plugins()) ids.insert(plugin.info->id);
  EXPECT_EQ(ids, (std::set<std::string>{"test.one", "test.three"}));

  for (const fs::path& not_folder : {folder / "a.so", dir_ / "nowhere"}) {
    const std::string log = stderr_of([&] { manager.load_directory(not_folder); });
    EXPECT_EQ(log, "[WARN][PluginManager] Not a directory: " + not_folder.string() + "\n");
  }
  EXPECT_EQ(manager.plugins().size(), 2u);
}

TEST(PluginPaths, PluginFoldersSitBesideTheBinary) {
  const fs::path program = program_directory();
  ASSERT_FALSE(program.empty());
  // The fixture folder sits beside the test binary, which checks program_directory() against
  // something on disk before the other paths are compared with it.
  EXPECT_TRUE(fs::exists(program / "test_plugins")) << program;
  EXPECT_EQ(plugin_directory(), program / "plugins");
  EXPECT_EQ(web_plugin_directory(), program / "plugins" / "webplugins");
}

}  // namespace
}  // namespace editor
