// The Markdown preview provider: the Qt plug-in interface that renders
// Markdown with diagrams through the web renderer, exports it to PDF and
// reports edits made inside the page.
//
//   provider->set_web_renderer(renderer);          // before any other call
//   QWidget* page = provider->create_preview(tab);
//   provider->render_markdown(page, text, 13);
//
// Every call comes from the GUI thread with a view this provider made. The
// slot order is part of the binary contract with the plug-in file.
#pragma once

#include "plugins/webapi/ISheetviewer.h"
#include "plugins/webapi/PreviewEditEvent.h"

#include <QString>
#include <QtPlugin>

#include <functional>

class QWidget;

#define IMarkdownPreviewProvider_iid "org.kiv.IMarkdownPreviewProvider/1.1"

class IMarkdownPreviewProvider {
 public:
  virtual ~IMarkdownPreviewProvider() = default;

  // The renderer every preview is made with; the host calls this first.
  virtual void set_web_renderer(ISheetviewer* renderer) = 0;
  // A new preview, a child of parent; null when no web view can be made.
  virtual QWidget* create_preview(QWidget* parent) = 0;
  virtual void render_markdown(QWidget* view, const QString& markdown, int font_size_pt) = 0;
  virtual bool supports_pdf_export() const = 0;
  // Writes markdown as a PDF file to path; done reports success later,
  // through the event loop.
  virtual void export_pdf(QWidget* view, const QString& markdown, const QString& path, int font_size_pt,
                          std::function<void(bool)> done) = 0;
  // handler receives the edits made inside the page.
  virtual void set_edit_handler(QWidget* view, std::function<void(const PreviewEditEvent&)> handler) = 0;
};

Q_DECLARE_INTERFACE(IMarkdownPreviewProvider, IMarkdownPreviewProvider_iid)
