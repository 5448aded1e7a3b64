/*
 * Loads the preview plug-ins from one folder and wires them together. The renderer comes first
 * because both providers are given it; if it is absent the load ends there, while one missing
 * provider costs only its own preview. Each gap is reported on standard error with what the user
 * loses by it.
 */
#include "app/plugins/WebPreviewHost.h"

#include "plugins/webapi/IMarkdownPreviewProvider.h"
#include "plugins/webapi/IPageglanceProvider.h"
#include "plugins/webapi/ISheetviewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

#include <cstdio>

namespace kiv_app {

void warn_missing(const char* name, const QDir& folder, const char* consequence) {
  std::fprintf(stderr, "[WARN][WebPreviewHost] Missing %s in %s \u2014 %s\n", name,
               folder.absolutePath().toUtf8().constData(), consequence);
}

void* WebPreviewHost::find(const QDir& folder, const char* name, const char* iid) {
  for (const char* suffix : kWebPluginSuffixes) {
    const QString path = folder.filePath(QLatin1String(name) + QLatin1String(suffix));
    if (!QFileInfo::exists(path)) continue;
    // The application object deletes a kept loader at exit; deleting a
    // loader never unloads its plug-in.
    auto* loader = new QPluginLoader(path, QCoreApplication::instance());
    if (QObject* instance = loader->instance()) {
      // `qt_metacast` gives a `void*` already adjusted to the interface asked for, so `load` must
      // cast it straight to that interface and not by way of QObject, whose address can differ.
      if (void* interface = instance->qt_metacast(iid)) {
        // Qt wraps the plug-in's own JSON in an outer object; only the inner part is kept.
        metadata_.append(loader->metaData().value(QLatin1String("MetaData")).toObject());
        return interface;  // the loader stays, and with it the plug-in
      }
    }
    loader->unload();
    delete loader;
    return nullptr;
  }
  return nullptr;
}

bool WebPreviewHost::load(const QString& folder) {
  // Also taken after `install_providers` with a non-null provider, so plug-ins on disk do not
  // replace it.
  if (markdown_ || html_) return true;
  const QDir dir(folder);
  auto* renderer = static_cast<ISheetviewer*>(find(dir, kRendererPluginName, ISheetviewer_iid));
  if (!renderer) {
    warn_missing(kRendererPluginName, dir, "Markdown preview falls back to plain text, HTML preview is off");
    return false;
  }
  markdown_ = static_cast<IMarkdownPreviewProvider*>(find(dir, kMarkdownPluginName, IMarkdownPreviewProvider_iid));
  if (markdown_) {
    markdown_->set_web_renderer(renderer);
  } else {
    warn_missing(kMarkdownPluginName, dir, "Markdown preview falls back to plain text (no mermaid diagrams)");
  }
  html_ = static_cast<IPageglanceProvider*>(find(dir, kHtmlPluginName, IPageglanceProvider_iid));
  if (html_) {
    html_->set_web_renderer(renderer);
  } else {
    warn_missing(kHtmlPluginName, dir, "HTML preview is off");
  }
  return markdown_ || html_;
}

}  // namespace kiv_app
