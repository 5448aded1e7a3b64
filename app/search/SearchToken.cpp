/*
 * Implements the token buttons of the search panel and the style sheet that gives them their look.
 * The kind sets the object name, which selects the button's rules in the sheet, and the dynamic
 * properties "hasMenu" and "warn" switch between variants of those rules. The chevron or cross is
 * not part of the sheet: it is painted over the finished button, in space the sheet keeps free
 * with padding. Object names, property names and padding therefore have to change together with
 * the sheet.
 */
#include "app/search/SearchToken.h"

#include <QPainter>
#include <QStyle>

#include "app/find/FindIcon.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

namespace {

// These strings are the ids in the selectors of token_qss; a name changed on one side only leaves
// that kind of token unstyled.
QString object_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::Scope:
      return QStringLiteral("scopeToken");
    case TokenKind::Lock:
      return QStringLiteral("lockToken");
    case TokenKind::Set:
      return QStringLiteral("setToken");
    case TokenKind::Pattern:
      return QStringLiteral("patternToken");
    case TokenKind::Add:
      return QStringLiteral("addToken");
  }
  return {};
}

}  // namespace

SearchToken::SearchToken(TokenKind kind, QWidget* parent) : QToolButton(parent), kind_(kind) {
  setObjectName(object_name(kind));
  setFixedHeight(kHeight);
  setIconSize(QSize(kIconSize, kIconSize));
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setProperty("hasMenu", false);
  setProperty("warn", false);
}

// With a menu a plain click opens it at once. The padding on the right may grow from 6 to 18
// pixels, so the layout is asked for a new size after the style has been applied again.
void SearchToken::set_has_menu(bool has_menu) {
  has_menu_ = has_menu;
  setProperty("hasMenu", has_menu);
  setPopupMode(has_menu ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
  // Property selectors are matched when the widget is polished.
  style()->unpolish(this);
  style()->polish(this);
  updateGeometry();
  update();
}

// The color is drawn into the icon, so a change of theme needs another call. Until the first one
// the icon is null and no chevron is painted.
void SearchToken::set_chevron_color(const QColor& color) {
  chevron_ = find_icon(FindGlyph::Chevron, color, kIconSize);
  update();
}

void SearchToken::set_cross_color(const QColor& color) {
  cross_ = find_icon(FindGlyph::Close, color, kIconSize);
  update();
}

void SearchToken::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  // On set and pattern tokens the cross wins over the chevron; without a cross icon they fall back
  // to the chevron if they have a menu. The other kinds ignore a cross icon.
  const bool crossed = !cross_.isNull() && (kind_ == TokenKind::Set || kind_ == TokenKind::Pattern);
  const QIcon* icon = crossed ? &cross_ : has_menu_ ? &chevron_ : nullptr;
  if (!icon || icon->isNull()) return;
  QPainter painter(this);
  // The style sheet's right padding of 18 pixels keeps the text clear of it.
  const QRect box(width() - kIconInset, (height() - kIconSize) / 2, kIconSize, kIconSize);
  // kIconInset is measured from the button's right edge to the left edge of the icon, so it has to
  // be at least kIconSize for the icon to fit.
  icon->paint(&painter, box, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

QString token_qss(const ThemeTokens& tokens) {
  const QString mono = css_mono_families(tokens.mono);
  // The sheet is built from two templates, each with its own numbering: %1 is chrome2 in the first
  // and textDim in the second. Rule order matters too: the 18 pixel padding of set and pattern
  // tokens has the same specificity as the common padding, and wins only because it comes later.
  return QStringLiteral(
             "QToolButton#scopeToken, QToolButton#lockToken, QToolButton#setToken, QToolButton#patternToken, "
             "QToolButton#addToken { border-radius: 4px; font-size: 11px; padding: 0 6px; }"
             "QToolButton#scopeToken { background: %1; color: %2; border: 1px solid %3; }"
             "QToolButton#lockToken { background: transparent; color: %4; border: 1px solid %5; }"
             "QToolButton#lockToken[warn=\"true\"] { color: %6; border-color: %6; }"
             "QToolButton#scopeToken[hasMenu=\"true\"], QToolButton#lockToken[hasMenu=\"true\"], "
             "QToolButton#setToken, QToolButton#patternToken { padding-right: 18px; }"
             "QToolButton#scopeToken::menu-indicator, QToolButton#lockToken::menu-indicator "
             "{ image: none; width: 0; }"
             "QToolButton#scopeToken:hover, QToolButton#lockToken:hover, QToolButton#patternToken:hover "
             "{ border-color: %7; }"
             "QToolButton#setToken { background: %8; color: %7; border: none; }")
             .arg(tokens.chrome2.name(), tokens.text.name(), css_rgba(tokens.borderStrong), tokens.textDim.name(),
                  css_rgba(tokens.border), tokens.warn.name(), tokens.accent.name(), css_rgba(tokens.accentDim)) +
         QStringLiteral(
             "QToolButton#patternToken { background: transparent; color: %1; border: 1px solid %2; "
             "font-family: %3; }"
             "QToolButton#addToken { background: transparent; color: %4; border: 1px dashed %5; }"
             "QToolButton#addToken:hover { color: %1; }"
             "QLineEdit#filterEdit { background: %6; color: %7; border: 1px solid %8; border-radius: 4px; "
             "font-family: %3; font-size: 11px; padding: 0 6px; }")
             .arg(tokens.textDim.name(), css_rgba(tokens.border), mono, tokens.textFaint.name(),
                  css_rgba(tokens.borderStrong), tokens.bg.name(), tokens.text.name(), tokens.accent.name());
}

}  // namespace kiv_app
