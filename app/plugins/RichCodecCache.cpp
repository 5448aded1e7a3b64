/*
 * Looks up a codec in a map that lives as long as the process, and builds and stores one on a miss
 * that finds a reader.
 */
#include "app/plugins/RichCodecCache.h"

#include <QString>

#include <map>
#include <memory>
#include <string>

#include "app/plugins/PluginRichCodec.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

PluginRichCodec* rich_plugin_codec_for(const editor::PluginManager& plugins, std::string_view extension) {
  static std::map<std::string, std::unique_ptr<PluginRichCodec>, std::less<>> codecs;
  if (const auto kept = codecs.find(extension); kept != codecs.end()) return kept->second.get();
  const editor::LoadedPlugin* reader = plugins.find_rich_reader(extension);
  if (reader == nullptr) return nullptr;
  auto codec = std::make_unique<PluginRichCodec>(
      reader, QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size())));
  // A map never moves its nodes and the codec has its own heap block, so later insertions leave
  // returned pointers valid.
  return codecs.emplace(std::string(extension), std::move(codec)).first->second.get();
}

}  // namespace kiv_app
