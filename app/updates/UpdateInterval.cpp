/*
 * Matches stored interval names exactly, so "Day" or empty text means weekly.
 */
#include "app/updates/UpdateInterval.h"

namespace kiv_app::updates {

int interval_from_string(std::string_view text) {
  if (text == "day") return 0;
  if (text == "month") return 2;
  return 1;
}

}  // namespace kiv_app::updates
