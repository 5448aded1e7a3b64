/*
 * Reads a picture file, has a plug-in decode it, and shows a copy of the pixels as one pixmap item
 * in a graphics scene. The zoom is kept in the view's transform alone; fit_mode only says whether
 * a resize should fit again. Shortcuts, double clicks, the wheel and resizes lead to
 * fit_to_window, zoom_actual or a direct scale, and each of these ends with apply_smoothing
 * because the scaling quality depends on the new zoom.
 */
#include "app/viewers/ImageViewerWidget.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/help/HelpTarget.h"
#include "app/io/FsPath.h"
#include "editor/PluginAPI.h"
#include "editor/plugins/LoadedPlugin.h"

namespace kiv_app {

namespace {

// A graphics view whose background is a checkerboard fixed to the
// viewport: it neither scales with the zoom nor moves with the picture, and
// its top-left square is the alternate colour.
class CheckerView : public QGraphicsView {
 public:
  using QGraphicsView::QGraphicsView;

 protected:
  // Paints in viewport pixels: the exposed scene area is mapped back and the transform reset, then
  // restored for whatever is drawn next. The first square is rounded down to a multiple of the
  // side, so partial repaints line up: an area starting at x = 30 starts its squares at 24.
  void drawBackground(QPainter* painter, const QRectF& exposed) override {
    const QColor base = palette().color(QPalette::Base);
    const QColor alt = base.lightness() > 127 ? base.darker(112) : base.lighter(135);
    const QRect area = mapFromScene(exposed).boundingRect() & viewport()->rect();
    if (area.isEmpty()) return;
    constexpr int side = ImageViewerWidget::kCheckerSide;
    painter->save();
    painter->resetTransform();
    painter->fillRect(area, base);
    for (int y = area.top() / side * side; y <= area.bottom(); y += side)
      for (int x = area.left() / side * side; x <= area.right(); x += side)
        if ((x / side) % 2 == (y / side) % 2) painter->fillRect(x, y, side, side, alt);
    painter->restore();
  }
};

}  // namespace

ImageViewerWidget::ImageViewerWidget(QWidget* parent) : ReadOnlyTab(parent) {
  help::set_context(this, help::kImagesLink);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view = new CheckerView(this);
  // A view does not own its scene; as the view's child, the scene is deleted with it.
  view->setScene(new QGraphicsScene(view));
  view->setDragMode(QGraphicsView::ScrollHandDrag);
  view->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  view->setFrameShape(QFrame::NoFrame);
  view->viewport()->installEventFilter(this);
  layout->addWidget(view);

  auto* actual = new QAction(this);
  actual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  actual->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(actual, &QAction::triggered, this, &ImageViewerWidget::zoom_actual);
  addAction(actual);
  auto* fit = new QAction(this);
  fit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
  fit->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(fit, &QAction::triggered, this, &ImageViewerWidget::fit_to_window);
  addAction(fit);
}

ImageViewerWidget::~ImageViewerWidget() {
  // The filter must not see the viewport's last events after this is gone.
  view->viewport()->removeEventFilter(this);
}

bool ImageViewerWidget::load_file(const editor::LoadedPlugin* plugin, const std::filesystem::path& p) {
  if (!plugin || !plugin->info || !plugin->info->image_read) return false;
  QFile file(to_qstring(p));
  if (!file.open(QIODevice::ReadOnly) || file.size() < 0 || file.size() > kMaxFileBytes) return false;
  const QByteArray bytes = file.readAll();
  file.close();

  const EditorImageRequest request{kMaxPixels};
  // Zeroed, so a plug-in that fails without filling it leaves `pixels` and `free` null.
  EditorImageResult result{};
  const int status = plugin->info->image_read(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                              static_cast<std::size_t>(bytes.size()), &request, &result);
  // Widened so the products are taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and
  // pass the pixel limit. For the checks below, a row of 100 pixels needs a stride of at least
  // 400, and 50 rows at a stride of 512 need a size of at least 25600. A width or height of 0
  // gives a null QImage, so the load fails.
  const auto width = static_cast<std::uint64_t>(result.width);
  const auto height = static_cast<std::uint64_t>(result.height);
  QImage decoded;
  // A row shorter than its pixels (a stride of 0 included) would make the
  // copy read past the plug-in's buffer.
  if (status == EDITOR_OK && result.pixels && width * height <= kMaxPixels && result.stride >= width * 4 &&
      result.size >= height * static_cast<std::uint64_t>(result.stride))
    decoded = QImage(result.pixels, static_cast<int>(width), static_cast<int>(height),
                     static_cast<qsizetype>(result.stride), QImage::Format_RGBA8888)
                  .copy();
  const QSize natural(static_cast<int>(result.source_width), static_cast<int>(result.source_height));
  // The copy owns its pixels; nothing points into the plug-in's any more.
  if (result.free) result.free(&result);
  if (decoded.isNull()) return false;

  image = std::move(decoded);
  source_size = natural;
  // clear() deletes the old item, so the pointer to it is dropped first.
  pixmap_item = nullptr;
  view->scene()->clear();
  pixmap_item = view->scene()->addPixmap(QPixmap::fromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
  // Set explicitly because a scene's automatic rectangle grows but never shrinks: a smaller second
  // picture would keep the first one's area.
  view->scene()->setSceneRect(pixmap_item->boundingRect());
  path = p;
  fit_to_window();
  emit pathChanged();
  return true;
}

void ImageViewerWidget::fit_to_window() {
  if (!pixmap_item) return;
  fit_mode = true;
  view->fitInView(pixmap_item, Qt::KeepAspectRatio);
  // fitInView enlarges too: a 200 by 100 picture in an 800 by 600 view would come out near 4 and
  // is put back to 1. fit_mode stays on, so a window made smaller later still reduces it.
  if (zoom() > 1.0) view->resetTransform();
  apply_smoothing();
}

void ImageViewerWidget::zoom_actual() {
  if (!pixmap_item) return;
  fit_mode = false;
  view->resetTransform();
  apply_smoothing();
}

double ImageViewerWidget::zoom() const { return view ? view->transform().m11() : 1.0; }

void ImageViewerWidget::apply_smoothing() {
  const bool smooth = zoom() < 1.0;
  view->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  // The item sets the painter's hint itself from its own mode.
  if (pixmap_item) pixmap_item->setTransformationMode(smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
}

bool ImageViewerWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != view->viewport() || !pixmap_item) return ReadOnlyTab::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonDblClick:
      if (fit_mode)
        zoom_actual();
      else
        fit_to_window();
      return true;
    case QEvent::Wheel: {
      const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
      if (dy == 0) break;
      fit_mode = false;
      const double current = zoom();
      const double wanted = current * std::pow(kWheelBase, dy);
      // The limits stretch to include the current zoom, because fitting a huge picture can go
      // below kMinZoom. From 0.01, one step down stays at 0.01 and one step up gives about 0.012,
      // with no jump to 0.02. From 30, a step up asks for about 35.9 and gets 32.
      const double next = std::max(std::min(current, kMinZoom), std::min(std::max(current, kMaxZoom), wanted));
      view->scale(next / current, next / current);
      apply_smoothing();
      return true;
    }
    case QEvent::Resize:
      if (fit_mode) fit_to_window();
      break;
    default:
      break;
  }
  return ReadOnlyTab::eventFilter(watched, event);
}

void ImageViewerWidget::copy() {
  if (!image.isNull()) QGuiApplication::clipboard()->setImage(image);
}

}  // namespace kiv_app
