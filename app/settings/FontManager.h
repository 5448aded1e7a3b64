// The three fonts of the application, built from the font preferences: the
// editor font (text view, Markdown preview, code in help), the interface font
// (menus, tabs, status bar; also the application-wide font) and the side-panel
// font (folder tree, source control). A preference is a font-spec string like
// a CSS font-family list: "'Fira Code', Menlo, monospace". Every font built
// from a spec that names a family ends with the built-in symbol font, so the
// program's symbol code points render in any of them.
//
//   FontManager::registerUserFonts();        // once, at start-up
//   FontManager::instance().applyGlobal();
//   view.setFont(FontManager::instance().editorFont());
//   connect(&FontManager::instance(), &FontManager::fontsChanged, ...);
//
// GUI thread only (font database and QApplication::setFont).
#pragma once

#include <QFont>
#include <QLatin1StringView>
#include <QObject>
#include <QString>

namespace kiv_app {

// The family of the built-in symbol font; the file-type marks draw with it.
inline constexpr QLatin1StringView kSymbolFallbackFamily{"Kiv Symbols"};
// The resource that holds it.
inline constexpr QLatin1StringView kSymbolFontResource{":/fonts/KivSymbols.ttf"};

// The font of a spec: comma-separated family names, optionally in single or
// double quotes, and generic names ("serif", "sans-serif", "monospace",
// "system-ui", "ui-*", any letter case) that only set the style hint (the last
// one wins) and never enter the family list. Named families keep their order
// and are followed by the installed family they and the hint resolve to
// (unless it is one of them) and kSymbolFallbackFamily, so the symbol font
// never stands in for the text's font; with none named the font keeps the
// application's default family. `fixed_pitch` makes a fixed-pitch font
// hinted Monospace unless a generic name says otherwise. A size of 0 or less
// keeps the default size.
QFont font_from_spec(const QString& spec, int point_size, bool fixed_pitch);

class FontManager : public QObject {
  Q_OBJECT

 public:
  // The process-wide object, created on first use (it creates the store).
  static FontManager& instance();

  QFont editorFont() const;  // fixed pitch
  QFont uiFont() const;
  QFont panelFont() const;
  // The editor's line height as a multiple of the font's, unclamped.
  double editorLineHeightMult() const;

  // Installs uiFont as the application-wide font.
  void applyGlobal() const;

  // Whether the font database lists kSymbolFallbackFamily, in any letter case.
  static bool symbolFontAvailable();
  // Adds the built-in symbol font to the application's fonts unless
  // symbolFontAvailable already says it is there.
  static void registerUserFonts();

  // Applies a change of the interface font at once, then announces any font change.
  void on_setting_changed(const QString& key);

 signals:
  // One of the font preferences changed; the application-wide font is
  // already updated when this arrives. Listeners rebuild their fonts here.
  void fontsChanged();

 private:
  FontManager();
};

}  // namespace kiv_app
