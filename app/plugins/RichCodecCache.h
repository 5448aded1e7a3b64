// The rich codecs of the run: one PluginRichCodec per lower-case extension,
// built from the rich reader found the first time that extension is asked
// for and kept until the process ends, so that every rich-text tab of a
// format shares one codec (the tabs hold it without owning it).
//
//   if (PluginRichCodec* codec = rich_plugin_codec_for(plugins, "epub"))
//     tab = new RichEditorWidget(codec, plugins, window);
//
// Later lookups return the kept codec even when another plug-in would now be
// found. The manager's plug-in list must not grow once a codec is kept (the
// codec points into it), as the one manager of the program only loads at
// start. GUI thread only.
#pragma once

#include <string_view>

namespace editor {
class PluginManager;
}

namespace kiv_app {

class PluginRichCodec;

// Null when no rich reader claims `extension` (lower case, no dot) and none
// was kept for it; nothing is kept then.
PluginRichCodec* rich_plugin_codec_for(const editor::PluginManager& plugins, std::string_view extension);

}  // namespace kiv_app
