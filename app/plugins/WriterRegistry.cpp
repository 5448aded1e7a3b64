/*
 * Picks a writer by trying plug-ins in order of preference and ending in a plain-text writer, so a
 * save is never left without one.
 */
#include "app/plugins/WriterRegistry.h"

#include <string>

#include "app/plugins/DocumentWriters.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

std::unique_ptr<IDocumentWriter> WriterRegistry::find(std::string_view extension, SourceKind kind) const {
  if (kind == SourceKind::QDoc) {
    if (const editor::LoadedPlugin* rich = plugins_.find_rich_writer(extension))
      return std::make_unique<RichPluginWriter>(*rich, std::string(extension));
    // Format writers are not asked here: a QDoc whose extension only a format plug-in claims is
    // saved as plain text.
    return std::make_unique<PlainTextFromQDocWriter>();
  }
  if (const editor::LoadedPlugin* format = plugins_.find_format_writer(extension))
    return std::make_unique<PluginTextWriter>(*format);
  if (const editor::LoadedPlugin* rich = plugins_.find_rich_writer(extension))
    return std::make_unique<PlainToRichWriter>(*rich, std::string(extension));
  return std::make_unique<PlainTextWriter>();
}

}  // namespace kiv_app
