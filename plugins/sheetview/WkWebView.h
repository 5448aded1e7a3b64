// The widget a sheetview renderer hands out: it holds one web view
// (KivWebView), made at its first show, and everything the renderer's
// operations keep per view: the HTML or document still to load, the
// caller's page-message handler and the state of a PDF export.
//
//   auto* widget = new WkWebView(parent);
//   widget->set_html(html, folder);      // loads now, or at the first show
//   widget->show();
//
// Until the first show no web-engine object exists; HTML and then a
// document given before it are loaded at that show. A widget that was given
// a document serves documents for its life and passes no page message on.
// Private to the plug-in. GUI thread only.
#pragma once

#include "plugins/webapi/WebDocument.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

namespace sheetview {

class KivAssetSchemeHandler;
class KivDocSchemeHandler;
class KivNavDelegate;
class KivPrintDelegate;
class KivScriptMessageHandler;
class KivWebView;

// How long an export waits for its page to report that it rendered.
inline constexpr int kExportTimeoutMs = 10000;

class Q_DECL_HIDDEN WkWebView : public QWidget {
 public:
  using Completion = std::function<void(bool)>;
  using MessageHandler = std::function<void(const QString&)>;

  explicit WkWebView(QWidget* parent);
  ~WkWebView() override;

  // Shows html (unless empty) with its relative asset references in folder.
  void set_html(const QString& html_text, const QString& folder);
  void set_message_handler(MessageHandler handler) { on_message = std::move(handler); }
  // Serves a copy of document from now on.
  void set_document(const WebDocument& document);

  // Loads pending HTML: the page entry of the asset scheme.
  void flush();
  // Loads a pending document's entry.
  void flush_document();

  // Prints what the view shows now to path; done gets false at once when
  // the widget was never shown.
  void print_to_pdf(const QString& path, Completion done);
  // Loads html for printing and prints it once its page posts render-done,
  // within kExportTimeoutMs. An export still waiting gets false.
  void render_and_export(const QString& html_text, const QString& folder, const QString& path, Completion done);
  void on_render_done();
  // Ends the pending export with ok; nothing when none is pending.
  void finish_export(bool ok);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void init_view();
  void dispatch_message(const QString& json);

  KivWebView* view = nullptr;                  // child in the layout; null until the first show
  KivAssetSchemeHandler* asset_handler = nullptr;  // the view's, for "kiv-asset"
  KivDocSchemeHandler* doc_handler = nullptr;      // the view's, for "kiv-doc"
  KivNavDelegate* nav_delegate = nullptr;          // the view's navigation policy
  std::unique_ptr<KivScriptMessageHandler> message_handler;
  std::unique_ptr<KivPrintDelegate> print_delegate;  // made at the first print
  QString html;       // waiting to be loaded; empty when none waits
  QString base_path;  // the asset folder of the last HTML given
  WebDocument doc;    // the document "kiv-doc" serves
  bool doc_mode = false;
  bool doc_pending = false;
  bool initialized = false;
  QString export_path;
  Completion export_done;
  bool export_pending = false;
  // Counts exports, so a print started for one that was superseded ends
  // nothing it does not own.
  quint64 export_serial = 0;
  QTimer* watchdog = nullptr;  // child, single shot; made at the first export
  // Callbacks the engine may still hold keep only a weak reference.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  MessageHandler on_message;
};

}  // namespace sheetview
