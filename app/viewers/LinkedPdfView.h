// The page view of the PDF tab: Qt PDF's continuous page view plus what
// Qt 6.4's QPdfView lacks. A click follows the link under it (a page of the
// document, an internal anchor resolved against the text of the pages, or a
// web address handed to the desktop); in hand mode a left drag pans the
// pages; Ctrl+wheel hands a step count to the owner; and the results of a
// QPdfSearchModel are painted over the pages, with an outline around the
// current one.
//
//   view->setDocument(&document);           // this class's, not QPdfView's
//   view->set_document_path(path);          // after each load: the links
//   view->set_highlight_model(&search);
//   view->set_wheel_zoom_callback([&](int steps) { zoom.apply_wheel(steps); });
//
// Only web addresses (http, https, mailto) leave the program; any other
// scheme a document names is ignored. The anchor table is built on a worker
// thread on the first click on an internal anchor, and that click's jump
// happens when it is ready; the links themselves are read on one when the
// path is set. GUI thread only.
#pragma once

#include <QHash>
#include <QList>
#include <QPdfView>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/viewers/PdfHighlightLayout.h"
#include "app/viewers/PdfLinkSource.h"

class QPdfDocument;
class QPdfSearchModel;

namespace kiv_app {

class LinkedPdfView : public QPdfView {
  Q_OBJECT

 public:
  // Movement, |dx| + |dy| in pixels, that turns a press into a drag.
  static constexpr int kDragDistance = 5;
  // Angle delta of one wheel notch.
  static constexpr int kWheelNotch = 120;

  explicit LinkedPdfView(QWidget* parent = nullptr);
  ~LinkedPdfView() override;

  // The search whose results are painted; owned elsewhere, and noticed when
  // it goes.
  void set_highlight_model(QPdfSearchModel* model);
  // QPdfView's, then a fresh page-size cache and anchor table whenever the
  // document's status changes.
  void setDocument(QPdfDocument* document);
  // The file of the document; its links are read from it on a worker
  // thread (qpdf walks every page of the file), and no link is hit until
  // they are.
  void set_document_path(const QString& path);
  // Whether the links of the current file are read.
  bool links_ready() const { return links_ != nullptr; }
  void set_hand_mode(bool on) { hand_ = on; }
  bool hand_mode() const { return hand_; }
  // Called with the step count of Ctrl+wheel; may be empty.
  void set_wheel_zoom_callback(std::function<void(int)> callback) { wheel_zoom_ = std::move(callback); }
  // The search result outlined, an index into the highlight model; -1 for
  // none. Repaints on a change.
  void set_current_result(int index);
  int current_result() const { return current_result_; }

  // Pixels per point at zoom 1: the primary screen's logical DPI / 72.
  double screen_scale() const { return screen_scale_; }
  // The zoom in percent the current page is drawn at, the fitted one in the
  // fit modes (where Qt 6.4's view keeps its zoom factor as it was); 0
  // without pages.
  int shown_percent();
  // The link under a viewport point; a default target (page -1, no URL)
  // when there is none.
  PdfLinkTarget link_at(const QPoint& point);
  // Whether the anchor table of the current document is ready.
  bool anchors_built() const { return anchors_built_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The page sizes in points, refilled when their count is not the page
  // count.
  const QList<QSizeF>& page_sizes();
  pdf_highlight::LayoutInput layout_input();
  // The pages' places as the view lays them out now, laid out again only
  // when what they depend on changed: hovering asks at every mouse move.
  const QHash<int, pdf_highlight::PageSlot>& page_slots();
  // The line bands of every result on `page`, in page points, made once
  // per change of the results.
  const QList<QRectF>& page_bands(QPdfSearchModel& model, int page);
  void on_status_changed();
  void reset_anchors();
  // Jumps to the page of `fragment`, building the anchor table first.
  void follow_fragment(const QString& fragment);
  void start_anchor_table();
  void jump_to_anchor(const QString& fragment);

  double screen_scale_ = 1.0;
  QPointer<QPdfSearchModel> highlight_model_;
  QMetaObject::Connection status_connection_;
  QList<QSizeF> page_sizes_;
  // What page_slots_ were laid out from; none until the first layout and
  // after the page sizes were read again.
  std::optional<pdf_highlight::LayoutInput> slots_input_;
  QHash<int, pdf_highlight::PageSlot> page_slots_;
  QHash<int, QList<QRectF>> bands_;
  // Made on a worker thread, then used here only; null until it is.
  std::shared_ptr<PdfLinkSource> links_;
  int links_generation_ = 0;
  QString path_;
  QHash<QString, int> anchors_;
  bool anchors_built_ = false;
  bool anchors_building_ = false;
  // Bumped by every reset: a table built for an earlier document is dropped.
  int anchor_generation_ = 0;
  std::shared_ptr<std::atomic_bool> anchor_cancel_;
  QString pending_fragment_;
  std::function<void(int)> wheel_zoom_;
  bool hand_ = true;
  bool pressing_ = false;
  bool dragged_ = false;
  QPoint press_position_;
  int press_scroll_x_ = 0;
  int press_scroll_y_ = 0;
  int current_result_ = -1;
};

}  // namespace kiv_app
