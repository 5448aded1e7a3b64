// Brings the settings of earlier releases into the current store the first
// time this program runs, before anything reads a setting.
//
//   app.setOrganizationName("Jexa"); app.setApplicationName("Kiv");
//   migrate_earlier_settings();
//
// A current store that holds any key is never touched.
#pragma once

#include <QLatin1StringView>

namespace kiv_app {

// The store of the release before the rename; it is ours, so once its keys
// are copied it is emptied.
inline constexpr QLatin1StringView kEarlierOrganisation{"Jexa"};
inline constexpr QLatin1StringView kEarlierApplication{"Zun"};
// A generic store that early builds wrote to. Another program may own it, so
// only keys of this program's own groups are copied and nothing is removed.
inline constexpr QLatin1StringView kGenericOrganisation{"editor"};
inline constexpr QLatin1StringView kGenericApplication{"editor"};
inline constexpr QLatin1StringView kOwnSettingsGroups[] = {
    QLatin1StringView("settings/"), QLatin1StringView("appearance/"),
    QLatin1StringView("session/"),  QLatin1StringView("workspace/"),
    QLatin1StringView("recent/"),   QLatin1StringView("project/"),
    QLatin1StringView("plugins/"),  QLatin1StringView("updates/")};

// When the current store (the application's organisation and name) is
// empty, copies the earlier release's store into it and empties that one;
// only when that store is empty too, copies the own-group keys of the
// generic store. Returns whether keys were copied and saved; the earlier
// release's store is emptied only after the current one was saved.
bool migrate_earlier_settings();

}  // namespace kiv_app
