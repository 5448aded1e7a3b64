/*
 * Checks how RichFiles decides that a file needs text extraction, how name_extension splits a
 * name, and when Progress passes on its count. Fake handlers record or count their calls, so the
 * tests see which answers were remembered as well as the answers themselves.
 */
#include "editor/search/RichFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/search/SearchProgress.h"

namespace editor {
namespace {

TEST(RichFiles, AsksOncePerExtensionWithCaseKept) {
  std::vector<std::string> asked;
  TextExtractor ex;
  ex.handles = [&](const std::filesystem::path& p) {
    asked.push_back(p.string());
    return p.extension() == ".epub";
  };
  ex.extract = [](const std::filesystem::path&, std::string_view, const std::function<bool()>&) {
    return std::optional<std::string>();
  };
  detail::RichFiles rich(&ex);
  EXPECT_FALSE(rich.is_rich_name("a.EPUB"));
  EXPECT_TRUE(rich.is_rich_name("b.epub"));
  EXPECT_TRUE(rich.is_rich_name("x.epub"));
  EXPECT_TRUE(rich.is_rich_path("/some/dir/y.epub"));
  // Four lookups cost two questions: x.epub and y.epub reuse the answer given for b.epub, while
  // .EPUB and .epub count as different extensions.
  EXPECT_EQ(asked, (std::vector<std::string>{"a.EPUB", "b.epub"}));

  // A name that is not UTF-8 is asked about by its full path, every time.
  const std::string bad = "/d/n\xFF.epub";
  EXPECT_TRUE(rich.is_rich_path(bad));
  EXPECT_TRUE(rich.is_rich_path(bad));
  EXPECT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked.back(), bad);
}

TEST(RichFiles, HalfSetExtractorIsAbsent) {
  int asked = 0;
  TextExtractor only_handles;
  // Would answer yes if it were called, so the false results below come from the missing extract
  // function alone.
  only_handles.handles = [&](const std::filesystem::path&) { return ++asked > 0; };
  detail::RichFiles rich(&only_handles);
  EXPECT_EQ(rich.extractor(), nullptr);
  EXPECT_FALSE(rich.is_rich_name("a.epub"));
  EXPECT_FALSE(detail::RichFiles(nullptr).is_rich_name("a.epub"));
  EXPECT_EQ(asked, 0);
}

// The last dot starts the extension unless it is the first character; the name ".." has none
// either.
TEST(RichFiles, ExtensionOfAName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.b.c", ".c"}, {".bashrc", ""}, {".", ""}, {"..", ""}, {"x.", "."}, {"noext", ""}, {"..x", ".x"}};
  for (const auto& [name, extension] : cases) EXPECT_EQ(detail::name_extension(name), extension) << name;
}

TEST(Progress, ReportsAtMostEvery100MsAndTheFinalCountOnRequest) {
  std::vector<std::uint64_t> reports;
  detail::Progress progress([&](std::uint64_t n) { reports.push_back(n); });
  // The emptiness check below holds only while these 1000 calls finish within 100 ms.
  for (int i = 0; i < 1000; ++i) progress.add();
  EXPECT_TRUE(reports.empty()) << "no report within the first 100 ms";
  progress.report_final();
  EXPECT_EQ(reports, (std::vector<std::uint64_t>{1000}));
}

}  // namespace
}  // namespace editor
