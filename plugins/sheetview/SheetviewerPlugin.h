// The sheetview plug-in object: the web renderer behind ISheetviewer, which
// the web-preview host finds in bin/plugins/webplugins/sheetview.so by its
// interface id and hands to the preview providers. Every operation forwards
// to sheetview::backend.
//
//   QPluginLoader loader(folder + "/sheetview.so");
//   auto* renderer = qobject_cast<ISheetviewer*>(loader.instance());
//
// Making it registers the renderer's URL schemes, which counts only before
// the application object exists.
#pragma once

#include "plugins/webapi/ISheetviewer.h"

#include <QObject>

class SheetviewerPlugin : public QObject, public ISheetviewer {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ISheetviewer_iid FILE "sheetview.json")
  Q_INTERFACES(ISheetviewer)

 public:
  SheetviewerPlugin();

  QWidget* create_view(QWidget* parent) override;
  void load_html(QWidget* view, const QString& html, const QUrl& base) override;
  bool supports_pdf_export() const override;
  void export_pdf(QWidget* view, const QString& path, std::function<void(bool)> done) override;
  void render_and_export_pdf(QWidget* view, const QString& html, const QUrl& base, const QString& path,
                             std::function<void(bool)> done) override;
  void set_message_handler(QWidget* view, std::function<void(const QString&)> handler) override;
  bool load_document(QWidget* view, const WebDocument& doc) override;
};
