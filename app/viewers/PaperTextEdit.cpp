// The page view's sheet: its geometry at each zoom, the fits, the reading
// colours and the text inset (the pictures: PaperTextEditPictures.cpp).
#include "app/viewers/PaperTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

#include "app/plugins/ClosedTextDocument.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/ReadingColors.h"
#include "app/viewers/ResourceImageHandler.h"

namespace kiv_app {

namespace {

int clamp_zoom(long percent) {
  return static_cast<int>(std::clamp<long>(percent, PaperTextEdit::kMinZoom, PaperTextEdit::kMaxZoom));
}

bool has_text_inset(const QTextFrameFormat& format) {
  return format.leftMargin() == PaperTextEdit::kTextInset && format.rightMargin() == PaperTextEdit::kTextInset &&
         format.topMargin() == PaperTextEdit::kTopMargin;
}

}  // namespace

PaperTextEdit::PaperTextEdit(QWidget* parent) : QTextEdit(parent) {
  document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new ResourceImageHandler(this));
  setFrameShape(QFrame::NoFrame);
  setAcceptRichText(true);
  // The canvas is the widget's own background, shown in the side margins;
  // the viewport paints the sheet itself.
  setAutoFillBackground(true);
  viewport()->setAutoFillBackground(false);
  const qreal size = document()->defaultFont().pointSizeF();
  base_point_size_ = size > 0 ? size : kFallbackPointSize;
  apply_reading_palette();
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &PaperTextEdit::apply_reading_palette);
  relayout_paper();
}

void PaperTextEdit::apply_reading_palette() {
  const ReadingColors colors = reading_colors(ThemeManager::instance().tokens());
  QPalette reading = palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    reading.setBrush(group, QPalette::Base, Qt::transparent);
    reading.setBrush(group, QPalette::Text, colors.ink);
    reading.setBrush(group, QPalette::Window, colors.canvas);
  }
  setPalette(reading);
  viewport()->update();
}

int PaperTextEdit::page_area_width() const {
  const QMargins margins = viewportMargins();
  return viewport()->width() + margins.left() + margins.right();
}

int PaperTextEdit::page_area_height() const {
  const QMargins margins = viewportMargins();
  return viewport()->height() + margins.top() + margins.bottom();
}

void PaperTextEdit::relayout_paper() {
  const int side = std::max(0, (page_area_width() - paper_width()) / 2);
  if (viewportMargins() != QMargins(side, 0, side, 0)) {
    setViewportMargins(side, 0, side, 0);
    // While the widget is being shown the viewport's new size reaches
    // QTextEdit too late to lay the text out at it: tell it now, from the
    // width the text has.
    const int laid_out = static_cast<int>(document()->pageSize().width());
    if (laid_out != viewport()->width()) {
      QResizeEvent resized(viewport()->size(), QSize(laid_out, viewport()->height()));
      QCoreApplication::sendEvent(viewport(), &resized);
    }
  }
  // Filling a document (setHtml, clear) gives its root frame the default
  // margins again.
  if (has_text_inset(document()->rootFrame()->frameFormat())) return;
  change_formats([](QTextCursor& cursor) {
    QTextFrame* root = cursor.document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    format.setLeftMargin(kTextInset);
    format.setRightMargin(kTextInset);
    format.setTopMargin(kTopMargin);
    root->setFrameFormat(format);
  });
}

int PaperTextEdit::paper_width() const { return kPaperWidth * zoom_ / 100; }

int PaperTextEdit::fit_width_percent() const {
  const int width = page_area_width();
  if (width <= 0) return zoom_;
  return clamp_zoom(std::lround(width * 100.0 / kPaperWidth));
}

int PaperTextEdit::fit_page_percent() const {
  const int width = page_area_width();
  const int height = page_area_height();
  if (width <= 0 || height <= 0) return zoom_;
  return clamp_zoom(std::lround(std::min(height * 100.0 / kPageHeight, width * 100.0 / kPaperWidth)));
}

void PaperTextEdit::set_zoom_percent(int percent) {
  const int zoom = clamp_zoom(percent);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  QTextDocument* page = document();
  const bool modified = page->isModified();
  // The font change first: it starts the layout over, lazily, from the top,
  // so the sheet's new width and the pictures' new sizes after it are laid
  // out only as far as that lazy layout has come, not through the book.
  QFont font = page->defaultFont();
  font.setPointSizeF(base_point_size_ * zoom / 100);
  page->setDefaultFont(font);
  relayout_paper();
  constrain_images();
  page->setModified(modified);
  viewport()->update();
  emit zoomChanged(zoom);
}

void PaperTextEdit::change_formats(const std::function<void(QTextCursor&)>& change) {
  // Qt records a format change as an undo step and marks the document
  // modified; switching undo off empties the undo stack, so it is switched
  // off only where there is nothing on it to lose.
  QTextDocument* page = document();
  const bool modified = page->isModified();
  const bool undo = page->isUndoRedoEnabled();
  const bool keeps_history = undo && (page->availableUndoSteps() > 0 || page->availableRedoSteps() > 0);
  if (!keeps_history) page->setUndoRedoEnabled(false);
  // One edit block either way: the layout hears of the change once, and a
  // cursor moved inside one does not lay the text out to find its place.
  QTextCursor cursor(page);
  cursor.beginEditBlock();
  change(cursor);
  cursor.endEditBlock();
  if (!keeps_history) page->setUndoRedoEnabled(undo);
  page->setModified(modified);
}

void PaperTextEdit::paintEvent(QPaintEvent* event) {
  const ReadingColors colors = reading_colors(ThemeManager::instance().tokens());
  {
    QPainter painter(viewport());
    const int width = viewport()->width();
    painter.fillRect(viewport()->rect(), colors.canvas);
    painter.fillRect(QRect(std::max(0, (width - paper_width()) / 2), 0, std::min(width, paper_width()),
                           viewport()->height()),
                     colors.paper);
  }
  QTextEdit::paintEvent(event);
}

void PaperTextEdit::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  relayout_paper();
  emit viewportResized();
}

QVariant PaperTextEdit::loadResource(int, const QUrl& name) {
  // Empty bytes rather than nothing: nothing would let the document read
  // the file the URL names. A data: URL gets nothing, and the document
  // decodes it.
  return loads_outside_resource(name) ? QVariant(QByteArray()) : QVariant();
}

}  // namespace kiv_app
