/*
 * Builds a complete HTML page from Markdown and passes it, with the base URL of the asset folder,
 * to the renderer for display or PDF export. The methods share one pointer, set by
 * set_web_renderer, and test it before use, so the renderer has to be set before a preview is
 * created. Nothing rendered is kept here: each render or export builds its page again from the
 * text it is given.
 */
#include "plugins/chartnotes/ChartnotesPlugin.h"

#include "plugins/chartnotes/EditMessages.h"
#include "plugins/chartnotes/PreviewPage.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

#include <dlfcn.h>

namespace {

// Below this lightness of the window colour the application looks dark.
constexpr int kDarkLightness = 128;

// Where the page files sit, from the plug-in's folder.
constexpr char kAssetsFromPluginFolder[] = "/../../Resources/webplugins/assets";

bool dark_palette() {
  return QGuiApplication::palette().color(QPalette::Window).lightness() < kDarkLightness;
}

QString page_for(const QString& markdown, bool for_export, int font_size_pt) {
  const QByteArray utf8 = markdown.toUtf8();
  // The view borrows the bytes of utf8, so that array must outlive this call. The palette is read
  // anew here, so a colour change shows only at the next render.
  const std::string page = chartnotes::build_preview_html(
      std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), for_export, dark_palette(), font_size_pt);
  return QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
}

}  // namespace

void ChartnotesPlugin::set_web_renderer(ISheetviewer* web_renderer) { renderer = web_renderer; }

QWidget* ChartnotesPlugin::create_preview(QWidget* parent) {
  return renderer ? renderer->create_view(parent) : nullptr;
}

void ChartnotesPlugin::render_markdown(QWidget* view, const QString& markdown, int font_size_pt) {
  if (!view || !renderer) return;
  renderer->load_html(view, page_for(markdown, false, font_size_pt), assets_base_url());
}

bool ChartnotesPlugin::supports_pdf_export() const { return renderer && renderer->supports_pdf_export(); }

void ChartnotesPlugin::export_pdf(QWidget* view, const QString& markdown, const QString& path, int font_size_pt,
                                  std::function<void(bool)> done) {
  if (!view || !renderer) {
    // The callback runs before export_pdf returns here; calling an empty std::function would
    // throw.
    if (done) done(false);
    return;
  }
  renderer->render_and_export_pdf(view, page_for(markdown, true, font_size_pt), assets_base_url(), path,
                                  std::move(done));
}

void ChartnotesPlugin::set_edit_handler(QWidget* view, std::function<void(const PreviewEditEvent&)> handler) {
  if (!view || !renderer) return;
  renderer->set_message_handler(view, chartnotes::edit_message_adapter(std::move(handler)));
}

QUrl ChartnotesPlugin::assets_base_url() const {
  QString folder;
  Dl_info info;
  if (dladdr(reinterpret_cast<const void*>(&dark_palette), &info) != 0 && info.dli_fname)
    folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
  // From /app/bin/plugins/webplugins this gives /app/bin/Resources/webplugins/assets/. cleanPath
  // strips a trailing slash, so it is appended afterwards; without it, relative links would
  // resolve against the parent folder.
  return QUrl::fromLocalFile(QDir::cleanPath(folder + QLatin1String(kAssetsFromPluginFolder)) + QLatin1Char('/'));
}
