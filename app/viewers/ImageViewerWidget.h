// The read-only document tab for pictures. It decodes nothing itself: the
// file's bytes go to the image-reader plug-in that claims the extension,
// asked for at most kMaxPixels pixels, and the RGBA pixels it returns show
// in a graphics view over a checkerboard, fitted to the window (never
// enlarged) or at actual size, with wheel zoom, drag to pan and copy.
//
//   auto* tab = new ImageViewerWidget(window);
//   if (!tab->load_file(manager.find_image_reader("png"), path)) delete tab;
//
// Ctrl+0 shows the picture at actual size, Ctrl+1 fits it; a double click
// toggles the two. GUI thread only.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <filesystem>

#include "app/tabs/ReadOnlyTab.h"

class QGraphicsPixmapItem;
class QGraphicsView;

namespace editor {
struct LoadedPlugin;
}

namespace kiv_app {

class ImageViewerWidget : public ReadOnlyTab {
  Q_OBJECT

 public:
  // Larger files are refused before the plug-in sees them.
  static constexpr qint64 kMaxFileBytes = 128'000'000;
  // The pixel budget asked of the plug-in, and the most a result may hold.
  static constexpr std::uint64_t kMaxPixels = 32'000'000;
  // A wheel zoom stays within [kMinZoom, kMaxZoom]; each unit of the wheel's
  // angle (120 a step) multiplies the zoom by kWheelBase.
  static constexpr double kMinZoom = 0.02;
  static constexpr double kMaxZoom = 32.0;
  static constexpr double kWheelBase = 1.0015;
  // The checkerboard's squares, px of the viewport.
  static constexpr int kCheckerSide = 12;

  explicit ImageViewerWidget(QWidget* parent = nullptr);
  ~ImageViewerWidget() override;

  // Decodes `p` through `plugin` and shows it fitted. False, with the tab
  // as it was, for no plug-in or entry point, an unreadable file or one
  // over kMaxFileBytes, a failed decode, more than kMaxPixels pixels or a
  // pixel buffer shorter than the rows it claims.
  bool load_file(const editor::LoadedPlugin* plugin, const std::filesystem::path& p);
  // Fits the picture into the view, never above actual size, and follows
  // the window's size from now on.
  void fit_to_window();
  void zoom_actual();
  // The view's scale: 1.0 is actual size.
  double zoom() const;
  // Smooth scaling exactly while the picture is reduced.
  void apply_smoothing();

  // The view's viewport: double clicks, wheel zoom and resizes.
  bool eventFilter(QObject* watched, QEvent* event) override;

  // The picture on the clipboard; nothing without one.
  void copy() override;

  QGraphicsView* graphics_view() const { return view; }
  QGraphicsPixmapItem* shown_item() const { return pixmap_item; }
  // The decoded picture (RGBA8888), null until loaded.
  const QImage& picture() const { return image; }
  // The picture's own size before the plug-in reduced it, turned by its
  // orientation; (-1, -1) until loaded.
  QSize picture_source_size() const { return source_size; }
  bool fitting() const { return fit_mode; }

 private:
  QGraphicsView* view = nullptr;
  QGraphicsPixmapItem* pixmap_item = nullptr;  // owned by the view's scene
  QImage image;
  QSize source_size{-1, -1};
  bool fit_mode = true;
};

}  // namespace kiv_app
