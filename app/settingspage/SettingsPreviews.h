// The live previews of the settings page: a sample of code in the editor
// font, and a sample of indented code whose indentation is drawn as arrows
// (tabs) or dots (spaces). Both read the stored settings, not the page's
// controls, so they show what the editor will use.
//
//   preview->setText(font_preview_html());
#pragma once

#include <QString>

class QLabel;

namespace kiv_app {

// No indent of the preview is drawn wider than this many columns: a width
// typed into the settings file is not bounded.
inline constexpr int kPreviewMaxIndentWidth = 64;

// The sample in the stored editor family, size (px) and line height.
QString font_preview_html();
// The sample with the stored indent type and width.
QString indent_preview_html();

// A parentless preview box ("settingsPreview") showing `html`, as wide as
// the page gives it whatever the length of its lines.
QLabel* make_preview(const QString& html);

}  // namespace kiv_app
