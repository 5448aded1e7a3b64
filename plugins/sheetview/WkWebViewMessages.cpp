// The page messages of a WkWebView: what the view does with each before the
// caller's handler sees it.
#include "plugins/sheetview/WkWebView.h"

#include "plugins/sheetview/KivWebView.h"
#include "plugins/webapi/PageMessages.h"

namespace sheetview {

void WkWebView::dispatch_message(const QString& json) {
  // A served document's scripts never reach the caller.
  if (doc_mode) return;
  // Only the page this view loaded may speak, not one it was moved to.
  if (view->kivPage().url().adjusted(QUrl::RemoveFragment) != nav_delegate->entry()) return;
  if (json == QLatin1String(page_messages::kRenderDone)) {
    on_render_done();
    return;
  }
  if (json == QLatin1String(page_messages::kEditBegin)) view->setBlockEditorOpen(true);
  if (json == QLatin1String(page_messages::kEditEnd)) view->setBlockEditorOpen(false);
  // A copy, so the handler may replace itself while it runs.
  if (const MessageHandler handler = on_message) handler(json);
}

}  // namespace sheetview
