// The owner of the UI theme. It knows the themes on offer (the built-in
// directions slate and graphite, each with a light and a dark scheme, and the
// installed plug-in themes), holds the current selection and its tokens,
// keeps the selection in the platform settings, and applies it: the Fusion
// style, the application palette, the style sheet of top-level windows and
// the active syntax theme.
//
//   ThemeManager::instance().initFromSettings();   // once, before any window
//   painter.fillRect(rect, ThemeManager::instance().tokens().panel);
//   connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, ...);
//
// The selection is always complete: a plug-in theme id with one of its
// scheme ids, or "slate"/"graphite" with "light"/"dark". GUI thread only.
#pragma once

#include "app/theme/ThemeDocument.h"
#include "app/theme/ThemeTokens.h"

#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace kiv_app {

// The platform settings that hold the selection; despite their names they
// hold the theme id and the scheme id, plug-in ids included.
inline constexpr QLatin1StringView kThemeIdKey{"appearance/direction"};
inline constexpr QLatin1StringView kSchemeIdKey{"appearance/mode"};

inline constexpr QLatin1StringView kSlateThemeId{"slate"};
inline constexpr QLatin1StringView kGraphiteThemeId{"graphite"};

// One scheme as offered to menus; the caption is empty for a built-in mode.
struct ThemeSchemeInfo {
  QString id;
  QString caption;
  ThemeMode mode = ThemeMode::dark;
};

// One theme as offered to menus.
struct ThemeInfo {
  QString id;
  QString caption;
  QString description;
  bool builtin = false;
  std::vector<ThemeSchemeInfo> schemes;
};

// " · <caption> — <description>" for each plug-in theme of `themes` that has
// a description, concatenated; empty when there is none.
QString plugin_theme_caption(const std::vector<ThemeInfo>& themes);

class ThemeManager : public QObject {
  Q_OBJECT

 public:
  // The one manager, created on first use.
  static ThemeManager& instance();

  const ThemeTokens& tokens() const { return tokens_; }
  ThemeMode mode() const { return mode_; }
  ThemeDirection direction() const { return direction_; }
  const QString& themeId() const { return themeId_; }
  const QString& schemeId() const { return schemeId_; }

  // Selects and applies the stored selection without writing it back, so a
  // stored plug-in theme whose plug-in is not loaded yet waits for
  // setPluginThemes (slate in the stored mode until then).
  void initFromSettings();

  // Each switches to a theme or scheme that exists and differs from the
  // current one, applies and stores it; anything else is ignored silently.
  // setTheme keeps the scheme id, or the current mode when the target has no
  // scheme of that id; setMode picks the first scheme of that kind.
  void setTheme(const QString& id);
  void setScheme(const QString& id);
  void setDirection(ThemeDirection direction);
  void setMode(ThemeMode mode);

  // Replaces the plug-in themes with those of `themes` that pass: an id that
  // is not built in nor taken by an earlier document, a scheme, and a
  // complete syntax theme wherever a scheme gives one; the others are logged
  // and skipped. A stored theme waiting for its plug-in becomes current; a
  // current plug-in theme that is gone gives way to slate in the same mode.
  // Ends with themesChanged. Pointers from plugin_theme become invalid.
  void setPluginThemes(std::vector<ThemeDocument> themes);

  // Built-ins first, then the plug-in themes with their texts in
  // `language` (a two-letter code) where translated.
  std::vector<ThemeInfo> themes(const QString& language) const;

  // The installed plug-in theme `id`, or null.
  const ThemeDocument* plugin_theme(const QString& id) const;

  // The UI-theme files reloadTokens reads, kSlateThemeResource and
  // kGraphiteThemeResource unless replaced here.
  void setUiThemeFiles(const QString& slate, const QString& graphite);

  // Never consumes an event; gives a new parentless window without a sheet
  // of its own the current sheet when it is polished, before it is shown.
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // The current tokens were applied; painted widgets repaint.
  void themeChanged();
  // The list of themes was replaced; menus re-list.
  void themesChanged();

 private:
  ThemeManager();

  void select(const QString& theme_id, const QString& scheme_id, ThemeMode fallback);
  void reloadTokens();
  void apply();
  void restyle_windows();
  void switch_to(const QString& theme_id, const QString& scheme_id);
  void persist() const;

  ThemeDirection direction_ = ThemeDirection::slate;  // a plug-in theme's base
  ThemeMode mode_ = ThemeMode::dark;
  ThemeTokens tokens_;
  QString themeId_;
  QString schemeId_;
  // A stored plug-in theme that was not installed at start, until the first
  // setPluginThemes or switch.
  QString pendingThemeId_;
  QString pendingSchemeId_;
  std::vector<ThemeDocument> pluginThemes_;  // ids unique, none built in
  bool styleInstalled_ = false;              // Fusion was requested once
  QString styleSheet_;                       // built from tokens_ by the last apply
  // Parentless windows that carry styleSheet_; windows with a sheet of their
  // own never enter.
  QList<QPointer<QWidget>> windows_;
  bool filterInstalled_ = false;
  QString slateFile_;
  QString graphiteFile_;
};

}  // namespace kiv_app
