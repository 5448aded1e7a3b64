// The zoom state of one document view: a percentage in 50..400 and a fit
// mode. Buttons, the zoom menu, shortcuts and Ctrl+wheel change it; the
// owning view applies every `changed` and answers `fitRequested` by
// measuring its viewport and feeding the result back:
//
//   connect(&zoom, &ZoomModel::changed, view, &View::apply_zoom);
//   connect(&zoom, &ZoomModel::fitRequested, view, [&](FitMode mode) {
//     zoom.set_fit_percent(view->percent_that_fits(mode));
//   });
//
// Any explicit zoom (a percentage, a step, the wheel, actual size) leaves
// fit mode; set_fit_percent keeps it, so a view follows window resizes
// until the user zooms. Never persisted: each tab starts at 100 %, no fit.
// GUI thread only.
#pragma once

#include <QMetaType>
#include <QObject>

namespace kiv_app {

// The numeric values are shared by the zoom menu and the views.
enum class FitMode : int { None = 0, Width = 1, Page = 2 };

class ZoomModel : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMinZoom = 50;
  static constexpr int kMaxZoom = 400;
  static constexpr int kDefaultZoom = 100;

  explicit ZoomModel(QObject* parent = nullptr);

  int zoom() const { return zoom_; }
  FitMode fit() const { return fit_; }

  // Stores the clamped pair as it is and emits changed when it differs.
  void commit(int percent, FitMode fit);
  // The explicit zooms: each clamps its target and leaves fit mode.
  void set_zoom(int percent);
  // To the next multiple of ten above (105 -> 110), or below (101 -> 100).
  void step_up();
  void step_down();
  void actual_size();
  // 5 % per notch, compounded and rounded half away from zero; a result
  // that rounds back to the current zoom still moves it by one. Zero
  // notches do nothing.
  void apply_wheel(int notches);
  // None is actual_size. Another mode is stored (changed when it differs)
  // and always measured again through fitRequested.
  void request_fit(FitMode mode);
  // The percentage a view measured for the stored fit mode; ignored while
  // fit is None.
  void set_fit_percent(int percent);

 signals:
  // After every stored change, with the stored pair.
  void changed(int zoom, kiv_app::FitMode fit);
  // The owning view measures `mode` now.
  void fitRequested(kiv_app::FitMode mode);

 private:
  // Stores `target` with fit None and emits changed, unless that is the
  // state already.
  void zoom_explicitly(int target);

  int zoom_ = kDefaultZoom;
  FitMode fit_ = FitMode::None;
};

}  // namespace kiv_app

Q_DECLARE_METATYPE(kiv_app::FitMode)
