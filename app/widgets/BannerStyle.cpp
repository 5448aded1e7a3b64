/*
 * Builds the style sheet, row layout and buttons of a banner. The sheet and the widgets are tied
 * together by name only: the rules for the help button match the object name that banner_button
 * sets, so the same name must go to banner_style_sheet and banner_help_button.
 */
#include "app/widgets/BannerStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

#include "app/theme/ThemeStyle.h"

namespace kiv_app {

QString banner_style_sheet(QLatin1StringView type_selector, QLatin1StringView help_name,
                           const ThemeTokens& tokens) {
  QString sheet =
      QString(type_selector) + QStringLiteral(
                                   " { background:%1; border-bottom:1px solid %2; }"
                                   "QLabel { color:%3; font-size:12px; background:transparent; }"
                                   "QPushButton { color:%3; background:%4; border:1px solid %2; "
                                   "border-radius:4px; padding:2px 10px; font-size:12px; }"
                                   "QPushButton:hover { background:%5; }");
  // Every colour keeps its alpha: the borders of the built-in themes are
  // translucent, and a name without alpha would draw them solid.
  const QString wash = css_rgba(with_alpha(tokens.warn, 0.13));
  const QString border = css_rgba(tokens.border);
  const QString text = css_rgba(tokens.text);
  const QString elevated = css_rgba(tokens.elevated);
  const QString panel = css_rgba(tokens.panel);
  // The sheet without a help button has no %6, so it gets five colours and returns before the
  // accent is needed.
  if (help_name.isEmpty()) return sheet.arg(wash, border, text, elevated, panel);

  const QString help = QString(help_name);
  // The id selector outranks the plain QPushButton rules, so the help button stays transparent
  // even while hovered. The name is joined in before arg() runs, so it must not contain a percent
  // sign followed by a digit.
  sheet += QStringLiteral("QPushButton#") + help +
           QStringLiteral(" { color:%6; background:transparent; border:none; padding:2px 4px; }") +
           QStringLiteral("QPushButton#") + help +
           QStringLiteral(":hover { text-decoration:underline; }");
  return sheet.arg(wash, border, text, elevated, panel, css_rgba(tokens.accent));
}

QHBoxLayout* banner_row(QWidget* banner) {
  // A plain QWidget subclass paints its style-sheet background only with
  // this attribute.
  banner->setAttribute(Qt::WA_StyledBackground);
  // Constructing the layout with the banner installs it there, so the banner must not have a
  // layout yet.
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(12, 6, 12, 6);
  row->setSpacing(10);
  return row;
}

QPushButton* banner_button(QWidget* banner, const QString& text, QLatin1StringView name) {
  auto* button = new QPushButton(text, banner);
  button->setObjectName(QString(name));
  return button;
}

QPushButton* banner_help_button(QWidget* banner, const QString& text, QLatin1StringView name) {
  QPushButton* button = banner_button(banner, text, name);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace kiv_app
