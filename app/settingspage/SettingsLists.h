// The fixed tables of the settings page: its categories in rail order, and
// the choices its rows offer (accent swatches, font-family presets, line
// heights). Titles are translated where they are shown, in the context
// "kiv_app::SettingsView"; the presets and line heights are never
// translated.
//
//   for (const SettingsCategory& category : kCats) rail->add(category.id, tr(category.title));
#pragma once

#include <QLatin1StringView>
#include <QStringList>
#include <array>
#include <QtGlobal>

namespace kiv_app {

struct SettingsCategory {
  QLatin1StringView id;  // what show_category and the rail items name it by
  const char* title;     // untranslated
  const char* icon;      // SVG path markup over a 24 x 24 box
};

inline constexpr QLatin1StringView kUpdatesCategory{"updates"};

inline constexpr std::array<SettingsCategory, 8> kCats{{
    {QLatin1StringView("appearance"), QT_TRANSLATE_NOOP("kiv_app::SettingsView", "Appearance"),
     "<path d='M12 8a4 4 0 1 0 0 8 4 4 0 0 0 0-8z'/><path d='M12 2v2 M12 20v2 M4 12H2 M22 12h-2 M5 5l1.5 1.5 "
     "M17.5 17.5L19 19 M19 5l-1.5 1.5 M6.5 17.5L5 19'/>"},
    {QLatin1StringView("fonts"), QT_TRANSLATE_NOOP("kiv_app::SettingsView", "Fonts"),
     "<path d='M3 18l4-11 4 11 M4.3 14.5h5.4 M14 11.5a3 3 0 1 1 5 2.2V18 M19 14.7c-1 .8-2.2 1.3-3.4 1.3-1.1 "
     "0-1.6-.6-1.6-1.4 0-1 .9-1.5 2.4-1.6l2.6-.2'/>"},
    {QLatin1StringView("editor"), QT_TRANSLATE_NOOP("kiv_app::SettingsView", "Editor"),
     "<path d='M4 6h16'/><path d='M4 12h16'/><path d='M4 18h10'/>"},
    {QLatin1StringView("indent"), QT_TRANSLATE_NOOP("kiv_app::SettingsView", "Indentation"),
     "<path d='M4 6h16'/><path d='M4 12h10'/><path d='M4 18h13'/>"},
    {QLatin1StringView("files"), QT_TRANSLATE_NOOP("kiv_app::SettingsView", "Files"),
     "<path d='M4 3.5h8l2 2.5h6v14H4z M4 8.5h16'/>"},
    {QLatin1StringView("search"), QT_TRANSLATE_NOOP("kiv_app::SettingsView", "Search"),
     "<path d='M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14z'/><path d='M20 20l-4-4'/>"},
    {QLatin1StringView("reading"), QT_TRANSLATE_NOOP("kiv_app::SettingsView", "Reading and documents"),
     "<path d='M5 4h9a3 3 0 0 1 3 3v13a2.5 2.5 0 0 0-2.5-2.5H5z'/><path d='M5 4v13.5'/><path d='M17 7v13'/>"},
    {kUpdatesCategory, QT_TRANSLATE_NOOP("kiv_app::SettingsView", "Updates"),
     "<path d='M20 12a8 8 0 1 1-2.3-5.6'/><path d='M20 4v4h-4'/>"},
}};

// Accent swatches in dark and in light mode, in swatch order.
extern const QStringList kAccentsDark;
extern const QStringList kAccentsLight;
// Font-family presets of the editor, and of the interface and side panels.
extern const QStringList kEditorFontPresets;
extern const QStringList kUiFontPresets;
// The editor's line-height choices.
extern const QStringList kLineHeights;

}  // namespace kiv_app
