/*
 * Holds one zoom percentage and fit mode and announces every stored change. Explicit zooms clamp
 * their target first and meet in zoom_explicitly, which drops the fit mode. request_fit stores a
 * mode and asks for a measurement, whose answer returns through set_fit_percent. A change that
 * matches the stored state emits nothing, so a view that feeds back the current value starts no
 * loop.
 */
#include "app/viewers/ZoomModel.h"

#include <algorithm>
#include <cmath>

namespace kiv_app {

namespace {

constexpr double kWheelFactor = 1.05;

int clamp_zoom(int percent) { return std::clamp(percent, ZoomModel::kMinZoom, ZoomModel::kMaxZoom); }

}  // namespace

ZoomModel::ZoomModel(QObject* parent) : QObject(parent) { qRegisterMetaType<FitMode>(); }

void ZoomModel::commit(int percent, FitMode fit) {
  percent = clamp_zoom(percent);
  if (percent == zoom_ && fit == fit_) return;
  zoom_ = percent;
  fit_ = fit;
  emit changed(zoom_, fit_);
}

void ZoomModel::set_zoom(int percent) { zoom_explicitly(clamp_zoom(percent)); }

void ZoomModel::step_up() { zoom_explicitly(clamp_zoom((zoom_ / 10) * 10 + 10)); }

// Subtracting one first lets an exact multiple of ten move a full step: 100 gives 99 / 10 * 10 =
// 90.
void ZoomModel::step_down() { zoom_explicitly(clamp_zoom(((zoom_ - 1) / 10) * 10)); }

void ZoomModel::actual_size() { zoom_explicitly(kDefaultZoom); }

void ZoomModel::apply_wheel(int notches) {
  if (notches == 0) return;
  // Held just outside the range, so a huge notch count cannot overflow the
  // rounding and still clamps to the bound below.
  const double scaled = std::clamp(zoom_ * std::pow(kWheelFactor, notches), double(kMinZoom - 1),
                                   double(kMaxZoom + 1));
  int target = static_cast<int>(std::lround(scaled));
  if (target == zoom_) target += notches >= 1 ? 1 : -1;
  zoom_explicitly(clamp_zoom(target));
}

void ZoomModel::request_fit(FitMode mode) {
  if (mode == FitMode::None) {
    actual_size();
    return;
  }
  if (mode != fit_) {
    // Stored before fitRequested goes out: a directly connected view answers inside that emit, and
    // set_fit_percent drops the answer while fit_ is None.
    fit_ = mode;
    emit changed(zoom_, fit_);
  }
  emit fitRequested(mode);
}

void ZoomModel::set_fit_percent(int percent) {
  if (fit_ == FitMode::None) return;
  percent = clamp_zoom(percent);
  if (percent == zoom_) return;
  zoom_ = percent;
  emit changed(zoom_, fit_);
}

void ZoomModel::zoom_explicitly(int target) {
  if (target == zoom_ && fit_ == FitMode::None) return;
  zoom_ = target;
  fit_ = FitMode::None;
  emit changed(zoom_, fit_);
}

}  // namespace kiv_app
