// The self-update settings fixed when the program is built (the CMake cache
// variables KIV_UPDATE_RELEASE_KEY, KIV_UPDATE_FEED_HOST and
// KIV_UPDATE_DOWNLOAD_HOST), empty unless the build sets them. Nothing at run
// time can change them: a test program links its own copy of this file's
// source, compiled with a test key.
#pragma once

#include <string_view>

namespace kiv_app::updates {

struct UpdateBuildSettings {
  std::string_view release_key;    // Ed25519 public key, 64 hexadecimal digits, or ""
  std::string_view feed_host;      // host of https://<host>/releases.json, or ""
  std::string_view download_host;  // host of https://<host>/download/, or ""
};

// The settings this program was built with.
const UpdateBuildSettings& update_build_settings();

}  // namespace kiv_app::updates
