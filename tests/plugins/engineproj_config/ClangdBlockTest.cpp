#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/engineproj_config/ClangdBlock.h"

namespace ue {
namespace {

std::string block_with(const std::string& body) {
  return std::string(kBlockBegin) + " (generated; stamp=7)\n" + body + "\n" + std::string(kBlockEnd) + "\n";
}

TEST(ClangdBlock, RendersTheBlockByteForByte) {
  CompileModel model;
  model.flags = {"/std:c++20", "/permissive-"};
  model.forced_include = "/work/Bob's Game\\Intermediate\\Definitions.Game.h";
  model.includes = {"C:\\UE\\Engine\\Source", "\\work\\it's", "bad\nline", "tab\there", "del\x7F", "C:\\Last"};
  model.ok = true;
  EXPECT_EQ(render_block(model, 1718000000123456789u),
            "# BEGIN kiv-ue (generated; stamp=1718000000123456789) \xE2\x80\x94 do not edit\n"
            "---\n"
            "CompileFlags:\n"
            "  Compiler: clang-cl\n"
            "  Add:\n"
            "    - '-ferror-limit=0'\n"
            "    - '/std:c++20'\n"
            "    - '/permissive-'\n"
            "    - '/FI/work/Bob''s Game/Intermediate/Definitions.Game.h'\n"
            "    - '/IC:/UE/Engine/Source'\n"
            "    - '/I/work/it''s'\n"
            "    - '/IC:/Last'\n"
            "# END kiv-ue\n");
}

TEST(ClangdBlock, WithoutFlagsOrForcedIncludeTheIncludesFollowTheErrorLimit) {
  CompileModel model;
  model.includes = {"C:\\A"};
  model.ok = true;
  EXPECT_EQ(render_block(model, 0),
            "# BEGIN kiv-ue (generated; stamp=0) \xE2\x80\x94 do not edit\n---\nCompileFlags:\n"
            "  Compiler: clang-cl\n  Add:\n    - '-ferror-limit=0'\n    - '/IC:/A'\n# END kiv-ue\n");
}

TEST(ClangdBlock, MergesIntoTheFileAndKeepsEverythingElse) {
  const std::string block = block_with("new");
  const std::string stale = block_with("a much longer stale body\nover two lines");
  const struct {
    const char* what;
    std::string existing;
    std::string merged;
  } cases[] = {
      {"an empty file gets the block alone", "", block},
      {"settings ending in LF get one more", "Index:\n  Background: Skip\n",
       "Index:\n  Background: Skip\n\n" + block},
      {"settings whose last line lacks LF get two", "Index:\n  Background: Skip",
       "Index:\n  Background: Skip\n\n" + block},
      {"a stale block of another length between settings is replaced whole", "before: 1\n" + stale + "after: 2\n",
       "before: 1\n" + block + "after: 2\n"},
      {"a begin marker without an end marker runs to the end", "before: 1\n# BEGIN kiv-ue broken\nafter: 2\n",
       "before: 1\n" + block},
      {"the end marker as the very last bytes", "before: 1\n# BEGIN kiv-ue old\n# END kiv-ue",
       "before: 1\n" + block},
      {"only an LF right after the end marker belongs to the block", "# BEGIN kiv-ue old\n# END kiv-ue\r\nx",
       block + "\r\nx"},
      {"an end marker before the begin marker is not the block's",
       "# END kiv-ue\n# BEGIN kiv-ue old\n# END kiv-ue\ntail\n", "# END kiv-ue\n" + block + "tail\n"},
      {"only the first block is replaced", "# BEGIN kiv-ue a\n# END kiv-ue\n# BEGIN kiv-ue b\n# END kiv-ue\n",
       block + "# BEGIN kiv-ue b\n# END kiv-ue\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(merge_block(c.existing, block), c.merged) << c.what;
  }
}

// Empty when PyYAML reads every document of `text`, else what it says.
std::string yaml_complaint(const std::string& text) {
  const std::string path = ::testing::TempDir() + "clangd-block.yaml";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  const std::string command =
      "python3 -c 'import sys, yaml; list(yaml.safe_load_all(open(sys.argv[1], \"rb\")))' '" + path + "' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "python3 did not start";
  char chunk[512];
  while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
  const int status = ::pclose(pipe);
  return status == 0 ? std::string() : output + "in:\n" + text;
}

// Include folders no project would name, but a file can: merging the block
// twice gives what merging once gives, and the file stays YAML.
TEST(ClangdBlock, AnyIncludeFolderMergesOnceAndStaysYaml) {
  const struct {
    const char* what;
    std::string include;
    std::string item;  // as the block writes it
  } cases[] = {
      {"the end marker inside", "C:\\x# END kiv-ue", "    - '/IC:/x# END kiv-ue'\n"},
      {"the begin marker inside", "C:\\x# BEGIN kiv-ue", "    - '/IC:/x# BEGIN kiv-ue'\n"},
      {"Latin-1 bytes", "C:\\J\xfcrgen\\Src", "    - '/IC:/J\xef\xbf\xbdrgen/Src'\n"},
      {"a quote and a hash", "C:\\it's #1", "    - '/IC:/it''s #1'\n"},
  };
  const std::string settings = "Diagnostics:\n  UnusedIncludes: None\n";
  for (const auto& c : cases) {
    CompileModel model;
    model.includes = {c.include};
    model.ok = true;
    const std::string block = render_block(model, 3);
    EXPECT_NE(block.find(c.item), std::string::npos) << c.what << "\n" << block;
    for (const std::string& existing : {std::string(), settings, settings + "# END kiv-ue tail\n"}) {
      const std::string once = merge_block(existing, block);
      EXPECT_EQ(merge_block(once, block), once) << c.what;
      EXPECT_EQ(yaml_complaint(once), "") << c.what;
    }
  }
}

TEST(ClangdBlock, ReadsTheStampAfterTheBeginMarkerOnly) {
  const struct {
    std::string text;
    std::uint64_t stamp;
  } cases[] = {
      {"", 0},
      {"stamp=42\n", 0},
      {"stamp=42\n# BEGIN kiv-ue (generated; stamp=7) \xE2\x80\x94 do not edit\n", 7},
      {"# BEGIN kiv-ue\nx: 1\n# stamp=99\n", 99},
      {"# BEGIN kiv-ue stamp=", 0},
      {"# BEGIN kiv-ue stamp=x1", 0},
      {"# BEGIN kiv-ue stamp=0012)", 12},
      {"# BEGIN kiv-ue stamp=18446744073709551615", UINT64_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extract_stamp(c.text), c.stamp) << c.text;
  }
}

TEST(ClangdBlock, AFreshBlockCarriesItsStampAndReplacesItself) {
  CompileModel model;
  model.includes = {"C:\\A"};
  model.ok = true;
  const std::string settings = "Diagnostics:\n  UnusedIncludes: None\n";
  const std::string once = merge_block(settings, render_block(model, 5));
  EXPECT_EQ(extract_stamp(once), 5u);
  const std::string twice = merge_block(once, render_block(model, 6));
  EXPECT_EQ(twice, settings + "\n" + render_block(model, 6));
}

}  // namespace
}  // namespace ue
