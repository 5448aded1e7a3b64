// Chooses the writer of a save from the target's extension and the kind of
// source, asking the plug-in manager for a format writer or a rich writer
// that claims the extension (the first enabled one in load order).
//
//   WriterRegistry registry(manager);
//   std::unique_ptr<IDocumentWriter> writer = registry.find("epub", SourceKind::QDoc);
#pragma once

#include <memory>
#include <string_view>

#include "app/plugins/DocumentWriter.h"

namespace editor {
class PluginManager;
}

namespace kiv_app {

class WriterRegistry {
 public:
  // `plugins` must outlive the registry and every writer it makes.
  explicit WriterRegistry(const editor::PluginManager& plugins) : plugins_(plugins) {}

  // Always a writer, owned by the caller. QDoc: the rich writer's plug-in,
  // else the document's plain text. Plain: the format writer's plug-in, else
  // the rich writer's, else the text itself. `extension` has no dot.
  std::unique_ptr<IDocumentWriter> find(std::string_view extension, SourceKind kind) const;

 private:
  const editor::PluginManager& plugins_;
};

}  // namespace kiv_app
