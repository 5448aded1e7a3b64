// The application's window icon follows the colour scheme: a graphite icon
// on a dark palette, a light one otherwise. The scheme is read from the
// application palette (a window colour darker than kDarkWindowLightness), and
// the icon is chosen again whenever that palette changes.
//
//   install_window_icon();   // once, after the application object exists
#pragma once

#include <QLatin1StringView>
#include <QString>

class QPalette;

namespace kiv_app {

inline constexpr QLatin1StringView kDarkWindowIcon{":/icons/app-graphite.png"};
inline constexpr QLatin1StringView kLightWindowIcon{":/icons/app-cloud.png"};
// A palette whose window colour has a lightness below this is dark.
inline constexpr int kDarkWindowLightness = 128;

// The icon resource for `palette`. Pure.
QString window_icon_resource(const QPalette& palette);

// Sets the window icon for the application palette now and at every change
// of it. An icon that does not load is reported on standard error and the
// previous icon stays.
void install_window_icon();

}  // namespace kiv_app
