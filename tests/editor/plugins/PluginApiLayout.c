/* Compiles the plug-in interface as C (its static assertions run here too)
 * and hands the C view of the records to the C++ test, which compares it with
 * its own. */
#include <stddef.h>

#include "editor/PluginAPI.h"

static int c_rich_apply(const uint8_t* base, size_t base_length, const uint8_t* patch, size_t patch_length,
                        EditorRichResult* out, size_t* failed) {
  (void)base;
  (void)base_length;
  (void)patch;
  (void)patch_length;
  (void)out;
  if (failed) *failed = 3;
  return EDITOR_ERR_CONFLICT;
}

static const char* const kCExtensions[] = {"cdoc", NULL};

static const EditorPluginInfo kCRecord = {
    .api_version = EDITOR_PLUGIN_API_VERSION,
    .id = "test.c.record",
    .capabilities = EDITOR_CAP_RICH_READER | EDITOR_CAP_RECOVERY,
    .rich_extensions = kCExtensions,
    .rich_features = 0x80000000u,
    .rich_paragraph_styles = EDITOR_RICH_STYLE_QUOTE | EDITOR_RICH_STYLE_CODE,
    .theme_json = "{}",
    .recovery_apply = c_rich_apply,
};

const EditorPluginInfo* plugin_api_record_from_c(void) { return &kCRecord; }

/* The record sizes as C lays them out, in the order the C++ test lists them. */
size_t plugin_api_sizes_from_c(size_t* out, size_t capacity) {
  const size_t sizes[] = {
      sizeof(EditorPluginInfo),   sizeof(EditorHostApi),       sizeof(EditorBuffer),
      sizeof(EditorTokenSpan),    sizeof(EditorByteRange),     sizeof(EditorStructureNode),
      sizeof(EditorRichImage),    sizeof(EditorRichChapter),   sizeof(EditorRichResult),
      sizeof(EditorRichChapterW), sizeof(EditorRichDocument),  sizeof(EditorImageRequest),
      sizeof(EditorImageResult),  sizeof(EditorLspConfig),     sizeof(EditorDiagnostic),
      sizeof(EditorProjectConfigRequest), sizeof(EditorVcsPeekHunk), sizeof(EditorSideBySideDiff),
  };
  const size_t count = sizeof sizes / sizeof sizes[0];
  for (size_t i = 0; i < count && i < capacity; ++i) out[i] = sizes[i];
  return count;
}
