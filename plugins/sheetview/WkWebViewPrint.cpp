// PDF output of a WkWebView: printing what it shows, and the export that
// loads a page for printing and prints it once the page has rendered.
#include "plugins/sheetview/WkWebView.h"

#include "plugins/sheetview/KivPrintDelegate.h"
#include "plugins/sheetview/KivWebView.h"

#include <QTimer>

#include <utility>

namespace sheetview {

void WkWebView::print_to_pdf(const QString& path, Completion done) {
  if (!view) {
    if (done) done(false);
    return;
  }
  if (!print_delegate) print_delegate = std::make_unique<KivPrintDelegate>(&view->kivPage());
  print_delegate->print(path, [token = std::weak_ptr<bool>(alive), done = std::move(done)](bool ok) {
    if (!token.expired() && done) done(ok);
  });
}

void WkWebView::render_and_export(const QString& html_text, const QString& folder, const QString& path,
                                  Completion done) {
  // The export this one replaces is told it failed, once the new one is in
  // place (its completion may start yet another).
  Completion superseded = export_pending ? std::exchange(export_done, {}) : Completion();
  ++export_serial;
  export_path = path;
  export_done = std::move(done);
  export_pending = true;
  if (!watchdog) {
    watchdog = new QTimer(this);
    watchdog->setSingleShot(true);
    connect(watchdog, &QTimer::timeout, this, [this] { finish_export(false); });
  }
  watchdog->start(kExportTimeoutMs);
  if (view) view->setBlockEditorOpen(false);
  set_html(html_text, folder);
  if (superseded) superseded(false);
}

void WkWebView::on_render_done() {
  // Only an export still waiting for its page: once printing, the watchdog
  // is stopped, and a second render-done must not print a second time.
  if (!export_pending || !watchdog->isActive()) return;
  watchdog->stop();
  // Printed on the next pass of the event loop, once the page has painted
  // what it just rendered.
  QTimer::singleShot(0, this, [this, serial = export_serial] {
    if (serial != export_serial) return;
    print_to_pdf(export_path, [this, serial](bool ok) {
      if (serial == export_serial) finish_export(ok);
    });
  });
}

void WkWebView::finish_export(bool ok) {
  if (!export_pending) return;
  export_pending = false;
  watchdog->stop();
  if (const Completion done = std::exchange(export_done, {})) done(ok);
}

}  // namespace sheetview
