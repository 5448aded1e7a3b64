// Notes the first paint of one widget, for benchmarks that time how long a
// window or view takes to show its first frame.
//
//   const FirstPaint paint(&window);
//   window.show();
//   while (!paint.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace kiv_bench {

class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QWidget* widget) { widget->installEventFilter(this); }
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

}  // namespace kiv_bench
