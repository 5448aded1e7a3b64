// What the three label banners (external change, recovery, quarantine) share:
// their row of label and buttons, and one style sheet template that differs
// only in the banner's type selector and the name of its help button.
//
//   QHBoxLayout* row = banner_row(this);
//   setStyleSheet(banner_style_sheet("kiv_app--RecoveryBanner", "rbHelp", tokens));
#pragma once

#include <QLatin1StringView>
#include <QString>

#include "app/theme/ThemeTokens.h"

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace kiv_app {

// The banner's style sheet in the colours of `tokens`: the warn wash and the
// bottom border on `type_selector`, its label and buttons, and the flat help
// button `help_name` when that is not empty.
QString banner_style_sheet(QLatin1StringView type_selector, QLatin1StringView help_name,
                           const ThemeTokens& tokens);

// Gives `banner` a styled background and its row layout (margins 12, 6, 12, 6,
// spacing 10), which the banner then fills.
QHBoxLayout* banner_row(QWidget* banner);

// A push button of the banner with its text and object name.
QPushButton* banner_button(QWidget* banner, const QString& text, QLatin1StringView name);

// The flat "Learn more" button: `text` is the banner's own translation.
QPushButton* banner_help_button(QWidget* banner, const QString& text, QLatin1StringView name);

}  // namespace kiv_app
