// The page view of the rich-text tab: a QTextEdit over the book being
// edited, with the zoom, link and picture signals the tab listens to.
//
//   auto* paper = new PaperTextEdit(tab);
//   connect(paper, &PaperTextEdit::linkActivated, tab, &RichEditorWidget::open_link);
//   paper->set_zoom_percent(150);
//
// The page is the whole viewport for now: there is no sheet to lay out and
// no column to fit pictures into, so relayout_paper and constrain_images
// change nothing and each fit is the zoom the view has.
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
#include <QString>
#include <QTextEdit>
#include <QUrl>
#include <QVariant>

namespace kiv_app {

class PaperTextEdit : public QTextEdit {
  Q_OBJECT

 public:
  // The zoom's limits, percent.
  static constexpr int kMinZoom = 50;
  static constexpr int kMaxZoom = 400;

  explicit PaperTextEdit(QWidget* parent = nullptr);

  // Lays the page out again for the current viewport and zoom.
  void relayout_paper();
  // Scales pictures wider than the page down to fit it.
  void constrain_images();
  // Sets the zoom, kept in kMinZoom..kMaxZoom: the document's default font
  // at that share of its size at construction, the modified flag kept.
  // zoomChanged when the zoom changed.
  void set_zoom_percent(int percent);
  int zoom_percent() const { return zoom_; }
  // The zoom at which the page fills the viewport's width, or its width
  // and height, kept in kMinZoom..kMaxZoom.
  int fit_width_percent() const;
  int fit_page_percent() const;

 signals:
  void zoomChanged(int percent);
  // Ctrl and the wheel: whole notches, negative towards the user.
  void ctrlWheelZoomed(int notches);
  void viewportResized();
  // A link of the page was followed.
  void linkActivated(const QString& href);
  // A picture was pasted or dropped: its bytes and MIME type.
  void imageInsertRequested(const QByteArray& bytes, const QString& mime);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  int zoom_ = 100;
  qreal base_point_size_;
};

}  // namespace kiv_app
