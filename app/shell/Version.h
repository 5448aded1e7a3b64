// The application's version, as the release feed, the User-Agent of update
// requests and the About box show it. It is the project version that the
// build passes in, so the build files are the one place to change it.
#pragma once

namespace kiv_app {

inline constexpr char kApplicationVersion[] = KIV_VERSION;

}  // namespace kiv_app
