// The find bar's look: its style sheet, the colours of its labels and the
// icons of its toggles and buttons, all from the current UI theme.
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>

#include "app/find/FindBar.h"
#include "app/find/FindIcon.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/widgets/ElidingLabel.h"

namespace kiv_app {

namespace {

QString color_style(const QColor& color) {
  return QStringLiteral("color:%1;").arg(css_rgba(color));
}

// The status shares its block with the arrows and the Find button, so it is
// set in the toggles' small size to leave room for counts like "1,234 of 5,678".
QString count_style(const QColor& color) {
  return color_style(color) + QStringLiteral(" font-size:12px;");
}

}  // namespace

void FindBar::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // One multi-argument substitution: a font family is never scanned for
  // placeholders. Every colour keeps its alpha, as plug-in themes may give
  // translucent ones anywhere.
  setStyleSheet(
      QStringLiteral(
          "QWidget#findBar { background:%1; border-top:1px solid %2; }"
          "QToolButton#findToggle { border:1px solid %3; border-radius:4px; "
          "background:transparent; color:%4; font-family:%5; font-weight:600; font-size:12px; }"
          "QToolButton#findToggle:checked { border-color:%6; background:%7; color:%6; }"
          "QToolButton#findClose { border:none; background:transparent; }"
          "QToolButton#findClose:hover { background:%7; }"
          "QToolButton#findChevron { border:none; background:transparent; }"
          "QToolButton#findChevron::menu-indicator { image:none; }"
          "QFrame#findField { background:%8; border:1px solid %2; border-radius:4px; }"
          "QLineEdit#findEdit { border:none; background:transparent; color:%9; "
          "font-family:%5; font-size:13px; }"
          "QPushButton#barBtn { border:1px solid %2; border-radius:4px; background:%10; "
          "color:%9; padding:0 14px; min-width:78px; }"
          "QPushButton#barBtn:hover { background:%7; }")
          .arg(css_rgba(tokens.chrome2), css_rgba(tokens.borderStrong), css_rgba(tokens.border),
               css_rgba(tokens.textDim), css_mono_families(tokens.mono), css_rgba(tokens.accent),
               css_rgba(tokens.accentDim), css_rgba(tokens.bg), css_rgba(tokens.text),
               css_rgba(tokens.elevated)));

  for (QLineEdit* edit : {find_edit, replace_edit}) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::All, QPalette::PlaceholderText, tokens.textFaint);
    edit->setPalette(palette);
  }
  find_label->setStyleSheet(color_style(tokens.textDim));
  replace_label->setStyleSheet(color_style(tokens.textDim));
  // An error keeps its warning colour, in the new theme's shade.
  count_label->setStyleSheet(count_style(error_status ? tokens.warn : tokens.textDim));
  rebuild_icons();
}

void FindBar::rebuild_icons() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const auto state_color = [&tokens](const QToolButton* toggle) {
    return toggle->isChecked() ? tokens.accent : tokens.textDim;
  };
  wrap_toggle->setIcon(find_icon(FindGlyph::Replace, state_color(wrap_toggle), kIconSize));
  in_selection_toggle->setIcon(
      find_icon(FindGlyph::InSelection, state_color(in_selection_toggle), kIconSize));
  highlight_toggle->setIcon(find_icon(FindGlyph::Box, state_color(highlight_toggle), kIconSize));
  prev_button->setIcon(find_icon(FindGlyph::Up, tokens.textDim, kIconSize));
  next_button->setIcon(find_icon(FindGlyph::Down, tokens.textDim, kIconSize));
  close_button->setIcon(find_icon(FindGlyph::Close, tokens.textDim, kCloseIconSize));
  for (QToolButton* history : {find_history_button, replace_history_button})
    history->setIcon(find_icon(FindGlyph::Chevron, tokens.textFaint, kIconSize));
}

void FindBar::setStatus(const QString& text) {
  error_status = false;
  count_label->setText(text);
  count_label->setStyleSheet(count_style(ThemeManager::instance().tokens().textDim));
}

void FindBar::setErrorStatus(const QString& text) {
  error_status = true;
  count_label->setText(text);
  count_label->setStyleSheet(count_style(ThemeManager::instance().tokens().warn));
}

}  // namespace kiv_app
