// The web renderer: the Qt plug-in interface through which the preview
// providers make web views, load HTML or a served document into them, hear
// what page scripts post, and print a page to PDF. The web-preview host takes
// it from the renderer plug-in's instance and hands it to each provider.
//
//   auto* renderer = qobject_cast<ISheetviewer*>(loader.instance());
//   QWidget* view = renderer->create_view(parent);
//   renderer->load_html(view, html, QUrl::fromLocalFile(asset_folder + '/'));
//
// Every call comes from the GUI thread with a view this renderer made. The
// slot order is part of the binary contract with the plug-in file.
#pragma once

#include "plugins/webapi/WebDocument.h"

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

#define ISheetviewer_iid "org.kiv.ISheetviewer/1.2"

class ISheetviewer {
 public:
  virtual ~ISheetviewer() = default;

  // A new web view, a child of parent.
  virtual QWidget* create_view(QWidget* parent) = 0;
  // Shows html; its relative asset references resolve in the local folder of base.
  virtual void load_html(QWidget* view, const QString& html, const QUrl& base) = 0;
  virtual bool supports_pdf_export() const = 0;
  // Prints what view shows now to the PDF file path; done reports success.
  virtual void export_pdf(QWidget* view, const QString& path, std::function<void(bool)> done) = 0;
  // Loads html for printing and prints it once the page reports it rendered.
  virtual void render_and_export_pdf(QWidget* view, const QString& html, const QUrl& base, const QString& path,
                                     std::function<void(bool)> done) = 0;
  // handler receives every message page scripts post; an empty one clears it.
  virtual void set_message_handler(QWidget* view, std::function<void(const QString&)> handler) = 0;
  // Serves doc in view (the renderer copies it); false for a null view.
  virtual bool load_document(QWidget* view, const WebDocument& doc) = 0;
};

Q_DECLARE_INTERFACE(ISheetviewer, ISheetviewer_iid)
