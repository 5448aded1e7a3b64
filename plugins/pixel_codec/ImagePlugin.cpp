// The pixel_codec plug-in: its record makes the host open pictures in the
// image viewer tab and decode them through image_read.
#include "ImageRead.h"
#include "editor/PluginAPI.h"

namespace {

constexpr const char* kImageExtensions[] = {"png", "jpg", "jpeg", "webp", "bmp", "gif",
                                            "svg", "ico", "tif",  "tiff", nullptr};

// Every field not set here stays null.
constexpr EditorPluginInfo make_info() {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = "com.editor.format.image";
  info.name = "Images";
  info.version = "1.0.0";
  info.description = "Decodes raster and SVG images for the image viewer tab";
  info.capabilities = EDITOR_CAP_IMAGE_READER;
  info.image_extensions = kImageExtensions;
  info.image_read = image_read;
  return info;
}

constexpr EditorPluginInfo kInfo = make_info();

}  // namespace

EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &kInfo; }
