// The panel's style sheet and the icons it paints itself.
#include "app/search/FindInFilesDock.h"

#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QTreeView>

#include <cmath>

#include "app/search/SearchHistoryMenu.h"
#include "app/search/SearchToken.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

namespace {

// Builds the whole sheet as one string, one rule per line. QColor::name() gives "#rrggbb" and
// drops the alpha, so the colours that must keep theirs go through css_rgba instead.
QString panel_qss(const ThemeTokens& t) {
  const QString mono = css_mono_families(t.mono);
  const QString accent_dim = css_rgba(t.accentDim);
  const QString border = css_rgba(t.border);
  const QString border_strong = css_rgba(t.borderStrong);
  QColor warn = t.warn;
  // Alpha runs from 0 to 255, so 31 is about 12 percent and 90 about 35 percent. The same QColor
  // is reused, so each string has to be taken before the next setAlpha.
  warn.setAlpha(31);
  const QString warn_31 = css_rgba(warn);
  warn.setAlpha(90);
  const QString warn_90 = css_rgba(warn);
  QString sheet;
  // Bodies arrive with their %n places already filled in, so the braces and the newline are joined
  // on here and never pass through arg().
  const auto rule = [&sheet](const QString& selector, const QString& body) {
    sheet += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
  };
  rule(QStringLiteral("QWidget#searchHeadRow"), QStringLiteral("background: %1;").arg(t.panel.name()));
  rule(QStringLiteral("QToolButton#collapseAll, QToolButton#fragmentMode"),
       QStringLiteral("border: none; border-radius: 4px;"));
  rule(QStringLiteral("QToolButton#collapseAll:hover, QToolButton#fragmentMode:hover, "
                      "QToolButton#fragmentMode:checked"),
       QStringLiteral("background: %1;").arg(accent_dim));
  // One arg() call with several strings fills all places in a single pass, so a "%" inside a font
  // family name could not be taken for a later placeholder.
  rule(QStringLiteral("QLabel#scrollTip"),
       QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 4px; padding: 3px 7px; "
                      "font-family: %4; font-size: 11px;")
           .arg(t.overlay.name(), t.text.name(), border_strong, mono));
  rule(QStringLiteral("QLabel#searchHead"),
       QStringLiteral("color: %1; background: %2; padding: 8px 10px; font-size: 11px; font-weight: 600; "
                      "letter-spacing: 0.6px;")
           .arg(t.textDim.name(), t.panel.name()));
  rule(QStringLiteral("QLabel#searchMeta"),
       QStringLiteral("color: %1; font-family: %2; font-size: 11px;").arg(t.textFaint.name(), mono));
  rule(QStringLiteral("QFrame#searchField"),
       QStringLiteral("background: %1; border: 1px solid %2; border-radius: 4px;").arg(t.bg.name(), border_strong));
  // Only the border colour changes; width and radius still come from the plain rule above. Qt
  // matches property selectors when it polishes a widget, so code that changes `error` at run time
  // has to have the field polished again.
  rule(QStringLiteral("QFrame#searchField[error=\"true\"]"), QStringLiteral("border-color: %1;").arg(t.warn.name()));
  rule(QStringLiteral("QLineEdit#searchEdit"),
       QStringLiteral("border: none; background: transparent; color: %1; font-family: %2; font-size: 12px;")
           .arg(t.text.name(), mono));
  rule(QStringLiteral("QToolButton#findToggle"),
       QStringLiteral("border: none; border-radius: 4px; background: transparent; color: %1; font-family: %2; "
                      "font-weight: 600; font-size: 11px;")
           .arg(t.textFaint.name(), mono));
  rule(QStringLiteral("QToolButton#findToggle:checked"),
       QStringLiteral("background: %1; color: %2;").arg(accent_dim, t.accent.name()));
  // Sets no text colour, so a checked toggle keeps its accent text from the rule above while the
  // pointer is over it.
  rule(QStringLiteral("QToolButton#findToggle:hover"), QStringLiteral("background: %1;").arg(accent_dim));
  rule(QStringLiteral("QToolButton#stopButton"), QStringLiteral("border: none; border-radius: 4px;"));
  rule(QStringLiteral("QToolButton#stopButton:hover"), QStringLiteral("background: %1;").arg(accent_dim));
  rule(QStringLiteral("QFrame#stopSeparator"), QStringLiteral("background: %1; border: none;").arg(border));
  rule(QStringLiteral("QTreeView#searchResults"),
       QStringLiteral("background: %1; border: none; border-top: 1px solid %2;").arg(t.panel.name(), border));
  // %1 stands twice in the body, and one argument fills both, which keeps the text and the top
  // border in the same colour.
  rule(QStringLiteral("QLabel#regexError"),
       QStringLiteral("color: %1; background: %2; font-family: %3; font-size: 11px; padding: 4px 8px; "
                      "border: none; border-top: 1px solid %1;")
           .arg(t.warn.name(), warn_31, mono));
  rule(QStringLiteral("QFrame#tokenRow"),
       QStringLiteral("border: none; border-top: 1px solid %1; padding: 5px 6px 6px 6px; background: transparent;")
           .arg(border));
  rule(QStringLiteral("QFrame#lockPopup"),
       QStringLiteral("background: %1; border: 1px solid %2; border-radius: 6px;").arg(t.overlay.name(), border_strong));
  rule(QStringLiteral("QLabel#lockHeader"),
       QStringLiteral("color: %1; font-size: 10.5px; font-weight: 600; letter-spacing: 0.6px;")
           .arg(t.textFaint.name()));
  rule(QStringLiteral("QMenu#scopeMenu"),
       QStringLiteral("background: %1; border: 1px solid %2; border-radius: 6px; padding: 4px;")
           .arg(t.overlay.name(), border_strong));
  rule(QStringLiteral("QMenu#scopeMenu::item"),
       QStringLiteral("padding: 5px 14px; color: %1; border-radius: 4px;").arg(t.text.name()));
  rule(QStringLiteral("QMenu#scopeMenu::item:selected"), QStringLiteral("background: %1;").arg(accent_dim));
  rule(QStringLiteral("QMenu#scopeMenu::item:disabled"),
       QStringLiteral("color: %1; font-size: 10.5px; font-weight: 600;").arg(t.textFaint.name()));
  // Chips are matched by their chipRole property rather than by object name, so any number of
  // frames can share a look. The radius of 9px gives fully round ends only from a height of 18px
  // up.
  rule(QStringLiteral("QFrame[chipRole=\"warn\"]"),
       QStringLiteral("background: %1; border: 1px solid %2; border-radius: 9px;").arg(warn_31, warn_90));
  rule(QStringLiteral("QFrame[chipRole=\"info\"]"),
       QStringLiteral("background: %1; border: 1px solid %2; border-radius: 9px;").arg(accent_dim, border));
  rule(QStringLiteral("QLabel#chipText"),
       QStringLiteral("background: transparent; border: none; color: %1; font-size: 11px;").arg(t.text.name()));
  rule(QStringLiteral("QLabel#chipMark"),
       QStringLiteral("background: %1; color: %2; border: none; border-radius: 6px; font-size: 9px; "
                      "font-weight: 700;")
           .arg(t.warn.name(), t.bg.name()));
  rule(QStringLiteral("QToolButton#chipAction"),
       QStringLiteral("border: none; background: transparent; color: %1; font-size: 11px; font-weight: 600; "
                      "padding: 0 2px;")
           .arg(t.accent.name()));
  rule(QStringLiteral("QToolButton#chipAction:hover"), QStringLiteral("text-decoration: underline;"));
  return sheet;
}

}  // namespace

// Width and height are logical pixels. The backing store is scaled by the ratio and rounded,
// halves away from zero: 22 at 1.5 gives 33 device pixels, and 22 at 1.25 gives 27.5, hence 28.
// The fill is needed because a new QPixmap of a given size starts with undefined content.
QPixmap FindInFilesDock::blank_pixmap(int width, int height, qreal ratio) {
  QPixmap pixmap(static_cast<int>(std::lround(width * ratio)), static_cast<int>(std::lround(height * ratio)));
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// Has to run again after each theme change: the style sheet cannot recolour what is already
// painted into a pixmap or held as a colour by a child widget, so those are renewed one by one
// below.
void FindInFilesDock::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // Replaces the panel's earlier sheet as a whole. The token rules come last, so they win over
  // panel rules of equal specificity.
  setStyleSheet(panel_qss(tokens) + token_qss(tokens));

  QPixmap stop = blank_pixmap(22, 22, devicePixelRatioF());
  {
    // The painter lives in its own block so that it has finished with the pixmap before the icon
    // takes it. Coordinates are logical: at a ratio of 2 the square of 9 covers 18 device pixels,
    // starting at 12.
    QPainter painter(&stop);
    painter.fillRect(QRect(6, 6, 9, 9), tokens.textDim);
  }
  stop_button_->setIcon(QIcon(stop));
  // Matches the logical size of the pixmap, so the icon is drawn without scaling.
  stop_button_->setIconSize(QSize(22, 22));

  // The colour is a plain member, and writing it does not cause a repaint, hence the update call.
  search_strip_->color = tokens.accent;
  search_strip_->update();
  refresh_tokens();
  update_collapse_button();
  update_fragment_button();
  // Passes the menu's present visibility, so a theme change while the menu is open keeps the icon
  // in step with it.
  update_history_icon(history_menu_->isVisible());
  // An item view paints its rows on the viewport, so the repaint is asked for there and not on the
  // tree itself.
  result_tree_->viewport()->update();
}

}  // namespace kiv_app
