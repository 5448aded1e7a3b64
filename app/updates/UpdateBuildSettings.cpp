// Holds nothing but the settings, so that a test program's own copy of this
// file replaces it whole.
#include "app/updates/UpdateBuildSettings.h"

namespace kiv_app::updates {

const UpdateBuildSettings& update_build_settings() {
  static constexpr UpdateBuildSettings kSettings{KIV_UPDATE_RELEASE_KEY, KIV_UPDATE_FEED_HOST,
                                                 KIV_UPDATE_DOWNLOAD_HOST};
  return kSettings;
}

}  // namespace kiv_app::updates
