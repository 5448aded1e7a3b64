/*
 * Adapts the plug-in interface to the backend's free functions and keeps no state of its own.
 */
#include "plugins/sheetview/SheetviewerPlugin.h"

#include "plugins/sheetview/Backend.h"
#include "plugins/sheetview/SchemeHandlers.h"

// Views build profiles with handlers for these schemes, so registration is tied to construction,
// which precedes any create_view call on the object; making a second object registers nothing
// more.
SheetviewerPlugin::SheetviewerPlugin() { sheetview::register_schemes(); }

QWidget* SheetviewerPlugin::create_view(QWidget* parent) { return sheetview::backend::create_view(parent); }

void SheetviewerPlugin::load_html(QWidget* view, const QString& html, const QUrl& base) {
  sheetview::backend::load_html(view, html, base);
}

bool SheetviewerPlugin::supports_pdf_export() const { return sheetview::backend::supports_pdf_export(); }

void SheetviewerPlugin::export_pdf(QWidget* view, const QString& path, std::function<void(bool)> done) {
  // The callback is handed over whole and nothing here calls it, so whether and when it runs is up
  // to the backend.
  sheetview::backend::export_pdf(view, path, std::move(done));
}

void SheetviewerPlugin::render_and_export_pdf(QWidget* view, const QString& html, const QUrl& base,
                                              const QString& path, std::function<void(bool)> done) {
  sheetview::backend::render_and_export_pdf(view, html, base, path, std::move(done));
}

void SheetviewerPlugin::set_message_handler(QWidget* view, std::function<void(const QString&)> handler) {
  sheetview::backend::set_message_handler(view, std::move(handler));
}

bool SheetviewerPlugin::load_document(QWidget* view, const WebDocument& doc) {
  return sheetview::backend::load_document(view, doc);
}
