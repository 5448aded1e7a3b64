#include "plugins/sheetview/WkWebView.h"

#include "plugins/sheetview/AssetRewrite.h"
#include "plugins/sheetview/DocSchemes.h"
#include "plugins/sheetview/KivPrintDelegate.h"
#include "plugins/sheetview/KivScriptMessageHandler.h"
#include "plugins/sheetview/KivWebView.h"

#include <QVBoxLayout>

namespace sheetview {

WkWebView::WkWebView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

WkWebView::~WkWebView() {
  // A request still on its way is answered from an empty document.
  if (doc_handler) doc_handler->setDoc(nullptr);
  if (view && print_delegate && print_delegate->printing()) {
    // The engine ends the process when a page goes just as it starts to
    // print, so the view outlives the widget, hidden and on its own, until
    // its prints end. Their completions are not called.
    view->setParent(nullptr);
    print_delegate.release()->retireWith(view);
    return;
  }
  // The view's page goes before the receiver registered on its bridge.
  delete view;
}

void WkWebView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!initialized) init_view();
}

void WkWebView::init_view() {
  initialized = true;
  view = new KivWebView(this);
  layout()->addWidget(view);
  asset_handler = &view->engine().assetHandler();
  doc_handler = &view->engine().docHandler();
  doc_handler->setDoc(&doc);
  nav_delegate = &view->kivPage().navDelegate();
  message_handler = std::make_unique<KivScriptMessageHandler>();
  message_handler->setOnMessage([token = std::weak_ptr<bool>(alive), this](const QString& json) {
    if (!token.expired()) dispatch_message(json);
  });
  view->setMessageReceiver(message_handler.get());
  flush();
  flush_document();
}

void WkWebView::set_html(const QString& html_text, const QString& folder) {
  // An empty text leaves the page shown and what waits to be shown.
  if (html_text.isEmpty()) return;
  base_path = folder;
  if (view) view->setBlockEditorOpen(false);
  html = html_text;
  flush();
}

void WkWebView::set_document(const WebDocument& document) {
  doc = document;
  doc_mode = true;
  doc_pending = true;
  flush_document();
}

void WkWebView::flush() {
  if (!view || html.isEmpty()) return;
  const QByteArray source = html.toUtf8();
  html.clear();
  // A view that serves documents is pinned to its entry; HTML for it never loads.
  if (doc_mode) return;
  const std::string_view text(source.constData(), static_cast<size_t>(source.size()));
  // The export page is printed from its own origin too, so it may import its
  // modules; it gets absolute asset references rather than a base element.
  const std::string page =
      export_pending ? absolutize_asset_refs(text, kAssetBase) : inject_base_href(text, kAssetBase);
  asset_handler->setFolder(base_path);
  asset_handler->setEntryPage(QByteArray::fromStdString(page));
  view->kivPage().loadEntry(QUrl(QString::fromLatin1(kAssetBase)));
}

void WkWebView::flush_document() {
  if (!view || !doc_pending) return;
  doc_pending = false;
  nav_delegate->setDocMode(true);
  nav_delegate->setDocScripts(doc.allow_scripts);
  view->kivPage().loadEntry(doc_entry_url(QString::fromLatin1(kDocBase), doc.entry));
}

}  // namespace sheetview
