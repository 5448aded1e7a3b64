/*
 * Lays search highlights, link clicks, hand panning and wheel zoom over QPdfView. Painting and hit
 * testing share page_slots(), which lays the pages out again when its inputs change, so highlights
 * and links use the same geometry. Links and the anchor table are made on worker threads from the
 * file path. Their results come back through watchers on the GUI thread, where generation counters
 * drop those that a newer path or reset has overtaken. A click goes from mouseReleaseEvent through
 * link_at to a page jump, an anchor lookup or the desktop.
 */
#include "app/viewers/LinkedPdfView.h"

#include <QDesktopServices>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSearchModel>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtConcurrent>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "app/viewers/PdfAnchors.h"

namespace kiv_app {

namespace {

// Search results, whatever the theme: light steel blue at half strength.
const QColor& highlight_colour() {
  // The string is in Qt's #AARRGGBB order: alpha 0x80 is 128 of 255, so the text under a band
  // stays readable.
  static const QColor colour(QStringLiteral("#80B0C4DE"));
  return colour;
}

constexpr int kOutlineWidth = 2;
constexpr double kResultGrowth = 1.0;  // points on each side of a band

// The document decides the URL: only the web and mail leave the program,
// never files, shares or the handlers of custom schemes.
bool opens_outside(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() &&
         (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

// `band` (points, on a page) in content pixels, grown by a point.
QRectF place(const pdf_highlight::PageSlot& slot, const QRectF& band) {
  // With a slot at left 100 and scale 2, a band at x 10 and 50 wide starts at 100 + 9 * 2 = 118
  // and is 52 * 2 = 104 wide. The growth is in points, so it scales with the zoom.
  return QRectF(slot.rect.left() + (band.x() - kResultGrowth) * slot.scale,
                slot.rect.top() + (band.y() - kResultGrowth) * slot.scale,
                (band.width() + 2 * kResultGrowth) * slot.scale, (band.height() + 2 * kResultGrowth) * slot.scale);
}

}  // namespace

LinkedPdfView::LinkedPdfView(QWidget* parent) : QPdfView(parent) {
  // At 96 DPI this gives 96 / 72 = 1.333 pixels per point; with no primary screen the factor stays
  // 1.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) screen_scale_ = screen->logicalDotsPerInch() / 72.0;
}

LinkedPdfView::~LinkedPdfView() {
  // The worker holds its own reference to the flag, so setting it here is enough and the flag
  // outlives the view if the build is still running.
  if (anchor_cancel_) *anchor_cancel_ = true;
}

void LinkedPdfView::set_highlight_model(QPdfSearchModel* model) {
  if (highlight_model_) disconnect(highlight_model_, nullptr, this, nullptr);
  highlight_model_ = model;
  bands_.clear();
  if (model == nullptr) return;
  // The cached bands go before the repaint is asked for, since page_bands() would otherwise return
  // those of the earlier results.
  auto repaint = [this] {
    bands_.clear();
    viewport()->update();
  };
  connect(model, &QAbstractItemModel::dataChanged, this, repaint);
  connect(model, &QAbstractItemModel::modelReset, this, repaint);
  connect(model, &QAbstractItemModel::rowsInserted, this, repaint);
  connect(model, &QAbstractItemModel::layoutChanged, this, repaint);
}

void LinkedPdfView::setDocument(QPdfDocument* document) {
  // Only this class's own connection: QPdfView keeps its own.
  disconnect(status_connection_);
  QPdfView::setDocument(document);
  // A new document can have as many pages as the old one, and page_sizes() compares only the
  // count, so the cache has to be emptied here.
  page_sizes_.clear();
  reset_anchors();
  if (document != nullptr)
    status_connection_ = connect(document, &QPdfDocument::statusChanged, this, &LinkedPdfView::on_status_changed);
}

void LinkedPdfView::set_document_path(const QString& path) {
  path_ = path;
  // Cleared at once, so that link_at() finds nothing while the new file is being read, rather than
  // the old file's links.
  links_.reset();
  auto* watcher = new QFutureWatcher<std::shared_ptr<PdfLinkSource>>(this);
  // The number is taken when the lambda is made. If a second path arrives while the first is being
  // read, the first result carries 1 against a counter of 2 and is dropped. Connecting before
  // setFuture() keeps a quick finish from being missed.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation = ++links_generation_] {
    watcher->deleteLater();
    if (generation == links_generation_) links_ = watcher->result();
  });
  watcher->setFuture(QtConcurrent::run([path] {
    auto links = std::make_shared<PdfLinkSource>();
    links->open(path);
    return links;
  }));
}

void LinkedPdfView::set_current_result(int index) {
  if (index == current_result_) return;
  current_result_ = index;
  viewport()->update();
}

void LinkedPdfView::on_status_changed() {
  page_sizes_.clear();
  bands_.clear();
  // A click made before the document was ready leaves an empty table marked as built; this reset
  // lets the next click build a real one.
  if (document() != nullptr && document()->status() == QPdfDocument::Status::Ready) reset_anchors();
}

const QList<QSizeF>& LinkedPdfView::page_sizes() {
  const QPdfDocument* doc = document();
  const int count = doc != nullptr ? doc->pageCount() : 0;
  if (page_sizes_.size() != count) {
    page_sizes_.clear();
    page_sizes_.reserve(count);
    for (int page = 0; page < count; ++page) page_sizes_.append(doc->pagePointSize(page));
    slots_input_.reset();
  }
  return page_sizes_;
}

pdf_highlight::LayoutInput LinkedPdfView::layout_input() {
  pdf_highlight::LayoutInput input;
  input.page_sizes = page_sizes();
  input.screen_scale = screen_scale_;
  input.zoom_mode = zoomMode();
  input.zoom_factor = zoomFactor();
  input.viewport = viewport()->size();
  input.margins = documentMargins();
  input.page_spacing = pageSpacing();
  input.page_mode = pageMode();
  input.current_page = pageNavigator()->currentPage();
  return input;
}

const QHash<int, pdf_highlight::PageSlot>& LinkedPdfView::page_slots() {
  pdf_highlight::LayoutInput input = layout_input();
  // Once this function returns, slots_input_ holds a value; shown_percent() and link_at()
  // dereference it on that ground, so they must call this first.
  if (!slots_input_ || *slots_input_ != input) {
    page_slots_ = pdf_highlight::layout_pages(input);
    slots_input_ = std::move(input);
  }
  return page_slots_;
}

int LinkedPdfView::shown_percent() {
  const QHash<int, pdf_highlight::PageSlot>& places = page_slots();
  const auto slot = places.constFind(slots_input_->current_page);
  if (slot == places.cend() || screen_scale_ <= 0) return 0;
  // A page drawn at 2 pixels per point on a 1.333 screen shows as 150 percent.
  return static_cast<int>(std::lround(slot->scale / screen_scale_ * 100));
}

PdfLinkTarget LinkedPdfView::link_at(const QPoint& point) {
  if (document() == nullptr || links_ == nullptr) return {};
  // The pages where the highlights are: Qt 6.4's view keeps its zoom factor
  // at the last custom value while it fits the pages, so the factor alone
  // would miss the links in the fit modes.
  const QHash<int, pdf_highlight::PageSlot>& places = page_slots();
  // Slots are in content pixels, so the scroll offset is added to the viewport point.
  const QPoint content = point + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  for (int page = 0; page < slots_input_->page_sizes.size(); ++page) {
    const auto slot = places.constFind(page);
    if (slot == places.cend() || !slot->rect.contains(content) || slot->scale <= 0) continue;
    // Content point (300, 250) on a page at (100, 50) with scale 2 becomes (100, 100) in page
    // points, the unit of the link rectangles. The scale check above keeps this from dividing by
    // zero.
    const QPointF on_page = QPointF(content - slot->rect.topLeft()) / slot->scale;
    for (const PdfLinkTarget& link : links_->links_on_page(page))
      for (const QRectF& rect : link.rectangles)
        if (rect.contains(on_page)) return link;
    return {};
  }
  return {};
}

void LinkedPdfView::mousePressEvent(QMouseEvent* event) {
  // Accepted in every case: QPdfView's own press would pass it on to the tab.
  event->accept();
  if (!hand_ || event->button() != Qt::LeftButton) return;
  // The pan is measured from the press position and the scroll values at that moment, not from the
  // last move, so rounding or a stop at a scroll limit does not add up.
  press_position_ = event->position().toPoint();
  press_scroll_x_ = horizontalScrollBar()->value();
  press_scroll_y_ = verticalScrollBar()->value();
  pressing_ = true;
  dragged_ = false;
  viewport()->setCursor(Qt::ClosedHandCursor);
}

void LinkedPdfView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  if (pressing_ && (event->buttons() & Qt::LeftButton)) {
    const QPoint moved = position - press_position_;
    // A move of (3, 2) sums to 5 and counts as a drag, (2, 2) does not. Once set, the flag stays
    // until release, even if the pointer returns to where it started.
    if (std::abs(moved.x()) + std::abs(moved.y()) >= kDragDistance) dragged_ = true;
    // Subtracting makes the page follow the hand: from scroll 200, a move of 10 to the right gives
    // 190.
    horizontalScrollBar()->setValue(press_scroll_x_ - moved.x());
    verticalScrollBar()->setValue(press_scroll_y_ - moved.y());
    return;
  }
  if (hand_) {
    viewport()->setCursor(Qt::OpenHandCursor);
    return;
  }
  const PdfLinkTarget link = link_at(position);
  const bool over_link = link.page >= 0 || (link.url.isValid() && !link.url.isEmpty());
  viewport()->setCursor(over_link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LinkedPdfView::mouseReleaseEvent(QMouseEvent* event) {
  if (pressing_) {
    pressing_ = false;
    if (hand_) viewport()->setCursor(Qt::OpenHandCursor);
    // A drag ends here, so letting go over a link after panning does not follow it.
    if (std::exchange(dragged_, false)) return;
  }
  const PdfLinkTarget link = link_at(event->position().toPoint());
  if (link.page >= 0) {
    pageNavigator()->jump(link.page, link.location, link.zoom);
    return;
  }
  if (!link.url.isValid() || link.url.isEmpty()) {
    QPdfView::mouseReleaseEvent(event);
    return;
  }
  // Anchors are tested before the scheme, so a URL that yields a fragment is resolved inside the
  // document and not sent to the desktop.
  const QString fragment = internal_anchor_fragment(link.url);
  if (!fragment.isEmpty())
    follow_fragment(fragment);
  else if (opens_outside(link.url))
    QDesktopServices::openUrl(link.url);
}

void LinkedPdfView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QPdfView::wheelEvent(event);
    return;
  }
  event->accept();
  const int y = event->angleDelta().y();
  if (y == 0 || !wheel_zoom_) return;
  // A delta of 240 gives 2 steps, 180 gives 1 as the division drops the rest, and a small -30
  // still gives -1.
  wheel_zoom_(std::abs(y) >= kWheelNotch ? y / kWheelNotch : (y > 0 ? 1 : -1));
}

void LinkedPdfView::paintEvent(QPaintEvent* event) {
  // The base class paints the pages first; the highlights would be covered if drawn before it.
  QPdfView::paintEvent(event);
  QPdfSearchModel* model = highlight_model_;
  const QPdfDocument* doc = document();
  if (model == nullptr || model->searchString().isEmpty() || doc == nullptr ||
      doc->status() != QPdfDocument::Status::Ready)
    return;

  const QHash<int, pdf_highlight::PageSlot>& places = page_slots();
  const int scroll_x = horizontalScrollBar()->value();
  const int scroll_y = verticalScrollBar()->value();
  const QRect visible(scroll_x, scroll_y, viewport()->width(), viewport()->height());
  const int rows = model->rowCount({});
  // The index is set independently of the model and may lie past its rows after a new search; then
  // no outline is drawn.
  const bool has_current = current_result_ >= 0 && current_result_ < rows;
  const QPdfLink current = has_current ? model->resultAtIndex(current_result_) : QPdfLink();

  QPainter painter(viewport());
  // From here on, drawing uses content pixels, the same space as the slots.
  painter.translate(-scroll_x, -scroll_y);
  for (auto it = places.cbegin(); it != places.cend(); ++it) {
    const pdf_highlight::PageSlot& slot = it.value();
    // Skipping pages out of view also means that their bands are not computed until they are
    // scrolled to.
    if (!slot.rect.intersects(visible)) continue;
    for (const QRectF& band : page_bands(*model, it.key())) painter.fillRect(place(slot, band), highlight_colour());
    if (!has_current || current.page() != it.key()) continue;
    painter.setPen(QPen(Qt::cyan, kOutlineWidth));
    painter.setBrush(Qt::NoBrush);
    for (const QRectF& band : pdf_highlight::merge_into_lines(current.rectangles()))
      painter.drawRect(place(slot, band));
  }
}

const QList<QRectF>& LinkedPdfView::page_bands(QPdfSearchModel& model, int page) {
  auto found = bands_.find(page);
  if (found != bands_.end()) return found.value();
  QList<QRectF> bands;
  for (const QPdfLink& result : model.resultsOnPage(page)) bands += pdf_highlight::merge_into_lines(result.rectangles());
  // An empty list is stored too, so a page without results is not searched at each paint. The
  // reference holds only until the next insertion or clear.
  return bands_.insert(page, std::move(bands)).value();
}

void LinkedPdfView::reset_anchors() {
  // The counter makes a finished build's result be ignored, while the flag lets the worker learn
  // that it is no longer needed. Both are used because a build may finish just as it is cancelled.
  ++anchor_generation_;
  if (anchor_cancel_) *anchor_cancel_ = true;
  anchor_cancel_.reset();
  anchors_.clear();
  anchors_built_ = false;
  anchors_building_ = false;
  pending_fragment_.clear();
}

void LinkedPdfView::follow_fragment(const QString& fragment) {
  if (anchors_built_) {
    jump_to_anchor(fragment);
    return;
  }
  // The latest click wins when several come before the table is ready.
  pending_fragment_ = fragment;
  if (!anchors_building_) start_anchor_table();
}

void LinkedPdfView::start_anchor_table() {
  anchors_.clear();
  const QPdfDocument* doc = document();
  if (doc == nullptr || doc->status() != QPdfDocument::Status::Ready || path_.isEmpty()) {
    // Stays empty until the document is ready again.
    anchors_built_ = true;
    pending_fragment_.clear();
    return;
  }
  anchors_building_ = true;
  // Each build gets a new flag, so cancelling an earlier one cannot stop this one.
  anchor_cancel_ = std::make_shared<std::atomic_bool>(false);
  auto* watcher = new QFutureWatcher<QHash<QString, int>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation = anchor_generation_] {
    watcher->deleteLater();
    if (generation != anchor_generation_) return;
    anchors_ = watcher->result();
    anchors_built_ = true;
    anchors_building_ = false;
    const QString fragment = std::exchange(pending_fragment_, {});
    if (!fragment.isEmpty()) jump_to_anchor(fragment);
  });
  // The worker gets copies of the path and the flag's pointer and touches no member of the view,
  // which may change or be destroyed meanwhile.
  watcher->setFuture(
      QtConcurrent::run([path = path_, cancel = anchor_cancel_] { return anchor_table(path, *cancel); }));
}

void LinkedPdfView::jump_to_anchor(const QString& fragment) {
  // Page 0 is a valid target, so -1 stands for an unknown anchor, and such a click does nothing.
  const int page = anchors_.value(fragment, -1);
  if (page >= 0) pageNavigator()->jump(page, QPointF(0, 0), 0);
}

}  // namespace kiv_app
