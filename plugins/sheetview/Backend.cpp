/*
 * Adapts calls on plain QWidget pointers to WkWebView: the view operations test for null, cast the
 * pointer back and forward the call, with a base URL reduced to its local path. The cast is
 * unchecked, so a widget that create_view did not make must not come in here.
 */
#include "plugins/sheetview/Backend.h"

#include "plugins/sheetview/WkWebView.h"

#include <QDir>
#include <QStandardPaths>

namespace sheetview {

QString user_data_folder() {
  const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // Without this test the path would become "/webview2", at the root of the file system.
  if (location.isEmpty()) return QString();
  const QString folder = location + QStringLiteral("/webview2");
  // mkpath also succeeds for a folder that already exists, so repeated calls give the same path.
  return QDir().mkpath(folder) ? folder : QString();
}

}  // namespace sheetview

namespace sheetview::backend {
namespace {

// Every view the renderer is given is one it made.
WkWebView* widget(QWidget* view) { return static_cast<WkWebView*>(view); }

}  // namespace

QWidget* create_view(QWidget* parent) { return new WkWebView(parent); }

void load_html(QWidget* view, const QString& html, const QUrl& base) {
  if (view) widget(view)->set_html(html, base.toLocalFile());
}

bool supports_pdf_export() { return true; }

void export_pdf(QWidget* view, const QString& path, std::function<void(bool)> done) {
  if (view) {
    widget(view)->print_to_pdf(path, std::move(done));
  } else if (done) {
    // Runs done before this function returns, so the caller must be ready for it already.
    done(false);
  }
}

void render_and_export_pdf(QWidget* view, const QString& html, const QUrl& base, const QString& path,
                           std::function<void(bool)> done) {
  if (view) {
    widget(view)->render_and_export(html, base.toLocalFile(), path, std::move(done));
  } else if (done) {
    done(false);
  }
}

void set_message_handler(QWidget* view, std::function<void(const QString&)> handler) {
  if (view) widget(view)->set_message_handler(std::move(handler));
}

bool load_document(QWidget* view, const WebDocument& doc) {
  if (!view) return false;
  widget(view)->set_document(doc);
  return true;
}

}  // namespace sheetview::backend
