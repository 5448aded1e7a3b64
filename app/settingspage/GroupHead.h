// The heading above a group of rows on the settings page: the text in
// upper case, small and spaced, in the theme's dim text colour as it is
// when the heading is made (pages are rebuilt on every theme change).
//
//   layout->addWidget(make_group_head(tr("Display")));   // reads DISPLAY
#pragma once

#include <QString>

class QLabel;

namespace kiv_app {

// A new parentless label; whoever adds it to a layout owns it.
QLabel* make_group_head(const QString& text);

}  // namespace kiv_app
