// The operations of the sheetview renderer on the views it makes, one for
// each operation of ISheetviewer, which SheetviewerPlugin forwards here.
// view is always a widget create_view made; a null view does nothing,
// load_document gives false, and both exports call done with false.
//
//   QWidget* view = sheetview::backend::create_view(parent);
//   sheetview::backend::load_html(view, html, QUrl::fromLocalFile(folder + '/'));
//   sheetview::backend::set_message_handler(view, [](const QString& json) { ... });
//
// GUI thread only; register_schemes must have run before the application
// object was made.
#pragma once

#include "plugins/webapi/WebDocument.h"

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace sheetview {

// The folder "webview2" in the application's local data location, made
// when missing; empty when there is no such location or it cannot be made.
QString user_data_folder();

}  // namespace sheetview

namespace sheetview::backend {

// A new view, a child of parent. No web engine runs for it before it is
// first shown.
QWidget* create_view(QWidget* parent);
// Shows html, with its relative asset references in base's local folder;
// before the first show, the last HTML given loads then. An empty html does
// nothing.
void load_html(QWidget* view, const QString& html, const QUrl& base);
// Always true.
bool supports_pdf_export();
// Prints what view shows now to the PDF file path; false when it was never
// shown.
void export_pdf(QWidget* view, const QString& path, std::function<void(bool)> done);
// Loads html (as load_html) for printing and prints it to path once its page
// posts render-done; false after 10 s without, and false for an export this
// one replaces. done is never called once the view is gone.
void render_and_export_pdf(QWidget* view, const QString& html, const QUrl& base, const QString& path,
                           std::function<void(bool)> done);
// handler gets the JSON text of what the page posts (not render-done, and
// nothing once the view serves a document); empty clears it. It may replace
// itself while it runs.
void set_message_handler(QWidget* view, std::function<void(const QString&)> handler);
// Serves a copy of doc in view from now on, HTML never again.
bool load_document(QWidget* view, const WebDocument& doc);

}  // namespace sheetview::backend
