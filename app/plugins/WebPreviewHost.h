// The host of the web preview plug-ins: Qt plug-ins in the "webplugins"
// folder, found by base name and bound by interface id. The renderer
// ("sheetview") is handed to the Markdown provider ("chartnotes") and the
// HTML provider ("pageglance") right after they load; editor tabs use only
// the providers, and fall back to MarkdownPreview without a Markdown one.
//
//   WebPreviewHost host;
//   host.load(QString::fromStdString(editor::web_plugin_directory().string()));
//   if (IMarkdownPreviewProvider* markdown = host.markdown_provider()) ...
//
// Loading happens once, before any web-engine object exists (the renderer
// registers its URL schemes when it loads). Loaded plug-ins stay loaded for
// the rest of the process. GUI thread only.
#pragma once

#include <QDir>
#include <QJsonObject>
#include <QList>
#include <QString>

class IMarkdownPreviewProvider;
class IPageglanceProvider;

namespace kiv_app {

// The web plug-ins' base names, in the order they load.
inline constexpr char kRendererPluginName[] = "sheetview";
inline constexpr char kMarkdownPluginName[] = "chartnotes";
inline constexpr char kHtmlPluginName[] = "pageglance";
// The file suffixes tried for each base name, in this order; only the first
// that exists is tried.
inline constexpr const char* kWebPluginSuffixes[] = {".dll", ".dylib", ".so"};

class WebPreviewHost {
 public:
  // Loads the renderer, then the providers, from `folder`; true when a
  // provider is available. Without the renderer nothing loads. Once a
  // provider is present, a later call returns true at once.
  bool load(const QString& folder);

  // The "MetaData" object of each web plug-in that loaded, in load order.
  const QList<QJsonObject>& metadata() const { return metadata_; }
  // Null when none loaded.
  IMarkdownPreviewProvider* markdown_provider() const { return markdown_; }
  IPageglanceProvider* html_provider() const { return html_; }
  // Providers made in this process instead of loaded from files (tests);
  // either may be null. Not owned; they must outlive every preview page.
  void install_providers(IMarkdownPreviewProvider* markdown, IPageglanceProvider* html) {
    markdown_ = markdown;
    html_ = html;
  }

 private:
  // The plug-in `name` of `folder` cast to `iid`, its metadata appended;
  // null (and unloaded) when it does not load or lacks the interface.
  void* find(const QDir& folder, const char* name, const char* iid);

  QList<QJsonObject> metadata_;
  IMarkdownPreviewProvider* markdown_ = nullptr;  // owned by its plug-in
  IPageglanceProvider* html_ = nullptr;           // owned by its plug-in
};

// Writes "[WARN][WebPreviewHost] Missing <name> in <folder> — <consequence>"
// to standard error, the folder as an absolute path.
void warn_missing(const char* name, const QDir& folder, const char* consequence);

}  // namespace kiv_app
