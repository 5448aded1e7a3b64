// The HTML preview provider: the Qt plug-in interface that shows an HTML
// document through the web renderer. The provider itself comes from outside
// this system; only these operations are fixed.
//
//   provider->set_web_renderer(renderer);          // before any other call
//   QWidget* page = provider->create_preview(tab);
//   if (!provider->render_html(page, bytes, path)) show_unavailable();
//
// Every call comes from the GUI thread with a view this provider made. The
// slot order is part of the binary contract with the plug-in file.
#pragma once

#include "plugins/webapi/ISheetviewer.h"

#include <QByteArray>
#include <QString>
#include <QtPlugin>

class QWidget;

#define IPageglanceProvider_iid "org.kiv.IPageglanceProvider/1.0"

class IPageglanceProvider {
 public:
  virtual ~IPageglanceProvider() = default;

  // The renderer every preview is made with; the host calls this first.
  virtual void set_web_renderer(ISheetviewer* renderer) = 0;
  // A new preview, a child of parent.
  virtual QWidget* create_preview(QWidget* parent) = 0;
  // Shows the document's UTF-8 bytes; relative references resolve against
  // the document's path. False when nothing could be shown.
  virtual bool render_html(QWidget* view, const QByteArray& html, const QString& path) = 0;
};

Q_DECLARE_INTERFACE(IPageglanceProvider, IPageglanceProvider_iid)
