#include "app/viewers/PaperTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextDocument>
#include <QTextFormat>

#include <algorithm>

#include "app/plugins/ClosedTextDocument.h"
#include "app/viewers/ResourceImageHandler.h"

namespace kiv_app {

namespace {

// The point size a zoom is a share of when the document's font has none.
constexpr qreal kFallbackPointSize = 12;

}  // namespace

PaperTextEdit::PaperTextEdit(QWidget* parent) : QTextEdit(parent) {
  document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new ResourceImageHandler(this));
  const qreal size = document()->defaultFont().pointSizeF();
  base_point_size_ = size > 0 ? size : kFallbackPointSize;
}

void PaperTextEdit::relayout_paper() {}

void PaperTextEdit::constrain_images() {}

void PaperTextEdit::set_zoom_percent(int percent) {
  const int zoom = std::clamp(percent, kMinZoom, kMaxZoom);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  QTextDocument* page = document();
  const bool modified = page->isModified();
  QFont font = page->defaultFont();
  font.setPointSizeF(base_point_size_ * zoom / 100);
  page->setDefaultFont(font);
  page->setModified(modified);
  emit zoomChanged(zoom);
}

int PaperTextEdit::fit_width_percent() const { return zoom_; }

int PaperTextEdit::fit_page_percent() const { return zoom_; }

QVariant PaperTextEdit::loadResource(int, const QUrl& name) {
  // Empty bytes rather than nothing: nothing would let the document read
  // the file the URL names. A data: URL gets nothing, and the document
  // decodes it.
  return loads_outside_resource(name) ? QVariant(QByteArray()) : QVariant();
}

}  // namespace kiv_app
