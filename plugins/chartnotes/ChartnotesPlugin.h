// The chartnotes plug-in object: the Markdown preview behind
// IMarkdownPreviewProvider, which the web-preview host finds in
// bin/plugins/webplugins/chartnotes.so by its interface id. It has no web
// engine of its own: pages are shown and printed by the renderer the host
// hands it, and without one every operation does nothing (export reports
// false).
//
//   auto* provider = qobject_cast<IMarkdownPreviewProvider*>(loader.instance());
//   provider->set_web_renderer(renderer);
//   QWidget* view = provider->create_preview(tab);
//   provider->render_markdown(view, text, 13);
//
// Page files come from bin/Resources/webplugins/assets/, found from the
// plug-in's own file. GUI thread only.
#pragma once

#include "plugins/webapi/IMarkdownPreviewProvider.h"

#include <QObject>
#include <QUrl>

class ChartnotesPlugin : public QObject, public IMarkdownPreviewProvider {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID IMarkdownPreviewProvider_iid FILE "chartnotes.json")
  Q_INTERFACES(IMarkdownPreviewProvider)

 public:
  void set_web_renderer(ISheetviewer* web_renderer) override;
  QWidget* create_preview(QWidget* parent) override;
  // The preview page, dark when the application palette's window colour is.
  void render_markdown(QWidget* view, const QString& markdown, int font_size_pt) override;
  bool supports_pdf_export() const override;
  void export_pdf(QWidget* view, const QString& markdown, const QString& path, int font_size_pt,
                  std::function<void(bool)> done) override;
  // A handler given while there is no renderer is dropped.
  void set_edit_handler(QWidget* view, std::function<void(const PreviewEditEvent&)> handler) override;

 private:
  // The asset folder as a local-file URL ending in "/": the plug-in file's
  // folder with "../../Resources/webplugins/assets" appended.
  QUrl assets_base_url() const;

  ISheetviewer* renderer = nullptr;  // not owned
};
