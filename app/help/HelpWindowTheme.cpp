/*
 * Applies the theme's colours and the editor font to the help window. Widgets take their colours
 * from palettes derived from one base, while an open article must be rendered again because its
 * document holds colours of its own.
 */
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QTextBrowser>
#include <QTreeWidget>

#include "app/help/HelpWindow.h"
#include "app/settings/FontManager.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app::help {

namespace {

// Sets the active, inactive and disabled groups alike, so the colour does not change when the
// window loses focus.
void set_role(QPalette& palette, QPalette::ColorRole role, const QColor& colour) {
  palette.setColor(QPalette::All, role, colour);
}

}  // namespace

void HelpWindow::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPalette base = palette();
  set_role(base, QPalette::Window, tokens.bg);
  set_role(base, QPalette::WindowText, tokens.text);
  set_role(base, QPalette::Base, tokens.bg);
  set_role(base, QPalette::AlternateBase, tokens.panel);
  set_role(base, QPalette::Text, tokens.text);
  set_role(base, QPalette::Button, tokens.chrome2);
  set_role(base, QPalette::ButtonText, tokens.text);
  set_role(base, QPalette::Highlight, tokens.accentDim);
  set_role(base, QPalette::HighlightedText, tokens.text);
  set_role(base, QPalette::Link, tokens.accent);
  set_role(base, QPalette::LinkVisited, tokens.accent);
  set_role(base, QPalette::PlaceholderText, tokens.textFaint);
  setPalette(base);
  view->setPalette(base);
  results->setPalette(base);

  QPalette tree_palette = base;
  set_role(tree_palette, QPalette::Base, tokens.panel);
  set_role(tree_palette, QPalette::Text, tokens.textDim);
  tree->setPalette(tree_palette);

  if (auto* toolbar = findChild<QWidget*>(QStringLiteral("helpToolbar"))) {
    QPalette toolbar_palette = base;
    set_role(toolbar_palette, QPalette::Window, tokens.chrome2);
    toolbar->setPalette(toolbar_palette);
  }

  QPalette faint = base;
  set_role(faint, QPalette::WindowText, tokens.textFaint);
  for (QLabel* label : {hint, summary, missing_message}) label->setPalette(faint);

  // The article's colours are baked into its document: render it again
  // where the reader is, with the search hits still marked.
  if (has_page && page == kArticlePage) {
    const QString kept_query = query;
    // Calls render() directly, so the history stays as it is. The anchor is left out because a
    // known one would win over the scroll position and flash its heading again.
    render(HelpTarget{current.slug, {}}, scroll());
    query = kept_query;
    // False keeps the first hit from moving the reader.
    highlight_query(false);
  }
}

// Sizes follow the new font without a render: headings use relative steps, and restyle_code() has
// dropped the fixed point size of code.
void HelpWindow::apply_fonts() { view->setFont(FontManager::instance().editorFont()); }

}  // namespace kiv_app::help
