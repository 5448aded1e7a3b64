/*
 * Turns a ThemeTokens record into the two forms Qt's own widgets take: a QPalette filled from a
 * table of roles and a style sheet filled from a numbered template. Both builders only read the
 * record and keep nothing, so new tokens call for building both again. Colours enter the sheet as
 * text through css_rgba, while the palette takes the QColor values directly.
 */
#include "app/theme/ThemeStyle.h"

#include <QBrush>
#include <QFont>
#include <QFontInfo>

#include <array>

namespace kiv_app {

// The alpha is written as a fraction, so a stored 14 of 255 (0.0549) becomes 0.055.
QString css_rgba(const QColor& color) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alphaF(), 0, 'f', 3);
}

// QFontInfo gives the family the system resolves for the probe, not the name asked for; the hint
// steers that match towards a fixed-pitch font.
QString css_mono_families(const QString& spec) {
  QFont probe(QStringLiteral("monospace"));
  probe.setStyleHint(QFont::Monospace);
  return spec + QStringLiteral(", ") + QFontInfo(probe).family();
}

QColor with_alpha(QColor color, qreal alpha) {
  color.setAlphaF(alpha);
  return color;
}

QPalette build_palette(const ThemeTokens& tokens) {
  struct RoleColor {
    QPalette::ColorRole role;
    QColor ThemeTokens::*token;
  };
  // The array size must equal the number of rows: a spare row would hold a null member pointer,
  // which the loop below would dereference.
  static constexpr std::array<RoleColor, 16> kEveryGroup{{
      {QPalette::Window, &ThemeTokens::chrome},
      {QPalette::WindowText, &ThemeTokens::text},
      {QPalette::Base, &ThemeTokens::bg},
      {QPalette::AlternateBase, &ThemeTokens::panel},
      {QPalette::Text, &ThemeTokens::text},
      {QPalette::Button, &ThemeTokens::chrome2},
      {QPalette::ButtonText, &ThemeTokens::text},
      {QPalette::BrightText, &ThemeTokens::accentText},
      {QPalette::Highlight, &ThemeTokens::sel},
      {QPalette::HighlightedText, &ThemeTokens::text},
      {QPalette::ToolTipBase, &ThemeTokens::overlay},
      {QPalette::ToolTipText, &ThemeTokens::text},
      {QPalette::PlaceholderText, &ThemeTokens::textFaint},
      {QPalette::Link, &ThemeTokens::accent},
      {QPalette::Mid, &ThemeTokens::border},
      {QPalette::Dark, &ThemeTokens::borderStrong},
  }};
  QPalette palette;
  for (const RoleColor& entry : kEveryGroup)
    palette.setBrush(QPalette::All, entry.role, QBrush(tokens.*entry.token));
  // Must follow the loop above, which writes these roles for the disabled group too and would
  // otherwise put the normal text colour back.
  for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    palette.setBrush(QPalette::Disabled, role, QBrush(tokens.textFaint));
  return palette;
}

// One arg() fills every use of its number, as chrome does for %5 in four rules, so the calls must
// stay in the order of the numbering. The radius is a bare number that gets its unit from the
// template: 6 gives border-radius:6px.
QString build_stylesheet(const ThemeTokens& tokens) {
  // Each arg() fills the lowest placeholder left, so %10 and %11 stay whole
  // until their turn. A menu's colour rule also paints its disabled rows
  // unless they get one of their own.
  return QStringLiteral(
             "QMenu { background:%1; color:%2; border:1px solid %3; }"
             "QMenu::item:selected { background:%4; }"
             "QMenu::item:disabled { color:%11; }"
             "QMenuBar { background:%5; color:%2; }"
             "QMenuBar::item:selected { background:%4; }"
             "QToolBar { background:%5; border:0; }"
             "QStatusBar { background:%5; color:%6; }"
             "QLineEdit { background:%7; color:%2; border:1px solid %3; border-radius:%8px; }"
             "QLineEdit:focus { border:1px solid %9; }"
             "QScrollBar::handle { background:%10; border-radius:%8px; }"
             "QTabBar::tab { background:%5; color:%6; padding:4px 10px; }"
             "QTabBar::tab:selected { background:%1; color:%2; }")
      .arg(css_rgba(tokens.overlay))
      .arg(css_rgba(tokens.text))
      .arg(css_rgba(tokens.border))
      .arg(css_rgba(tokens.accentDim))
      .arg(css_rgba(tokens.chrome))
      .arg(css_rgba(tokens.textDim))
      .arg(css_rgba(tokens.bg))
      .arg(tokens.radius)
      .arg(css_rgba(tokens.accent))
      .arg(css_rgba(tokens.scroll))
      .arg(css_rgba(tokens.textFaint));
}

}  // namespace kiv_app
