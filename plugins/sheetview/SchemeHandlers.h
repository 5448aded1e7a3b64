// The engine side of the two private URL schemes: registration, and the
// handlers one view's profile installs. Each request is answered at once on
// the GUI thread from what DocSchemes.h decides; a request that another
// origin started (a frame of a web site, a data: frame) fails like a refused
// path, so only the view's own pages can read its folder or document.
//
//   sheetview::register_schemes();                 // before the first profile
//   auto* assets = new KivAssetSchemeHandler(profile);
//   profile->installUrlSchemeHandler(sheetview::kAssetScheme, assets);
//   assets->setFolder(folder);
#pragma once

#include "plugins/webapi/WebDocument.h"

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace sheetview {

// Makes "kiv-asset" and "kiv-doc" known to the engine as secure schemes with
// a host. Must run before the first web-engine profile exists (the engine
// ignores later registrations); later calls do nothing.
void register_schemes();

// "kiv-asset://assets/<path>": a regular file below folder, or, for the empty
// path, the view's own page (entryPage) as UTF-8 HTML. Every other request
// fails with UrlNotFound.
class KivAssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  // The folder asset paths resolve in; empty serves no file.
  const QString& folder() const { return folder_; }
  void setFolder(const QString& folder) { folder_ = folder; }
  // The page the view shows, served at "kiv-asset://assets/".
  const QByteArray& entryPage() const { return entry_page_; }
  void setEntryPage(const QByteArray& html) { entry_page_ = html; }

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QString folder_;
  QByteArray entry_page_;
};

// "kiv-doc://doc/<path>": serves *doc (serve_doc_request) with the
// document's policy put into its entry page; 404 becomes UrlNotFound and 405
// RequestDenied. Without a document every request fails.
class KivDocSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  // The view's copy of its document, not owned; the view clears it before
  // the copy goes.
  const WebDocument* doc() const { return doc_; }
  void setDoc(const WebDocument* doc) { doc_ = doc; }

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const WebDocument* doc_ = nullptr;
};

}  // namespace sheetview
