/*
 * Checks that C and C++ see the plug-in interface with the same memory layout. One function
 * compiled as C reports the record sizes and another hands over a record filled in by C; the tests
 * compare the sizes, then read the record through fixed byte offsets and through its named fields.
 * The offsets pin the binary layout, so moving one of those fields fails here even when both
 * languages still agree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/PluginAPI.h"

extern "C" const EditorPluginInfo* plugin_api_record_from_c(void);
extern "C" size_t plugin_api_sizes_from_c(size_t* out, size_t capacity);

namespace {

TEST(PluginApiLayout, CAndCppAgreeOnEveryRecordSize) {
  const std::vector<size_t> cpp_sizes = {
      sizeof(EditorPluginInfo),   sizeof(EditorHostApi),       sizeof(EditorBuffer),
      sizeof(EditorTokenSpan),    sizeof(EditorByteRange),     sizeof(EditorStructureNode),
      sizeof(EditorRichImage),    sizeof(EditorRichChapter),   sizeof(EditorRichResult),
      sizeof(EditorRichChapterW), sizeof(EditorRichDocument),  sizeof(EditorImageRequest),
      sizeof(EditorImageResult),  sizeof(EditorLspConfig),     sizeof(EditorDiagnostic),
      sizeof(EditorProjectConfigRequest), sizeof(EditorVcsPeekHunk), sizeof(EditorSideBySideDiff),
  };
  std::vector<size_t> c_sizes(cpp_sizes.size());
  // The C side returns its full count whatever the capacity, so a list that grew on one side stops
  // here before the values are compared by position.
  ASSERT_EQ(plugin_api_sizes_from_c(c_sizes.data(), c_sizes.size()), cpp_sizes.size());
  EXPECT_EQ(c_sizes, cpp_sizes);
  EXPECT_EQ(sizeof(EditorPluginInfo), 448u);
}

TEST(PluginApiLayout, RecordBuiltInCReadsBackInCpp) {
  const EditorPluginInfo* record = plugin_api_record_from_c();
  ASSERT_NE(record, nullptr);
  const auto* bytes = reinterpret_cast<const unsigned char*>(record);

  std::uint32_t version = 0;
  std::memcpy(&version, bytes + 0x000, sizeof version);
  EXPECT_EQ(version, 19u);
  std::uint32_t features = 0;
  std::memcpy(&features, bytes + 0x128, sizeof features);
  EXPECT_EQ(features, 0x80000000u);
  std::uint32_t styles = 0;
  // The quote and code styles together give 0x3.
  std::memcpy(&styles, bytes + 0x170, sizeof styles);
  EXPECT_EQ(styles, 0x3u);
  const char* theme = nullptr;
  std::memcpy(&theme, bytes + 0x1A8, sizeof theme);
  EXPECT_STREQ(theme, "{}");

  EXPECT_STREQ(record->id, "test.c.record");
  EXPECT_EQ(record->capabilities, EDITOR_CAP_RICH_READER | EDITOR_CAP_RECOVERY);
  EXPECT_EQ(record->recovery_diff, nullptr);
  ASSERT_NE(record->recovery_apply, nullptr);
  size_t failed = 0;
  EXPECT_EQ(record->recovery_apply(nullptr, 0, nullptr, 0, nullptr, &failed), EDITOR_ERR_CONFLICT);
  EXPECT_EQ(failed, 3u);
}

}  // namespace
