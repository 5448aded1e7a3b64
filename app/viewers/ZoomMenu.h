// The painted popup of the zoom control: three commands (zoom in, zoom out,
// actual size), a strip of six preset percentages, the two fit modes and a
// footer on the wheel. It only shows a state and reports choices; the zoom
// control pushes the state (set_state) and acts on the signals.
//
//   menu->set_state(model->zoom(), model->fit());
//   menu->move(global_top_left);
//   menu->show();
//
// A frameless tool window that never takes the focus. A press on a command,
// a preset or a fit row emits its signal and then `dismissed`, and hides the
// menu; so do Escape anywhere and a press outside it (PopupDismissal), minus
// the choice. Every geometry below is in widget pixels. GUI thread only.
#pragma once

#include <QIcon>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <array>

#include "app/viewers/ZoomModel.h"

class QPainter;

namespace kiv_app {

class PopupDismissal;

class ZoomMenu : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::array<int, 6> kPresets{50, 75, 100, 125, 150, 200};
  static constexpr int kWidth = 238;
  static constexpr int kTotalHeight = 227;
  static constexpr int kCommandRows = 3;
  static constexpr int kFitRows = 2;

  explicit ZoomMenu(QWidget* parent = nullptr);

  void set_state(int zoom, FitMode fit);
  int zoom() const { return zoom_; }
  FitMode fit() const { return fit_; }

  static int total_height() { return kTotalHeight; }
  // Command row i (0..2), the full width, 27 high from y 5.
  static QRect top_row_rect(int i) { return {0, 5 + 27 * i, kWidth, 27}; }
  static int div1_y() { return 90; }
  static int preset_top() { return 98; }
  // Preset cell i (0..5).
  static QRect preset_rect(int i) { return {10 + 36 * i, preset_top(), 33, 22}; }
  static int div2_y() { return 128; }
  // Fit row i (0 Width, 1 Page).
  static QRect fit_row_rect(int i) { return {0, 133 + 27 * i, kWidth, 27}; }
  static int div3_y() { return 191; }
  static int footer_top() { return 200; }
  // The preset closest to the shown zoom; a tie goes to the smaller one.
  int nearest_preset_index() const;
  // Whether the application-wide dismissal filter is installed.
  bool filtering() const;

  QSize sizeHint() const override;

 signals:
  void stepUp();
  void stepDown();
  void actualSize();
  void presetChosen(int percent);
  void fitChosen(kiv_app::FitMode mode);
  void dismissed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Remakes the icons in the theme's colours; runs on every change.
  void apply_theme();
  // One command or fit row (paint_menu_row), with the check mark of a
  // selected row after its label.
  void paint_row(QPainter& painter, const QRect& rect, const QIcon& icon, const QString& label,
                 const QColor& label_color, const QString& shortcut, bool hovered, bool selected) const;
  void paint_divider(QPainter& painter, int y) const;
  void paint_presets(QPainter& painter) const;

  int zoom_ = ZoomModel::kDefaultZoom;
  FitMode fit_ = FitMode::None;
  int hover_top_ = -1;
  int hover_fit_ = -1;
  int hover_preset_ = -1;
  PopupDismissal* dismissal_;
  // The icons in the theme's colours, made by apply_theme: each is an SVG
  // parsed and rendered, too much for every paint. A fit row has one for
  // each state, its mode chosen or not.
  std::array<QIcon, kCommandRows> command_icons_;
  std::array<QIcon, kFitRows> fit_icons_;
  std::array<QIcon, kFitRows> chosen_fit_icons_;
  QIcon check_icon_;
};

}  // namespace kiv_app
