// What the plug-ins panel shows of one plug-in, and the catalogue of the
// names and descriptions of the plug-ins the application knows, whose
// translations the application's catalogues carry in the context
// "PluginCatalog".
//
//   rows.append(plugin_row_info(*loaded.info, manager.is_enabled(loaded.info->id)));
//   rows.append(core_plugin_row_info(host.metadata().first()));
#pragma once

#include "editor/PluginAPI.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>

namespace kiv_app {

// One row of the plug-ins panel.
struct PluginRowInfo {
  QString id;
  QString name;
  QString version;  // may be empty: no version badge
  QString role;     // the extensions, or what the plug-in is
  QString description;  // may be empty
  bool sandboxed = false;  // in the sandboxed group; no row built today is
  bool enabled = true;     // the toggle's state
  bool core = false;       // no toggle, the "core" badge instead
};

// The translation context of the catalogue texts.
inline constexpr char kPluginCatalogContext[] = "PluginCatalog";
// The translation context of the role texts.
inline constexpr char kPluginRowContext[] = "PluginRowInfo";
// The role of a plug-in none of the role rules fits; never translated.
inline constexpr char16_t kNoRole[] = u"\u2014";
// Between a row's role and its description: two spaces, a middle dot, two
// spaces.
inline constexpr char16_t kRoleSeparator[] = u"  \u00b7  ";

// The English names and descriptions of the known plug-ins, in catalogue
// order, each marked for translation in "PluginCatalog".
extern const std::array<const char*, 29> kTexts;

// `text` translated in "PluginCatalog"; empty for null.
QString translate_plugin_text(const char* text);
// kTexts as a list, in order.
QStringList catalogued_plugin_texts();

// The row of a native plug-in. Its role is the first that applies: the
// supported extensions (".csv .tsv"), "syntax: <languages>", by capability
// "version control", "renderer", "tool" or "theme", else kNoRole.
PluginRowInfo plugin_row_info(const EditorPluginInfo& info, bool enabled);
// The row of a web plug-in from its metadata object ("id", "name",
// "version"): a core row, role "web preview".
PluginRowInfo core_plugin_row_info(const QJsonObject& metadata);

}  // namespace kiv_app
