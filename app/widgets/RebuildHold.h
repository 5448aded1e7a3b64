// Holds a widget still while it replaces its children: a visible widget
// stops painting until the guard goes, and then settles the deferred
// calls, layout requests and child repaints its rebuild left, so it repaints
// once in its final shape instead of at every step. A hidden widget is left
// alone.
//
//   {
//     RebuildHold hold(this);
//     clear_children();
//     build_children();
//   }   // updates on again, layouts settled
#pragma once

class QWidget;

namespace kiv_app {

class RebuildHold {
 public:
  explicit RebuildHold(QWidget* widget);
  ~RebuildHold();

  RebuildHold(const RebuildHold&) = delete;
  RebuildHold& operator=(const RebuildHold&) = delete;

 private:
  QWidget* held_widget;
  bool was_visible;
  bool paused_updates;  // it was visible with updates on, and they were switched off
};

}  // namespace kiv_app
