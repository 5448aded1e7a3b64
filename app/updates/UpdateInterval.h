// How often the automatic update check runs, as stored in
// "settings/updates/interval": "day", "week" (the default) or "month".
//
//   segmented->set_index(updates::interval_from_string(stored.toStdString()));
#pragma once

#include <string_view>

namespace kiv_app::updates {

// 0 for exactly "day", 2 for exactly "month", 1 for any other text.
int interval_from_string(std::string_view text);

}  // namespace kiv_app::updates
