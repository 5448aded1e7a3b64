// The compact zoom widget of the rich-text and PDF tool bars: a minus
// button, the percentage with a chevron that opens the zoom menu, and a plus
// button, all working on one ZoomModel.
//
//   auto* control = new ZoomControl(toolbar);
//   control->bind(&zoom_model);
//
// The menu is made on first open, as a child of the control, and reused.
// A click that closes the menu from outside (the percentage button itself
// included) does not reopen it: a reopen within 200 ms of a close is
// ignored. Colours follow the theme. GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "app/viewers/ZoomModel.h"

class QToolButton;

namespace kiv_app {

class ZoomMenu;

class ZoomControl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 28;
  static constexpr int kStepWidth = 26;
  static constexpr int kStepIcon = 13;
  static constexpr int kChevronIcon = 12;
  static constexpr int kMenuGap = 6;
  static constexpr int kReopenBlockMs = 200;

  explicit ZoomControl(QWidget* parent = nullptr);

  // Wires the buttons to `model` and shows its state; the model is not owned.
  void bind(ZoomModel* model);
  void on_model_changed(int zoom, FitMode fit);
  void toggle_menu();
  void open_menu();
  void close_menu();
  // The style sheet from the current tokens (the border in the accent while
  // the menu is open), then the icons.
  void apply_theme();
  void retint_icons();

  bool menu_open() const { return menu_open_; }
  // Null until the menu is first opened.
  ZoomMenu* menu() const { return menu_; }

 private:
  // After the menu went away by itself or by close_menu.
  void note_menu_closed();

  QPointer<ZoomModel> model_;
  QToolButton* zoom_out_;
  QToolButton* zoom_pct_;
  QToolButton* zoom_in_;
  ZoomMenu* menu_ = nullptr;
  bool menu_open_ = false;
  QElapsedTimer since_close_;
};

}  // namespace kiv_app
