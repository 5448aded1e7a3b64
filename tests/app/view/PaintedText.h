// The text a widget paints, as strings with their baseline positions: the
// widget is rendered into a device whose paint engine only records text
// items, so a test reads what was drawn where instead of guessing it from
// pixels.
//
//   const std::vector<painted_text::Run> runs = painted_text::of(*view.viewport());
//   QCOMPARE(painted_text::row(runs, baseline), QStringLiteral("the last line"));
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace painted_text {

// One drawn string; `x` and `baseline` in the widget's coordinates.
struct Run {
  QString text;
  double x = 0;
  double baseline = 0;
  double width = 0;
};

class RecordingEngine : public QPaintEngine {
 public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QPointF at = transform_.map(p);
    runs.push_back({item.text(), at.x(), at.y(), item.width()});
  }
  Type type() const override { return QPaintEngine::User; }

  std::vector<Run> runs;

 private:
  QTransform transform_;
};

class RecordingDevice : public QPaintDevice {
 public:
  explicit RecordingDevice(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<Run>& runs() { return engine_.runs; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      case PdmDepth: return 32;
      case PdmNumColors: return 0x7fffffff;
      default: return 0;
    }
  }

 private:
  QSize size_;
  mutable RecordingEngine engine_;
};

// What `widget` paints now, in drawing order.
inline std::vector<Run> of(QWidget& widget) {
  RecordingDevice device(widget.size());
  widget.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
  return device.runs();
}

// The runs whose baseline is within a pixel of `baseline` and that start at
// `min_x` or right of it, joined left to right: the text of one painted row
// (past the gutter, with `min_x` its width).
inline QString row(std::vector<Run> runs, double baseline, double min_x = -1e9) {
  runs.erase(std::remove_if(runs.begin(), runs.end(),
                            [baseline, min_x](const Run& run) {
                              return std::abs(run.baseline - baseline) > 1.0 || run.x < min_x;
                            }),
             runs.end());
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.x < b.x; });
  QString text;
  for (const Run& run : runs) text += run.text;
  return text;
}

}  // namespace painted_text
