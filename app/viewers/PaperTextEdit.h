// The page view of the rich-text tab: a QTextEdit that shows the book as a
// sheet of paper of fixed width, centred on a canvas and scaled by the
// tab's zoom, with its pictures kept inside the text column.
//
//   auto* paper = new PaperTextEdit(tab);
//   connect(paper, &PaperTextEdit::linkActivated, tab, &RichEditorWidget::open_link);
//   paper->set_zoom_percent(150);
//
// The sheet is the viewport: the side margins of the scroll area centre it
// and show the widget's own background, the canvas, around it. The text
// inset inside the sheet is the root frame's margin, set only on a document
// without undo history (a fresh load), so laying the page out again on a
// resize or a zoom never touches the user's undo history or the modified
// flag. Ctrl+wheel asks the tab to zoom; Ctrl+click follows a link; pasted
// and dropped pictures are handed to the tab as bytes (ImageTransfer.cpp).
//
// A book's HTML reaches the document as the book has it, so the view reads
// nothing the HTML names: the pictures a reader registered with the
// document are found before loadResource is asked, "data:" URLs are
// decoded by the document, every other URL (a local file, a device, a
// remote address) answers empty bytes, and pictures are drawn from those
// resources alone (ResourceImageHandler). The view keeps the document it
// was made with; another one set on it would lose that picture rule. GUI
// thread only.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <vector>

#include "app/viewers/ZoomModel.h"

class QTextCursor;

namespace kiv_app {

class PaperTextEdit : public QTextEdit {
  Q_OBJECT

 public:
  // The zoom's limits, percent: the zoom model's.
  static constexpr int kMinZoom = ZoomModel::kMinZoom;
  static constexpr int kMaxZoom = ZoomModel::kMaxZoom;
  // The page at 100 %, px: the sheet's width (scaled by the zoom), the
  // text's inset from its sides and top (not scaled), and the height a
  // whole page takes (scaled, 680 x 1.414).
  static constexpr int kPaperWidth = 680;
  static constexpr int kTextInset = 56;
  static constexpr int kTopMargin = 40;
  static constexpr qreal kPageHeight = 961.52;
  // A picture is at most the sheet less this wide (the two text insets).
  static constexpr int kImageInset = 2 * kTextInset;
  // The size zooms are a share of when the document's font has none, pt.
  static constexpr qreal kFallbackPointSize = 12;

  explicit PaperTextEdit(QWidget* parent = nullptr);

  // The reading colours from the theme: transparent base, ink for text,
  // the canvas around the sheet. Runs again on every theme change.
  void apply_reading_palette();
  // Centres the sheet for the current width and zoom, and gives a document
  // that lost it (a new load) its text inset back.
  void relayout_paper();
  // The sheet's width at the current zoom, px.
  int paper_width() const;
  // The zoom at which the sheet fills the page area's width, or shows
  // whole; the current zoom while the area has no size.
  int fit_width_percent() const;
  int fit_page_percent() const;
  // Sets the zoom, kept in kMinZoom..kMaxZoom: text of the document's
  // default size follows it, text of an explicit size keeps that size; the
  // page is centred again and the pictures refitted, the modified flag and
  // undo history kept. zoomChanged once when the zoom changed.
  void set_zoom_percent(int percent);
  int zoom_percent() const { return zoom_; }
  // The document's default size at construction (at 100 %), pt.
  qreal base_point_size() const { return base_point_size_; }
  // Gives every picture an explicit size that fits the text column: its
  // own size when narrower, else the column's width at its proportions.
  // A document without history gets no undo step and stays as modified as
  // it was; one with history gets one undo step, the modified flag kept.
  void constrain_images();

 signals:
  void zoomChanged(int percent);
  // Ctrl and the wheel: whole notches, negative towards the user.
  void ctrlWheelZoomed(int notches);
  // After the page was laid out again for a new size.
  void viewportResized();
  // A link of the page was Ctrl+clicked.
  void linkActivated(const QString& href);
  // A picture was pasted or dropped: its bytes and MIME type.
  void imageInsertRequested(const QByteArray& bytes, const QString& mime);

 protected:
  // Input (PaperTextEditInput.cpp).
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Paste and drop (ImageTransfer.cpp).
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  // The width and height the sheet is laid out in: the viewport with the
  // side margins that centre the sheet.
  int page_area_width() const;
  int page_area_height() const;
  // A change of formats alone, made as a change of the view rather than an
  // edit: without an undo step on a document without history, else as one
  // undo step; the modified flag as it was either way.
  void change_formats(const std::function<void(QTextCursor&)>& change);
  // The positions of the document's pictures, kept current from its
  // changes so that a zoom step does not walk the whole book to find them
  // (PaperTextEditPictures.cpp).
  void index_pictures();
  void note_contents_change(int from, int removed, int added);
  void add_pictures_in(int from, int to);

  int zoom_ = ZoomModel::kDefaultZoom;
  qreal base_point_size_;
  // Sorted positions of the picture characters of `indexed_`, valid while
  // `indexed_` is the document; `own_change_` while the pass edits sizes,
  // which moves no picture.
  std::vector<int> pictures_;
  QPointer<QTextDocument> indexed_;
  bool own_change_ = false;
};

}  // namespace kiv_app
