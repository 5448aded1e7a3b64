// The families a font picker of the settings page offers: the presets that
// make sense here, then every installed family.
//
//   picker->set_items(installed_family_items(kEditorFontPresets, true));
#pragma once

#include <QStringList>

namespace kiv_app {

// `presets` in order, keeping a fallback list (it holds a comma), a generic
// name ("serif", "sans-serif", "monospace", "system-ui", "ui-…", in any case
// and spacing) and an installed family (exact name); then the installed
// families not among them, sorted ignoring case. With `fixed_only`, only
// fixed-pitch families count as installed.
QStringList installed_family_items(const QStringList& presets, bool fixed_only);

}  // namespace kiv_app
